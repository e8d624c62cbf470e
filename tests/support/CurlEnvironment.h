#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace velmora::testing {

// The program initialises libcurl once at start-up; so does every test program that includes
// this header.
class CurlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK); }
  void TearDown() override { curl_global_cleanup(); }
};

inline ::testing::Environment* const kCurlEnvironment =
    ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

}  // namespace velmora::testing

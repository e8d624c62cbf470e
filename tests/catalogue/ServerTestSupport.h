#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "CatalogueServer.h"
#include "catalogue/CurlFetch.h"
#include "engines/QueryUrl.h"
#include "support/EngineUrls.h"

namespace velmora::testing {

// An in-process catalogue server per test, with libcurl's proxy pointed at it.
class CatalogueServerTest : public ::testing::Test {
 protected:
  void StartServer(catalogue::ServerOptions options = {}) {
    server_ = std::make_unique<catalogue::CatalogueServer>(std::move(options));
    std::string error;
    ASSERT_TRUE(server_->Start(error)) << error;
    UseProxyOnPort(server_->Port());
  }

  static Fetched FetchEnginePage(const std::string& term, int engine, int page = 1) {
    return CurlGet(EngineQueryUrl(MakeQueryText(term), engine, page));
  }

  std::unique_ptr<catalogue::CatalogueServer> server_;
};

// What a silent stream of the catalogue's format must be for a song of lengthSec seconds:
// every frame a valid MPEG-1 Layer III frame of the first one's size, and just enough frames
// to last the length.
void ExpectMp3OfLength(const std::string& body, int lengthSec);

// Frames of 1152 samples at 32 kHz that last at least lengthSec, counted independently of
// the server's code.
std::uint64_t ExpectedFrameCount(int lengthSec);

}  // namespace velmora::testing

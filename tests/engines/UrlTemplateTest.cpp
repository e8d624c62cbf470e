/*
 * Pins down how URLs are built: text is percent-encoded first, then put into the named places of a
 * template. FillUrlTemplate inserts values as they are, so "a%20b" is not encoded a second time.
 */
#include "engines/UrlTemplate.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(UrlTemplateTest, EncodesEveryByteButTheUnreservedOnes) {
  EXPECT_EQ(PercentEncodeQuery("red sky"), "red%20sky");
  EXPECT_EQ(PercentEncodeQuery("AC/DC & a+b?=#%"), "AC%2FDC%20%26%20a%2Bb%3F%3D%23%25");
  EXPECT_EQ(PercentEncodeQuery("Song_v2.x-y~z"), "Song_v2.x-y~z");
  EXPECT_EQ(PercentEncodeQuery("Mot\xC3\xB6rhead"), "Mot%C3%B6rhead");
  // The length is passed because a plain literal would end at the zero byte.
  EXPECT_EQ(PercentEncodeQuery(std::string("a\0b", 3)), "a%00b");
  EXPECT_EQ(PercentEncodeQuery(""), "");
}

// Slashes stay as separators, and empty segments survive.
TEST(UrlTemplateTest, EncodesAPathSegmentBySegment) {
  EXPECT_EQ(PercentEncodePath("disc 1/01 - Intro (live).mp3"),
            "disc%201/01%20-%20Intro%20%28live%29.mp3");
  EXPECT_EQ(PercentEncodePath("/a//b/"), "/a//b/");
}

TEST(UrlTemplateTest, FillsEveryNamedPlaceAndLeavesOtherBraces) {
  EXPECT_EQ(FillUrlTemplate("https://h/s?q={query}&n=20", {{"query", "a%20b"}}),
            "https://h/s?q=a%20b&n=20");
  EXPECT_EQ(FillUrlTemplate("https://h/{id}/{name}/{id}", {{"id", "x"}, {"name", "y.mp3"}}),
            "https://h/x/y.mp3/x");
  // Names without a value and unclosed braces are copied through unchanged.
  EXPECT_EQ(FillUrlTemplate("{other}{query}{", {{"query", "q"}}), "{other}q{");
  EXPECT_EQ(FillUrlTemplate("{quer}{query", {{"query", "q"}}), "{quer}{query");
  EXPECT_EQ(FillUrlTemplate("", {{"query", "q"}}), "");
}

}  // namespace
}  // namespace velmora

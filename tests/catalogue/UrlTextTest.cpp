/*
 * Pins the conversions between a search term, its URL form and its HTML form, and the splitting of
 * a request target into host, path and query. Tables check fixed inputs and outputs, while one
 * round trip feeds the result of MakeQueryText to DecodeQueryText, so encoder and decoder have to
 * change together.
 */
#include "UrlText.h"

#include <gtest/gtest.h>

#include "RequestTarget.h"
#include "engines/QueryUrl.h"

namespace velmora::testing {
namespace {

using namespace velmora::catalogue;

TEST(DecodeQueryText, TurnsPlusIntoBlankAndPercentEscapesIntoBytes) {
  // A percent sign without two hex digits after it stays as it is: %zz has none and %4 is cut
  // short. Decoding takes one pass, or the + made from %2B would become a blank.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"red+sky", "red sky"},
      {"AC%2FDC", "AC/DC"},
      {"%c3%b8", "ø"},
      {"100%", "100%"},
      {"%zz%4", "%zz%4"},
      {"a%2Bb", "a+b"},
      {"Simon+%26+Art", "Simon & Art"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeQueryText(c.in), c.out) << c.in;
  EXPECT_EQ(DecodePercent("a+b%20c"), "a+b c");
}

// Whatever the user types, the server reads the term the program meant.
TEST(DecodeQueryText, UndoesTheProgramsQueryText) {
  std::string every;
  // The counter is an int because an unsigned char never reaches 256 and the loop would not end.
  for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
  for (const std::string& term : {std::string("Don't Stop / Go & 100% #1"), every}) {
    EXPECT_EQ(DecodeQueryText(MakeQueryText(term)), term);
  }
}

TEST(EncodePathPiece, LeavesOnlyUnreservedBytes) {
  EXPECT_EQ(EncodePathPiece("Az09-._~ /&'?#%+\"é"), "Az09-._~%20%2F%26%27%3F%23%25%2B%22%C3%A9");
}

TEST(EscapeHtml, WritesMarkupCharactersAsEntities) {
  EXPECT_EQ(EscapeHtml("<a href=\"x\">Don't & go</a>"),
            "&lt;a href=&quot;x&quot;&gt;Don&#39;t &amp; go&lt;/a&gt;");
}

TEST(ParseRequestTarget, TakesTheHostFromAnAbsoluteTargetOrTheHostHeader) {
  const struct {
    const char* target;
    const char* hostHeader;
    const char* host;
    const char* path;
    const char* pathAndQuery;
  } cases[] = {
      {"http://trackindex.example/search?q=a+b&page=1", "other.example", "trackindex.example",
       "/search", "/search?q=a+b&page=1"},
      {"HTTP://TrackIndex.Example:80/x", "", "trackindex.example", "/x", "/x"},
      {"http://host.example", "", "host.example", "/", "/"},
      {"http://host.example?q", "", "host.example", "/", "/?q"},
      {"/search?q=x", "TrackIndex.example:8080", "trackindex.example", "/search", "/search?q=x"},
      {"/a%20b", "", "", "/a%20b", "/a%20b"},
  };
  for (const auto& c : cases) {
    // The host loses its port and capitals, and an empty path becomes "/", while escapes in a path
    // stay undecoded.
    const RequestTarget t = ParseRequestTarget(c.target, c.hostHeader);
    EXPECT_EQ(t.host, c.host) << c.target;
    EXPECT_EQ(t.path, c.path) << c.target;
    EXPECT_EQ(t.PathAndQuery(), c.pathAndQuery) << c.target;
  }
}

TEST(QueryValue, FindsTheFirstPairOfThatName) {
  bool found = false;
  EXPECT_EQ(QueryValue("qq=1&q=artist:a+b&q=2", "q", found), "artist:a+b");
  EXPECT_TRUE(found);
  // An empty value and a missing name give the same text, so found has to tell them apart.
  EXPECT_EQ(QueryValue("q=", "q", found), "");
  EXPECT_TRUE(found);
  EXPECT_EQ(QueryValue("page=1", "q", found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(QueryValue("u=http://f.example/a.mp3?dl=1", "u", found), "http://f.example/a.mp3?dl=1");
}

}  // namespace
}  // namespace velmora::testing

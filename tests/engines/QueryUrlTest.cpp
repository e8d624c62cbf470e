/*
 * Pins down how a search term becomes part of an engine's URL, in two steps that callers chain.
 * MakeQueryText turns the raw term into query text, and EngineQueryUrl places that text, already
 * escaped, into the address form of the engine chosen by index, along with a page number. Tables
 * of cases check each step alone, and the last test runs both in order.
 */
#include "engines/QueryUrl.h"

#include <gtest/gtest.h>

#include <string>

#include "engines/EngineDomains.h"
#include "engines/EngineIndex.h"
#include "support/EngineUrls.h"

namespace velmora {
namespace {

using velmora::testing::EngineQueryUrl;

struct QueryCase {
  // A C string ends at its first zero byte, so a term that contains one cannot be a row here and
  // has its own test below.
  const char* term;
  const char* query;
};

class MakeQueryTextTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(MakeQueryTextTest, TurnsBlanksIntoPlusAndEscapesTheRest) {
  EXPECT_EQ(MakeQueryText(GetParam().term), GetParam().query);
}

// A plus in the term must become %2B, because a bare plus already stands for a blank. Blanks are
// neither trimmed nor merged, a tab is escaped as %09 rather than treated as a blank, and a UTF-8
// letter is escaped byte by byte: C3 B6 gives %C3%B6.
INSTANTIATE_TEST_SUITE_P(
    Terms, MakeQueryTextTest,
    ::testing::Values(QueryCase{"red sky", "red+sky"},
                      QueryCase{"Artist - Song_Title.v2~x", "Artist+-+Song_Title.v2~x"},
                      QueryCase{"AC/DC", "AC%2FDC"},
                      QueryCase{"Simon & Garfunkel", "Simon+%26+Garfunkel"},
                      QueryCase{"100%", "100%25"}, QueryCase{"#1", "%231"},
                      QueryCase{"a+b", "a%2Bb"}, QueryCase{"what?x=1", "what%3Fx%3D1"},
                      QueryCase{"Mot\xC3\xB6rhead", "Mot%C3%B6rhead"},
                      QueryCase{"don't", "don%27t"}, QueryCase{"tab\there", "tab%09here"},
                      QueryCase{"  two  blanks ", "++two++blanks+"}, QueryCase{"", ""}));

TEST(MakeQueryTextTest, EscapesAZeroByteAndLongTermsWhole) {
  // The length 3 is needed: without it the string would end at the zero byte and hold only "a".
  EXPECT_EQ(MakeQueryText(std::string("a\0b", 3)), "a%00b");
  // Longer than libcurl escapes in one call: the pieces must join without a seam.
  const std::string term = std::string(100000, 'x') + "/" + std::string(100000, 'y');
  EXPECT_EQ(MakeQueryText(term), std::string(100000, 'x') + "%2F" + std::string(100000, 'y'));
}

struct UrlCase {
  int engine;
  std::string url;
};

// Each original engine's row makes its URL (Engine::resultUrl) as AskEngine asks it; an index
// outside the table, or an engine of a URL form, makes none.
class EngineQueryUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(EngineQueryUrlTest, FormsTheEnginesUrl) {
  EXPECT_EQ(EngineQueryUrl("red+sky", GetParam().engine, 1), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, EngineQueryUrlTest,
    ::testing::Values(
        UrlCase{MetaSearch,
                std::string("http://www.") + kMetaSearchDomain +
                    "/info.tavik/search/audio/red+sky/1/128/1/-/1/-/1/1/1/1/_self/-/-/"
                    "on2%253A1176751944647/-/-/1/-/red+sky/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/"
                    "-/-/-/1/-/-/-/-/-/-/-/mp3/-/long/0/281/top/none/-/0"},
        UrlCase{TrackIndex, std::string("http://") + kTrackIndexDomain +
                                "/search?q=red+sky&dur=60&pp=50&page=1"},
        UrlCase{TrackIndexArtist, std::string("http://") + kTrackIndexDomain +
                                      "/search?q=artist:red+sky&dur=60&pp=50&page=1"},
        UrlCase{BlogPlaylists, std::string("http://") + kBlogPlaylistsDomain +
                                   "/playlist/search/red+sky/m3u/1/today.m3u"},
        UrlCase{-1, ""}, UrlCase{4, ""}, UrlCase{1000, ""}));

TEST(EngineQueryUrlTest, MetaSearchUsesItsHostAndIgnoresThePage) {
  EXPECT_EQ(std::string(kMetaSearchHost), std::string("www.") + kMetaSearchDomain);
  EXPECT_EQ(EngineQueryUrl("q", MetaSearch, 1), EngineQueryUrl("q", MetaSearch, 7));
}

TEST(EngineQueryUrlTest, PageNumberIsDecimal) {
  EXPECT_EQ(EngineQueryUrl("q", TrackIndex, 12),
            std::string("http://") + kTrackIndexDomain + "/search?q=q&dur=60&pp=50&page=12");
  // A negative page is written as it is, neither clamped nor refused.
  EXPECT_EQ(EngineQueryUrl("q", BlogPlaylists, -3),
            std::string("http://") + kBlogPlaylistsDomain + "/playlist/search/q/m3u/-3/today.m3u");
}

TEST(EngineQueryUrlTest, EscapedTermsStayInsideTheirUrlPart) {
  // Left raw, the ampersand would end the q parameter and the # would start the fragment, cutting
  // off dur, pp and page.
  const std::string query = MakeQueryText("AC/DC & #1 100%");
  EXPECT_EQ(EngineQueryUrl(query, TrackIndex, 1),
            std::string("http://") + kTrackIndexDomain +
                "/search?q=AC%2FDC+%26+%231+100%25&dur=60&pp=50&page=1");
}

}  // namespace
}  // namespace velmora

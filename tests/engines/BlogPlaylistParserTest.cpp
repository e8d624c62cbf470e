/*
 * Runs whole playlist texts through ReadBlogPlaylistPage and compares the complete list of
 * candidates, so a missing, extra or reordered entry fails the case. As the cases show, an entry
 * begins at "#EXTINF:-1,", its title runs up to the link, and the link runs to the next "#" or the
 * end of the text. One carriage return is dropped from the end of each part; blanks and further
 * returns stay. An entry with a real duration such as 215 gives no candidate, while one without a
 * link gives a candidate whose link is empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "ParserTestSupport.h"
#include "engines/PageParsers.h"

namespace velmora {
namespace {

class BlogPlaylistParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(BlogPlaylistParserTest, TakesEveryEntryInPlaylistOrder) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(ReadAll(&ReadBlogPlaylistPage, c.page), c.candidates);
}

// The two long texts share one entry to show that their limits differ: the title comes back as its
// first kMaxTitleBytes bytes, while the link of 17 + 5000 + 4 = 5021 bytes must come back whole.
const std::string kLongTitle(5000, 't');
const std::string kLongFile = "http://f.example/" + std::string(5000, 'n') + ".mp3";

// The pages are playlists as the fetch delivers them: every LF removed, CRs kept.
INSTANTIATE_TEST_SUITE_P(
    Playlists, BlogPlaylistParserTest,
    ::testing::Values(
        ParseCase{"OnlyRealDurations",
                  "#EXTM3U\r#EXTINF:215,Artist - Song\rhttp://f.example/a.mp3\r",
                  {}},
        ParseCase{"WorkedExampleWithLineFeeds",
                  "#EXTM3U#EXTINF:-1,Artist - Songhttp://f.example/a.mp3",
                  {{"http://f.example/a.mp3", -1, "Artist - Song"}}},
        ParseCase{"CarriageReturnsAreDropped",
                  "#EXTM3U\r#EXTINF:-1,Artist - Song\rhttp://f.example/a.mp3\r",
                  {{"http://f.example/a.mp3", -1, "Artist - Song"}}},
        ParseCase{"OnlyOneCarriageReturnIsDropped",
                  "#EXTINF:-1,Song\r\rhttp://f.example/a.mp3\r\r",
                  {{"http://f.example/a.mp3\r", -1, "Song\r"}}},
        ParseCase{"BlanksStay",
                  "#EXTINF:-1, Song \rhttp://f.example/a.mp3 \r",
                  {{"http://f.example/a.mp3 ", -1, " Song "}}},
        ParseCase{"EmptyTitle",
                  "#EXTINF:-1,\rhttp://f.example/a.mp3\r",
                  {{"http://f.example/a.mp3", -1, ""}}},
        ParseCase{"ThreeEntries",
                  "#EXTM3U\r#EXTINF:-1,One\rhttp://f.example/1.mp3\r#EXTINF:-1,Two\r"
                  "http://f.example/2.mp3\r#EXTINF:-1,Three\rhttp://f.example/3.mp3\r",
                  {{"http://f.example/1.mp3", -1, "One"},
                   {"http://f.example/2.mp3", -1, "Two"},
                   {"http://f.example/3.mp3", -1, "Three"}}},
        ParseCase{"EntryWithoutLink", "#EXTINF:-1,Lonely\r", {{"", -1, "Lonely"}}},
        ParseCase{
            "HashInsideALinkCutsIt",
            "#EXTINF:-1,A\rhttp://f.example/a.mp3#part\r#EXTINF:-1,B\rhttp://f.example/b.mp3\r",
            {{"http://f.example/a.mp3", -1, "A"}, {"http://f.example/b.mp3", -1, "B"}}},
        ParseCase{"LastLinkRunsToTheEnd",
                  "#EXTINF:-1,A\rhttp://f.example/a.mp3\r</body>",
                  {{"http://f.example/a.mp3\r</body>", -1, "A"}}},
        // A cut link could never play; a title is bounded like every reader's.
        ParseCase{"ALinkOver2048BytesIsKeptWholeAndTheTitleCut",
                  "#EXTINF:-1," + kLongTitle + "\r" + kLongFile + "\r",
                  {{kLongFile, -1, kLongTitle.substr(0, kMaxTitleBytes)}}}),
    ParseCaseName);

}  // namespace
}  // namespace velmora

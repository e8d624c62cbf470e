/*
 * Checks which candidates come out of MetaSearch result pages: the address inside a redirect
 * link's query, and a length in seconds read from the bytes before " sec.<". A table of named
 * pages runs through one parameterized test that compares the whole list, and a separate loop
 * covers time fields that carry a sign.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestSupport.h"
#include "engines/PageParsers.h"

namespace velmora {
namespace {

// A result as the service writes it: the marker, a redirect link whose query carries the
// file's address, then the time.
std::string Result(const std::string& file, const std::string& time) {
  // The "<" of the closing cell tag completes the " sec.<" that marks a time, so callers pass
  // "04:05 sec." without it. An empty time leaves the row without a mark, and a later row's time
  // is used.
  return R"(<tr><td><img src="note.gif" alt="Audio File"></td><td><a href="http://go.example/out?to=)" +
         file + R"(">song</a></td><td>)" + time + "</td></tr>";
}

class MetaSearchParserTest : public ::testing::TestWithParam<ParseCase> {};

// Comparing whole vectors pins order and count too, so a dropped, doubled or swapped candidate
// fails the case.
TEST_P(MetaSearchParserTest, TakesEveryCandidateInPageOrder) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(ReadAll(&ReadMetaSearchPage, c.page), c.candidates);
}

// 17 + 5000 + 4 = 5021 bytes; page and expected hit share it, so any cut shows as a mismatch.
const std::string kLongFile = "http://f.example/" + std::string(5000, 'n') + ".mp3";

// A length is minutes * 60 + seconds from the five bytes before " sec.<": "04:05" gives 4 * 60 + 5
// = 245. With "4:05" right after a tag the bytes are ">4:05", so the minutes read as 0 and 5
// remains. Only bytes after the link's closing quote count: "x42" there yields just the seconds.
// With no later " sec.<" the page's last five bytes serve, and "</tr>" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Pages, MetaSearchParserTest,
    ::testing::Values(
        ParseCase{"NoMarker", "<html><body>No results</body></html>", {}},
        ParseCase{"WorkedExample",
                  Result("http://files.example/music/Song.mp3", "04:05 sec.") + "<end>",
                  {Hit("http://files.example/music/Song.mp3", 245)}},
        ParseCase{
            "TwoMarkersBeforeOneLink",
            R"(alt="Audio File"><img alt="Audio File"><a href="http://r.example/?u=http://f.example/a.mp3">01:00 sec.<)",
            {Hit("http://f.example/a.mp3", 60)}},
        ParseCase{"BlankBeforeMinutes",
                  Result("http://f.example/a.mp3", " 4:05 sec."),
                  {Hit("http://f.example/a.mp3", 245)}},
        ParseCase{"AngleBracketBeforeMinutes",
                  Result("http://f.example/a.mp3", "4:05 sec."),
                  {Hit("http://f.example/a.mp3", 5)}},
        ParseCase{"TwelveThirtyFour",
                  Result("http://f.example/a.mp3", "12:34 sec."),
                  {Hit("http://f.example/a.mp3", 754)}},
        ParseCase{
            "TimeTakenFromALaterResult",
            Result("http://f.example/1.mp3", "") + Result("http://f.example/2.mp3", "03:00 sec."),
            {Hit("http://f.example/1.mp3", 180), Hit("http://f.example/2.mp3", 180)}},
        ParseCase{"OneLookAheadServesSeveralResults",
                  Result("http://f.example/1.mp3", "") + Result("http://f.example/2.mp3", "") +
                      Result("http://f.example/3.mp3", "03:00 sec.") +
                      Result("http://f.example/4.mp3", "04:00 sec.") +
                      Result("http://f.example/5.mp3", "no time"),
                  {Hit("http://f.example/1.mp3", 180), Hit("http://f.example/2.mp3", 180),
                   Hit("http://f.example/3.mp3", 180), Hit("http://f.example/4.mp3", 240),
                   Hit("http://f.example/5.mp3", 0)}},
        ParseCase{"DirectLinkGivesAnEmptyLink",
                  R"(alt="Audio File"><a href="http://f.example/a.mp3">03:00 sec.<)",
                  {Hit("", 180)}},
        ParseCase{"NoClosingQuoteRunsToTheEnd",
                  R"(alt="Audio File"><a href="http://r.example/?http://f.example/a.mp3)",
                  {Hit("http://f.example/a.mp3", 0)}},
        ParseCase{"NoTimeTakesTheLastFiveBytes",
                  R"(alt="Audio File" href="http://r.example/?http://f.example/a.mp3">12:34)",
                  {Hit("http://f.example/a.mp3", 754)}},
        ParseCase{"TimeFieldsOnlyFromBytesThatExist",
                  R"(alt="Audio File" href="http://r.example/?http://f.example/a.mp3"x42 sec.<)",
                  {Hit("http://f.example/a.mp3", 42)}},
        ParseCase{"TimeRightAfterTheQuote",
                  R"(alt="Audio File" href="http://r.example/?http://f.example/a.mp3"5 sec.<)",
                  {Hit("http://f.example/a.mp3", 0)}},
        ParseCase{
            "TimeInsideTheRawLinkIsNotUsed",
            R"(alt="Audio File" href="http://r.example/?t=01:00 sec.<&u=http://f.example/a.mp3">02:00 sec.<)",
            {Hit("http://f.example/a.mp3", 120)}},
        ParseCase{"MarkerWithoutLinkEndsThePage", R"(<p>alt="Audio File" and no link</p>)", {}},
        ParseCase{"MarkerWithoutLinkAfterACandidate",
                  Result("http://f.example/a.mp3", "03:00 sec.") + R"(<img alt="Audio File">)",
                  {Hit("http://f.example/a.mp3", 180)}},
        ParseCase{"LinkOver2048BytesIsKeptWhole",
                  Result(kLongFile, "05:00 sec."),
                  {Hit(kLongFile, 300)}}),
    ParseCaseName);

// A time read from a page is never negative: a field with a sign reads as 0, and the
// filter's minimum then refuses the candidate.
TEST(MetaSearchParserTest, SignedTimeFieldsReadAsZero) {
  // Each time is exactly five bytes, so no byte of the tag before it is read. The fields fail
  // separately: "03:-5" keeps 3 * 60 = 180, while "+3:05" loses its minutes and keeps 5.
  const struct {
    const char* time;
    int length;
  } cases[] = {{"-1:-5", 0}, {"-1:00", 0}, {"03:-5", 180}, {"+3:05", 5}, {" -:07", 7}};
  for (const auto& c : cases) {
    const std::string page =
        std::string(R"(alt="Audio File" href="http://r.example/?http://f.example/a.mp3">)") +
        c.time + " sec.<";
    const std::vector<Candidate> read = ReadAll(&ReadMetaSearchPage, page);
    // Ends the test before read[0] is touched when no candidate came back.
    ASSERT_EQ(read.size(), 1u) << c.time;
    EXPECT_EQ(read[0].length, c.length) << c.time;
  }
}

}  // namespace
}  // namespace velmora

/*
 * Runs small hand-made pages through ReadTrackIndexPage and compares the full list of candidates,
 * so order and count matter as well as content. A candidate is a link plus a length in seconds,
 * taken from a marker, the time behind it and the next play call. Result() builds well-formed
 * entries, while the damaged ones are written out by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "ParserTestSupport.h"
#include "engines/PageParsers.h"

namespace velmora {
namespace {

// A result as the service writes it (line feeds already removed): the marker, a CR, the
// time, more markup, then the play call.
std::string Result(const std::string& time, const std::string& file) {
  // The CR fills the one byte between marker and time, and the apostrophe after the file name is
  // what ends the link.
  return "<h4>Playtime </h4>\r" + time + "</p><a href=\"#\" onclick=\"Play('" + file +
         "');return false\">play</a>";
}

class TrackIndexParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TrackIndexParserTest, TakesEveryCandidateInPageOrder) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(ReadAll(&ReadTrackIndexPage, c.page), c.candidates);
}

const std::string kLongFile = "http://f.example/" + std::string(5000, 'n') + ".mp3";

// The times are read at fixed places: one byte after the marker is skipped, then come two bytes of
// minutes, one skipped byte and two of seconds. Without the CR, "03:27" therefore gives "3:" and
// "7 ", which is 3 * 60 + 7 = 187 instead of 207. A signed field counts as 0, so "02:-9" is 120. A
// marker with no play call ends the page but keeps the candidates found before it.
INSTANTIATE_TEST_SUITE_P(
    Pages, TrackIndexParserTest,
    ::testing::Values(
        ParseCase{
            "NoMarker", "<html>Playtime</h4> 03:00 Play('http://f.example/a.mp3')</html>", {}},
        ParseCase{
            "SignedTimeFieldsReadAsZero",
            Result("-1:00", "http://f.example/a.exe") + Result("02:-9", "http://f.example/b.mp3"),
            {Hit("http://f.example/a.exe", 0), Hit("http://f.example/b.mp3", 120)}},
        ParseCase{"WorkedExample",
                  Result("03:27", "http://files.example/a/Song.mp3") + "<end>",
                  {Hit("http://files.example/a/Song.mp3", 207)}},
        ParseCase{"BlankAndOneDigitMinutes",
                  Result(" 4:05", "http://f.example/a.mp3"),
                  {Hit("http://f.example/a.mp3", 245)}},
        ParseCase{"TenMinutes",
                  Result("10:00", "http://f.example/a.mp3"),
                  {Hit("http://f.example/a.mp3", 600)}},
        ParseCase{
            "TwoResults",
            Result("01:00", "http://f.example/1.mp3") + Result("02:00", "http://f.example/2.mp3"),
            {Hit("http://f.example/1.mp3", 60), Hit("http://f.example/2.mp3", 120)}},
        ParseCase{"NoByteBetweenMarkerAndTime",
                  "Playtime </h4>03:27 Play('http://f.example/a.mp3')",
                  {Hit("http://f.example/a.mp3", 3 * 60 + 7)}},
        ParseCase{"PlayCallWithoutHttpGivesAnEmptyLink",
                  "Playtime </h4>\r02:00 Play('javascript:void(0)') more",
                  {Hit("", 120)}},
        ParseCase{"LinkWithoutApostropheRunsToTheEnd",
                  "Playtime </h4>\r02:00 Play('http://f.example/a.mp3",
                  {Hit("http://f.example/a.mp3", 120)}},
        ParseCase{"MarkerWithoutPlayCallEndsThePage",
                  "Playtime </h4>\r03:00 <a href='http://f.example/a.mp3'>get</a>",
                  {}},
        ParseCase{"MarkerWithoutPlayCallAfterACandidate",
                  Result("01:00", "http://f.example/1.mp3") + "<h4>Playtime </h4>\r02:00",
                  {Hit("http://f.example/1.mp3", 60)}},
        ParseCase{"TextEndingInsideTheTime", "Playtime </h4>\r0", {}},
        ParseCase{
            "LinkOver2048BytesIsKeptWhole", Result("05:00", kLongFile), {Hit(kLongFile, 300)}}),
    ParseCaseName);

}  // namespace
}  // namespace velmora

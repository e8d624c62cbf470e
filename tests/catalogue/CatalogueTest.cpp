/*
 * Checks how catalogue text becomes songs, how a search picks among them, and how a song becomes a
 * link and a play time. The checked-in file is tested for variety, not exact content, so songs can
 * be added to it without changing these tests; the other tests bring their own small inputs.
 * Refused input is judged by the false result together with the error text, which must lead to the
 * file, line or field at fault.
 */
#include "Catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "EnginePages.h"
#include "ServerOptions.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

using catalogue::Catalogue;
using catalogue::Song;

// Compares bytes, case included, and looks at titles alone, so a piece found just in an artist
// does not count.
bool AnyTitleHolds(const Catalogue& c, const std::string& piece) {
  for (const Song& song : c.Songs()) {
    if (song.title.find(piece) != std::string::npos) return true;
  }
  return false;
}

// The checked-in catalogue gives the program's filter and title making real work.
TEST(CheckedInCatalogue, CoversTheCasesTheClientsMeet) {
  Catalogue c;
  std::string error;
  ASSERT_TRUE(Catalogue::Load(catalogue::DefaultCataloguePath(), c, error)) << error;
  EXPECT_GE(c.Songs().size(), 40u);
  std::set<std::string> artists;
  int shortSongs = 0, longSongs = 0, inRange = 0, notMp3 = 0, upperMp3 = 0;
  bool nonAscii = false;
  for (const Song& song : c.Songs()) {
    artists.insert(song.artist);
    // Each comparison adds 0 or 1. The bounds leave a gap: 89 seconds is short, 91 is in range,
    // 900 is long, and exactly 90 counts nowhere.
    shortSongs += song.lengthSec < 90;
    longSongs += song.lengthSec >= 900;
    inRange += song.lengthSec > 90 && song.lengthSec < 900;
    // The comparison minds case, so ".MP3" is counted here as well as in upperMp3, and so is
    // ".mp3?dl=1".
    notMp3 += song.ending != ".mp3";
    upperMp3 += song.ending == ".MP3";
    // In UTF-8 the bytes from 0x80 up belong to non-ASCII characters. Without the cast they would
    // be negative where char is signed, and the test would never hold.
    for (const char ch : song.title) nonAscii = nonAscii || static_cast<unsigned char>(ch) >= 0x80;
  }
  EXPECT_GE(artists.size(), 12u);
  EXPECT_GT(shortSongs, 0);
  EXPECT_GT(longSongs, 0);
  EXPECT_GT(inRange, 20);
  // Since ".MP3" songs are in both counts, strictly more means that at least one song has yet
  // another ending.
  EXPECT_GT(notMp3, upperMp3);
  EXPECT_GT(upperMp3, 0);
  EXPECT_TRUE(nonAscii);
  for (const char* piece : {" ", "&", "/", "'"}) EXPECT_TRUE(AnyTitleHolds(c, piece)) << piece;
}

TEST(CatalogueParse, ReadsTabSeparatedSongsSkippingCommentsAndBlankLines) {
  Catalogue c;
  std::string error;
  ASSERT_TRUE(
      Catalogue::Parse("# artist, title, seconds, ending\r\n\r\nA B\tC & D\t245\t.mp3\r\n"
                       "A B\tE/F\t12\t.mp3?dl=1\n",
                       c, error))
      << error;
  ASSERT_EQ(c.Songs().size(), 2u);
  EXPECT_EQ(c.Songs()[0].title, "C & D");  // the CR of a CR LF line is not kept
  EXPECT_EQ(c.Songs()[0].ending, ".mp3");
  EXPECT_EQ(c.Songs()[1].lengthSec, 12);
  EXPECT_EQ(c.Songs()[1].ending, ".mp3?dl=1");
  // FindFile takes the decoded path, so the title's slash stands as it is, and gives a pointer to
  // the catalogue's own song, hence the compared addresses. The link's query is no part of the
  // path, so the next lookup misses.
  EXPECT_EQ(c.FindFile("/songs/A B - E/F.mp3"), &c.Songs()[1]);
  EXPECT_EQ(c.FindFile("/songs/A B - E/F.mp3?dl=1"), nullptr);
}

TEST(CatalogueParse, RefusesLinesThatWouldBreakAPageNamingTheLine) {
  // The last case differs only in length, 245 and 300. Links are made from artist, title and
  // ending, so both songs would share one, and the second line is blamed.
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"A\tB\t245", "found 3"},
      {"A\tB\t245\t.mp3\tx", "found 5"},
      {"A\tB\tfour\t.mp3", "length \"four\""},
      {"A\tB\t0\t.mp3", "length \"0\""},
      {"A\tB\t6000\t.mp3", "length \"6000\""},  // the pages' minutes have two digits
      {"A\tB\t-5\t.mp3", "length \"-5\""},
      {"A\tB\t245\tmp3", "ending \"mp3\""},
      {"A\tB\t245\t.mp3#x", "ending \".mp3#x\""},
      {"A\tB\t245\t.mp3?a'b", "ending"},
      {"A\tB\t245\t.", "ending \".\""},
      {"\tB\t245\t.mp3", "the artist is empty"},
      {"A\tSee http here\t245\t.mp3", "the title holds \"http\""},
      {"A\tB\x01\t245\t.mp3", "control character"},
      {"A\tB\t245\t.mp3\nA\tB\t300\t.mp3", "line 2: a song of the same"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a message left from the case before cannot satisfy the checks.
    Catalogue parsed;
    std::string error;
    EXPECT_FALSE(Catalogue::Parse(c.text, parsed, error)) << c.text;
    EXPECT_NE(error.find(c.problem), std::string::npos) << c.text << " gave: " << error;
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
}

TEST(CatalogueLoad, NamesTheFileThatCannotBeRead) {
  TempDir dir;
  Catalogue c;
  std::string error;
  EXPECT_FALSE(Catalogue::Load(dir.File("missing.tsv"), c, error));
  EXPECT_NE(error.find("missing.tsv"), std::string::npos);
  WriteFile(dir.File("bad.tsv"), "A\tB\n");
  EXPECT_FALSE(Catalogue::Load(dir.File("bad.tsv"), c, error));
  // The file name stands before the parser's own message, which starts with "line ".
  EXPECT_NE(error.find("bad.tsv: line 1:"), std::string::npos) << error;
}

TEST(CatalogueFind, MatchesEveryWordWithoutCaseInArtistAndTitle) {
  Catalogue c;
  std::string error;
  ASSERT_TRUE(
      Catalogue::Parse("Red Sky Band\tMorning\t200\t.mp3\n"
                       "Ola Blue\tRed Skyline\t201\t.mp3\n"
                       "Ola Blue\tDon't Go\t202\t.mp3\n"
                       "Åsa Grün\tÉtude\t203\t.mp3\n",
                       c, error));
  const struct {
    const char* query;
    bool artistOnly;
    // Lengths serve as song ids: the four songs have 200 to 203, so a list shows which were found
    // and in what order.
    std::vector<int> lengths;
  } cases[] = {
      {"red sky", false, {200, 201}},
      {"RED   sky", false, {200, 201}},  // blank runs separate words
      {"sky red", false, {200, 201}},    // any order
      {"red morning", false, {200}},     // words from artist and title together
      {"skyline", false, {201}},
      {"red", true, {200}},  // the artist alone
      {"blue go", true, {}},
      {"don't", false, {202}},
      {"grün Étude", false, {203}},
      {"GRÜN", false, {}},  // only ASCII letters are compared without case
      {"", false, {}},
      {"   ", false, {}},
      {"purple", false, {}},
  };
  // Words match inside longer ones: "red sky" finds 201 through "Skyline". A query without words
  // finds nothing rather than everything.
  for (const auto& tc : cases) {
    std::vector<int> lengths;
    for (const Song* song : c.Find(tc.query, tc.artistOnly)) lengths.push_back(song->lengthSec);
    EXPECT_EQ(lengths, tc.lengths) << "\"" << tc.query << "\" artistOnly=" << tc.artistOnly;
  }
}

TEST(SongLinks, KeepTheTitleReadableAndNothingThatEndsALink) {
  const Song song{"Ann & Bo", "Don't/Stop é", 61, ".mp3?dl=1"};
  EXPECT_EQ(catalogue::SongFileUrl(song),
            "http://files.velmora.example/songs/Ann%20%26%20Bo%20-%20Don%27t%2FStop%20%C3%A9.mp3"
            "?dl=1");
  // The path leaves out the ending's "?dl=1", which the full link keeps unescaped.
  EXPECT_EQ(catalogue::SongFilePath(song),
            "/songs/Ann%20%26%20Bo%20-%20Don%27t%2FStop%20%C3%A9.mp3");
  EXPECT_EQ(catalogue::PlayTime(61), "01:01");
  // 99 * 60 + 59 = 5999 is the last time with two-digit minutes, which is why the parser refuses
  // 6000.
  EXPECT_EQ(catalogue::PlayTime(5999), "99:59");
}

}  // namespace
}  // namespace velmora::testing

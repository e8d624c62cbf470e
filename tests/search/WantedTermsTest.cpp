// A term's best file (never a stream-only hit), the terms still wanted, and the term list
// they are saved as.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "search/WantedTerms.h"
#include "support/StoreRows.h"

namespace velmora {
namespace {

// The hits share one address, so the title, the stream-only flag and the length are what tells
// them apart. The default of 245 seconds stands for a full song; a test passes 30 to make a
// preview.
SearchResult Hit(std::string title, bool streamOnly = false, int lengthSec = 245) {
  SearchResult hit;
  hit.title = std::move(title);
  hit.lengthSec = lengthSec;
  hit.url = "http://files.example/x.mp3";
  hit.streamOnly = streamOnly;
  return hit;
}

TEST(ChooseBestFile, TakesTheBestHitThatMayBeDownloadedAndSaysWhyThereIsNone) {
  struct Case {
    const char* what;
    std::vector<SearchResult> hits;
    // An index into hits, empty when no hit may be chosen; miss then tells why.
    std::optional<std::size_t> best;
    FileMiss miss;
  };
  // In the first row index 1 wins: the live version at 0 ranks lower, and the equal title at 2 is
  // stream-only. In the second the stream-only hit at 0 is passed over, and the master at 2 beats
  // the live version at 1. When the song itself is there as a stream-only hit beside a remix, the
  // reason is OnlyStreamOnly, not OnlyVersions. The 30-second hit has the plain title and still
  // counts as a version because of its length.
  const Case cases[] = {
      {"the best may be downloaded",
       {Hit("Ann - One (Live)"), Hit("Ann - One"), Hit("Ann - One", true)},
       1,
       FileMiss::None},
      {"the best is stream-only: the next best that may be",
       {Hit("Ann - One", true), Hit("Ann - One (Live)"), Hit("Ann - One [2011 master]")},
       2,
       FileMiss::None},
      {"the song only as stream-only hits",
       {Hit("Ann - One", true), Hit("Ann - One (Remix)")},
       std::nullopt,
       FileMiss::OnlyStreamOnly},
      {"only versions",
       {Hit("Ann - One (Remix)"), Hit("Ann - One", false, 30)},
       std::nullopt,
       FileMiss::OnlyVersions},
      {"another song", {Hit("Ann - Two")}, std::nullopt, FileMiss::NoHitHasEveryWord},
      {"no hits", {}, std::nullopt, FileMiss::NoHitHasEveryWord},
  };
  for (const Case& c : cases) {
    const BestFile file = ChooseBestFile("Ann - One", c.hits);
    EXPECT_EQ(file.best, c.best) << c.what;
    EXPECT_EQ(file.miss, c.miss) << c.what;
  }
  EXPECT_EQ(FileMissText(FileMiss::NoHitHasEveryWord), "no hit has every word of the term");
  EXPECT_EQ(FileMissText(FileMiss::OnlyVersions), "only live, remix or preview versions");
  EXPECT_EQ(FileMissText(FileMiss::None), "");
}

TEST(StillWantedTerms, AreTheTermsWithoutABestAndWithoutAFileThere) {
  const std::vector<bool> best = {true, false, false, true, false};
  const std::vector<bool> there = {false, true, false, true, false};
  // Either answer takes a term off the list: 0 has a best, 1 has a file there and 3 has both,
  // which leaves 2 and 4, in list order.
  EXPECT_EQ(StillWantedTerms(
                5, [&](int term) { return best[term]; }, [&](int term) { return there[term]; }),
            (std::vector<int>{2, 4}));
}

// The list's own bytes, CR LF after each; a byte order mark stays at the start alone.
TEST(TermListText, WritesTheTermsAsTheListHasThemEachEndingInCrLf) {
  // The rows are indexes of terms, counted from 0 without the empty lines.
  struct Case {
    const char* what;
    std::string list;
    std::vector<int> rows;
    std::string text;
  };
  // The first list ends its lines with LF and the second with CR, yet both are written with CR LF.
  // With a mark in front, writing row 1 alone still puts the mark before "Bo", so it belongs to
  // the list and not to its first term. No rows give an empty text.
  const Case cases[] = {
      {"Windows-1252, LF", "Caf\xE9\nAnn\nOjal\xE1\n", {0, 2}, "Caf\xE9\r\nOjal\xE1\r\n"},
      {"UTF-8, lone CR", "Caf\xC3\xA9\rAnn", {1}, "Ann\r\n"},
      {"a mark, its first term written",
       "\xEF\xBB\xBF"
       "Ann\r\nBo\r\n",
       {0, 1},
       "\xEF\xBB\xBF"
       "Ann\r\nBo\r\n"},
      {"a mark, its first term not written",
       "\xEF\xBB\xBF"
       "Ann\r\nBo\r\n",
       {1},
       "\xEF\xBB\xBF"
       "Bo\r\n"},
      {"none", "Ann\r\n", {}, ""},
  };
  for (const Case& c : cases) {
    ResultStore store;
    std::vector<std::string> lines;
    std::string line;
    // Splits the list by hand, at CR and at LF alike. CR LF leaves an empty line between its two
    // bytes, which is dropped, so one rule serves the three line ends. A byte order mark is not
    // removed here: it stays on the first line given to the store, and the written text must still
    // have it once.
    for (const char ch : c.list) {
      if (ch == '\r' || ch == '\n') {
        if (!line.empty()) lines.push_back(line);
        line.clear();
      } else {
        line += ch;
      }
    }
    // The last line may have no line end, as "Ann" in the second case.
    if (!line.empty()) lines.push_back(line);
    testing::InsertLabels(store, lines);
    EXPECT_EQ(TermListText(c.list, store, c.rows), c.text) << c.what;
  }
}

}  // namespace
}  // namespace velmora

// A term's best file: never a stream-only hit.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "search/BestFile.h"
#include "support/StoreRows.h"

namespace velmora {
namespace {

// The default of 245 s is well above the one-minute limit, so a hit is refused for its length just
// where a test passes a short one.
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
    std::optional<std::size_t> best;
    FileMiss miss;
  };
  // In the first row index 1 wins: the live version is refused and index 2 is stream-only. In the
  // second the extra words of "[2011 master]" do not matter, as the better title may not be
  // downloaded. A stream-only hit of the song gives OnlyStreamOnly even beside a remix, so that
  // reason goes before OnlyVersions.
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
  // None has an empty text, as there is a file to take.
  EXPECT_EQ(FileMissText(FileMiss::None), "");
}

// The batch mode chooses over the whole store at once: the same best file for every term as
// the window's choice term by term, a stream-only best passed over for the next that may be
// downloaded.
TEST(ChooseBestFileOfEachTerm, ChoosesAsChooseBestFileDoesForEachTerm) {
  ResultStore store;
  testing::FillStore(store,
                     {
                         {"Ann - One", {Hit("Ann - One", true), Hit("Ann - One [2011 master]")}},
                         {"Ann - Two", {Hit("Ann - Two", true)}},
                         {"Ann - Three", {Hit("Ann - Three (Live)"), Hit("Ann - Three")}},
                         {"Ann - Four", {Hit("Ann - Four (Remix)")}},
                         {"Ann - Five", {}},
                     });
  const std::vector<BestFile> files = ChooseBestFileOfEachTerm(store);
  // Ends the test on a wrong count before files is indexed below.
  ASSERT_EQ(files.size(), 5u);
  // The indices are written out as well as compared with ChooseBestFile, so an error shared by
  // both ways of choosing is still noticed. "Ann - Three" gives 1 because its first hit is live.
  const std::optional<std::size_t> expected[] = {1, std::nullopt, 1, std::nullopt, std::nullopt};
  for (int term = 0; term < store.TermCount(); ++term) {
    const BestFile alone = ChooseBestFile(store.TermText(term), store.Hits(term));
    EXPECT_EQ(files[term].best, expected[term]) << store.TermText(term);
    EXPECT_EQ(files[term].best, alone.best) << store.TermText(term);
    EXPECT_EQ(files[term].miss, alone.miss) << store.TermText(term);
  }
  // Terms 1 and 3 both end without a file; the reason tells a stream-only song from a remix.
  EXPECT_EQ(files[1].miss, FileMiss::OnlyStreamOnly);
  EXPECT_EQ(files[3].miss, FileMiss::OnlyVersions);
}

}  // namespace
}  // namespace velmora

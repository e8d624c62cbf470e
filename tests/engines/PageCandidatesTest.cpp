/*
 * Checks the loop that takes every candidate out of a page buffer for a given engine, and above
 * all what it leaves in that buffer. The caller's string is changed in place, so the tests compare
 * both the reported candidates and the remaining text, then append a second page to see that
 * nothing old pairs with it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestSupport.h"
#include "engines/EngineIndex.h"
#include "engines/PageParsers.h"

namespace velmora {
namespace {

// Collects what the callback receives and checks that the returned count equals the number of
// calls. The page is taken by reference because callers inspect what is left of it.
std::vector<Candidate> ParseAll(int engine, std::string& page) {
  std::vector<Candidate> found;
  const int count =
      ParsePageCandidates(engine, page, [&](const Candidate& c) { found.push_back(c); });
  EXPECT_EQ(count, static_cast<int>(found.size()));
  return found;
}

// Adds nothing after the time, so a caller that wants it found must supply the "<" of " sec.<"
// itself.
std::string MetaResult(const std::string& file, const std::string& time) {
  return R"(<img alt="Audio File"><a href="http://go.example/?to=)" + file + R"(">x</a>)" + time;
}

TEST(ParsePageCandidatesTest, LeavesTheTextAfterTheLastCandidate) {
  std::string page = MetaResult("http://f.example/1.mp3", "01:00 sec.<br>") +
                     MetaResult("http://f.example/2.mp3", "02:00 sec.<br>") + "<footer>";
  EXPECT_EQ(ParseAll(MetaSearch, page),
            (std::vector<Candidate>{Hit("http://f.example/1.mp3", 60),
                                    Hit("http://f.example/2.mp3", 120)}));
  // The rest starts at the closing quote of the last link: the time was only looked at, not
  // removed.
  EXPECT_EQ(page, R"(">x</a>02:00 sec.<br><footer>)");
}

TEST(ParsePageCandidatesTest, KeepsAPageWithoutCandidatesAsItWas) {
  for (int engine = 0; engine < kEngineCount; ++engine) {
    std::string page = "<html>nothing to see</html>\r";
    EXPECT_TRUE(ParseAll(engine, page).empty());
    EXPECT_EQ(page, "<html>nothing to see</html>\r");
  }
}

TEST(ParsePageCandidatesTest, UnknownEngineFindsNothing) {
  // The two values just outside 0 to kEngineCount - 1. The page holds a complete playlist entry,
  // so an empty result comes from the engine number and not from the text.
  for (int engine : {-1, kEngineCount}) {
    std::string page = "#EXTINF:-1,A\rhttp://f.example/a.mp3\r";
    EXPECT_TRUE(ParseAll(engine, page).empty());
    EXPECT_EQ(page, "#EXTINF:-1,A\rhttp://f.example/a.mp3\r");
  }
}

// The buffer is never emptied between fetches: each page is appended to what the last loop
// left, and that left-over text must add no candidate of its own.
TEST(ParsePageCandidatesTest, LeftOverTextCarriesIntoTheNextPage) {
  std::string page = "#EXTINF:-1,A\rhttp://f.example/a.mp3#tail of page one";
  EXPECT_EQ(ParseAll(BlogPlaylists, page),
            (std::vector<Candidate>{{"http://f.example/a.mp3", -1, "A"}}));
  // The link ends before the "#", which stays in the buffer and runs straight into the next page's
  // first line.
  EXPECT_EQ(page, "#tail of page one");
  page += "#EXTM3U\r#EXTINF:-1,B\rhttp://f.example/b.mp3\r";
  EXPECT_EQ(ParseAll(BlogPlaylists, page),
            (std::vector<Candidate>{{"http://f.example/b.mp3", -1, "B"}}));
  EXPECT_EQ(page, "");
}

TEST(ParsePageCandidatesTest, MarkerWithoutLinkDoesNotPairWithTheNextPage) {
  struct Case {
    int engine;
    std::string dangling;
    std::string nextPage;
    std::vector<Candidate> expected;
  };
  const Case cases[] = {
      {MetaSearch,
       R"(<img alt="Audio File"> cut off)",
       "<html><link href=\"http://cdn.example/s.css\">" +
           MetaResult("http://f.example/a.mp3", "03:00 sec.<"),
       {Hit("http://f.example/a.mp3", 180)}},
      {TrackIndex,
       "Playtime </h4>\r09:59 cut off",
       "<a href='http://f.example/x'>Playtime </h4>\r03:00 Play('http://f.example/a.mp3')",
       {Hit("http://f.example/a.mp3", 180)}},
  };
  for (const Case& c : cases) {
    std::string page = c.dangling;
    EXPECT_TRUE(ParseAll(c.engine, page).empty());
    // The unpaired marker must be gone by now; if it stayed, the unrelated link at the start of
    // nextPage could be taken as its own.
    EXPECT_EQ(page, "");
    page += c.nextPage;
    EXPECT_EQ(ParseAll(c.engine, page), c.expected) << "engine " << c.engine;
  }
}

// One look-ahead for " sec.<" serves several results; the loop must give the same lengths
// as taking the candidates one call at a time.
TEST(ParsePageCandidatesTest, MetaSearchLengthsMatchSingleCalls) {
  const std::string original = MetaResult("http://f.example/1.mp3", "") +
                               MetaResult("http://f.example/2.mp3", "") +
                               MetaResult("http://f.example/3.mp3", "03:00 sec.<") +
                               MetaResult("http://f.example/4.mp3", "04:00 sec.<") +
                               MetaResult("http://f.example/5.mp3", "no time");
  // A view into original, which must stay alive and unchanged; the loop therefore works on its own
  // copy. Taking candidates moves the view forward, so it can be compared with the leftover page.
  std::string_view text = original;
  const std::vector<Candidate> oneByOne = TakeAll(&ParseMetaSearchPage, text);
  std::string page = original;
  EXPECT_EQ(ParseAll(MetaSearch, page), oneByOne);
  EXPECT_EQ(page, text);
  ASSERT_EQ(oneByOne.size(), 5u);
  // Results 1 and 2 have no time and take the 03:00 of result 3, while result 4 lies past that
  // mark and needs a new search, giving 4 * 60 = 240.
  EXPECT_EQ(oneByOne[0].length, 180);
  EXPECT_EQ(oneByOne[1].length, 180);
  EXPECT_EQ(oneByOne[3].length, 240);
}

// 03:27 is 3 * 60 + 27 = 207 seconds. The leftover texts are compared too, so both engine numbers
// must consume the same bytes.
TEST(ParsePageCandidatesTest, BothTrackIndexEnginesParseAlike) {
  const std::string original = "Playtime </h4>\r03:27 Play('http://f.example/a.mp3')";
  std::string first = original;
  std::string second = original;
  const std::vector<Candidate> found = ParseAll(TrackIndex, first);
  EXPECT_EQ(found, (std::vector<Candidate>{Hit("http://f.example/a.mp3", 207)}));
  EXPECT_EQ(ParseAll(TrackIndexArtist, second), found);
  EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace velmora

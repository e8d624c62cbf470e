// The texts a search run makes: hit titles from links, and searched terms' labels.
#include <gtest/gtest.h>

#include "search/SearchRun.h"

namespace velmora {
namespace {

TEST(TitleFromLink, TakesTheLastPathSegmentWithEachPercentTwentyAsABlank) {
  struct Case {
    const char* link;
    const char* title;
  };
  const Case cases[] = {
      {"http://h/songs/Red%20Sky%20Blue.mp3", "Red Sky Blue.mp3"},
      {"no-slash-at-all.mp3", ""},
      {"http://h/dir/", ""},
      {"http://h/a%2520b.mp3", "a%2520b.mp3"},  // only "%20" itself is decoded
      {"http://h/x%20%20y", "x  y"},
      {"http://h/%20", " "},
      {"http://h/a%2", "a%2"},                                  // a cut escape stays as it is
      {"http://h/s.mp3?name=a%20b#top", "s.mp3?name=a b#top"},  // query and fragment stay
      {"http://h/a%27s%20song.mp3", "a%27s song.mp3"},          // no other escape is decoded
  };
  for (const Case& c : cases) EXPECT_EQ(TitleFromLink(c.link), c.title) << c.link;
}

TEST(SearchedTermLabel, GivesTheTermWithAcceptedOverFound) {
  EXPECT_EQ(SearchedTermLabel("red sky", 3, 17), "red sky (3/17)");
  EXPECT_EQ(SearchedTermLabel("", 0, 0), " (0/0)");
  EXPECT_EQ(SearchedTermLabel("100% (live)", 1, 4), "100% (live) (1/4)") << "no format codes";
}

}  // namespace
}  // namespace velmora

// The texts a search run makes: hit titles from links, and searched terms' labels.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engines/PageParsers.h"
#include "search/HitText.h"
#include "search/SearchResult.h"
#include "search/SearchRun.h"

namespace velmora {
namespace {

// A hit that keeps no title: its title is the one its link makes.
SearchResult TitledByLink(std::string link, int lengthSec = -1) {
  SearchResult hit;
  hit.lengthSec = lengthSec;
  hit.url = std::move(link);
  hit.titleFromLink = true;
  return hit;
}

TEST(TitleFromLink, TakesTheLastPathSegmentWithEveryValidEscapeDecoded) {
  struct Case {
    std::string link;
    std::string title;
  };
  const Case cases[] = {
      {"http://h/songs/Red%20Sky%20Blue.mp3", "Red Sky Blue.mp3"},
      {"no-slash-at-all.mp3", ""},
      {"http://h/dir/", ""},
      {"http://h/Salt%20%26%20Ember.mp3", "Salt & Ember.mp3"},
      {"http://h/Don%27t%20Wake%20the%20Harbour.mp3", "Don't Wake the Harbour.mp3"},
      {"http://h/%c3%a9t%C3%A9.mp3", "\xC3\xA9t\xC3\xA9.mp3"},  // either case of hex digit
      {"http://h/a%2520b.mp3", "a%20b.mp3"},                    // decoded once, not twice
      {"http://h/a%27s%20song.mp3", "a's song.mp3"},
      {"http://h/a%2Fb.mp3", "a/b.mp3"},  // after the last "/" only
      {"http://h/x%20%20y", "x  y"},
      {"http://h/%20", " "},
      // An invalid escape stays as written.
      {"http://h/a%2", "a%2"},
      {"http://h/a%", "a%"},
      {"http://h/100%.mp3", "100%.mp3"},
      {"http://h/a%G1b%1Gc%%41.mp3", "a%G1b%1Gc%A.mp3"},
      // A decoded control byte or DEL becomes a blank; a raw one stays as the link has it.
      {"http://h/a%00b%0Dc%1fd%7Fe.mp3", "a b c d e.mp3"},
      {"http://h/a%80%FF.mp3", "a\x80\xFF.mp3"},
      {"http://h/s.mp3?name=a%20b#top", "s.mp3?name=a b#top"},  // query and fragment stay
  };
  // Made into room that held another title, and read as a hit's that keeps none.
  std::string room = "a longer title from before, whose room is taken again";
  for (const Case& c : cases) {
    EXPECT_EQ(TitleFromLink(c.link), c.title) << c.link;
    MakeTitleFromLink(c.link, room);
    EXPECT_EQ(room, c.title) << c.link;
    const SearchResult hit = TitledByLink(c.link);
    EXPECT_EQ(TitleOf(hit), c.title) << c.link;
    std::string hitRoom = "x";
    EXPECT_EQ(TitleOf(hit, hitRoom), c.title) << c.link;
  }
}

// A hit that keeps its title shows it as it is, whatever its link; one that keeps none shows
// its link's. Two hits are equal when everything they show is, however each holds its title.
TEST(TitleOf, ShowsTheTitleKeptOrTheOneTheLinkMakes) {
  const std::string link = "http://h/songs/Red%20Sky%20Blue.mp3";
  const SearchResult kept{120, "A page's own title", link};
  const SearchResult keptFromLink{120, "Red Sky Blue.mp3", link};
  const SearchResult made = TitledByLink(link, 120);
  std::string room;
  EXPECT_EQ(TitleOf(kept), "A page's own title");
  EXPECT_EQ(TitleOf(kept, room), "A page's own title");
  EXPECT_EQ(TitleOf(made), "Red Sky Blue.mp3");
  EXPECT_EQ(TitleOf(made, room), "Red Sky Blue.mp3");

  EXPECT_EQ(made, keptFromLink);
  EXPECT_EQ(keptFromLink, made);
  EXPECT_NE(made, kept);
  SearchResult otherLength = made;
  otherLength.lengthSec = 121;
  EXPECT_NE(otherLength, keptFromLink);
  SearchResult otherLink = made;
  otherLink.url = "http://h/songs/Red%20Sky.mp3";
  EXPECT_NE(otherLink, made);
}

// A link's file name is bounded as a page's title is, cut at a character's boundary.
TEST(TitleFromLink, IsBoundedAsAPagesTitleIs) {
  std::string name;
  while (name.size() < (1u << 20)) name += "%C3%A9";
  const std::string title = TitleFromLink("http://h/" + name + ".mp3");
  EXPECT_EQ(title.size(), kMaxTitleBytes);
  for (std::size_t i = 0; i < title.size(); i += 2) ASSERT_EQ(title.compare(i, 2, "\xC3\xA9"), 0);
}

TEST(SearchedTermLabel, GivesTheTermWithAcceptedOverFound) {
  EXPECT_EQ(SearchedTermLabel("red sky", 3, 17), "red sky (3/17)");
  EXPECT_EQ(SearchedTermLabel("", 0, 0), " (0/0)");
  EXPECT_EQ(SearchedTermLabel("100% (live)", 1, 4), "100% (live) (1/4)") << "no format codes";
}

}  // namespace
}  // namespace velmora

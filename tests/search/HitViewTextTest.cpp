// What the results view derives from a hit: its length and site texts, whether the filter
// box's words match it, and which copies "show each file once" keeps.
#include <gtest/gtest.h>

#include "search/EachFileOnce.h"
#include "search/HitFilter.h"
#include "search/HitText.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

TEST(HitTextTest, LengthIsMinutesAndTwoDigitSecondsOrNothing) {
  // Minutes are not carried into hours: 3700 is 61 * 60 + 40, so "61:40". Zero is a real length
  // and shows as "0:00", while a negative one gives an empty text.
  const std::pair<int, const char*> cases[] = {
      {245, "4:05"}, {0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {3700, "61:40"}, {-1, ""}, {-7, ""},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(LengthText(seconds), text) << seconds;
}

TEST(HitTextTest, SiteIsTheLinksHostWithoutUserOrPort) {
  // The host ends at '/', '?', '#' or the port's colon, and a "user:pw@" before it is dropped. Its
  // capitals stay as written. The colons inside "[::1]" belong to the address, so only the one
  // after the bracket starts a port. An empty host or a missing scheme gives an empty text.
  const std::pair<const char*, const char*> cases[] = {
      {"http://files.example/a/b.mp3", "files.example"},
      {"https://Music.Example.org:8443/x.mp3", "Music.Example.org"},
      {"http://user:pw@host.example/x.mp3", "host.example"},
      {"http://host.example?x=1", "host.example"},
      {"http://host.example#frag", "host.example"},
      {"http://[::1]:8080/x.mp3", "[::1]"},
      {"http:///x.mp3", ""},
      {"no scheme at all", ""},
      {"", ""},
  };
  for (const auto& [url, site] : cases) EXPECT_EQ(LinkSite(url), site) << url;
}

TEST(HitFilterTest, EveryWordMustBeInTheTitleOrTheLinkInAnyOrderAndCase) {
  const SearchResult hit{245, "Marlow Vance - Harbour Lights.mp3",
                         "http://files.example/vance/harbour_lights.mp3"};
  const SearchResult accented{200, "Ylva Brennh\xC3\xB8lt - \xC3\x89T\xC3\x89",
                              "http://nord.example/ylva.mp3"};
  // A lone E9 byte is no valid UTF-8. It must still match itself, while the plain letters beside
  // it fold as usual: "CAF\xE9" matches, but "caf\xC9" does not, as such stray bytes are not
  // folded into each other.
  const SearchResult notUtf8{100, "Caf\xE9 Song", "http://x.example/cafe.mp3"};
  // A hit that keeps no title: its words are those of the title its link makes.
  SearchResult inLink{245, "", "http://files.example/songs/Kestrel%20Park%20-%20Red%20Sky.mp3"};
  inLink.titleFromLink = true;
  struct Case {
    const char* typed;
    const SearchResult* hit;
    bool matches;
  };
  // Typed text is split at blanks, and one word found in neither place is enough to fail the hit,
  // as "moon" is. Blank text has no words, so it matches. "vancemarlow" is a single word and is
  // looked for unbroken.
  const Case cases[] = {
      {"", &hit, true},
      {"   \t ", &hit, true},
      {"harbour", &hit, true},
      {"LIGHTS vance", &hit, true},
      {"  marlow\tharbour  ", &hit, true},
      {"files.example", &hit, true},         // in the link only
      {"vance harbour_lights", &hit, true},  // one word in each
      {"harbour moon", &hit, false},
      {"vancemarlow", &hit, false},
      {"zzz", &hit, false},
      {"BRENNH\xC3\x98LT", &accented, true},
      {"\xC3\xA9t\xC3\xA9", &accented, true},
      {"caf\xE9", &notUtf8, true},
      {"CAF\xE9", &notUtf8, true},
      {"red sky", &inLink, true},
      {"park - red", &inLink, true},
      {"kestrel%20park", &inLink, true},  // the link's own bytes
      {"park sky.mp3 kestrel", &inLink, true},
      {"blue", &inLink, false},
      {"caf\xC9", &notUtf8, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HitFilter(c.typed).Matches(*c.hit), c.matches) << "'" << c.typed << "'";
  }
  // Blanks alone count as an empty filter, the same as no text.
  EXPECT_TRUE(HitFilter(" ").Empty());
  EXPECT_FALSE(HitFilter("a").Empty());
}

TEST(HitFilterTest, FoldsTheCapitalsOfTheCommonAlphabets) {
  // Folding goes by character, not by byte: Ÿ is C5 B8 and becomes C3 BF, so both bytes change.
  // The sign × lies among the capitals from À to Þ and must be passed over. FF, which UTF-8 never
  // uses, is copied through.
  const std::pair<const char*, const char*> cases[] = {
      {"\xC3\x80\xC3\x9E\xC3\x97", "\xC3\xA0\xC3\xBE\xC3\x97"},  // À Þ ×: × has no case
      {"\xC4\x80\xC4\xB9\xC5\xB8", "\xC4\x81\xC4\xBA\xC3\xBF"},  // Ā Ĺ Ÿ
      {"\xCE\xA9\xD0\x90\xD0\x81", "\xCF\x89\xD0\xB0\xD1\x91"},  // Ω А Ё
      {"ABC\xFF", "abc\xFF"},
  };
  for (const auto& [text, folded] : cases) {
    std::string out;
    FoldCase(text, out);
    EXPECT_EQ(out, folded) << text;
  }
}

TEST(EachFileOnceTest, TheFirstCopyOfEachLinkIsKeptInOrder) {
  const SearchResult a{100, "A", "http://one.example/a.mp3", 0};
  // Shares only its link with the first record; length, title and engine number differ, so the
  // link alone must decide what a copy is.
  const SearchResult aAgain{-1, "A from another engine", "http://one.example/a.mp3", 2};
  const SearchResult b{200, "B", "http://one.example/b.mp3", 1};
  ResultStore store;
  FillStore(store, {{"term", {a, b, aAgain, aAgain}}, {"other", {aAgain}}});
  // One flag for each hit row of the term: rows 2 and 3 repeat row 0's link. The other term's only
  // hit has that link too, yet is kept.
  EXPECT_EQ(FirstOfEachLink(store, 0), (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(FirstOfEachLink(store, 1), std::vector<bool>{true}) << "each term on its own";

  std::vector<SearchResult> all = {a, b, aAgain, b, aAgain};
  // This form removes the later copies from the list itself, where the one above only flags rows.
  KeepFirstOfEachLink(all);
  EXPECT_EQ(all, (std::vector<SearchResult>{a, b}));
}

}  // namespace
}  // namespace velmora::testing

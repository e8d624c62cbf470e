// Which hit is the song a term names, and which of those is the term's best file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "search/BestHit.h"
#include "support/StoreRows.h"

namespace velmora {
namespace {

// An empty fileType stands for a hit that declares none. The default length counts as a full song,
// so a test about words is not decided by length.
SearchResult Hit(std::string title, int lengthSec = 245, std::string fileType = "") {
  SearchResult hit;
  hit.title = std::move(title);
  hit.lengthSec = lengthSec;
  hit.url = "http://files.example/songs/x.mp3";
  hit.fileType = std::move(fileType);
  return hit;
}

// The same hit as a run that keeps no titles made from links holds it: its title only in its
// link, whose file name is the title with every byte but ASCII letters and digits escaped.
SearchResult WithTitleInLink(SearchResult hit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (const char byte : hit.title) {
    // char may be signed: a byte above 0x7F would then be negative, which isalnum does not accept
    // and which would give a negative index into kHex.
    const auto c = static_cast<unsigned char>(byte);
    // The second check keeps out bytes above 0x7F that some locales call letters.
    if (std::isalnum(c) && c < 0x80) {
      name += byte;
    } else {
      // The high four bits give the first digit and the low four the second: a space, 0x20,
      // becomes %20 and \xE9 becomes %E9.
      name += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  hit.url = "http://files.example/songs/" + name;
  // With the title gone and titleFromLink set, the words have to come from the link; a title left
  // here could hide a failure to decode it.
  hit.title.clear();
  hit.titleFromLink = true;
  return hit;
}

// One check of IsTheSong: the term, what the hit carries and the expected answer. A lengthSec of
// -1 means that the length is unknown.
struct SongCase {
  const char* term;
  const char* title;
  int lengthSec;
  bool isTheSong;
};

// Each case with the hit's title kept, and made from its link.
void ExpectSongCases(const std::vector<SongCase>& cases) {
  for (const SongCase& c : cases) {
    const SearchResult hit = Hit(c.title, c.lengthSec);
    EXPECT_EQ(IsTheSong(c.term, hit), c.isTheSong)
        << "term \"" << c.term << "\", hit \"" << c.title << "\", " << c.lengthSec << " s";
    // The message names the title of c, since the changed hit has none to print.
    EXPECT_EQ(IsTheSong(c.term, WithTitleInLink(hit)), c.isTheSong)
        << "term \"" << c.term << "\", the title in the link of \"" << c.title << "\"";
  }
}

TEST(IsTheSong, NeedsEveryWordOfTheTermAsWholeWords) {
  // "Harbour Lightship" does not contain the word "Lights", nor does "Orchards" contain "Orchard".
  // Extra words and a different order do not matter. A term that splits into no words needs its
  // own refusal, as "every word is present" would hold for it trivially.
  ExpectSongCases({
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights", 245, true},
      {"Harbour Lights", "Marlow Vance - Harbour Lights", 245, true},  // the artist is extra
      {"harbour LIGHTS", "Marlow Vance - Harbour Lights", 245, true},
      {"Lights Harbour", "Marlow Vance - Harbour Lights", 245, true},  // words, not a phrase
      // Wrong artist, partial title, a word only inside a longer one.
      {"Marlow Vance Harbour Lights", "Ferro Lune - Harbour Lights", 245, false},
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour", 245, false},
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lightship", 245, false},
      {"Orchard Paper Lanterns", "The Quiet Orchards - Paper Lanterns", 188, false},
      // A term without a word names no song.
      {"", "Marlow Vance - Harbour Lights", 245, false},
      {" - ( ) ", "Marlow Vance - Harbour Lights", 245, false},
  });
}

TEST(IsTheSong, IgnoresPunctuationBracketsAndTheFileExtension) {
  // An apostrophe, straight or curly, is dropped and joins its word, so "Don't" and "Dont" are the
  // same. Slash, underscore and plus separate words: "Night/Day" is night and day. The extension
  // is removed once: "Paper Lanterns mp3.mp3" still has the word mp3, "Paper Lanterns.mp3" does
  // not.
  ExpectSongCases({
      {"Dont Wake the Harbour", "Marlow Vance - Don't Wake the Harbour", 207, true},
      {"Don't Wake the Harbour", "Marlow Vance - Dont Wake the Harbour", 207, true},
      {"Don\xE2\x80\x99t Wake the Harbour", "Marlow Vance - Don't Wake the Harbour", 207, true},
      {"Night Day Shift", "The Quiet Orchards - Night/Day Shift", 312, true},
      {"Static Bloom Signal Noise", "Static/Bloom - Signal/Noise", 222, true},
      {"Paper Lanterns", "[The Quiet Orchards] \"Paper Lanterns\" {2019}", 188, true},
      {"Marlow Vance Harbour Lights", "Marlow_Vance_-_Harbour_Lights.mp3", 245, true},
      {"Kald Morgen", "Ylva Brennholt - Kald Morgen.MP3", 301, true},
      {"Paper Lanterns", "Paper+Lanterns.ogg", 188, true},
      // Only a trailing audio extension goes: "mp3" elsewhere is a word, and one a term lacks.
      {"Paper Lanterns mp3", "Paper Lanterns.mp3", 188, false},
      {"Paper Lanterns mp3", "Paper Lanterns mp3.mp3", 188, true},
  });
}

TEST(IsTheSong, FoldsCaseAndDiacritics) {
  // Both sides fold to plain letters, so the accent may be on either: \xC3\xA9 becomes e, \xC3\xB8
  // becomes o and \xC3\x9F becomes ss. The term "Caf\xE9" is not valid UTF-8 and is read as
  // Windows-1252. The base letter stays, so "Caf\xC3\xA1" folds to cafa and misses cafe. Spellings
  // such as \x61 for "a" are needed because a hex escape takes in every hex digit that follows it.
  ExpectSongCases({
      {"Cafe Melancolie", "Nadia Okonkwo-Reyes - Caf\xC3\xA9 M\xC3\xA9lancolie", 284, true},
      {"Caf\xC3\xA9 M\xC3\xA9lancolie", "Nadia Okonkwo-Reyes - Cafe Melancolie", 284, true},
      {"CAF\xC3\x89", "Caf\xC3\xA9 M\xC3\xA9lancolie", 284, true},
      // A combining acute accent after "e" is the same word as the precomposed letter.
      {"Cafe\xCC\x81 Melancolie", "Caf\xC3\xA9 M\xC3\xA9lancolie", 284, true},
      {"Manana Lenta", "Nadia Okonkwo-Reyes - Ma\xC3\xB1\x61na Lenta", 199, true},
      {"Sondag i Regnet", "Ylva Brennh\xC3\xB8lt - S\xC3\xB8ndag i Regnet", 263, true},
      {"Ylva Brennholt", "YLVA BRENNH\xC3\x98LT - Fjordlys", 899, true},
      {"Strasse", "Die Stra\xC3\x9F\x65", 200, true},
      {"Aeon Flux", "\xC3\x86on Flux", 200, true},
      {"Lodz Nights", "\xC5\x81\xC3\xB3\x64\xC5\xBA Nights", 200, true},  // Latin Extended-A
      {"Song 2", "Song \xEF\xBC\x92", 200, true},                         // fullwidth digit
      // A list written on Windows: the term's bytes are Windows-1252.
      {"Caf\xE9 M\xE9lancolie", "Caf\xC3\xA9 M\xC3\xA9lancolie", 284, true},
      // A different letter is a different word.
      {"Cafe Melancolie", "Caf\xC3\xA1 Melancolie", 284, false},
      {"Cafo Melancolie", "Caf\xC3\xA9 Melancolie", 284, false},
  });
}

TEST(IsTheSong, ReadsAmpersandAsAnd) {
  // The sign is a word even without blanks: "Rust&Rivets" gives rust, and, rivets. It is not
  // optional: "Salt & Ember" needs three words, and "Salt Ember" has two.
  ExpectSongCases({
      {"Salt and Ember", "Marlow Vance - Salt & Ember", 754, true},
      {"Salt & Ember", "Marlow Vance - Salt and Ember", 754, true},
      {"Rust and Rivets", "Copperline & Sons - Rust&Rivets", 176, true},
      {"Copperline and Sons Railway Hymn", "Copperline & Sons - Railway Hymn", 900, true},
      {"Salt & Ember", "Marlow Vance - Salt Ember", 754, false},
  });
}

// Each version word, as titles carry it, in one list beside the product's.
const char* const kVersionTitles[][2] = {
    {"live", "Marlow Vance - Harbour Lights (Live at the Roundhouse)"},
    {"remix", "Marlow Vance - Harbour Lights (Club Remix)"},
    {"mix", "Marlow Vance - Harbour Lights (Night Mix)"},
    {"edit", "Marlow Vance - Harbour Lights (Radio Edit)"},
    {"karaoke", "Harbour Lights (Karaoke) - Marlow Vance"},
    {"instrumental", "Marlow Vance - Harbour Lights [Instrumental]"},
    {"cover", "Ferro Lune - Harbour Lights (Marlow Vance cover)"},
    {"acoustic", "Marlow Vance - Harbour Lights - Acoustic"},
    {"unplugged", "Marlow Vance - Harbour Lights (MTV Unplugged)"},
    {"demo", "Marlow Vance - Harbour Lights (1998 demo)"},
    {"preview", "Marlow Vance - Harbour Lights (preview)"},
    {"sample", "Marlow Vance - Harbour Lights sample"},
    {"snippet", "Marlow Vance - Harbour Lights [SNIPPET]"},
    {"ringtone", "Marlow Vance - Harbour Lights Ringtone"},
    {"extended", "Marlow Vance - Harbour Lights (Extended)"},
    {"reprise", "Marlow Vance - Harbour Lights (Reprise)"},
    {"version", "Marlow Vance - Harbour Lights (Night Version)"},
    {"tribute", "Harbour Band - Harbour Lights (A Tribute to Marlow Vance)"},
};

TEST(IsTheSong, RefusesEveryVersionWordTheTermLacks) {
  // Equal sizes together with the lookup of every word below mean that the two lists hold the same
  // words; a word added to the product's list without a title here makes the sizes differ.
  ASSERT_EQ(std::size(kVersionTitles), std::size(kVersionWords));
  for (const auto& [word, title] : kVersionTitles) {
    EXPECT_NE(std::find(std::begin(kVersionWords), std::end(kVersionWords), word),
              std::end(kVersionWords))
        << word;
    // The title carries one version word, so adding that word to the term is enough to turn the
    // refusal into a match.
    EXPECT_FALSE(IsTheSong("Marlow Vance Harbour Lights", Hit(title))) << title;
    // A term that asks for the version takes it.
    EXPECT_TRUE(IsTheSong(std::string("Marlow Vance Harbour Lights ") + word, Hit(title))) << title;
  }
}

TEST(IsTheSong, TakesTheOriginalByItsNamesAndKeepsOtherVersionsOut) {
  // "Original Mix", "Album Version" and the like excuse their version word where the words stand
  // side by side. "Original Club Mix" is broken up and "Mix Original" turned round, so mix counts
  // against both, and "Album" excuses version but not edit. An excused word excuses no other:
  // "(Original Mix) [Live]" fails on live. Likewise a term asking for live does not admit a remix.
  ExpectSongCases({
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights (Original Mix)", 245, true},
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights (original version)", 245,
       true},
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights [Album Version]", 245, true},
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights - Single Version", 245, true},
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights (2011 Remaster)", 245, true},
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights (Remastered)", 245, true},
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights (Remastered Version)", 245,
       true},
      // The naming words must stand together, in that order.
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights (Mix Original)", 245, false},
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights (Original Club Mix)", 245,
       false},
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights (Original Mix) [Live]", 245,
       false},
      {"Marlow Vance Harbour Lights", "Marlow Vance - Harbour Lights (Album Edit)", 245, false},
      // A version word inside another word, or cut off by punctuation.
      {"Harbour Lights", "Marlow Vance - Harbour Lights (Alive Mixtape)", 245, true},
      {"Harbour Lights", "Marlow Vance - Harbour Lights-LIVE", 245, false},
      // A term with one version word takes that one only.
      {"Harbour Lights Live", "Marlow Vance - Harbour Lights (Live)", 245, true},
      {"Harbour Lights Live", "Marlow Vance - Harbour Lights (Live) [Remix]", 245, false},
      {"Harbour Lights Live", "Marlow Vance - Harbour Lights", 245, false},
  });
}

TEST(IsTheSong, TakesAKnownLengthOfAMinuteOrMore) {
  // The limit is inclusive: 59 s is refused and 60 s taken. 0 is a known length and too short,
  // while -1 does not count against the hit.
  ExpectSongCases({
      {"Harbour Lights", "Marlow Vance - Harbour Lights", 30, false},
      {"Harbour Lights", "Marlow Vance - Harbour Lights", 0, false},
      {"Harbour Lights", "Marlow Vance - Harbour Lights", 59, false},
      {"Harbour Lights", "Marlow Vance - Harbour Lights", 60, true},
      {"Harbour Lights", "Marlow Vance - Harbour Lights", -1, true},  // unknown
  });
}

// best is an index into hits, empty when no hit is the song. miss holds the reason for that and is
// None where best is set.
struct ChoiceCase {
  const char* what;
  const char* term;
  std::vector<SearchResult> hits;
  std::optional<std::size_t> best;
  BestMiss miss;
};

// Each case with the hits' titles kept, and made from their links.
template <std::size_t N>
void ExpectChoices(const ChoiceCase (&cases)[N]) {
  for (const ChoiceCase& c : cases) {
    std::vector<SearchResult> inLinks;
    // The changed hits keep their order, so one expected index serves both lists.
    for (const SearchResult& hit : c.hits) inLinks.push_back(WithTitleInLink(hit));
    const std::vector<SearchResult>* const both[] = {&c.hits, &inLinks};
    for (const std::vector<SearchResult>* hits : both) {
      const BestChoice choice = ChooseBest(c.term, *hits);
      // The address tells which list is being checked; the contents are not compared.
      const char* how = hits == &c.hits ? "kept" : "in the links";
      EXPECT_EQ(choice.best, c.best) << c.what << ", titles " << how;
      EXPECT_EQ(choice.miss, c.miss) << c.what << ", titles " << how;
    }
  }
}

TEST(ChooseBest, TakesTheSongWithTheFewestExtraWordsThenEachTieBreak) {
  const char* term = "Marlow Vance Harbour Lights";
  // The ranking is fewest extra words, a known length, a declared file type, then the first found.
  // In the row with a better hit after a worse one, index 1 is live and 2 too short; 0 has three
  // extra words and 3 to 6 have one. Of those, 3 has no known length and 4 no file type, and 5 and
  // 6 are equal, so 5 wins. An "mp3" without its dot is an extra word, which decides the row on
  // file extensions.
  const ChoiceCase cases[] = {
      {"fewest words beyond the term's",
       term,
       {Hit("Marlow Vance - Harbour Lights (Original Mix)"), Hit("Marlow Vance - Harbour Lights"),
        Hit("Marlow Vance - Harbour Lights (2011)")},
       1,
       BestMiss::None},
      {"the file extension is no extra word",
       term,
       {Hit("Marlow Vance - Harbour Lights mp3"), Hit("Marlow Vance - Harbour Lights.mp3")},
       1,
       BestMiss::None},
      {"fewer words beat a known length",
       term,
       {Hit("Marlow Vance - Harbour Lights (1996)", 245, "mp3"),
        Hit("Marlow Vance - Harbour Lights", -1)},
       1,
       BestMiss::None},
      {"equal words: a known length",
       term,
       {Hit("Marlow Vance - Harbour Lights", -1, "mp3"), Hit("Marlow Vance - Harbour Lights", 245)},
       1,
       BestMiss::None},
      {"equal words and lengths known: a declared file type",
       term,
       {Hit("Marlow Vance - Harbour Lights", 245),
        Hit("Marlow Vance - Harbour Lights", 250, "mp3")},
       1,
       BestMiss::None},
      {"equal words, no length either: a declared file type",
       term,
       {Hit("Marlow Vance - Harbour Lights", -1), Hit("Marlow Vance - Harbour Lights", -1, "mp3")},
       1,
       BestMiss::None},
      {"all else equal: the first found",
       term,
       {Hit("Marlow Vance - Harbour Lights", 245, "mp3"),
        Hit("Harbour Lights - Marlow Vance", 250, "mp3")},
       0,
       BestMiss::None},
      {"a better hit after a worse one and decoys of fewer words",
       term,
       {Hit("Marlow Vance - Harbour Lights (Remastered 2011 Edition)", -1),
        Hit("Marlow Vance - Harbour Lights (Live)"), Hit("Marlow Vance - Harbour Lights", 20),
        Hit("Marlow Vance - Harbour Lights (Remastered)", -1),
        Hit("Marlow Vance - Harbour Lights (Remastered)", 245),
        Hit("Marlow Vance - Harbour Lights (Remastered)", 245, "mp3"),
        Hit("Marlow Vance - Harbour Lights (Remastered)", 245, "mp3")},
       5,
       BestMiss::None},
      {"decoys of every kind before the song",
       term,
       {Hit("Ferro Lune - Harbour Lights"), Hit("Marlow Vance - Harbour"),
        Hit("Marlow Vance - Harbour Lights (Karaoke Version)"),
        Hit("Marlow Vance - Harbour Lights", 30), Hit("Marlow Vance - Harbour Lights (Remix)"),
        Hit("Marlow_Vance_-_Harbour_Lights_(Album_Version).mp3", -1)},
       5,
       BestMiss::None},
  };
  ExpectChoices(cases);
}

TEST(ChooseBest, SaysWhyATermHasNoBest) {
  const char* term = "Marlow Vance Harbour Lights";
  // A hit with every word that is refused as a version or for its length gives OnlyVersions, even
  // after a partial title. "Marlow Vance - Lights (Live)" lacks harbour, so its being live does
  // not matter. The term "()" has no words and gives NoHitHasEveryWord although there is a hit.
  const ChoiceCase cases[] = {
      {"no hits", term, {}, std::nullopt, BestMiss::NoHitHasEveryWord},
      {"wrong artists and partial titles",
       term,
       {Hit("Ferro Lune - Harbour Lights"), Hit("Marlow Vance - Harbour"),
        Hit("Marlow Vance - Lights (Live)")},
       std::nullopt,
       BestMiss::NoHitHasEveryWord},
      {"only versions and previews, after a partial title",
       term,
       {Hit("Marlow Vance - Harbour"), Hit("Marlow Vance - Harbour Lights (Live)"),
        Hit("Marlow Vance - Harbour Lights (Remix)"), Hit("Marlow Vance - Harbour Lights", 29)},
       std::nullopt,
       BestMiss::OnlyVersions},
      {"a preview alone",
       term,
       {Hit("Marlow Vance - Harbour Lights", 45)},
       std::nullopt,
       BestMiss::OnlyVersions},
      {"a term without a word",
       "()",
       {Hit("Marlow Vance - Harbour Lights")},
       std::nullopt,
       BestMiss::NoHitHasEveryWord},
  };
  ExpectChoices(cases);
  EXPECT_EQ(BestMissText(BestMiss::NoHitHasEveryWord), "no hit has every word of the term");
  EXPECT_EQ(BestMissText(BestMiss::OnlyVersions), "only live, remix or preview versions");
  // The text is empty, since None means that a best hit exists.
  EXPECT_EQ(BestMissText(BestMiss::None), "");
}

TEST(ChooseBestOfEachTerm, ChoosesForEveryTermOfTheStoreFromItsListText) {
  ResultStore store;
  // For "Harbour Lights" index 2 wins with no extra words: index 1 has two, marlow and vance, and
  // its known length would count only between equal numbers of them. The second term's
  // Windows-1252 bytes must still match a UTF-8 title after passing through the store.
  testing::FillStore(store,
                     {
                         {"Harbour Lights",
                          {Hit("Marlow Vance - Harbour Lights (Live)"),
                           Hit("Marlow Vance - Harbour Lights", 245), Hit("Harbour Lights", -1)}},
                         {"Caf\xE9 M\xE9lancolie",  // a Windows list's bytes
                          {Hit("Nadia Okonkwo-Reyes - Caf\xC3\xA9 M\xC3\xA9lancolie")}},
                         {"Paper Lanterns", {Hit("The Quiet Orchards - Paper Lanterns", 30)}},
                         {"Fjordlys", {}},
                     });
  const std::vector<BestChoice> choices = ChooseBestOfEachTerm(store);
  // Ends the test before the indexing below if the number of choices is wrong.
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_EQ(choices[0].best, std::optional<std::size_t>(2));
  EXPECT_EQ(choices[1].best, std::optional<std::size_t>(0));
  // The hit for "Paper Lanterns" has every word but lasts 30 s, so the reason is OnlyVersions;
  // "Fjordlys" has no hits at all.
  EXPECT_EQ(choices[2].best, std::nullopt);
  EXPECT_EQ(choices[2].miss, BestMiss::OnlyVersions);
  EXPECT_EQ(choices[3].best, std::nullopt);
  EXPECT_EQ(choices[3].miss, BestMiss::NoHitHasEveryWord);
  // A list not searched yet: every term without hits.
  ResultStore unsearched;
  testing::InsertLabels(unsearched, {"Harbour Lights", "Fjordlys"});
  for (const BestChoice& choice : ChooseBestOfEachTerm(unsearched)) {
    EXPECT_EQ(choice.miss, BestMiss::NoHitHasEveryWord);
  }
}

}  // namespace
}  // namespace velmora

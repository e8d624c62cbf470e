#include "search/BestHit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "ui/CodePage.h"

namespace velmora {
namespace {

// What a character is to the word splitter.
enum class Role : unsigned char { Separator, Join, And, Letters };

// An ASCII byte's role, and for a letter or digit its lowered form.
struct AsciiFold {
  Role role = Role::Separator;
  char lowered = 0;
};

constexpr std::array<AsciiFold, 128> MakeAsciiFolds() {
  std::array<AsciiFold, 128> folds{};
  for (int c = '0'; c <= '9'; ++c) folds[c] = {Role::Letters, static_cast<char>(c)};
  for (int c = 'a'; c <= 'z'; ++c) folds[c] = {Role::Letters, static_cast<char>(c)};
  for (int c = 'A'; c <= 'Z'; ++c) folds[c] = {Role::Letters, static_cast<char>(c - 'A' + 'a')};
  folds['\''] = {Role::Join, 0};
  folds['`'] = {Role::Join, 0};
  folds['&'] = {Role::And, 0};
  return folds;
}
constexpr std::array<AsciiFold, 128> kAsciiFolds = MakeAsciiFolds();

// U+00C0..U+017F folded to ASCII; "" for the two signs among them (U+00D7, U+00F7).
constexpr std::string_view kLatinFolds[] = {
    // U+00C0
    "a",
    "a",
    "a",
    "a",
    "a",
    "a",
    "ae",
    "c",
    "e",
    "e",
    "e",
    "e",
    "i",
    "i",
    "i",
    "i",
    // U+00D0
    "d",
    "n",
    "o",
    "o",
    "o",
    "o",
    "o",
    "",
    "o",
    "u",
    "u",
    "u",
    "u",
    "y",
    "th",
    "ss",
    // U+00E0
    "a",
    "a",
    "a",
    "a",
    "a",
    "a",
    "ae",
    "c",
    "e",
    "e",
    "e",
    "e",
    "i",
    "i",
    "i",
    "i",
    // U+00F0
    "d",
    "n",
    "o",
    "o",
    "o",
    "o",
    "o",
    "",
    "o",
    "u",
    "u",
    "u",
    "u",
    "y",
    "th",
    "y",
    // U+0100
    "a",
    "a",
    "a",
    "a",
    "a",
    "a",
    "c",
    "c",
    "c",
    "c",
    "c",
    "c",
    "c",
    "c",
    "d",
    "d",
    // U+0110
    "d",
    "d",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "g",
    "g",
    "g",
    "g",
    // U+0120
    "g",
    "g",
    "g",
    "g",
    "h",
    "h",
    "h",
    "h",
    "i",
    "i",
    "i",
    "i",
    "i",
    "i",
    "i",
    "i",
    // U+0130
    "i",
    "i",
    "ij",
    "ij",
    "j",
    "j",
    "k",
    "k",
    "k",
    "l",
    "l",
    "l",
    "l",
    "l",
    "l",
    "l",
    // U+0140
    "l",
    "l",
    "l",
    "n",
    "n",
    "n",
    "n",
    "n",
    "n",
    "n",
    "ng",
    "ng",
    "o",
    "o",
    "o",
    "o",
    // U+0150
    "o",
    "o",
    "oe",
    "oe",
    "r",
    "r",
    "r",
    "r",
    "r",
    "r",
    "s",
    "s",
    "s",
    "s",
    "s",
    "s",
    // U+0160
    "s",
    "s",
    "t",
    "t",
    "t",
    "t",
    "t",
    "t",
    "u",
    "u",
    "u",
    "u",
    "u",
    "u",
    "u",
    "u",
    // U+0170
    "u",
    "u",
    "u",
    "u",
    "w",
    "w",
    "y",
    "y",
    "y",
    "z",
    "z",
    "z",
    "z",
    "z",
    "z",
    "s",
};
static_assert(std::size(kLatinFolds) == 0x180 - 0xC0);

// A character beyond ASCII: its role and, for Letters, its folded text (empty: its own bytes).
struct WideFold {
  Role role = Role::Letters;
  std::string_view text{};
};

WideFold LatinSignFold(char32_t cp) {
  switch (cp) {
    case 0xAA:
      return {Role::Letters, "a"};
    case 0xBA:
      return {Role::Letters, "o"};
    case 0xB9:
      return {Role::Letters, "1"};
    case 0xB2:
      return {Role::Letters, "2"};
    case 0xB3:
      return {Role::Letters, "3"};
    case 0xB5:
      return {Role::Letters, "\xCE\xBC"};  // micro sign: Greek mu
    default:
      return {Role::Separator};
  }
}

WideFold FoldWide(char32_t cp) {
  if (cp < 0xC0) return LatinSignFold(cp);  // U+0080..U+00BF
  if (cp < 0x180) {
    const std::string_view text = kLatinFolds[cp - 0xC0];
    return text.empty() ? WideFold{Role::Separator} : WideFold{Role::Letters, text};
  }
  if (cp == 0x192) return {Role::Letters, "f"};
  if (cp == 0x2BC || cp == 0x2018 || cp == 0x2019) return {Role::Join};
  if (cp >= 0x300 && cp <= 0x36F) return {Role::Join};  // a combining mark: dropped
  if ((cp >= 0x2000 && cp <= 0x206F) || cp == 0x3000) return {Role::Separator};
  return {Role::Letters};
}

// The code point at the start of text (not empty, its first byte not ASCII) and its length in
// bytes: a UTF-8 sequence, or one byte read as Windows-1252.
std::pair<char32_t, std::size_t> DecodeWide(std::string_view text) {
  const std::size_t length = Utf8SequenceLength(text.substr(0, 4));
  if (length == 0) return {Windows1252ToUnicode(static_cast<unsigned char>(text[0])), 1};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  char32_t cp = byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
  return {cp, length};
}

// The extensions of the audio files hits are, which a title made of a link ends in.
constexpr std::string_view kAudioExtensions[] = {"mp3",  "mp2", "mp31", "mp32", "ogg", "oga",
                                                 "opus", "wma", "wav",  "flac", "m4a", "aac"};

std::string_view WithoutExtension(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return text;
  const std::string_view extension = text.substr(dot + 1);
  for (const std::string_view known : kAudioExtensions) {
    if (extension.size() == known.size() &&
        std::equal(known.begin(), known.end(), extension.begin(), [](char k, char e) {
          const auto byte = static_cast<unsigned char>(e);
          return byte < 0x80 && kAsciiFolds[byte].lowered == k;
        })) {
      return text.substr(0, dot);
    }
  }
  return text;
}

// Calls onWord(folded word) for each word of text in order, until it returns false. The word
// is a view of scratch, valid during the call.
template <class OnWord>
void ForEachWord(std::string_view text, std::string& scratch, OnWord onWord) {
  text = WithoutExtension(text);
  scratch.clear();
  const auto endWord = [&] {
    if (scratch.empty()) return true;
    const bool more = onWord(std::string_view(scratch));
    scratch.clear();
    return more;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    Role role;
    std::string_view folded;
    std::size_t length = 1;
    char lowered = 0;
    if (c < 0x80) {
      role = kAsciiFolds[c].role;
      lowered = kAsciiFolds[c].lowered;
    } else {
      auto [cp, size] = DecodeWide(text.substr(i));
      length = size;
      if (cp >= 0xFF01 && cp <= 0xFF5E) {  // fullwidth ASCII
        const AsciiFold& ascii = kAsciiFolds[cp - 0xFEE0];
        role = ascii.role;
        lowered = ascii.lowered;
      } else {
        const WideFold wide = FoldWide(cp);
        role = wide.role;
        folded = wide.text.empty() && role == Role::Letters ? text.substr(i, length) : wide.text;
      }
    }
    i += length;
    if (role == Role::Letters) {
      if (lowered != 0) {
        scratch += lowered;
      } else {
        scratch += folded;
      }
    } else if (role == Role::Separator) {
      if (!endWord()) return;
    } else if (role == Role::And) {
      if (!endWord()) return;
      scratch = "and";
      if (!endWord()) return;
    }
  }
  endWord();
}

int VersionWordIndex(std::string_view word) {
  for (std::size_t i = 0; i < std::size(kVersionWords); ++i) {
    if (kVersionWords[i] == word) return static_cast<int>(i);
  }
  return -1;
}

// Bit i: word is the first of kOriginalNamings[i].
unsigned OriginalFirsts(std::string_view word) {
  unsigned bits = 0;
  for (std::size_t i = 0; i < std::size(kOriginalNamings); ++i) {
    if (kOriginalNamings[i].first == word) bits |= 1u << i;
  }
  return bits;
}

// Whether word completes an original's naming that the word before it began (firsts).
bool NamesOriginal(unsigned firsts, std::string_view word) {
  for (std::size_t i = 0; firsts != 0 && i < std::size(kOriginalNamings); ++i) {
    if ((firsts >> i & 1u) != 0 && kOriginalNamings[i].second == word) return true;
  }
  return false;
}

static_assert(std::size(kVersionWords) <= 32 && std::size(kOriginalNamings) <= 32);

// A hit's rank among hits that are the song with as many extra words: higher is better.
int TieRank(const SearchResult& hit) {
  return (hit.lengthSec >= 0 ? 2 : 0) + (hit.fileType.empty() ? 0 : 1);
}

bool IsPreview(const SearchResult& hit) {
  return hit.lengthSec >= 0 && hit.lengthSec < kShortestSongSec;
}

}  // namespace

std::string_view BestMissText(BestMiss miss) {
  switch (miss) {
    case BestMiss::None:
      return "";
    case BestMiss::NoHitHasEveryWord:
      return "no hit has every word of the term";
    case BestMiss::OnlyVersions:
      return "only live, remix or preview versions";
  }
  return "";
}

SongTerm::SongTerm(std::string_view term) {
  ForEachWord(term, scratch_, [&](std::string_view word) {
    if (TermWordIndex(word) >= 0) return true;
    words_.emplace_back(word);
    if (const int version = VersionWordIndex(word); version >= 0) versionsAllowed_ |= 1u << version;
    return true;
  });
  found_.assign(words_.size(), 0);
}

int SongTerm::TermWordIndex(std::string_view word) const {
  for (std::size_t i = 0; i < words_.size(); ++i) {
    if (words_[i] == word) return static_cast<int>(i);
  }
  return -1;
}

HitReading SongTerm::Read(std::string_view hitText, bool stopAtVersion, int extraLimit) {
  HitReading reading;
  std::fill(found_.begin(), found_.end(), 0);
  std::size_t foundCount = 0;
  unsigned firstsBefore = 0;  // the original namings the word before began
  ForEachWord(hitText, scratch_, [&](std::string_view word) {
    const int termWord = TermWordIndex(word);
    if (termWord >= 0) {
      foundCount += found_[static_cast<std::size_t>(termWord)] == 0 ? 1 : 0;
      found_[static_cast<std::size_t>(termWord)] = 1;
    } else if (++reading.extraWords > extraLimit) {
      reading.cut = true;
      return false;
    }
    const int version = VersionWordIndex(word);
    if (version >= 0 && (versionsAllowed_ >> version & 1u) == 0 &&
        !NamesOriginal(firstsBefore, word)) {
      reading.versionWord = true;
      if (stopAtVersion) {
        reading.cut = true;
        return false;
      }
    }
    firstsBefore = OriginalFirsts(word);
    return true;
  });
  reading.everyWord = !words_.empty() && foundCount == words_.size();
  return reading;
}

bool IsTheSong(std::string_view term, const SearchResult& hit) {
  SongTerm songTerm(term);
  const HitReading reading = songTerm.Read(hit.title);
  return reading.everyWord && !reading.versionWord && !IsPreview(hit);
}

BestChoice ChooseBest(std::string_view term, std::span<const SearchResult> hits) {
  SongTerm songTerm(term);
  BestChoice choice;
  if (!songTerm.HasWords()) {
    choice.miss = BestMiss::NoHitHasEveryWord;
    return choice;
  }
  bool anyEveryWord = false;
  int bestExtra = 0;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const SearchResult& hit = hits[i];
    // Until a hit holds every word, each is read whole: the miss names which rule failed.
    const bool readWhole = !anyEveryWord;
    if (!readWhole && IsPreview(hit)) continue;
    int limit = SongTerm::kNoLimit;
    if (choice.best && !readWhole) {
      limit = bestExtra - (TieRank(hit) > TieRank(hits[*choice.best]) ? 0 : 1);
      if (limit < 0) continue;
    }
    const HitReading reading = songTerm.Read(hit.title, !readWhole, limit);
    if (reading.cut) continue;
    anyEveryWord = anyEveryWord || reading.everyWord;
    if (!reading.everyWord || reading.versionWord || IsPreview(hit)) continue;
    const bool better =
        !choice.best || reading.extraWords < bestExtra ||
        (reading.extraWords == bestExtra && TieRank(hit) > TieRank(hits[*choice.best]));
    if (better) {
      choice.best = i;
      bestExtra = reading.extraWords;
    }
  }
  if (!choice.best) {
    choice.miss = anyEveryWord ? BestMiss::OnlyVersions : BestMiss::NoHitHasEveryWord;
  }
  return choice;
}

}  // namespace velmora

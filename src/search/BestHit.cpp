#include "search/BestHit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "search/HitText.h"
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
// clang-format off
constexpr std::string_view kLatinFolds[] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // U+00C0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss",  // U+00D0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // U+00E0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",   // U+00F0
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",   // U+0100
    "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",   // U+0110
    "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",   // U+0120
    "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l", // U+0130
    "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "ng", "ng", "o", "o", "o", "o", // U+0140
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s", // U+0150
    "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",   // U+0160
    "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",   // U+0170
};
// clang-format on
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

bool IsAudioExtension(std::string_view extension) {
  for (const std::string_view known : kAudioExtensions) {
    if (extension.size() == known.size() &&
        std::equal(known.begin(), known.end(), extension.begin(), [](char k, char e) {
          const auto byte = static_cast<unsigned char>(e);
          return byte < 0x80 && kAsciiFolds[byte].lowered == k;
        })) {
      return true;
    }
  }
  return false;
}

// text without a trailing audio file extension (every one is 3 or 4 bytes long).
std::string_view WithoutExtension(std::string_view text) {
  for (const std::size_t length : {std::size_t{3}, std::size_t{4}}) {
    if (text.size() > length && text[text.size() - length - 1] == '.' &&
        IsAudioExtension(text.substr(text.size() - length))) {
      return text.substr(0, text.size() - length - 1);
    }
  }
  return text;
}

// A folded word as it is compared: its first 8 bytes as a number (zero past its end), its
// size, and its bytes for the rest of a longer word.
struct WordKey {
  std::uint64_t head = 0;
  std::string_view word;
};

constexpr std::uint64_t HeadOf(std::string_view word) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < word.size() && i < 8; ++i) {
    head |= static_cast<std::uint64_t>(static_cast<unsigned char>(word[i])) << (8 * i);
  }
  return head;
}

// The key of a word that has at least 8 readable bytes from its start, as the words of
// ForEachWord have.
WordKey KeyOf(std::string_view word) {
  if constexpr (std::endian::native != std::endian::little) return {HeadOf(word), word};
  std::uint64_t head = 0;
  std::memcpy(&head, word.data(), 8);
  if (word.size() < 8) head &= (std::uint64_t{1} << (8 * word.size())) - 1;
  return {head, word};
}

bool SameWord(std::uint64_t head, std::string_view word, const WordKey& key) {
  return head == key.head && word.size() == key.word.size() &&
         (word.size() <= 8 ||
          std::memcmp(word.data() + 8, key.word.data() + 8, word.size() - 8) == 0);
}

// What a word of the fixed lists is: its place in kVersionWords (-1: none), and the original
// namings it begins (bit i: the first word of kOriginalNamings[i]).
struct ListedWord {
  std::string_view word;
  std::uint64_t head = 0;
  int version = -1;
  unsigned firsts = 0;
};

constexpr std::size_t kListSlots = 64;

constexpr std::uint64_t kSlotMultiplier = 0x9E3779B97F4A7C15ull;

constexpr std::size_t SlotOf(std::uint64_t head, std::size_t size) {
  return static_cast<std::size_t>(((head ^ size) * kSlotMultiplier) >> 58);
}

// The version words and the namings' first words in an open-addressed table, made at build
// time, so a word is looked up with one or two comparisons.
constexpr std::array<ListedWord, kListSlots> MakeListedWords() {
  std::array<ListedWord, kListSlots> table{};
  const auto entryFor = [&table](std::string_view word) -> ListedWord& {
    std::size_t slot = SlotOf(HeadOf(word), word.size());
    while (!table[slot].word.empty() && table[slot].word != word) slot = (slot + 1) % kListSlots;
    table[slot].word = word;
    table[slot].head = HeadOf(word);
    return table[slot];
  };
  for (std::size_t i = 0; i < std::size(kVersionWords); ++i) {
    entryFor(kVersionWords[i]).version = static_cast<int>(i);
  }
  for (std::size_t i = 0; i < std::size(kOriginalNamings); ++i) {
    entryFor(kOriginalNamings[i].first).firsts |= 1u << i;
  }
  return table;
}
constexpr std::array<ListedWord, kListSlots> kListedWords = MakeListedWords();
static_assert(std::size(kVersionWords) <= 32 && std::size(kOriginalNamings) <= 32);

const ListedWord* FindListed(const WordKey& key) {
  for (std::size_t slot = SlotOf(key.head, key.word.size());; slot = (slot + 1) % kListSlots) {
    const ListedWord& entry = kListedWords[slot];
    if (entry.word.empty()) return nullptr;
    if (SameWord(entry.head, entry.word, key)) return &entry;
  }
}

// word: as ForEachWord gives it.
int VersionWordIndex(std::string_view word) {
  const ListedWord* listed = FindListed(KeyOf(word));
  return listed ? listed->version : -1;
}

// Whether word completes an original's naming that the word before it began (firsts).
bool NamesOriginal(unsigned firsts, std::string_view word) {
  for (std::size_t i = 0; firsts != 0 && i < std::size(kOriginalNamings); ++i) {
    if ((firsts >> i & 1u) != 0 && kOriginalNamings[i].second == word) return true;
  }
  return false;
}

// Folds the character at text[i] (not ASCII) to out; returns its role and moves i past it
// and out past what it wrote (at most 2 bytes for each byte read).
Role FoldWide(std::string_view text, std::size_t& i, char*& out) {
  const auto [cp, length] = DecodeWide(text.substr(i));
  const std::size_t start = i;
  i += length;
  if (cp >= 0xFF01 && cp <= 0xFF5E) {  // fullwidth ASCII
    const AsciiFold& ascii = kAsciiFolds[cp - 0xFEE0];
    if (ascii.role == Role::Letters) *out++ = ascii.lowered;
    return ascii.role;
  }
  const WideFold wide = FoldWide(cp);
  if (wide.role == Role::Letters) {
    const std::string_view folded = wide.text.empty() ? text.substr(start, length) : wide.text;
    std::memcpy(out, folded.data(), folded.size());
    out += folded.size();
  }
  return wide.role;
}

// The number of ASCII letters and digits text[0..16) starts with; writes those 16 bytes to out
// with A-Z lowered (out has room for 16). Titles are mostly such runs, read 16 bytes at once.
std::size_t LowerAsciiRun(const char* text, char* out) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i lowered = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  // Signed comparisons: a byte from 0x80 on is negative, so never a letter or digit.
  const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lowered, _mm_set1_epi8('a' - 1)),
                                       _mm_cmplt_epi8(lowered, _mm_set1_epi8('z' + 1)));
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
  const __m128i folded =
      _mm_or_si128(_mm_and_si128(letter, lowered), _mm_andnot_si128(letter, bytes));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), folded);
  const auto inWord = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(letter, digit)));
  return static_cast<std::size_t>(std::countr_one(inWord));
#else
  std::size_t run = 0;
  for (; run < 16; ++run) {
    const auto c = static_cast<unsigned char>(text[run]);
    if (c >= 0x80 || kAsciiFolds[c].role != Role::Letters) break;
    out[run] = kAsciiFolds[c].lowered;
  }
  return run;
#endif
}

// Calls onWord(folded word) for each word of text in order, until it returns false. The words
// are written one after another into scratch (grown to 3 bytes a byte of text and 8 beyond,
// so a word's first 8 bytes can always be loaded at once); each is a view valid during the call.
template <class OnWord>
void ForEachWord(std::string_view text, std::string& scratch, OnWord onWord) {
  text = WithoutExtension(text);
  if (const std::size_t need = 3 * text.size() + 16; scratch.size() < need) scratch.resize(need);
  char* const buffer = scratch.data();
  char* out = buffer;
  char* wordStart = buffer;
  const auto endWord = [&] {
    if (out == wordStart) return true;
    const bool more =
        onWord(std::string_view(wordStart, static_cast<std::size_t>(out - wordStart)));
    wordStart = out;
    return more;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (i + 16 <= text.size()) {
      if (const std::size_t run = LowerAsciiRun(text.data() + i, out); run > 0) {
        out += run;
        i += run;
        if (i >= text.size()) break;
      }
    }
    const auto c = static_cast<unsigned char>(text[i]);
    Role role;
    if (c < 0x80) {
      role = kAsciiFolds[c].role;
      ++i;
      if (role == Role::Letters) {
        *out++ = kAsciiFolds[c].lowered;
        continue;
      }
    } else {
      role = FoldWide(text, i, out);
    }
    if (role == Role::Separator) {
      if (!endWord()) return;
    } else if (role == Role::And) {
      if (!endWord()) return;
      std::memcpy(out, "and", 3);
      out += 3;
      if (!endWord()) return;
    }
  }
  endWord();
}

// A hit's rank among hits that are the song with as many extra words: higher is better.
int TieRank(const SearchResult& hit) {
  return (hit.lengthSec >= 0 ? 2 : 0) + (hit.fileType.empty() ? 0 : 1);
}

// The hits' titles lie apart in memory, as the workers that read them allocated them: a long
// list's titles are far beyond the caches, and waiting for each in turn would cost most of
// the time choosing takes. So the titles a few hits ahead are asked for while one is read.
constexpr std::size_t kTitlesAhead = 16;

void PrefetchTitle(const SearchResult& hit) {
#if defined(__GNUC__)
  // A title made from the link is made of the link's end.
  const std::string& text = hit.titleFromLink ? hit.url : hit.title;
  __builtin_prefetch(text.data());
  __builtin_prefetch(text.data() + text.size());
#else
  static_cast<void>(hit);
#endif
}

// Each term's records lie apart as well: the next term's first ones are asked for while this
// term's are read.
void PrefetchRecords(std::span<const SearchResult> records) {
#if defined(__GNUC__)
  const auto* bytes = reinterpret_cast<const char*>(records.data());
  for (std::size_t at = 0; at < records.size_bytes(); at += 64) __builtin_prefetch(bytes + at);
#else
  static_cast<void>(records);
#endif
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
  SetTerm(term);
}

void SongTerm::SetTerm(std::string_view term) {
  versionsAllowed_ = 0;
  words_.clear();
  ForEachWord(term, scratch_, [&](std::string_view word) {
    const auto same = [word](const TermWord& known) { return known.word == word; };
    if (std::any_of(words_.begin(), words_.end(), same)) return true;
    words_.push_back({std::string(word)});
    if (const int version = VersionWordIndex(word); version >= 0) versionsAllowed_ |= 1u << version;
    return true;
  });
  MakeSlots();
}

// The fixed lists' table as it is when the term's words fit beside them; else a larger table
// with the lists' words put in again.
void SongTerm::MakeSlots() {
  const std::size_t needed =
      2 * (std::size(kVersionWords) + std::size(kOriginalNamings) + words_.size());
  const std::size_t size = std::max(kListSlots, std::bit_ceil(needed));
  slotShift_ = 64 - std::countr_zero(size);
  slots_.assign(size, WordSlot{});  // keeps its room from an earlier term
  for (const ListedWord& listed : kListedWords) {
    if (listed.word.empty()) continue;
    WordSlot& slot = SlotFor(listed.head, listed.word);
    slot.version = listed.version;
    slot.firsts = listed.firsts;
  }
  for (std::size_t i = 0; i < words_.size(); ++i) {
    SlotFor(HeadOf(words_[i].word), words_[i].word).termWord = static_cast<int>(i);
  }
}

SongTerm::WordSlot& SongTerm::SlotFor(std::uint64_t head, std::string_view word) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(((head ^ word.size()) * kSlotMultiplier) >> slotShift_);
  while (!slots_[at].word.empty() && slots_[at].word != word) at = (at + 1) & mask;
  slots_[at].head = head;
  slots_[at].word = word;
  return slots_[at];
}

const SongTerm::WordSlot* SongTerm::FindSlot(std::uint64_t head, std::string_view word) const {
  const std::size_t mask = slots_.size() - 1;
  const WordKey key{head, word};
  for (std::size_t at =
           static_cast<std::size_t>(((head ^ word.size()) * kSlotMultiplier) >> slotShift_);
       ; at = (at + 1) & mask) {
    const WordSlot& slot = slots_[at];
    if (slot.word.empty()) return nullptr;
    if (SameWord(slot.head, slot.word, key)) return &slot;
  }
}

HitReading SongTerm::Read(std::string_view hitText, bool stopAtVersion, int extraLimit) {
  HitReading reading;
  for (TermWord& termWord : words_) termWord.found = false;
  std::size_t foundCount = 0;
  unsigned firstsBefore = 0;  // the original namings the word before began
  ForEachWord(hitText, scratch_, [&](std::string_view word) {
    const WordSlot* listed = FindSlot(KeyOf(word).head, word);
    if (listed != nullptr && listed->termWord >= 0) {
      bool& found = words_[static_cast<std::size_t>(listed->termWord)].found;
      foundCount += found ? 0 : 1;
      found = true;
    } else if (++reading.extraWords > extraLimit) {
      reading.cut = true;
      return false;
    }
    if (listed == nullptr) {
      firstsBefore = 0;
      return true;
    }
    if (listed->version >= 0 && (versionsAllowed_ >> listed->version & 1u) == 0 &&
        !NamesOriginal(firstsBefore, word)) {
      reading.versionWord = true;
      if (stopAtVersion) {
        reading.cut = true;
        return false;
      }
    }
    firstsBefore = listed->firsts;
    return true;
  });
  reading.everyWord = !words_.empty() && foundCount == words_.size();
  return reading;
}

HitReading SongTerm::Read(const SearchResult& hit, bool stopAtVersion, int extraLimit) {
  if (!hit.titleFromLink) return Read(std::string_view(hit.title), stopAtVersion, extraLimit);
  MakeTitleFromLink(hit.url, linkTitle_);
  return Read(std::string_view(linkTitle_), stopAtVersion, extraLimit);
}

bool IsTheSong(std::string_view term, const SearchResult& hit) {
  SongTerm songTerm(term);
  const HitReading reading = songTerm.Read(hit);
  return reading.everyWord && !reading.versionWord && !IsPreview(hit);
}

namespace {

BestChoice ChooseBestWith(SongTerm& songTerm, std::span<const SearchResult> hits) {
  BestChoice choice;
  if (!songTerm.HasWords()) {
    choice.miss = BestMiss::NoHitHasEveryWord;
    return choice;
  }
  bool anyEveryWord = false;
  int bestExtra = 0;
  for (std::size_t i = 0; i < kTitlesAhead && i < hits.size(); ++i) PrefetchTitle(hits[i]);
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (i + kTitlesAhead < hits.size()) PrefetchTitle(hits[i + kTitlesAhead]);
    const SearchResult& hit = hits[i];
    // Until a hit holds every word, each is read whole: the miss names which rule failed.
    const bool readWhole = !anyEveryWord;
    if (!readWhole && IsPreview(hit)) continue;
    int limit = SongTerm::kNoLimit;
    if (choice.best && !readWhole) {
      limit = bestExtra - (TieRank(hit) > TieRank(hits[*choice.best]) ? 0 : 1);
      if (limit < 0) continue;
    }
    const HitReading reading = songTerm.Read(hit, !readWhole, limit);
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

}  // namespace

BestChoice ChooseBest(std::string_view term, std::span<const SearchResult> hits) {
  SongTerm songTerm(term);
  return ChooseBestWith(songTerm, hits);
}

std::vector<BestChoice> ChooseBestOfEachTerm(const ResultStore& store) {
  std::vector<BestChoice> choices;
  choices.reserve(static_cast<std::size_t>(store.TermCount()));
  SongTerm songTerm("");  // one for every term: its room is made once
  std::span<const SearchResult> next = store.TermCount() > 0 ? store.Hits(0) : next;
  for (int term = 0; term < store.TermCount(); ++term) {
    const std::span<const SearchResult> hits = next;
    next = term + 1 < store.TermCount() ? store.Hits(term + 1) : std::span<const SearchResult>();
    PrefetchRecords(next.first(std::min(next.size(), kTitlesAhead)));
    songTerm.SetTerm(store.TermText(term));
    choices.push_back(ChooseBestWith(songTerm, hits));
  }
  return choices;
}

}  // namespace velmora

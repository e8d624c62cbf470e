#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/ResultStore.h"
#include "search/SearchResult.h"

// Which hit of a term is the song the term names, and which of those is its best file.
// Window-free and pure; any thread (a SongTerm is used by one thread at a time).
namespace velmora {

// The words that make a hit a version of a song rather than the song: a hit holding one of
// them is not the song unless the term holds it too ("Live" takes live cuts). The one list.
inline constexpr std::string_view kVersionWords[] = {
    "live",    "remix",    "mix",       "edit",    "karaoke", "instrumental",
    "cover",   "acoustic", "unplugged", "demo",    "preview", "sample",
    "snippet", "ringtone", "extended",  "reprise", "version", "tribute",
};

// Two words that name the original, not a version: the second is then no version word.
// "Remaster(ed) version" is the song as well, since a remaster is the song.
struct OriginalNaming {
  std::string_view first;
  std::string_view second;
};
inline constexpr OriginalNaming kOriginalNamings[] = {
    {"original", "mix"},   {"original", "version"}, {"album", "version"},
    {"single", "version"}, {"remaster", "version"}, {"remastered", "version"},
};

// Shorter than this, a known length is a preview's, whatever its words.
inline constexpr int kShortestSongSec = 60;

// Why a term has no best hit.
enum class BestMiss {
  None,               // it has one
  NoHitHasEveryWord,  // no hit holds every word of the term (or the term has no word)
  OnlyVersions,       // hits hold every word, but each is a version or a preview
};

// The text the window shows for a miss, verbatim; "" for None.
std::string_view BestMissText(BestMiss miss);

struct BestChoice {
  std::optional<std::size_t> best;  // an index into the hits given
  BestMiss miss = BestMiss::None;   // None exactly when best is set
};

// How one hit's text reads against a term's words.
struct HitReading {
  bool everyWord = false;    // every word of the term is among the hit's words
  bool versionWord = false;  // it holds a version word the term lacks
  int extraWords = 0;        // its words that are none of the term's, each time they occur
  bool cut = false;          // reading stopped early: the other fields are partial
};

// A term's folded words, made once per term, and the reading of hits' texts against them.
//
// Words: text is split at every character that is not a letter, digit or combining mark
// (punctuation, brackets, blanks, dashes, slashes, "_" and "+" included); an apostrophe
// ("'", "`", U+2018, U+2019, U+02BC) joins its neighbours ("Don't" is "dont"); "&" is the
// word "and"; a trailing audio file extension (".mp3", ".ogg", ...) is dropped. Bytes that
// are not UTF-8 are read as Windows-1252, as lists written on Windows are.
//
// Folding (what NFKD with combining marks dropped, and case folding, give for these
// characters): ASCII letters lowered; the letters of Latin-1 Supplement and Latin
// Extended-A to their base letters ("é" is "e", "Ł" is "l"), with a few beyond NFKD that
// users type without the mark ("ø" is "o", "đ" is "d", "ß" is "ss", "æ" is "ae", "œ" is
// "oe", "þ" is "th"); "ª", "º", "¹", "²", "³" to "a", "o", "1", "2", "3"; the fullwidth
// forms U+FF01-U+FF5E to ASCII; combining marks U+0300-U+036F dropped. Every other
// character is kept as written, without case folding (Greek, Cyrillic, Latin Extended-B and
// beyond compare byte for byte); the rest of Latin-1's symbols, General Punctuation and the
// ideographic space separate words.
class SongTerm {
 public:
  explicit SongTerm(std::string_view term);
  // Its slots view its own words.
  SongTerm(const SongTerm&) = delete;
  SongTerm& operator=(const SongTerm&) = delete;

  // Makes this the reading of another term, keeping the room the last one took.
  void SetTerm(std::string_view term);

  // Whether the term has any word; a term without one names no song.
  bool HasWords() const { return !words_.empty(); }

  // Reads a hit's text. Stops early (cut) once it holds a version word the term lacks when
  // stopAtVersion, or once its extra words exceed extraLimit. Reuses this object's scratch
  // space: one thread at a time.
  HitReading Read(std::string_view hitText, bool stopAtVersion = false, int extraLimit = kNoLimit);
  // Reads a hit's title (TitleOf). One made from the link is made here first, in this object's
  // room: a run whose bests are chosen keeps its titles (RunSettings::keepLinkTitles).
  HitReading Read(const SearchResult& hit, bool stopAtVersion = false, int extraLimit = kNoLimit);

  static constexpr int kNoLimit = 1 << 30;

 private:
  struct TermWord {
    std::string word;    // folded
    bool found = false;  // in the hit being read
  };
  // A word a hit's word may be: a term word, a version word, the first of an original's
  // naming, or several of them; open-addressed by the word's first 8 bytes and size.
  struct WordSlot {
    std::uint64_t head = 0;  // the word's first 8 bytes, zero past its end
    std::string_view word;   // empty: a free slot
    int termWord = -1;       // its place in words_
    int version = -1;        // its place in kVersionWords
    unsigned firsts = 0;     // bit i: it is the first word of kOriginalNamings[i]
  };
  void MakeSlots();
  WordSlot& SlotFor(std::uint64_t head, std::string_view word);
  const WordSlot* FindSlot(std::uint64_t head, std::string_view word) const;

  unsigned versionsAllowed_ = 0;  // bit i: the term holds kVersionWords[i]
  std::vector<TermWord> words_;   // distinct, in term order
  std::vector<WordSlot> slots_;   // a power of two of them, at most half in use
  int slotShift_ = 58;
  std::string scratch_;
  std::string linkTitle_;  // the title made from a hit's link, while it is read
};

// Whether hit is the song term names: every word of the term in the hit's text (its title,
// as the results tree shows it), no version word the term lacks, and a length, when known,
// of at least kShortestSongSec.
bool IsTheSong(std::string_view term, const SearchResult& hit);

// The best of the hits that are the song: the fewest words beyond the term's, then a known
// length, then a declared file type, then the first in hits. No best, and why, when no hit
// is the song.
BestChoice ChooseBest(std::string_view term, std::span<const SearchResult> hits);

// ChooseBest for every term of store, in row order, from each term's text as the list gave it.
// The session's thread, as every reader of the store.
std::vector<BestChoice> ChooseBestOfEachTerm(const ResultStore& store);

}  // namespace velmora

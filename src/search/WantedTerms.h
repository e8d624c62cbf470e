#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/BestHit.h"
#include "search/ResultStore.h"
#include "search/SearchResult.h"

// A term's best file, the terms still wanted, and the term list they are saved as. Window-free
// and pure; any thread (the store's functions on the store's thread).
namespace velmora {

// Why a term has no best file.
enum class FileMiss {
  None,               // it has one
  NoHitHasEveryWord,  // BestMiss::NoHitHasEveryWord
  OnlyVersions,       // BestMiss::OnlyVersions
  OnlyStreamOnly,     // the song is there, but only as hits whose artists allow no download
};

struct BestFile {
  std::optional<std::size_t> best;  // an index into the hits given; never a stream-only hit
  FileMiss miss = FileMiss::None;   // None exactly when best is set
};

// The best of the hits that may be downloaded: ChooseBest's choice when it is no stream-only
// hit, else ChooseBest over the hits that are not stream-only (a stream-only hit cannot become
// a file). Without a best, why: ChooseBest's miss over every hit, or OnlyStreamOnly when its
// only songs are stream-only.
BestFile ChooseBestFile(std::string_view term, std::span<const SearchResult> hits);

// The text the window shows for a miss, verbatim: BestMissText's for the first two; "" for None.
std::string_view FileMissText(FileMiss miss);

// The rows of the terms still wanted, in row order: those of termCount terms for which hasBest
// is false and fileThere is false.
std::vector<int> StillWantedTerms(int termCount, const std::function<bool(int termRow)>& hasBest,
                                  const std::function<bool(int termRow)>& fileThere);

// A term list of the given terms: each term's text as the list gave it, each line ending in
// CR LF. The terms' bytes are the list's own, so the list's encoding stays as it was (a
// Windows-1252 list gives Windows-1252 bytes); a list that begins with a UTF-8 byte order mark
// gives one at the start, whichever of its terms are written. listText: the list the store's
// terms come from. Write it with ReplaceFileContents, so a failure leaves no half-written list.
std::string TermListText(std::string_view listText, const ResultStore& store,
                         std::span<const int> termRows);

}  // namespace velmora

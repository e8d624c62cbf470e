#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "search/BestHit.h"
#include "search/ResultStore.h"
#include "search/SearchResult.h"

// A term's best file: the best hit that may be downloaded, or why there is none. Window-free
// and pure; any thread.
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

// ChooseBestFile for every term of store, in row order (ChooseBestOfEachTerm's pass, the
// downloadable hits chosen among again only for a term whose best is stream-only). The
// session's thread, as every reader of the store.
std::vector<BestFile> ChooseBestFileOfEachTerm(const ResultStore& store);

// The text the window shows for a miss, verbatim: BestMissText's for the first two; "" for None.
std::string_view FileMissText(FileMiss miss);

}  // namespace velmora

/*
 * Picks the hit of a term that can become a file. ChooseBest first judges all the hits,
 * stream-only ones included; only when its choice is stream-only is it run again over the rest.
 * This order keeps the reasons apart: a miss in the first pass is passed on, while one in the
 * second becomes OnlyStreamOnly.
 */
#include "search/BestFile.h"

#include <vector>

namespace velmora {
namespace {

FileMiss FileMissOf(BestMiss miss) {
  switch (miss) {
    case BestMiss::None:
      return FileMiss::None;
    case BestMiss::NoHitHasEveryWord:
      return FileMiss::NoHitHasEveryWord;
    case BestMiss::OnlyVersions:
      return FileMiss::OnlyVersions;
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when one is added.
  return FileMiss::NoHitHasEveryWord;
}

// The choice among the hits that may be downloaded, by their indexes in hits. Copies the
// hits: only a term whose best is stream-only gets here.
BestFile ChooseAmongDownloadable(std::string_view term, std::span<const SearchResult> hits) {
  std::vector<SearchResult> downloadable;
  // Maps a place in the filtered list back to hits: if only hit 0 of three is stream-only, indexes
  // is {1, 2}, and a choice of 0 returns 1.
  std::vector<std::size_t> indexes;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (hits[i].streamOnly) continue;
    downloadable.push_back(hits[i]);
    indexes.push_back(i);
  }
  const BestChoice choice = ChooseBest(term, downloadable);
  if (!choice.best) return {std::nullopt, FileMiss::OnlyStreamOnly};
  return {indexes[*choice.best], FileMiss::None};
}

}  // namespace

BestFile ChooseBestFile(std::string_view term, std::span<const SearchResult> hits) {
  const BestChoice choice = ChooseBest(term, hits);
  if (!choice.best) return {std::nullopt, FileMissOf(choice.miss)};
  if (!hits[*choice.best].streamOnly) return {choice.best, FileMiss::None};
  return ChooseAmongDownloadable(term, hits);
}

std::vector<BestFile> ChooseBestFileOfEachTerm(const ResultStore& store) {
  const std::vector<BestChoice> choices = ChooseBestOfEachTerm(store);
  std::vector<BestFile> files;
  files.reserve(choices.size());
  for (int term = 0; term < store.TermCount(); ++term) {
    // Relies on choices holding one entry per term in row order, as files then does too.
    const BestChoice& choice = choices[static_cast<std::size_t>(term)];
    if (!choice.best) {
      files.push_back({std::nullopt, FileMissOf(choice.miss)});
    } else if (!store.Hit(term, static_cast<int>(*choice.best)).streamOnly) {
      files.push_back({choice.best, FileMiss::None});
    } else {
      files.push_back(ChooseAmongDownloadable(store.TermText(term), store.Hits(term)));
    }
  }
  return files;
}

std::string_view FileMissText(FileMiss miss) {
  switch (miss) {
    case FileMiss::None:
      return "";
    case FileMiss::NoHitHasEveryWord:
      return BestMissText(BestMiss::NoHitHasEveryWord);
    case FileMiss::OnlyVersions:
      return BestMissText(BestMiss::OnlyVersions);
    case FileMiss::OnlyStreamOnly:
      return "only hits whose artists allow no download";
  }
  return "";
}

}  // namespace velmora

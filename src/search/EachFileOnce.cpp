/*
 * Finds repeated links by walking hits in order and remembering the links already met, either
 * flagging a term's hits in place or thinning out a list of records.
 */
#include "search/EachFileOnce.h"

#include <string>
#include <string_view>
#include <unordered_set>

namespace velmora {

std::vector<bool> FirstOfEachLink(const ResultStore& store, int termRow) {
  const int count = store.HitCount(termRow);
  std::vector<bool> first(static_cast<std::size_t>(count));
  // The views point into the store, which does not change during the walk.
  std::unordered_set<std::string_view> seen;
  seen.reserve(static_cast<std::size_t>(count));
  for (int hit = 0; hit < count; ++hit) {
    // insert reports true only when the link was not yet in the set, which is exactly the first
    // hit with it.
    first[static_cast<std::size_t>(hit)] = seen.insert(store.Hit(termRow, hit).url).second;
  }
  return first;
}

void KeepFirstOfEachLink(std::vector<SearchResult>& results) {
  std::unordered_set<std::string> seen;
  std::vector<SearchResult> kept;
  kept.reserve(results.size());
  for (SearchResult& result : results) {
    // The set holds its own copy of the link, since the record is moved away.
    if (seen.insert(result.url).second) kept.push_back(std::move(result));
  }
  results = std::move(kept);
}

}  // namespace velmora

/*
 * Joins the chosen rows' term texts into CR LF lines; no rows give an empty string.
 */
#include "search/WantedList.h"

#include "search/ResultStore.h"

namespace velmora {

std::string WantedListBytes(const ResultStore& store, std::span<const int> rows) {
  std::string bytes;
  for (const int row : rows) {
    bytes += store.TermText(row);
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace velmora

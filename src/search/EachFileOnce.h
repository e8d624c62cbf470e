#pragma once

#include <vector>

#include "search/ResultStore.h"
#include "search/SearchResult.h"

namespace velmora {

// "Show each file once": a file is its link, and the copy kept is the first found (the
// store's order, which is engine order within a term).

// For each hit of the term at termRow: whether it is the first of the term's hits with its
// link. termRow must be in range.
std::vector<bool> FirstOfEachLink(const ResultStore& store, int termRow);

// Removes every result whose link an earlier one has; the rest keep their order.
void KeepFirstOfEachLink(std::vector<SearchResult>& results);

}  // namespace velmora

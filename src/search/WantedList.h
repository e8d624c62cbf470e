#pragma once

#include <span>
#include <string>

namespace velmora {

class ResultStore;

// The bytes of a term list that holds the terms of these rows of store, in the order given,
// each as the list gave it (its own bytes, so the new list is in the old one's encoding,
// UTF-8 or Windows-1252) and ended by CR LF, as lists are written for Windows: what a run
// that searches just the terms still wanted opens. Rows must be in range. Pure; the
// session's thread, as every reader of the store.
std::string WantedListBytes(const ResultStore& store, std::span<const int> rows);

}  // namespace velmora

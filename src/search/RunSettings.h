#pragma once

#include <vector>

#include "engines/AcceptFilter.h"

namespace velmora {

// What of the user's settings a search reads, taken when it starts: the engines it asks
// (their indices in the engine table, in table order), the filter's limits, and how many
// workers it may start (0 or less: none).
struct RunSettings {
  std::vector<int> engines;
  AcceptLimits limits;
  int maxSearches = 0;
};

}  // namespace velmora

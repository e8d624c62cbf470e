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
  // Whether a hit keeps the title its link makes, for an engine that gives none: choosing the
  // best of a term reads every hit's title, and reads one kept faster than one made. A run
  // whose bests no one chooses (a batch run without --best or --wanted) keeps none, so a
  // long run holds each file name once, in its link (SearchResult::titleFromLink).
  bool keepLinkTitles = true;
};

}  // namespace velmora

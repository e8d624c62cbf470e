#pragma once

#include <string>
#include <string_view>

#include "search/SearchRun.h"

namespace velmora {

// A field of the batch output with its backslashes, TABs, CRs and LFs written as \\, \t,
// \r and \n, so that text from a page or a list can neither add fields nor lines.
std::string EscapeBatchField(std::string_view field);

// What a batch run did, for its verdict.
struct BatchRunFacts {
  int terms = 0;
  int enabledEngines = 0;
  int maxSearches = 0;
  RequestCounts requests;
};

// The exit status of a batch run and what goes to standard error (empty: nothing). A run
// that made no request, or whose every request failed, has status 1; one in which only some
// failed still has status 0 but says how many.
struct BatchVerdict {
  int status = 0;
  std::string message;
};
BatchVerdict JudgeBatchRun(const BatchRunFacts& facts);

}  // namespace velmora

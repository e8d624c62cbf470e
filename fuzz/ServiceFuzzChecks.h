#pragma once

#include <string_view>

#include "FuzzChecks.h"
#include "engines/PageParsers.h"

// The contract every service reader keeps for any page (engines/ServiceReaders.h), checked
// candidate by candidate; a broken one aborts through Check, so libFuzzer keeps the input.
namespace velmora::fuzz {

// Runs read(onCandidate) once, checks each candidate with checkCandidate beside what holds
// for every reader (an http or https link to fetch, a bounded title, a length that is a real one or
// the unknown one), and the count it returns against the candidates it reported and the page's cap.
template <typename Read, typename CheckCandidate>
void ReadServiceChecked(Read read, CheckCandidate checkCandidate) {
  int reported = 0;
  const int count = read([&](const Candidate& candidate) {
    ++reported;
    Check(!candidate.link.empty(), "a candidate without a link");
    Check(IsCandidateLink(candidate.link), "a link that is not http or https");
    Check(candidate.title.size() <= kMaxTitleBytes, "a title over the bound");
    Check(candidate.length >= kUnknownLength, "a length below the unknown one");
    checkCandidate(candidate);
  });
  Check(count == reported, "count differs from candidates reported");
  Check(count <= kMaxCandidatesPerPage, "more candidates than a page may give");
}

}  // namespace velmora::fuzz

#pragma once

#include <string_view>

#include "FuzzChecks.h"
#include "engines/PageParsers.h"

// The contract every service reader keeps for any page (engines/ServiceReaders.h), checked
// candidate by candidate; a broken one aborts through Check, so libFuzzer keeps the input.
namespace velmora::fuzz {

// Runs read(onCandidate) once, checks each candidate with checkCandidate beside the reader's
// promise (kReaderPromises: a link, a bounded title, a length that is a real one or the unknown
// one) and what holds for every service reader (an http or https link to fetch), and the count
// it returns against the candidates it reported and the page's cap.
template <typename Read, typename CheckOne>
void ReadServiceChecked(Reader reader, Read read, CheckOne checkCandidate) {
  const ReaderPromise& promise = PromiseOf(reader);
  Check(ReaderOf(reader).readService != nullptr, "a service's answer read with a page reader");
  int reported = 0;
  const int count = read([&](const Candidate& candidate) {
    ++reported;
    CheckCandidate(promise, candidate);
    Check(IsCandidateLink(candidate.link), "a link that is not http or https");
    checkCandidate(candidate);
  });
  Check(count == reported, "count differs from candidates reported");
  Check(count <= kMaxCandidatesPerPage, "more candidates than a page may give");
}

}  // namespace velmora::fuzz

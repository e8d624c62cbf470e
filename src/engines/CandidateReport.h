#pragma once

#include "engines/PageParsers.h"

namespace velmora {

// Hands a page's candidates on and counts them, up to kMaxCandidatesPerPage: a reader stops
// looking once Full(). Every reader's candidates pass here, so what a page may give is
// decided once for all of them: a candidate whose link is no web address (IsCandidateLink)
// is dropped, and a title longer than kMaxTitleBytes is cut. The reader fills the one
// Candidate it owns and reuses it, so its buffers grow to the longest link and title instead
// of being made anew per candidate. Lives for one reader call, on that call's thread.
class CandidateReport {
 public:
  explicit CandidateReport(const OnCandidate& onCandidate) : onCandidate_(onCandidate) {}

  bool Full() const { return found_ >= kMaxCandidatesPerPage; }
  int Found() const { return found_; }

  // candidate counts as found, whether or not anyone listens, unless its link is none a
  // candidate may have. Its title may be cut.
  void Report(Candidate& candidate) {
    if (!IsCandidateLink(candidate.link)) return;
    BoundTitle(candidate.title);
    ++found_;
    if (onCandidate_) onCandidate_(candidate);
  }

 private:
  const OnCandidate& onCandidate_;
  int found_ = 0;
};

}  // namespace velmora

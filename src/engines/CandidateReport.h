#pragma once

#include "engines/PageParsers.h"

namespace velmora {

// Hands a page's candidates on and counts them, up to kMaxCandidatesPerPage: a reader stops
// looking once Full(). The reader fills the one Candidate it owns and reuses it, so its
// buffers grow to the longest link and title instead of being made anew per candidate.
// Lives for one reader call, on that call's thread.
class CandidateReport {
 public:
  explicit CandidateReport(const OnCandidate& onCandidate) : onCandidate_(onCandidate) {}

  bool Full() const { return found_ >= kMaxCandidatesPerPage; }
  int Found() const { return found_; }

  // candidate counts as found whether or not anyone listens.
  void Report(const Candidate& candidate) {
    ++found_;
    if (onCandidate_) onCandidate_(candidate);
  }

 private:
  const OnCandidate& onCandidate_;
  int found_ = 0;
};

}  // namespace velmora

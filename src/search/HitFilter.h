#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/SearchResult.h"

namespace velmora {

// The "Filter hits" box's test of a hit: every word of the typed text (words are split at
// blanks and tabs) must appear in the hit's title or its link, in any order, regardless of
// case. Case is folded for ASCII and for the letters of Latin-1, Latin Extended-A, Greek and
// Cyrillic; bytes that are not UTF-8 must match as they are. Not thread-safe: one instance
// is used from one thread (it reuses its buffers between calls).
class HitFilter {
 public:
  HitFilter() = default;
  // typed: UTF-8.
  explicit HitFilter(std::string_view typed);

  // No words: every hit matches.
  bool Empty() const { return words_.empty(); }
  bool Matches(const SearchResult& hit) const;

 private:
  std::vector<std::string> words_;  // folded
  mutable std::string title_, url_;
  mutable std::string linkTitle_;  // a title made from a link, before it is folded
};

// text with its case folded as HitFilter folds it, into out (replacing what it held); as
// long as text.
void FoldCase(std::string_view text, std::string& out);

}  // namespace velmora

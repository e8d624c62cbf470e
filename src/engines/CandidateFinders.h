#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engines/CandidateReport.h"
#include "engines/PageParsers.h"

// The parsers' working form behind the page readers; not part of the engines' interface. A
// finder takes the next candidate out of the text: it returns the candidate as views into
// the text, with text narrowed to what follows the candidate's link, or nothing when the text
// holds no further candidate. The text is only ever narrowed to a suffix, so a loop over a
// page costs time linear in its size, and the reader copies each candidate into one reused
// Candidate instead of allocating a new one per candidate.
namespace velmora {

// A candidate as views into the text it was found in; valid as long as that text.
struct FoundCandidate {
  std::string_view link;
  int length = kUnknownLength;
  std::string_view title;

  void CopyTo(Candidate& candidate) const {
    candidate.link.assign(link);
    candidate.length = length;
    // Most engines give no title; clear() costs less than an assign of nothing.
    if (title.empty()) {
      candidate.title.clear();
    } else {
      candidate.title.assign(title);
    }
  }
};

// A MetaSearch result takes its time from the first " sec.<" after its link, which may lie
// far down the page (or nowhere). A parse loop keeps one cursor for the whole page so that
// the look-ahead passes over every byte once instead of once per candidate.
class DurationCursor {
 public:
  // The offset of the first " sec.<" in rest, or rest's size when it holds none. rest must
  // be a suffix of the text of the previous calls (the cursor only ever moves forward).
  std::size_t OffsetIn(std::string_view rest);

 private:
  const char* found_ = nullptr;  // where the last look-up found " sec.<" (or its text's end)
  const char* end_ = nullptr;    // the end of that text
};

// The cursor lives as long as the parse loop over one text.
std::optional<FoundCandidate> FindMetaSearchCandidate(std::string_view& text,
                                                      DurationCursor& cursor);
std::optional<FoundCandidate> FindTrackIndexCandidate(std::string_view& text);
std::optional<FoundCandidate> FindBlogPlaylistCandidate(std::string_view& text);

// The loop of a page reader (PageParsers.h); each parser's file runs it over its finder.
// findNext is one finder call over the view it is given. One Candidate per thread is reused
// for every page the thread reads, so its buffers grow to the longest link and title and are
// not made anew for each page; buffers a long one grew are let go after its page.
template <typename FindNext>
int ReadCandidates(std::string_view page, const OnCandidate& onCandidate, FindNext findNext) {
  constexpr std::size_t kKeptBytes = 4096;
  thread_local Candidate candidate;
  CandidateReport report(onCandidate);
  while (!report.Full()) {
    const std::optional<FoundCandidate> next = findNext(page);
    if (!next) break;
    next->CopyTo(candidate);
    report.Report(candidate);
  }
  if (candidate.link.capacity() > kKeptBytes) std::string().swap(candidate.link);
  if (candidate.title.capacity() > kKeptBytes) std::string().swap(candidate.title);
  return report.Found();
}

}  // namespace velmora

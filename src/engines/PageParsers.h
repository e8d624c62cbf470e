#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

// The length of a candidate whose page gives none. A time read from a page is never
// negative, so only this value means "unknown" (and passes the length filter unchecked).
inline constexpr int kUnknownLength = -1;

// What a page parser yields per call. length is kUnknownLength when the page gives none;
// title is set by the BlogPlaylists parser only (the other parsers leave it empty).
struct Candidate {
  std::string link;
  int length = kUnknownLength;
  std::string title;
};

// At most this many candidates are read from one page; the rest of the page is ignored and
// not counted as found. A page of tiny items under the size cap would otherwise give a term
// hundreds of thousands of hits.
inline constexpr int kMaxCandidatesPerPage = 1000;

// Called once per candidate of a page, in page order.
using OnCandidate = std::function<void(const Candidate&)>;

// A page reader runs one engine's parser over one fetched page (LF bytes already removed),
// calling onCandidate for each candidate up to kMaxCandidatesPerPage. Returns the number
// read, which is the number found. The candidate passed is valid during the call only.
using PageReader = int (*)(std::string_view page, const OnCandidate& onCandidate);
int ReadMetaSearchPage(std::string_view page, const OnCandidate& onCandidate);
int ReadTrackIndexPage(std::string_view page, const OnCandidate& onCandidate);
int ReadBlogPlaylistPage(std::string_view page, const OnCandidate& onCandidate);

}  // namespace velmora

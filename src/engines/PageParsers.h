#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engines/DeclaredFile.h"

namespace velmora {

// The length of a candidate whose page gives none. A time read from a page is never
// negative, so only this value means "unknown" (and passes the length filter unchecked).
inline constexpr int kUnknownLength = -1;

// What a service tells of a song beside its link, as it wrote it (no markup, no cleaning):
// the tags a downloaded file gets and the fields of its name. Empty fields are unknown; the
// original engines' pages tell none of it.
struct HitSource {
  std::string artist;
  std::string title;
  std::string album;
  std::string page;         // the song's page at the source (a tag's WOAS)
  std::string licenseName;  // "by-nc-sa 3.0", as the service names it
  std::string licenseUrl;   // the licence's deed (a tag's WCOP)
  std::string attribution;  // the credit the licence asks for, in the service's words

  bool Empty() const { return *this == HitSource{}; }
  void Clear() { *this = HitSource{}; }
  bool operator==(const HitSource&) const = default;
};

// What a page parser yields per call. length is kUnknownLength when the page gives none;
// title is empty when the page gives none (the link's file name is then shown). fileType is
// the file type the service itself declares ("mp3"), or empty when it declares none.
// streamOnly is set when the service gives the link for playing alone: the track's artist
// allows no application to offer a download of it. declared is what the service declares of
// the file itself (its size, a digest), which its download is checked against; none when it
// declares nothing.
struct Candidate {
  Candidate() = default;
  Candidate(std::string link_, int length_, std::string title_ = {}, std::string fileType_ = {})
      : link(std::move(link_)),
        length(length_),
        title(std::move(title_)),
        fileType(std::move(fileType_)) {}

  std::string link;
  int length = kUnknownLength;
  std::string title;
  std::string fileType;
  bool streamOnly = false;
  std::optional<DeclaredFile> declared;
  HitSource source{};  // filled by the service readers; reset by the reader per candidate
};

// At most this many candidates are read from one page; the rest of the page is ignored and
// not counted as found. A page of tiny items under the size cap would otherwise give a term
// hundreds of thousands of hits.
inline constexpr int kMaxCandidatesPerPage = 1000;

// A candidate's title is at most this many bytes: a reader cuts a longer one, at a UTF-8
// character's boundary where the title is UTF-8. A page's title of megabytes would otherwise
// cost the window seconds on every repaint, and no file name holds it.
inline constexpr std::size_t kMaxTitleBytes = 2048;

// Whether a reader may report link: an http or https address (the scheme in any case), or
// the empty link an original engine's page gives for a result whose address it lost (the
// filter then judges it). A page's file:, smb:, javascript: or any other link is no
// candidate: it is neither reported nor counted as found.
bool IsCandidateLink(std::string_view link);

// Cuts title to at most kMaxTitleBytes, dropping a UTF-8 character the cut would split.
void BoundTitle(std::string& title);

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

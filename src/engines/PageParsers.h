#pragma once

#include <functional>
#include <optional>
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

// Each parser takes the next candidate out of the text: it returns the candidate with text
// narrowed to what follows the candidate's link, or nothing when the text holds no further
// candidate. Then the text is unchanged, except that a marker which no link follows
// (MetaSearch: no "http" after it; TrackIndex: no "Play('" after it) uses the text up, so no
// marker is left to pair with the next page appended to it. The text is a view and only
// ever narrowed to a suffix, so a loop over a page costs time linear in its size.
std::optional<Candidate> ParseMetaSearchPage(std::string_view& text);
std::optional<Candidate> ParseTrackIndexPage(std::string_view& text);
std::optional<Candidate> ParseBlogPlaylist(std::string_view& text);

// Called once per candidate of a page, in page order. It must not change the page.
using OnCandidate = std::function<void(const Candidate&)>;

// A page reader runs one engine's parser over page until it yields nothing, calling
// onCandidate for each candidate, then leaves in page the text after the last candidate (the
// page as it was when there was none, short of a used-up marker as above). The search
// worker empties the page before its next fetch. Returns the number found.
using PageReader = int (*)(std::string& page, const OnCandidate& onCandidate);
int ReadMetaSearchPage(std::string& page, const OnCandidate& onCandidate);
int ReadTrackIndexPage(std::string& page, const OnCandidate& onCandidate);
int ReadBlogPlaylistPage(std::string& page, const OnCandidate& onCandidate);

// The page reader of the engine at index engine; an index outside 0..3 finds none and
// leaves the page alone.
int ParsePageCandidates(int engine, std::string& page, const OnCandidate& onCandidate);

}  // namespace velmora

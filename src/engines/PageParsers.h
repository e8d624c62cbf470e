#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

// What a page parser yields per call. length is -1 when the page gives none; title is set
// by the BlogPlaylists parser only (the other parsers leave it empty).
struct Candidate {
  std::string link;
  int length = -1;
  std::string title;
};

// Each parser takes the next candidate out of the text: it returns false with the whole
// candidate written and text narrowed to what follows the candidate's link, or true when
// the text holds no further candidate, with the candidate untouched. On true the text is
// unchanged, except that a marker which no link follows (MetaSearch: no "http" after it;
// TrackIndex: no "Play('" after it) uses the text up, so no marker is left to pair with the
// next page appended to it. The text is a view and only ever narrowed to a suffix, so a loop
// over a page costs time linear in its size.
bool ParseMetaSearchPage(std::string_view& text, Candidate& candidate);
bool ParseTrackIndexPage(std::string_view& text, Candidate& candidate);
bool ParseBlogPlaylist(std::string_view& text, Candidate& candidate);

// Runs engine's parser over page until it reports no more candidates, calling onCandidate
// for each in page order, then leaves in page the text after the last candidate (the page as
// it was when there was none, short of a used-up marker as above). The search worker empties
// the page before its next fetch. Returns the number found; an engine index outside 0..3
// finds none.
// onCandidate must not change page.
int ParsePageCandidates(int engine, std::string& page,
                        const std::function<void(const Candidate&)>& onCandidate);

}  // namespace velmora

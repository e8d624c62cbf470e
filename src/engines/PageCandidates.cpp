#include "engines/EngineIndex.h"
#include "engines/MetaSearchParser.h"
#include "engines/PageParsers.h"

namespace velmora {

int ParsePageCandidates(int engine, std::string& page,
                        const std::function<void(const Candidate&)>& onCandidate) {
  if (engine < 0 || engine >= kEngineCount) return 0;
  std::string_view text = page;
  DurationCursor cursor;
  const auto takeNext = [&](Candidate& candidate) {
    switch (engine) {
      case MetaSearch:
        return ParseMetaSearchPage(text, candidate, cursor);
      case BlogPlaylists:
        return ParseBlogPlaylist(text, candidate);
      default:
        return ParseTrackIndexPage(text, candidate);
    }
  };
  int found = 0;
  Candidate candidate;
  while (!takeNext(candidate)) {
    ++found;
    if (onCandidate) onCandidate(candidate);
  }
  // Every parser narrows its text to a suffix, so the left-over text is the page's tail; it
  // is cut out once here rather than once per candidate.
  page.erase(0, page.size() - text.size());
  return found;
}

}  // namespace velmora

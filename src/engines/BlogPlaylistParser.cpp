#include "engines/CandidateFinders.h"
#include "engines/ParserText.h"

namespace velmora {
namespace {

constexpr std::string_view kEntryMarker = "#EXTINF:-1,";
constexpr std::string_view kLinkStart = "http://";
constexpr char kNextEntry = '#';
constexpr std::size_t npos = std::string_view::npos;

}  // namespace

// With the line feeds removed, an entry reads "#EXTINF:-1," title "http://..." and its link
// runs up to the "#" that starts the next line. A playlist written with CR LF leaves a CR at
// the end of the title and of the link; one is dropped from each, since a link ending in a
// CR cannot be opened and a title would show a stray control character.
// A link has no length limit: it is kept whole (a cut link could never play). The title is
// cut to kMaxTitleBytes where every reader's is (CandidateReport).
std::optional<FoundCandidate> FindBlogPlaylistCandidate(std::string_view& text) {
  const std::size_t marker = text.find(kEntryMarker);
  if (marker == npos) return std::nullopt;
  const std::string_view entry = text.substr(marker);
  std::size_t linkStart = entry.find(kLinkStart, kEntryMarker.size());
  if (linkStart == npos) linkStart = entry.size();
  const std::size_t next = entry.find(kNextEntry, linkStart);
  const std::size_t linkEnd = next == npos ? entry.size() : next;

  const std::string_view title = entry.substr(kEntryMarker.size(), linkStart - kEntryMarker.size());
  const std::string_view link = entry.substr(linkStart, linkEnd - linkStart);

  text = entry.substr(linkEnd);
  return FoundCandidate{parser_text::WithoutFinalCr(link), kUnknownLength,
                        parser_text::WithoutFinalCr(title)};
}

int ReadBlogPlaylistPage(std::string_view page, const OnCandidate& onCandidate) {
  return ReadCandidates(page, onCandidate,
                        [](std::string_view& text) { return FindBlogPlaylistCandidate(text); });
}

}  // namespace velmora

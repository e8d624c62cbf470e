#include "engines/CandidateFinders.h"
#include "engines/ParserText.h"

namespace velmora {
namespace {

constexpr std::string_view kPlaytimeMarker = "Playtime </h4>";
constexpr std::string_view kPlayCall = "Play('";
constexpr std::string_view kHttp = "http";
constexpr std::size_t npos = std::string_view::npos;

// Offsets of the time fields from the marker's first byte ("mm:ss" after one other byte).
constexpr std::ptrdiff_t kMinutesAt = 15;
constexpr std::ptrdiff_t kSecondsAt = 18;

}  // namespace

// Decisions where the page layout leaves the choice:
// - A marker that no "Play('" follows cannot give a link, and neither can any later marker:
//   the page has no further candidate.
// - A text ending fewer than 20 bytes after the marker's start has no room for "Play('"
//   after the marker, so it falls under the rule above. (The time fields would in any case
//   convert only from the bytes that exist.)
// - A link has no length limit: it is kept whole, since a cut link could never play.
std::optional<FoundCandidate> FindTrackIndexCandidate(std::string_view& text) {
  const std::size_t marker = text.find(kPlaytimeMarker);
  if (marker == npos) return std::nullopt;
  const std::string_view result = text.substr(marker);
  const std::size_t call = result.find(kPlayCall, kPlaytimeMarker.size());
  if (call == npos) return std::nullopt;
  const int length = parser_text::TwoByteField(result, kMinutesAt) * 60 +
                     parser_text::TwoByteField(result, kSecondsAt);

  // "Play('" with no "http" after it gives an empty link; a link with no closing apostrophe
  // runs to the end. Either way the text is then used up.
  std::string_view link;
  std::string_view rest = parser_text::UsedUp(result);
  const std::size_t linkStart = result.find(kHttp, call + kPlayCall.size());
  if (linkStart != npos) {
    const std::size_t apostrophe = result.find('\'', linkStart);
    link = result.substr(linkStart, apostrophe == npos ? npos : apostrophe - linkStart);
    if (apostrophe != npos) rest = result.substr(apostrophe);
  }

  text = rest;
  return FoundCandidate{link, length, {}};
}

int ReadTrackIndexPage(std::string_view page, const OnCandidate& onCandidate) {
  return ReadCandidates(page, onCandidate,
                        [](std::string_view& text) { return FindTrackIndexCandidate(text); });
}

}  // namespace velmora

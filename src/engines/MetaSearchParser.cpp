#include "engines/CandidateFinders.h"

#include <functional>

#include "engines/ParserText.h"

namespace velmora {
namespace {

constexpr std::string_view kAudioMarker = "alt=\"Audio File\"";
constexpr std::string_view kHttp = "http";
constexpr std::string_view kDurationEnd = " sec.<";
constexpr std::size_t npos = std::string_view::npos;

}  // namespace

std::size_t DurationCursor::OffsetIn(std::string_view rest) {
  const char* begin = rest.data();
  const char* end = begin + rest.size();
  // The last find started at or before begin, so when it stopped at or after begin nothing
  // between begin and there can match: its answer still holds.
  const bool stillValid = found_ != nullptr && end_ == end && !std::less<>{}(found_, begin);
  if (!stillValid) {
    const std::size_t at = parser_text::FindMarker(rest, kDurationEnd);
    found_ = at == npos ? end : begin + at;
    end_ = end;
  }
  return static_cast<std::size_t>(found_ - begin);
}

// Decisions where the page layout leaves the choice:
// - A marker that no "http" follows cannot give a link, and neither can any later marker:
//   the page has no further candidate.
// - When fewer than five bytes precede " sec.<" (or the end of the remainder), the missing
//   positions count as absent bytes: each time field converts from the bytes that exist.
// - A raw link has no length limit: it is kept whole, since a cut link could never play.
std::optional<FoundCandidate> FindMetaSearchCandidate(std::string_view& text,
                                                      DurationCursor& cursor) {
  const std::size_t marker = text.find(kAudioMarker);
  if (marker == npos) return std::nullopt;
  const std::size_t linkStart = text.find(kHttp, marker + kAudioMarker.size());
  if (linkStart == npos) return std::nullopt;
  std::size_t quote = text.find('"', linkStart);
  if (quote == npos) quote = text.size();
  const std::string_view rawLink = text.substr(linkStart, quote - linkStart);
  const std::string_view rest = text.substr(quote);

  // The file's address is the second "http" of a redirect link; a direct link gives none.
  const std::size_t target = rawLink.find(kHttp, 1);
  const std::string_view link = target == npos ? std::string_view{} : rawLink.substr(target);

  const auto k = static_cast<std::ptrdiff_t>(cursor.OffsetIn(rest));
  const int minutes = parser_text::TwoByteField(rest, k - 5);
  const int seconds = parser_text::TwoByteField(rest, k - 2);

  text = rest;
  return FoundCandidate{link, minutes * 60 + seconds, {}};
}

int ReadMetaSearchPage(std::string_view page, const OnCandidate& onCandidate) {
  DurationCursor cursor;
  return ReadCandidates(page, onCandidate, [&](std::string_view& text) {
    return FindMetaSearchCandidate(text, cursor);
  });
}

}  // namespace velmora

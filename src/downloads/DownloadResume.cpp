/*
 * Judges from a broken transfer's result and response headers whether a download can go on where
 * it stopped. The worker feeds header lines through HeaderValue, and StrongValidator picks from
 * those values what the next range request names. RangeAnswers and SameValidator must then both
 * accept a 206 before its body is appended. The functions keep no state between calls.
 */
#include "downloads/DownloadResume.h"

#include <charconv>

#include "engines/AsciiText.h"

namespace velmora {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Reads a decimal number at the front of text and drops it; false when there is none.
bool TakeNumber(std::string_view& text, std::int64_t& number) {
  // A number too large for 64 bits sets error, so it is refused rather than wrapped, and text
  // stays as it was.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

struct ContentRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t length = 0;
};

// "bytes FIRST-LAST/LENGTH"; false for anything else (an unknown length "*" too).
bool ParseContentRange(std::string_view text, ContentRange& range) {
  text = TrimBlanks(text);
  if (!StartsWithNoCase(text, "bytes ")) return false;
  text.remove_prefix(6);
  // On false, range may be partly filled. The final empty() refuses trailing text.
  return TakeNumber(text, range.first) && TakeChar(text, '-') && TakeNumber(text, range.last) &&
         TakeChar(text, '/') && TakeNumber(text, range.length) && text.empty();
}

// A strong entity tag is a quoted string; a date never starts with a quote.
bool IsEntityTag(std::string_view validator) {
  // A weak W/"abc" begins with W, so it fails here and StrongValidator falls back to the date.
  return validator.starts_with('"');
}

}  // namespace

std::chrono::seconds ResumeDelay(int tryIndex) {
  // Doubles by shifting: indexes 0, 1, 2 give 2, 4, 8. The index must not be negative.
  return std::chrono::seconds(2 << tryIndex);
}

bool IsNetworkFailure(CURLcode result) {
  switch (result) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_COULDNT_CONNECT:
      return true;
    default:
      return false;
  }
}

bool RangeAnswers(std::string_view contentRange, std::int64_t start, std::int64_t total) {
  ContentRange range;
  if (!ParseContentRange(contentRange, range)) return false;
  // The range must reach the last byte: from 200 of 1000, 200-999 passes but 200-899 does not.
  return range.first == start && range.last == range.length - 1 &&
         (total < 0 || range.length == total);
}

std::int64_t RangeCompleteLength(std::string_view contentRange) {
  ContentRange range;
  return ParseContentRange(contentRange, range) ? range.length : -1;
}

std::string StrongValidator(std::string_view etag, std::string_view lastModified) {
  if (IsEntityTag(etag)) return std::string(etag);
  return std::string(lastModified);
}

bool SameValidator(std::string_view asked, std::string_view etag, std::string_view lastModified) {
  const std::string_view named = IsEntityTag(asked) ? etag : lastModified;
  // Compared byte for byte, so a weak tag in the answer never equals a strong one asked with.
  return named.empty() || named == asked;
}

std::string HeaderValue(std::string_view line, std::string_view name) {
  // The size test keeps the index in range; the colon stops "etag" from matching a longer header
  // name.
  if (line.size() <= name.size() || !StartsWithNoCase(line, name) || line[name.size()] != ':') {
    return {};
  }
  return std::string(TrimBlanks(line.substr(name.size() + 1)));
}

}  // namespace velmora

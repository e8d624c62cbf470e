/*
 * Judges from libcurl's result code and the response headers whether a broken download can go on,
 * parsing Content-Range with helpers that consume the front of one shared view, so their call
 * order is the expected syntax.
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
  // A number too large for 64 bits sets error too, and text then stays unconsumed.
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

}  // namespace

std::chrono::seconds ResumeDelay(int tryIndex) {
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
    // CURLE_WRITE_ERROR, the result when a write callback refuses data, lands here and is not
    // retried.
    default:
      return false;
  }
}

bool RangeAnswers(std::string_view contentRange, std::int64_t start, std::int64_t total) {
  std::string_view text = TrimBlanks(contentRange);
  if (!StartsWithNoCase(text, "bytes ")) return false;
  text.remove_prefix(6);
  std::int64_t first = 0, last = 0, length = 0;
  // A length of "*" has no digits, so it is refused.
  if (!TakeNumber(text, first) || !TakeChar(text, '-') || !TakeNumber(text, last) ||
      !TakeChar(text, '/') || !TakeNumber(text, length) || !text.empty()) {
    return false;
  }
  // With start 200000, "bytes 200000-499999/1000000" fails because 499999 is not 999999: the range
  // must reach the body's end.
  return first == start && last == length - 1 && (total < 0 || length == total);
}

std::string HeaderValue(std::string_view line, std::string_view name) {
  // The size test comes first to keep the colon's index inside line.
  if (line.size() <= name.size() || !StartsWithNoCase(line, name) || line[name.size()] != ':') {
    return {};
  }
  return std::string(TrimBlanks(line.substr(name.size() + 1)));
}

}  // namespace velmora

/*
 * Turns a hit's length and link into the short texts shown for them.
 */
#include "search/HitText.h"

namespace velmora {

std::string LengthText(int lengthSec) {
  if (lengthSec < 0) return "";
  // 245 seconds give 4 and 5, and the padding makes "4:05".
  const int seconds = lengthSec % 60;
  return std::to_string(lengthSec / 60) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
}

std::string_view LinkSite(std::string_view url) {
  const std::size_t slashes = url.find("//");
  if (slashes == std::string_view::npos) return "";
  std::string_view rest = url.substr(slashes + 2);
  // The path goes first, so an "@" or ":" in it is not mistaken for a user part or port.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    rest.remove_prefix(at + 1);
  }
  // A bracketed IPv6 address keeps its colons; only a port after it goes.
  const std::size_t portFrom = rest.empty() || rest.front() != '[' ? 0 : rest.find(']');
  // For "[::1]:8080" the search starts at the "]" and cuts to "[::1]"; an unclosed bracket leaves
  // the text whole.
  if (portFrom != std::string_view::npos) {
    if (const std::size_t colon = rest.find(':', portFrom); colon != std::string_view::npos) {
      rest = rest.substr(0, colon);
    }
  }
  return rest;
}

}  // namespace velmora

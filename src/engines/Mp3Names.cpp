/*
 * Decides whether a declared type or a link says MP3 by comparing whole names with one table. A
 * link is first split into path and query; the path's last segment is tried, then each "format"
 * parameter. Nothing is percent-decoded.
 */
#include "engines/Mp3Names.h"

#include <algorithm>

#include "engines/AsciiText.h"

namespace velmora {
namespace {

bool EqualsNoCase(std::string_view text, std::string_view lowerName) {
  // Equal sizes turn the prefix test into a whole comparison, so "mp32" does not pass as "mp3".
  return text.size() == lowerName.size() && StartsWithNoCase(text, lowerName);
}

// The link without its fragment, split at its query's "?".
struct LinkParts {
  std::string_view path;
  std::string_view query;
};

LinkParts SplitLink(std::string_view link) {
  link = link.substr(0, link.find('#'));
  const std::size_t scheme = link.find("://");
  const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t question = link.find('?', hostStart);
  const std::string_view beforeQuery = link.substr(0, question);
  const std::size_t pathStart = beforeQuery.find('/', hostStart);
  LinkParts parts;
  if (pathStart != std::string_view::npos) parts.path = beforeQuery.substr(pathStart);
  if (question != std::string_view::npos) parts.query = link.substr(question + 1);
  return parts;
}

std::string_view LastSegment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool FormatParameterNamesMp3(std::string_view query) {
  constexpr std::string_view kFormat = "format=";
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The key must be lower case, while its value may be in any case; a format that is not MP3
    // leaves later pairs to be tried.
    if (pair.substr(0, kFormat.size()) == kFormat && NamesMp3(pair.substr(kFormat.size()))) {
      return true;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return false;
}

}  // namespace

bool NamesMp3(std::string_view name) {
  return std::any_of(std::begin(kMp3Names), std::end(kMp3Names),
                     [&](std::string_view known) { return EqualsNoCase(name, known); });
}

bool LinkNamesMp3(std::string_view link) {
  const LinkParts parts = SplitLink(link);
  return NamesMp3(LastSegment(parts.path)) || FormatParameterNamesMp3(parts.query);
}

}  // namespace velmora

/*
 * Gives the link a hit is handed on with, copied as it is unless the hit is stream-only; then the
 * query is filtered parameter by parameter and joined again between the untouched path and
 * fragment.
 */
#include "search/HitLink.h"

#include <algorithm>
#include <string_view>

namespace velmora {
namespace {

// The name must match whole and in this case: "from" and "from=x" go, "fromage=1" stays.
bool IsFromParameter(std::string_view parameter) {
  return parameter == "from" || parameter.starts_with("from=");
}

// url without the "from" parameters of its query; the fragment stays, and a query left
// empty loses its "?".
std::string WithoutFromParameters(std::string_view url) {
  const std::size_t fragmentAt = std::min(url.find('#'), url.size());
  // Looked for before the "#" only, since a "?" after it belongs to the fragment.
  const std::size_t queryAt = url.substr(0, fragmentAt).find('?');
  if (queryAt == std::string_view::npos) return std::string(url);
  std::string kept;
  std::string_view query = url.substr(queryAt + 1, fragmentAt - queryAt - 1);
  while (true) {
    const std::size_t end = std::min(query.find('&'), query.size());
    const std::string_view parameter = query.substr(0, end);
    if (!IsFromParameter(parameter)) {
      if (!kept.empty()) kept += '&';
      kept.append(parameter);
    }
    if (end == query.size()) break;
    query.remove_prefix(end + 1);
  }
  std::string link(url.substr(0, queryAt));
  if (!kept.empty()) link.append("?").append(kept);
  return link.append(url.substr(fragmentAt));
}

}  // namespace

std::string HandedOverLink(const SearchResult& hit) {
  return hit.streamOnly ? WithoutFromParameters(hit.url) : hit.url;
}

}  // namespace velmora

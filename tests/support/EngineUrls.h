#pragma once

#include <string>
#include <string_view>

#include "engines/Engines.h"

namespace velmora::testing {

// The URL the search asks an original engine for a query text and a page, made by the
// engine's own row (Engine::resultUrl) as AskEngine makes it; "" for an index outside the
// engine table or an engine whose URL comes from a URL form.
inline std::string EngineQueryUrl(std::string_view query, int engine, int page = 1) {
  const Engine* found = FindEngine(engine);
  std::string url;
  if (found != nullptr && IsOriginalEngine(*found)) found->resultUrl(url, query, page);
  return url;
}

}  // namespace velmora::testing

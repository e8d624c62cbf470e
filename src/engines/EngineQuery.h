#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engines/Engines.h"
#include "engines/PageFetch.h"
#include "engines/PageParsers.h"

namespace velmora {

// Told of every request an engine's search made: whether it succeeded and, if not, why.
using OnRequest = std::function<void(bool ok, const std::string& failure)>;

// The texts one search's requests are made in, kept by the caller from one search to the
// next so that their room is reused: the page, emptied before every request so that no text
// of an earlier page is read with this one, and the query and URL, written over per request.
struct QueryBuffers {
  std::string page;
  std::string query;
  std::string url;
};

// Searches one engine for one term through fetcher, on the caller's thread: its page of
// results, then, for an engine that lists items, each item's page. Calls onRequest after every
// request and onCandidate for every candidate read, in page order. Returns the number of
// candidates found; nothing when the engine's first request failed (an item's failed request
// only loses that item's candidates). Anything thrown by the fetcher or a callback passes
// through.
std::optional<int> AskEngine(const Engine& engine, std::string_view term, PageFetcher& fetcher,
                             QueryBuffers& buffers, const OnRequest& onRequest,
                             const OnCandidate& onCandidate);

}  // namespace velmora

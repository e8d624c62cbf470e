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

// A service engine's search as its reader (ReaderTable.h) is given it: the answer to the
// engine's first request, and the way to the engine's further requests (an archive's items).
// Made by AskEngine for one engine and one term, on the caller's thread; it holds references
// to the engine, the fetcher, the buffers and onRequest, which outlive it.
class ServiceAnswer {
 public:
  ServiceAnswer(const Engine& engine, PageFetcher& fetcher, QueryBuffers& buffers,
                const OnRequest& onRequest)
      : engine_(engine), fetcher_(fetcher), buffers_(buffers), onRequest_(onRequest) {}

  const Engine& SearchedEngine() const { return engine_; }
  // The last answer's body, as served.
  const std::string& Page() const { return buffers_.page; }
  // Where the last answer came from, after its redirects: the base of its relative links.
  const std::string& PageUrl() const { return fetcher_.FinalUrl(); }
  // The room for a request's query and URL, reused from one request to the next.
  QueryBuffers& Buffers() { return buffers_; }
  // Asks url politely, tells onRequest, and on success makes its body the Page(); on failure
  // Page() holds what arrived before it. An answer the service's reader reads as a refusal
  // (ReaderRow::failureOf) is a failure, told as "<the engine's label>: <the service's
  // words>", with the answer in Page(). url must not be Page() itself.
  bool Fetch(const std::string& url);

 private:
  const Engine& engine_;
  PageFetcher& fetcher_;
  QueryBuffers& buffers_;
  const OnRequest& onRequest_;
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

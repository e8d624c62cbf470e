#include "engines/EngineQuery.h"

#include "engines/QueryUrl.h"
#include "engines/ReaderTable.h"
#include "engines/UrlTemplate.h"

namespace velmora {
namespace {

// One request and its report; the page holds only this answer's body after it.
bool FetchInto(PageFetcher& fetcher, const std::string& url, std::string& page, LineFeeds lineFeeds,
               Manners manners, const OnRequest& onRequest) {
  page.clear();
  const bool ok = fetcher.FetchUrl(url, page, lineFeeds, manners);
  onRequest(ok, ok ? std::string() : fetcher.Failure());
  return ok;
}

// The original engines: the URL made in code from the term's query text, the page read
// without its line feeds, the requests made as they always were. The services' requests are
// polite (few at once per host, a Retry-After waited out): they are public and shared.
std::optional<int> AskOriginalEngine(const Engine& engine, std::string_view term,
                                     PageFetcher& fetcher, QueryBuffers& buffers,
                                     const OnRequest& onRequest, const OnCandidate& onCandidate) {
  WriteQueryText(buffers.query, term);
  engine.resultUrl(buffers.url, buffers.query, 1);
  if (!FetchInto(fetcher, buffers.url, buffers.page, LineFeeds::Remove, Manners::Plain,
                 onRequest)) {
    return std::nullopt;
  }
  return ReaderOf(engine.reader).readPage(buffers.page, onCandidate);
}

// The services' engines: the URL form filled with the term as the reader's service reads it,
// the answer read by the engine's service reader. An engine of neither kind (no URL made in code,
// no service reader) finds nothing.
std::optional<int> AskService(const Engine& engine, std::string_view term, PageFetcher& fetcher,
                              QueryBuffers& buffers, const OnRequest& onRequest,
                              const OnCandidate& onCandidate) {
  WriteServiceQuery(buffers.query, engine.reader, term);
  WriteUrlTemplate(buffers.url, engine.urlForm, {{"query", buffers.query}});
  fetcher.SetPacing(engine.documentedPace);
  fetcher.SetCredentials(engine.clientId, engine.clientSecret, engine.urlForm);
  ServiceAnswer answer(engine, fetcher, buffers, onRequest);
  if (!answer.Fetch(buffers.url)) return std::nullopt;
  const ServiceReader read = ReaderOf(engine.reader).readService;
  return read == nullptr ? 0 : read(answer, onCandidate);
}

}  // namespace

bool ServiceAnswer::Fetch(const std::string& url) {
  buffers_.page.clear();
  if (!fetcher_.FetchUrl(url, buffers_.page, LineFeeds::Keep, Manners::Polite)) {
    onRequest_(false, fetcher_.Failure());
    return false;
  }
  // A refusal answered with a success status is a failed request in the service's words, named
  // by the engine, as the user knows it.
  if (const ServiceFailure refusalOf = ReaderOf(engine_.reader).failureOf) {
    if (std::optional<std::string> refusal = refusalOf(buffers_.page)) {
      onRequest_(false, engine_.optionsLabel + ": " + *refusal);
      return false;
    }
  }
  onRequest_(true, std::string());
  return true;
}

std::optional<int> AskEngine(const Engine& engine, std::string_view term, PageFetcher& fetcher,
                             QueryBuffers& buffers, const OnRequest& onRequest,
                             const OnCandidate& onCandidate) {
  if (IsOriginalEngine(engine)) {
    return AskOriginalEngine(engine, term, fetcher, buffers, onRequest, onCandidate);
  }
  return AskService(engine, term, fetcher, buffers, onRequest, onCandidate);
}

}  // namespace velmora

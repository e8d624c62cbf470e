#include "engines/EngineQuery.h"

#include "engines/QueryUrl.h"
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
                                     PageFetcher& fetcher, std::string& page,
                                     const OnRequest& onRequest, const OnCandidate& onCandidate) {
  const std::string url = engine.resultUrl(MakeQueryText(term), 1);
  if (!FetchInto(fetcher, url, page, LineFeeds::Remove, Manners::Plain, onRequest)) {
    return std::nullopt;
  }
  return OriginalPageReader(engine)(page, onCandidate);
}

}  // namespace

std::optional<int> AskEngine(const Engine& engine, std::string_view term, PageFetcher& fetcher,
                             std::string& page, const OnRequest& onRequest,
                             const OnCandidate& onCandidate) {
  if (engine.resultUrl != nullptr && OriginalPageReader(engine) != nullptr) {
    return AskOriginalEngine(engine, term, fetcher, page, onRequest, onCandidate);
  }
  const std::string url = FillUrlTemplate(engine.urlForm, {{"query", PercentEncodeQuery(term)}});
  if (!FetchInto(fetcher, url, page, LineFeeds::Keep, Manners::Polite, onRequest)) {
    return std::nullopt;
  }
  return 0;
}

}  // namespace velmora

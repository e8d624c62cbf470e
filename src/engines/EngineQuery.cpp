#include "engines/EngineQuery.h"

#include "engines/QueryUrl.h"
#include "engines/ServiceReaders.h"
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
  return OriginalPageReader(engine)(buffers.page, onCandidate);
}

// An archive engine's items, each its own request; an item whose request fails loses only its
// own files.
int AskArchiveItems(const Engine& engine, PageFetcher& fetcher, QueryBuffers& buffers,
                    const OnRequest& onRequest, const OnCandidate& onCandidate) {
  int found = 0;
  for (const std::string& identifier : ReadArchiveIdentifiers(buffers.page)) {
    buffers.query.clear();
    AppendPercentEncodedQuery(buffers.query, identifier);
    WriteUrlTemplate(buffers.url, engine.itemUrlForm, {{"identifier", buffers.query}});
    if (!FetchInto(fetcher, buffers.url, buffers.page, LineFeeds::Keep, Manners::Polite,
                   onRequest)) {
      continue;
    }
    found += ReadArchiveItemPage(buffers.page, identifier, engine.fileUrlForm, onCandidate);
  }
  return found;
}

// The services' engines: the URL form filled with the term, the page read as served.
std::optional<int> AskService(const Engine& engine, std::string_view term, PageFetcher& fetcher,
                              QueryBuffers& buffers, const OnRequest& onRequest,
                              const OnCandidate& onCandidate) {
  buffers.query.clear();
  AppendPercentEncodedQuery(buffers.query, term);
  WriteUrlTemplate(buffers.url, engine.urlForm, {{"query", buffers.query}});
  if (!FetchInto(fetcher, buffers.url, buffers.page, LineFeeds::Keep, Manners::Polite, onRequest)) {
    return std::nullopt;
  }
  const std::string& page = buffers.page;
  switch (engine.reader) {
    case Reader::Openverse:
      return ReadOpenversePage(page, onCandidate);
    case Reader::Jamendo:
      return ReadJamendoPage(page, onCandidate);
    case Reader::Links:
      return ReadLinksPage(page, fetcher.FinalUrl(), onCandidate);
    case Reader::Archive:
      return AskArchiveItems(engine, fetcher, buffers, onRequest, onCandidate);
    default:
      return 0;
  }
}

}  // namespace

std::optional<int> AskEngine(const Engine& engine, std::string_view term, PageFetcher& fetcher,
                             QueryBuffers& buffers, const OnRequest& onRequest,
                             const OnCandidate& onCandidate) {
  if (engine.resultUrl != nullptr && OriginalPageReader(engine) != nullptr) {
    return AskOriginalEngine(engine, term, fetcher, buffers, onRequest, onCandidate);
  }
  return AskService(engine, term, fetcher, buffers, onRequest, onCandidate);
}

}  // namespace velmora

/*
 * Connects the rows of kReaders to the functions that parse pages. A search's term is written by
 * WriteServiceQuery, and the row's reader then hands the fetched page to its parser, which reports
 * the candidates. The archive reader alone makes further requests, reusing the answer's buffers
 * for them.
 */
#include "engines/ReaderTable.h"

#include <string>
#include <vector>

#include "engines/EngineQuery.h"
#include "engines/ServiceReaders.h"
#include "engines/UrlTemplate.h"

namespace velmora {

int ReadOpenverseAnswer(ServiceAnswer& answer, const OnCandidate& onCandidate) {
  return ReadOpenversePage(answer.Page(), onCandidate);
}

int ReadJamendoAnswer(ServiceAnswer& answer, const OnCandidate& onCandidate) {
  return ReadJamendoPage(answer.Page(), onCandidate);
}

int ReadLinksAnswer(ServiceAnswer& answer, const OnCandidate& onCandidate) {
  return ReadLinksPage(answer.Page(), answer.PageUrl(), onCandidate);
}

// The search answer names items; each item's page is its own request, and an item whose
// request fails loses only its own files.
int ReadArchiveAnswer(ServiceAnswer& answer, const OnCandidate& onCandidate) {
  const Engine& engine = answer.SearchedEngine();
  QueryBuffers& buffers = answer.Buffers();
  int found = 0;
  // The identifiers are strings of their own, so they stay valid when Fetch puts an item's page in
  // place of the search page.
  for (const std::string& identifier : ReadArchiveIdentifiers(answer.Page())) {
    buffers.query.clear();
    AppendPercentEncodedQuery(buffers.query, identifier);
    WriteUrlTemplate(buffers.url, engine.itemUrlForm, {{"identifier", buffers.query}});
    if (!answer.Fetch(buffers.url)) continue;
    // The identifier is passed unencoded, as the item reader encodes it when filling the file
    // form.
    found += ReadArchiveItemPage(answer.Page(), identifier, engine.fileUrlForm, onCandidate);
  }
  return found;
}

void WriteServiceQuery(std::string& query, Reader reader, std::string_view term) {
  query.clear();
  const QueryTermWriter writeTerm = ReaderOf(reader).writeTerm;
  if (writeTerm == nullptr) {
    AppendPercentEncodedQuery(query, term);
    return;
  }
  // The service's syntax is first written plain into its own string, because its marks must be
  // encoded along with the term.
  std::string written;
  writeTerm(written, term);
  AppendPercentEncodedQuery(query, written);
}

const ReaderRow* ReaderNamed(std::string_view name) {
  if (name.empty()) return nullptr;  // the original formats' rows, which have no name
  for (const ReaderRow& row : kReaders) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace velmora

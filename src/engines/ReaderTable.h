#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "engines/ArchiveQuery.h"
#include "engines/PageParsers.h"
#include "engines/ServiceFailures.h"

namespace velmora {

// How an engine's answers are read, and so how its requests are made. Each value has its row
// in kReaders, at its own place.
enum class Reader {
  MetaSearch,    // the original engines' page formats, URLs made in code
  TrackIndex,    //
  BlogPlaylist,  //
  Openverse,     // a JSON audio search
  Archive,       // a JSON search of items, then each item's file list
  Jamendo,       // a JSON track search
  Links,         // an HTML page whose links to audio files are the hits
};

class ServiceAnswer;  // engines/EngineQuery.h

// A service's reader: reads the answer to the engine's first request and, for an engine that
// lists items, asks for each item's page through answer. Returns the number of candidates
// found; calls onCandidate for each, in page order. On the search worker's thread.
using ServiceReader = int (*)(ServiceAnswer& answer, const OnCandidate& onCandidate);

// A service's refusal inside an answer of success status (engines/ServiceFailures.h): its own
// words for the failure, or nothing for an answer that is no refusal. Each answer of the
// service's engines is asked before it is read, on the search worker's thread.
using ServiceFailure = std::optional<std::string> (*)(std::string_view page);

// How a service's search syntax wants a term written: appends to out the query text for term,
// which is then percent-encoded into the engine's URL form. Pure; any thread.
using QueryTermWriter = void (*)(std::string& out, std::string_view term);

// One reader: its value, its name in engines.json, the function that reads its answers
// (exactly one of readPage and readService is set), for a service that answers a refused
// request with a success status the function that finds the refusal (else nullptr), and for
// a service whose search has a syntax of its own how a term is written for it (nullptr: the
// term as typed).
// - A page reader reads an original engine's format: the engine's URL is made in code
//   (Engine::resultUrl), its request is plain and its page is read without its LF bytes. It
//   has no name: engines.json cannot add an engine whose URL is made in code.
// - A service reader's engines fill their URL forms; their requests are polite and their
//   answers are read as served.
struct ReaderRow {
  Reader reader;
  std::string_view name;
  PageReader readPage;
  ServiceReader readService;
  ServiceFailure failureOf;
  QueryTermWriter writeTerm;
};

// The service readers as a search asks them (ReaderTable.cpp); the refusals are in
// ServiceFailures.h.
int ReadOpenverseAnswer(ServiceAnswer& answer, const OnCandidate& onCandidate);
int ReadArchiveAnswer(ServiceAnswer& answer, const OnCandidate& onCandidate);
int ReadJamendoAnswer(ServiceAnswer& answer, const OnCandidate& onCandidate);
int ReadLinksAnswer(ServiceAnswer& answer, const OnCandidate& onCandidate);

// Every reader, in the order of the Reader values. The fuzzers' promises (fuzz/FuzzChecks.h)
// and the catalogue server's answers (tools/catalogue-server) are checked against it when
// they compile: a reader added here without them does not build.
inline constexpr ReaderRow kReaders[] = {
    {Reader::MetaSearch, "", &ReadMetaSearchPage, nullptr, nullptr, nullptr},
    {Reader::TrackIndex, "", &ReadTrackIndexPage, nullptr, nullptr, nullptr},
    {Reader::BlogPlaylist, "", &ReadBlogPlaylistPage, nullptr, nullptr, nullptr},
    {Reader::Openverse, "openverse", nullptr, &ReadOpenverseAnswer, nullptr, nullptr},
    {Reader::Archive, "archive", nullptr, &ReadArchiveAnswer, &ReadArchiveFailure,
     &AppendArchiveQueryTerm},
    {Reader::Jamendo, "jamendo", nullptr, &ReadJamendoAnswer, &ReadJamendoFailure, nullptr},
    {Reader::Links, "links", nullptr, &ReadLinksAnswer, nullptr, nullptr},
};

// Whether the row reads a service's answers (it has a name engines.json gives it) rather
// than an original engine's page. Judged by the name: a compiler building position-
// independent code may not take a function's address as a constant, so the functions
// themselves are checked when the tests run (PageReadersTest), a refusal finder and a
// term writer only beside a service's reader among them.
constexpr bool IsServiceReader(const ReaderRow& row) {
  return !row.name.empty();
}

// Each row at its value's place.
constexpr bool ReaderRowsAreWhole() {
  for (std::size_t at = 0; at < std::size(kReaders); ++at) {
    if (static_cast<std::size_t>(kReaders[at].reader) != at) return false;
  }
  return true;
}
static_assert(ReaderRowsAreWhole(), "kReaders: one row per Reader, in order");
// The last Reader value: a value added after it needs its row, and this line moved on.
static_assert(std::size(kReaders) == static_cast<std::size_t>(Reader::Links) + 1,
              "kReaders: every Reader has its row");

constexpr const ReaderRow& ReaderOf(Reader reader) {
  return kReaders[static_cast<std::size_t>(reader)];
}

// Whether the reader reads an original engine's page format.
constexpr bool IsPageReader(Reader reader) {
  return ReaderOf(reader).readPage != nullptr;
}

// The query text of term for an engine of reader's service: the term written as the service's
// syntax wants it (the row's writeTerm), percent-encoded (PercentEncodeQuery), over query,
// whose room is reused.
void WriteServiceQuery(std::string& query, Reader reader, std::string_view term);

// The reader engines.json names name; nullptr for a name no service reader has.
const ReaderRow* ReaderNamed(std::string_view name);

}  // namespace velmora

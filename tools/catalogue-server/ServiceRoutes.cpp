#include "ServiceRoutes.h"

#include "ServiceAnswers.h"
#include "engines/ReaderTable.h"

namespace velmora::catalogue {
namespace {

using Answer = Reply (*)(const Catalogue&, const RequestTarget&);

struct Service {
  Reader reader;  // the format it answers in
  const char* host;
  Answer answer;
  // The paths it serves, one a line, for the usage text.
  const char* paths;
};

// Descriptions start at column 41 of the usage text; a path too long for that has its own line.
constexpr Service kServices[] = {
    {Reader::Openverse, kOpenverseHost, &AnswerOpenverse,
     "/v1/audio/?q=QUERY&page_size=N       JSON audio search, N up to 20\n"},
    {Reader::Archive, kArchiveHost, &AnswerArchive,
     "/advancedsearch.php?q=QUERY%20AND%20mediatype%3A%28audio%20OR%20etree%29&rows=N"
     "&output=json\n"
     "                                     JSON search, one item per song\n"
     "/metadata/IDENTIFIER                 JSON item metadata and its files\n"
     "/download/IDENTIFIER/NAME            one of the item's files\n"},
    {Reader::Jamendo, kJamendoHost, &AnswerJamendo,
     "/v3.0/tracks/?client_id=ID&format=json&limit=N&search=QUERY\n"
     "                                     JSON track search, N up to 200\n"
     "/stream/?trackid=ID                  a track's file\n"
     "/download/?trackid=ID                the same file\n"},
    {Reader::Links, kLinksHost, &AnswerLinks,
     "/search?q=QUERY                      HTML page of links to the songs' files\n"
     "/files/NAME, /songs/NAME             the files its relative links lead to\n"},
};

// Every service reader of the engines' reader table has a host here that answers in its format,
// so the demo's engines.json can point an engine of each at the server.
constexpr bool EveryServiceReaderAnswered() {
  for (const ReaderRow& row : kReaders) {
    if (!IsServiceReader(row)) continue;
    bool answered = false;
    for (const Service& service : kServices) answered = answered || service.reader == row.reader;
    if (!answered) return false;
  }
  return true;
}
static_assert(EveryServiceReaderAnswered(),
              "a service reader of kReaders has no host in kServices");

}  // namespace

std::vector<std::string> ServiceHosts() {
  std::vector<std::string> hosts;
  for (const Service& service : kServices) hosts.emplace_back(service.host);
  return hosts;
}

std::optional<Reply> AnswerServiceRequest(const Catalogue& catalogue, const RequestTarget& target) {
  for (const Service& service : kServices) {
    // The comparison is exact, with no case folding or port removal here, so target.host must be
    // spelled as in the table. The first match wins.
    if (target.host == service.host) return service.answer(catalogue, target);
  }
  return std::nullopt;
}

std::string ServiceUsage() {
  std::string text;
  for (const Service& service : kServices) {
    text += "  " + std::string(service.host) + "\n";
    const std::string_view paths = service.paths;
    for (size_t start = 0; start < paths.size();) {
      // Each table line must end in a newline: without one, find gives npos, end + 1 wraps to 0
      // and the loop starts over without end.
      const size_t end = paths.find('\n', start);
      // These four blanks plus the 37 characters before a description in the table make up its
      // column.
      text += "    " + std::string(paths.substr(start, end - start)) + "\n";
      start = end + 1;
    }
  }
  return text;
}

}  // namespace velmora::catalogue

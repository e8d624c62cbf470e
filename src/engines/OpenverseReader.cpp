#include "engines/JsonFields.h"
#include "engines/ServiceLengths.h"
#include "engines/ServiceReaders.h"

namespace velmora {
namespace {

// duration is in milliseconds; 0 is a real length of 0 s, not an unknown one.
int OpenverseLength(const simdjson::dom::object& result) {
  const std::optional<double> milliseconds = json::NumberField(result, "duration");
  return milliseconds ? RoundedSeconds(*milliseconds / 1000) : kUnknownLength;
}

// A result without a url gives nothing to play or download: it is no candidate.
bool ReadResult(const simdjson::dom::object& result, Candidate& candidate) {
  const std::string_view url = json::StringField(result, "url");
  if (url.empty()) return false;
  candidate.link.assign(url);
  candidate.length = OpenverseLength(result);
  json::AssignTitle(candidate.title, json::StringField(result, "creator"),
                    json::StringField(result, "title"));
  candidate.fileType.assign(json::StringField(result, "filetype"));
  return true;
}

}  // namespace

int ReadOpenversePage(std::string_view page, const OnCandidate& onCandidate) {
  Candidate candidate;
  return json::ReadResultsPage(page, onCandidate, candidate, &ReadResult);
}

}  // namespace velmora

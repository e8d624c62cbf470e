#include "engines/HtmlText.h"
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

// "by-nc-sa 3.0": the licence's code and version as the answer gives them.
void AssignLicenseName(const simdjson::dom::object& result, std::string& name) {
  name.assign(json::StringField(result, "license"));
  const std::string_view version = json::StringField(result, "license_version");
  if (!name.empty() && !version.empty()) name += ' ';
  name += version;
}

// The credit and where it comes from, as the answer gives them; the album is its audio_set.
void ReadSource(const simdjson::dom::object& result, HitSource& source) {
  source.Clear();
  AppendMarkupText(source.artist, json::StringField(result, "creator"));
  AppendMarkupText(source.title, json::StringField(result, "title"));
  if (const std::optional<simdjson::dom::object> set = json::ObjectField(result, "audio_set")) {
    AppendMarkupText(source.album, json::StringField(*set, "title"));
  }
  source.page.assign(json::StringField(result, "foreign_landing_url"));
  AssignLicenseName(result, source.licenseName);
  source.licenseUrl.assign(json::StringField(result, "license_url"));
  source.attribution.assign(json::StringField(result, "attribution"));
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
  ReadSource(result, candidate.source);
  return true;
}

}  // namespace

int ReadOpenversePage(std::string_view page, const OnCandidate& onCandidate) {
  Candidate candidate;
  return json::ReadResultsPage(page, onCandidate, candidate, &ReadResult);
}

}  // namespace velmora

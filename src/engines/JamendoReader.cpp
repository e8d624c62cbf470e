#include "engines/HtmlText.h"
#include "engines/JsonFields.h"
#include "engines/ServiceLengths.h"
#include "engines/ServiceReaders.h"

namespace velmora {
namespace {

// The download link only where the artist allows downloads; the stream link otherwise.
std::string_view JamendoLink(const simdjson::dom::object& track, bool downloadAllowed) {
  const std::string_view download = json::StringField(track, "audiodownload");
  if (downloadAllowed && !download.empty()) return download;
  return json::StringField(track, "audio");
}

// duration is in seconds.
int JamendoLength(const simdjson::dom::object& track) {
  const std::optional<double> seconds = json::NumberField(track, "duration");
  return seconds ? RoundedSeconds(*seconds) : kUnknownLength;
}

// Jamendo names a track's licence by its deed alone (license_ccurl); shareurl is its page.
void ReadSource(const simdjson::dom::object& track, HitSource& source) {
  source.Clear();
  AppendMarkupText(source.artist, json::StringField(track, "artist_name"));
  AppendMarkupText(source.title, json::StringField(track, "name"));
  AppendMarkupText(source.album, json::StringField(track, "album_name"));
  source.page.assign(json::StringField(track, "shareurl"));
  source.licenseUrl.assign(json::StringField(track, "license_ccurl"));
}

// audiodownload_allowed tells "if you can propose or not the possibility to download the
// track through your application" (https://developer.jamendo.com/v3.0/tracks): unless it is
// true, the track is only streamed.
bool ReadTrack(const simdjson::dom::object& track, Candidate& candidate) {
  const bool downloadAllowed = json::IsTrue(track, "audiodownload_allowed");
  const std::string_view link = JamendoLink(track, downloadAllowed);
  if (link.empty()) return false;
  candidate.link.assign(link);
  candidate.streamOnly = !downloadAllowed;
  candidate.length = JamendoLength(track);
  json::AssignTitle(candidate.title, json::StringField(track, "artist_name"),
                    json::StringField(track, "name"));
  ReadSource(track, candidate.source);
  return true;
}

}  // namespace

int ReadJamendoPage(std::string_view page, const OnCandidate& onCandidate) {
  // Jamendo serves MP3 whichever link is taken, and its links end in a query, not ".mp3".
  Candidate candidate;
  candidate.fileType = "mp3";
  return json::ReadResultsPage(page, onCandidate, candidate, &ReadTrack);
}

}  // namespace velmora

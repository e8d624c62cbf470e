// A music platform's track search: each track with its artist, duration in seconds, a stream
// link and a download link that end in a query, and whether downloading is allowed. As the
// service's own, each stream link names the application that asked: "from=app-" and the
// request's client_id.
#include <charconv>

#include "JsonText.h"
#include "ServiceAnswers.h"
#include "ServiceSongs.h"
#include "UrlText.h"

namespace velmora::catalogue {
namespace {

constexpr std::string_view kTracksPath = "/v3.0/tracks/";
constexpr std::string_view kStreamPath = "/stream/";
constexpr std::string_view kDownloadPath = "/download/";
constexpr std::int64_t kDefaultLimit = 10;
constexpr std::int64_t kMaxLimit = 200;
constexpr std::int64_t kMaxOffset = 1000000;
// Track ids are numbers, as the service's are: the song's place in the catalogue from here.
constexpr size_t kFirstTrackId = 1001;

// The id is the song's catalogue index plus kFirstTrackId, so index 0 becomes "1001" and index 4
// becomes "1005". FindTrack undoes this sum, so the two must change together, or the links in a
// track list stop leading to their songs.
std::string TrackId(const Catalogue& catalogue, const Song& song) {
  return std::to_string(kFirstTrackId + catalogue.IndexOf(song));
}

const Song* FindTrack(const Catalogue& catalogue, std::string_view id) {
  size_t number = 0;
  const char* end = id.data() + id.size();
  const auto [ptr, ec] = std::from_chars(id.data(), end, number);
  // The whole text has to be a number: "1001x" stops before end, and a value too large for size_t
  // sets ec. The lower bound is tested before the subtraction because size_t would wrap round
  // below zero. With three songs, 1001 to 1003 pass, while 1004 gives index 3 and is refused.
  if (id.empty() || ec != std::errc() || ptr != end || number < kFirstTrackId ||
      number - kFirstTrackId >= catalogue.Songs().size()) {
    return nullptr;
  }
  return &catalogue.Songs()[number - kFirstTrackId];
}

// The link already holds a "?" and two parameters, which is why StreamLink can append its own with
// "&".
std::string TrackLink(std::string_view path, const std::string& id, std::string_view format) {
  return "http://" + std::string(kJamendoHost) + std::string(path) + "?trackid=" + id +
         "&format=" + std::string(format);
}

std::string StreamLink(const std::string& id, std::string_view clientId) {
  std::string link = TrackLink(kStreamPath, id, "mp31");
  if (!clientId.empty()) link.append("&from=app-").append(clientId);
  return link;
}

// The download link is written even when downloadAllowed is false; the flag changes just the
// audiodownload_allowed member.
std::string TrackJson(const Catalogue& catalogue, const Song& song, size_t position,
                      bool downloadAllowed, std::string_view clientId) {
  const std::string id = TrackId(catalogue, song);
  return JsonObject()
      .Text("id", id)
      .Text("name", song.title)
      .Number("duration", song.lengthSec)
      .Text("artist_name", song.artist)
      .Text("album_name", "")
      .Number("position", static_cast<std::int64_t>(position))
      .Text("releasedate", "2024-05-01")
      .Text("license_ccurl", "http://creativecommons.org/licenses/by-sa/3.0/")
      .Text("audio", StreamLink(id, clientId))
      .Text("audiodownload", TrackLink(kDownloadPath, id, "mp32"))
      .Bool("audiodownload_allowed", downloadAllowed)
      .Text("shareurl", "https://" + std::string(kJamendoHost) + "/track/" + id)
      .Json();
}

Reply AnswerTracks(const Catalogue& catalogue, const RequestTarget& target) {
  bool found = false;
  const auto hits =
      catalogue.Find(DecodeQueryText(QueryValue(target.query, "search", found)), false);
  const std::int64_t limit = QueryNumber(target.query, "limit", kDefaultLimit, 1, kMaxLimit);
  const std::int64_t offset = QueryNumber(target.query, "offset", 0, 0, kMaxOffset);
  const auto page =
      PageOf(hits, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(limit));
  bool named = false;
  const std::string clientId = QueryValue(target.query, "client_id", named);
  std::vector<std::string> results;
  // Positions start again at 1 on each page, whatever the offset. On a page of three tracks the
  // flag is true, true, false; a page of one track has no downloadable track at all.
  for (size_t i = 0; i < page.size(); ++i) {
    // The last track of every page may only be streamed, so each answer holds one such.
    results.push_back(TrackJson(catalogue, *page[i], i + 1, i + 1 < page.size(), clientId));
  }
  // The count is that of this page, not of all hits: 25 hits with offset 20 and limit 10 report 5.
  const std::string headers = JsonObject()
                                  .Text("status", "success")
                                  .Number("code", 0)
                                  .Text("error_message", "")
                                  .Text("warnings", "")
                                  .Number("results_count", static_cast<std::int64_t>(page.size()))
                                  .Json();
  // Both members are JSON already, so they go in through Raw; Text would turn them into quoted
  // strings.
  return TextReply(200, kJsonType,
                   JsonObject().Raw("headers", headers).Raw("results", JsonArray(results)).Json());
}

// Stream and download links get the same bytes, since only trackid is read here; format and from
// have no effect.
Reply AnswerTrackFile(const Catalogue& catalogue, const RequestTarget& target) {
  bool found = false;
  const Song* song = FindTrack(catalogue, QueryValue(target.query, "trackid", found));
  return song == nullptr ? NotFoundReply() : SongFileReply(*song);
}

}  // namespace

Reply AnswerJamendo(const Catalogue& catalogue, const RequestTarget& target) {
  // Paths are compared whole, so the closing slash counts: "/v3.0/tracks" without it gets the 404.
  if (target.path == kTracksPath) return AnswerTracks(catalogue, target);
  if (target.path == kStreamPath || target.path == kDownloadPath) {
    return AnswerTrackFile(catalogue, target);
  }
  return NotFoundReply();
}

}  // namespace velmora::catalogue

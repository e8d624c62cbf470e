/*
 * Builds an answer of a requested byte size by framing numbered results. ServiceResponse takes a
 * head, tail and separator from ShapeOf, estimates the row count from one sample result, then
 * appends what Result makes for 0, 1, 2 and so on. Result turns the number into decimal text and
 * hands it to the service's own writer. The text depends only on service, number and row count, so
 * equal calls give identical pages.
 */
#include "ServiceResponses.h"

#include <algorithm>

#include "engines/PageParsers.h"

namespace velmora::bench {
namespace {

// n must be a non-negative decimal number within int's range, or std::stoi throws. The duration
// runs from 120000 to 319999 (n = 50000 gives 170000), so it always has six digits and only n
// changes a result's length. In a raw string \" stays a backslash and a quote, which JSON reads as
// an escaped quote.
std::string OpenverseResult(const std::string& n) {
  return R"({"id": "4bc43a04-ef46-4544-a0c1-63c63f56e2)" + n + R"(", "title": "Song Title )" + n +
         R"(", "indexed_on": "2023-06-01T12:00:00Z", "foreign_landing_url": "https://www.jamendo.com/track/)" +
         n + R"(", "url": "https://prod-1.storage.jamendo.com/?trackid=)" + n +
         R"(&format=mp31", "creator": "Artist )" + n +
         R"(", "creator_url": "https://www.jamendo.com/artist/)" + n +
         R"(", "license": "by-nc-sa", "license_version": "3.0", "license_url": "https://creativecommons.org/licenses/by-nc-sa/3.0/", "provider": "jamendo", "source": "jamendo", "category": "music", "genres": ["pop", "rock"], "filesize": null, "filetype": "mp3", "tags": [{"name": "calm", "accuracy": null, "unstable__provider": "jamendo"}, {"name": "guitar", "accuracy": 0.92, "unstable__provider": "clarifai"}], "alt_files": null, "attribution": "\"Song Title )" +
         n + R"(\" by Artist )" + n +
         R"( is licensed under CC BY-NC-SA 3.0.", "fields_matched": ["title", "tags.name"], "mature": false, "audio_set": null, "duration": )" +
         std::to_string(120000 + std::stoi(n) % 200000) +
         R"(, "bit_rate": 128000, "sample_rate": 44100, "thumbnail": "https://api.openverse.org/v1/audio/)" +
         n + R"(/thumb/", "detail_url": "https://api.openverse.org/v1/audio/)" + n +
         R"(/", "related_url": "https://api.openverse.org/v1/audio/)" + n +
         R"(/related/", "waveform": "https://api.openverse.org/v1/audio/)" + n + R"(/waveform/"})";
}

// The duration keeps three digits, 120 to 319: n = 250 gives 120 + 50 = 170. The waveform is a
// JSON object inside a JSON string, so its inner quotes need their backslashes or the string would
// end at the first of them.
std::string JamendoTrack(const std::string& n) {
  return R"({"id": ")" + n + R"(", "name": "Song Title )" + n + R"(", "duration": )" +
         std::to_string(120 + std::stoi(n) % 200) + R"(, "artist_id": "78)" + n +
         R"(", "artist_name": "Artist )" + n + R"(", "artist_idstr": "artist-)" + n +
         R"(", "album_name": "Album )" + n + R"(", "album_id": "14)" + n +
         R"(", "license_ccurl": "http://creativecommons.org/licenses/by-nc-sa/3.0/", "position": 1, "releasedate": "2015-02-04", "album_image": "https://usercontent.jamendo.com?type=album&id=14)" +
         n + R"(&width=300", "audio": "https://prod-1.storage.jamendo.com/?trackid=)" + n +
         R"(&format=mp31&from=app-devsite", "audiodownload": "https://prod-1.storage.jamendo.com/download/track/)" +
         n + R"(/mp32/", "prourl": "", "shorturl": "https://jamen.do/t/)" + n +
         R"(", "shareurl": "https://www.jamendo.com/track/)" + n +
         R"(", "waveform": "{\"peaks\":[12,40,33,27,50,61,44,20]}", "image": "https://usercontent.jamendo.com?type=album&id=14)" +
         n + R"(&width=300", "audiodownload_allowed": true})";
}

// The identifier ends in n, so no two docs of a page share one.
std::string ArchiveDoc(const std::string& n) {
  return R"({"identifier": "live-concert-)" + n + R"(", "title": "Live Concert )" + n +
         R"(", "creator": ["Band )" + n +
         R"(", "Guest"], "mediatype": "audio", "downloads": 1234, "date": "1979-06-01T00:00:00Z", "collection": ["etree", "audio_music"], "format": ["VBR MP3", "Flac", "Metadata"]})";
}

// Three files of the item per result: the original, its MP3 and a metadata file.
std::string ArchiveFiles(const std::string& n) {
  // The three objects count as one result, so a page never stops between a derivative and its
  // original. The length comes in two notations, 245.32 seconds and 04:05, which agree: 4 * 60 + 5
  // = 245.
  return R"({"name": "disc 1/)" + n +
         R"( Song.flac", "source": "original", "format": "Flac", "mtime": "1700000000", "size": "31457280", "md5": "0f343b0931126a20f133d67c2b018a3b", "crc32": "8ed4f2a1", "sha1": "5ba93c9db0cff93f52b521d7420e43f6eda2784f", "length": "245.32", "title": "Song )" +
         n + R"("},
{"name": "disc 1/)" +
         n + R"( Song.mp3", "source": "derivative", "format": "VBR MP3", "original": "disc 1/)" +
         n +
         R"( Song.flac", "mtime": "1700000100", "size": "3932160", "md5": "9a0364b9e99bb480dd25e1f0284c8555", "length": "04:05", "title": "Song )" +
         n + R"(", "creator": "Band"},
{"name": ")" +
         n + R"(_spectrogram.png", "source": "derivative", "format": "PNG", "original": "disc 1/)" +
         n + R"( Song.flac", "size": "281735", "md5": "b026324c6904b2a9cb4b88d6d61c81d1"})";
}

// The links take several forms: from the root, relative to the parent directory, and a bare query
// with a fragment. On a page at /list/songs.html, audio row 7 resolves to
// /files/Artist%207/Song%207.mp3.
std::string LinksRow(int number, bool audio) {
  const std::string n = std::to_string(number);
  const std::string song =
      audio ? R"(<a href="../files/Artist%20)" + n + "/Song%20" + n + R"(.mp3">Song )" + n +
                  " &amp; more</a>"
            : R"(<a href="/songs/)" + n + R"(/lyrics.html">Song )" + n + " &amp; more</a>";
  return R"(<tr class="row"><td><a href="/artists/)" + n + R"(">Artist )" + n + "</a></td>\n<td>" +
         song + "</td>\n<td>4:05</td><td><a href=\"?page=" + n +
         "#comments\">comments</a></td></tr>\n";
}

// The pieces around the results: they must form a well-formed page even with a single result,
// where separator goes unused.
struct Shape {
  std::string head;
  std::string tail;
  std::string separator;
};

// The result counts in the JSON heads are fixed text and do not follow the number of results
// written.
Shape ShapeOf(Service service) {
  switch (service) {
    case Service::Openverse:
      return {
          R"({"result_count": 10000, "page_count": 500, "page_size": 20, "page": 1, "results": [)",
          "]}\n", ",\n"};
    case Service::Jamendo:
      return {
          R"({"headers": {"status": "success", "code": 0, "error_message": "", "warnings": "", "results_count": 10000}, "results": [)",
          "]}\n", ",\n"};
    case Service::ArchiveSearch:
      return {
          R"({"responseHeader": {"status": 0, "QTime": 12, "params": {"query": "live", "rows": "10"}}, "response": {"numFound": 10000, "start": 0, "docs": [)",
          "]}}\n", ",\n"};
    case Service::ArchiveItem:
      // The metadata stands in the tail, so a reader going front to back passes every file before
      // it meets the item's creator.
      return {
          R"({"created": 1700000000, "d1": "ia800.us.archive.org", "dir": "/1/items/live", "files": [)",
          R"(], "metadata": {"identifier": "live", "creator": ["Band", "Guest"], "title": "Live"}, "server": "ia800.us.archive.org"})"
          "\n",
          ",\n"};
    case Service::Links:
      break;
  }
  return {
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Songs</title></head>\n"
      "<body><table>\n",
      "</table></body></html>\n", ""};
}

// rows divides below, so it must not be zero for links; the other services ignore it. A row is
// audio where the quotient number * maximum / rows rises at the next number: with a maximum of 3
// and 10 rows it rises after rows 3, 6 and 9. With no more rows than the maximum, every row is
// audio.
std::string Result(Service service, int number, int rows) {
  const std::string n = std::to_string(number);
  switch (service) {
    case Service::Openverse:
      return OpenverseResult(n);
    case Service::Jamendo:
      return JamendoTrack(n);
    case Service::ArchiveSearch:
      return ArchiveDoc(n);
    case Service::ArchiveItem:
      return ArchiveFiles(n);
    case Service::Links:
      break;
  }
  // kMaxCandidatesPerPage audio rows, evenly among all rows.
  const bool audio = static_cast<long long>(number) * kMaxCandidatesPerPage / rows !=
                     static_cast<long long>(number + 1) * kMaxCandidatesPerPage / rows;
  return LinksRow(number, audio);
}

}  // namespace

const char* ServiceName(Service service) {
  switch (service) {
    case Service::Openverse:
      return "openverse";
    case Service::Jamendo:
      return "jamendo";
    case Service::ArchiveSearch:
      return "archive search";
    case Service::ArchiveItem:
      return "archive item";
    case Service::Links:
      break;
  }
  return "links";
}

// size must be at least the length of head and tail together, because size - frame is unsigned and
// would wrap.
std::string ServiceResponse(Service service, std::size_t size) {
  const Shape shape = ShapeOf(service);
  const std::size_t frame = shape.head.size() + shape.tail.size();
  // With rows = 1 the sample links row is an audio row, the longer kind. Lower numbers have fewer
  // digits and give shorter results, so the estimate then leaves room over, which becomes blanks.
  const std::size_t perResult = Result(service, 50000, 1).size() + shape.separator.size();
  const int rows = static_cast<int>(std::max<std::size_t>(1, (size - frame) / perResult));
  std::string page = shape.head;
  page.reserve(size);
  for (int i = 0; i < rows; ++i) {
    std::string result = Result(service, i, rows);
    // Numbers with more digits than the sample can outgrow the estimate. Stopping here drops a
    // result whole instead of cutting it, and keeps room for the tail.
    if (page.size() + result.size() + shape.separator.size() + shape.tail.size() > size) break;
    if (i > 0) page += shape.separator;
    page += result;
  }
  // The blanks go before the tail, where JSON and HTML both allow them: with size 1000, 940 bytes
  // written and a tail of 4, 56 blanks are added.
  if (page.size() + shape.tail.size() < size)
    page.append(size - page.size() - shape.tail.size(), ' ');
  page += shape.tail;
  return page;
}

}  // namespace velmora::bench

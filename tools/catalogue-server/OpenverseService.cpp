// The audio search of an open media catalogue: pages of results, each a file's link with its
// creator, title, duration in milliseconds and declared file type.
#include <cstdio>

#include "EnginePages.h"
#include "JsonText.h"
#include "Mp3Stream.h"
#include "ServiceAnswers.h"
#include "ServiceSongs.h"
#include "UrlText.h"

namespace velmora::catalogue {
namespace {

// Compared with the path as sent, so the closing slash is needed and a percent-encoded spelling of
// it gets the not-found answer.
constexpr std::string_view kSearchPath = "/v1/audio/";
// The service pages anonymous clients 20 results at a time at most.
constexpr std::int64_t kMaxPageSize = 20;
// Keeps (page - 1) * pageSize small and never negative: at most 999999 * 20 = 19999980.
constexpr std::int64_t kMaxPage = 1000000;

// Numbered from 1 in 12 hex digits, which completes the 8-4-4-4-12 form of a UUID: index 9 ends in
// 00000000000a. With the closing zero that is 37 characters of the 40.
std::string ResultId(size_t index) {
  char id[40];
  std::snprintf(id, sizeof id, "7a6f0c3e-5b1d-4c2a-9e4f-%012zx", index + 1);
  return id;
}

// Milliseconds that round to the song's seconds, not always a whole number of them.
std::int64_t DurationMs(const Song& song, size_t index) {
  // The extra is 0 to 499 ms, too little to round up: a 200 s song at index 3 gets 411 and lasts
  // 200411 ms.
  return std::int64_t{song.lengthSec} * 1000 + static_cast<std::int64_t>(index * 137 % 500);
}

std::string Result(const Catalogue& catalogue, const Song& song) {
  // The place in the whole catalogue, not among the hits, so a song keeps its id and duration
  // whatever the query or page.
  const size_t index = catalogue.IndexOf(song);
  // The file size comes from the stream's own arithmetic: 200 s make 5556 frames of 144 bytes,
  // 800064 in all.
  return JsonObject()
      .Text("id", ResultId(index))
      .Text("title", song.title)
      .Text("indexed_on", "2024-05-01T12:00:00Z")
      .Text("url", SongFileUrl(song))
      .Text("creator", song.artist)
      .Null("creator_url")
      .Text("license", "by")
      .Text("license_version", "4.0")
      .Text("license_url", "https://creativecommons.org/licenses/by/4.0/")
      .Text("foreign_landing_url",
            "https://" + std::string(kOpenverseHost) + "/songs/" + ResultId(index))
      .Text("provider", "velmora_demo")
      .Text("source", "velmora_demo")
      .Text("category", "music")
      .Raw("genres", "[]")
      .Number("filesize", static_cast<std::int64_t>(Mp3FileSize(song.lengthSec)))
      .Text("filetype", FileType(song))
      .Raw("tags", "[]")
      .Null("alt_files")
      .Text("attribution",
            "\"" + song.title + "\" by " + song.artist + " is licensed under CC BY 4.0.")
      .Raw("fields_matched", "[\"title\"]")
      .Bool("mature", false)
      .Null("audio_set")
      .Number("duration", DurationMs(song, index))
      .Number("bit_rate", 32000)
      .Number("sample_rate", kMp3SampleRate)
      .Json();
}

}  // namespace

Reply AnswerOpenverse(const Catalogue& catalogue, const RequestTarget& target) {
  if (target.path != kSearchPath) return NotFoundReply();
  bool found = false;
  // Nothing reads found afterwards: a request without q is searched like any other, not refused.
  const auto hits = catalogue.Find(DecodeQueryText(QueryValue(target.query, "q", found)), false);
  // A page_size of 500 becomes 20 and one of 0 becomes 1, so the division for page_count never
  // meets a zero.
  const std::int64_t pageSize =
      QueryNumber(target.query, "page_size", kMaxPageSize, 1, kMaxPageSize);
  const std::int64_t page = QueryNumber(target.query, "page", 1, 1, kMaxPage);
  const auto count = static_cast<std::int64_t>(hits.size());
  std::vector<std::string> results;
  // With 45 hits, page 3 of 20 starts at offset 40 and holds the last five.
  for (const Song* song : PageOf(hits, static_cast<std::uint64_t>((page - 1) * pageSize),
                                 static_cast<std::uint64_t>(pageSize))) {
    results.push_back(Result(catalogue, *song));
  }
  // result_count is the number of all hits, not of this page's. page_count rounds up: 45 hits give
  // (45 + 19) / 20 = 3, none give 0. A page past the end is still a 200, with empty results.
  return TextReply(200, kJsonType,
                   JsonObject()
                       .Number("result_count", count)
                       .Number("page_count", (count + pageSize - 1) / pageSize)
                       .Number("page_size", pageSize)
                       .Number("page", page)
                       .Raw("results", JsonArray(results))
                       .Json());
}

}  // namespace velmora::catalogue

#include "engines/QueryUrl.h"

#include <curl/curl.h>

#include <new>
#include <string>

#include "engines/EngineDomains.h"
#include "engines/Engines.h"

namespace velmora {
namespace {

// curl_easy_escape takes an int length, reads 0 as "use strlen" and refuses inputs over 8 MB,
// so it gets bounded, non-empty chunks; it escapes byte by byte, so the chunks join seamlessly.
constexpr std::size_t kEscapeChunk = 64 * 1024;

void AppendEscaped(std::string& out, std::string_view piece) {
  for (std::size_t at = 0; at < piece.size(); at += kEscapeChunk) {
    const std::string_view chunk = piece.substr(at, kEscapeChunk);
    char* escaped = curl_easy_escape(nullptr, chunk.data(), static_cast<int>(chunk.size()));
    if (escaped == nullptr) throw std::bad_alloc();
    out += escaped;
    curl_free(escaped);
  }
}

// The MetaSearch path between and after the two copies of the query is fixed text, including
// the doubly escaped colon "%253A".
constexpr std::string_view kMetaSearchMiddle =
    "/1/128/1/-/1/-/1/1/1/1/_self/-/-/on2%253A1176751944647/-/-/1/-/";
constexpr std::string_view kMetaSearchTail =
    "/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/1/-/-/-/-/-/-/-/mp3/-/long/0/281/top/none/-/0";

std::string Concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace

std::string MakeQueryText(std::string_view term) {
  std::string query;
  query.reserve(term.size());
  for (;;) {
    const std::size_t blank = term.find(' ');
    AppendEscaped(query, term.substr(0, blank));
    if (blank == std::string_view::npos) break;
    query += '+';
    term.remove_prefix(blank + 1);
  }
  return query;
}

std::string MetaSearchUrl(std::string_view query, int /*page*/) {
  return Concat({"http://", kMetaSearchHost, "/info.tavik/search/audio/", query, kMetaSearchMiddle,
                 query, kMetaSearchTail});
}

std::string TrackIndexUrl(std::string_view query, int page) {
  return Concat({"http://", kTrackIndexDomain, "/search?q=", query,
                 "&dur=60&pp=50&page=", std::to_string(page)});
}

std::string TrackIndexArtistUrl(std::string_view query, int page) {
  return Concat({"http://", kTrackIndexDomain, "/search?q=artist:", query,
                 "&dur=60&pp=50&page=", std::to_string(page)});
}

std::string BlogPlaylistsUrl(std::string_view query, int page) {
  return Concat({"http://", kBlogPlaylistsDomain, "/playlist/search/", query, "/m3u/",
                 std::to_string(page), "/today.m3u"});
}

std::string BuildQueryUrl(std::string_view query, int engine, int page) {
  const Engine* found = FindEngine(engine);
  return found == nullptr || found->resultUrl == nullptr ? std::string()
                                                         : found->resultUrl(query, page);
}

}  // namespace velmora

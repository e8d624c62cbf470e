/*
 * Turns a search term into query text and sets that text, with a page number, into the fixed URL
 * forms of four searches. WriteQueryText has to come first, since the URL functions insert the
 * query as given and encode nothing. They join their pieces in WriteConcat, over a string the
 * caller can reuse.
 */
#include "engines/QueryUrl.h"

#include <array>
#include <charconv>
#include <string>

#include "engines/EngineDomains.h"
#include "engines/UrlTemplate.h"

namespace velmora {
namespace {

// The MetaSearch path between and after the two copies of the query is fixed text, including
// the doubly escaped colon "%253A".
constexpr std::string_view kMetaSearchMiddle =
    "/1/128/1/-/1/-/1/1/1/1/_self/-/-/on2%253A1176751944647/-/-/1/-/";
constexpr std::string_view kMetaSearchTail =
    "/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/-/1/-/-/-/-/-/-/-/mp3/-/long/0/281/top/none/-/0";

// Measures the pieces first so that the text grows at most once. No piece may view text itself,
// which is cleared before they are copied, so a caller's url and query must be separate strings.
void WriteConcat(std::string& text, std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  text.clear();
  text.reserve(size);
  for (std::string_view piece : pieces) text += piece;
}

// A page number's decimal text, in the caller's buffer.
std::string_view PageText(std::array<char, 16>& buffer, int page) {
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), page).ptr;
  return std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

}  // namespace

std::string MakeQueryText(std::string_view term) {
  std::string query;
  WriteQueryText(query, term);
  return query;
}

// Encodes the parts between blanks: "AC/DC live" gives "AC%2FDC+live". Two blanks in a row enclose
// an empty part and give "++".
void WriteQueryText(std::string& query, std::string_view term) {
  query.clear();
  query.reserve(term.size());
  for (;;) {
    const std::size_t blank = term.find(' ');
    AppendPercentEncodedQuery(query, term.substr(0, blank));
    // With no blank left, substr took the whole rest; going on, blank + 1 would wrap to 0 and the
    // loop would never end.
    if (blank == std::string_view::npos) break;
    query += '+';
    term.remove_prefix(blank + 1);
  }
}

void MetaSearchUrl(std::string& url, std::string_view query, int /*page*/) {
  WriteConcat(url, {"http://", kMetaSearchHost, "/info.tavik/search/audio/", query,
                    kMetaSearchMiddle, query, kMetaSearchTail});
}

void TrackIndexUrl(std::string& url, std::string_view query, int page) {
  std::array<char, 16> number;
  WriteConcat(url, {"http://", kTrackIndexDomain, "/search?q=", query,
                    "&dur=60&pp=50&page=", PageText(number, page)});
}

void TrackIndexArtistUrl(std::string& url, std::string_view query, int page) {
  std::array<char, 16> number;
  WriteConcat(url, {"http://", kTrackIndexDomain, "/search?q=artist:", query,
                    "&dur=60&pp=50&page=", PageText(number, page)});
}

void BlogPlaylistsUrl(std::string& url, std::string_view query, int page) {
  std::array<char, 16> number;
  WriteConcat(url, {"http://", kBlogPlaylistsDomain, "/playlist/search/", query, "/m3u/",
                    PageText(number, page), "/today.m3u"});
}

}  // namespace velmora

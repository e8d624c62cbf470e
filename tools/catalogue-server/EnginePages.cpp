/*
 * Writes search hits as two kinds of HTML result page and as an M3U playlist, and builds the file
 * links they contain. The three formats share DisplayName for the visible name and SongFileUrl for
 * the link, so a song looks and points the same in each. The HTML pages are put together from a
 * head, one block per hit in the given order, and a tail that reports an empty result.
 */
#include "EnginePages.h"

#include <cstdio>

#include "UrlText.h"
#include "engines/EngineDomains.h"

namespace velmora::catalogue {
namespace {

// Returns raw text: the HTML writers escape it, SongFilePath percent-encodes it, and the playlist
// takes it as it is.
std::string DisplayName(const Song& song) {
  return song.artist + " - " + song.title;
}

std::string PageHead(std::string_view service, std::string_view query) {
  return "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>" + std::string(service) +
         "</title></head>\n<body>\n<h1>Results for &quot;" + EscapeHtml(query) + "&quot;</h1>\n";
}

std::string PageTail(const std::vector<const Song*>& hits) {
  return hits.empty() ? "<p class=\"none\">No results.</p>\n</body>\n</html>\n"
                      : "</body>\n</html>\n";
}

// The link goes through the service's redirector; the file's address follows unencoded, so
// it starts at the link's second "http".
std::string MetaSearchResult(const Song& song) {
  return "<div class=\"result\">\n<img src=\"/img/note.png\" alt=\"Audio File\">\n"
         "<a href=\"http://" +
         std::string(kMetaSearchHost) + "/go?u=" + SongFileUrl(song) + "\">" +
         EscapeHtml(DisplayName(song)) + "</a>\n<span class=\"len\">" + PlayTime(song.lengthSec) +
         " sec.</span>\n</div>\n";
}

// One blank between the heading marker and the time puts the minutes and seconds at fixed
// offsets from the marker; a blank survives the fetch, which drops line feeds.
std::string TrackIndexResult(const Song& song) {
  return "<div class=\"track\">\n<h3>" + EscapeHtml(DisplayName(song)) +
         "</h3>\n<h4>Playtime </h4> " + PlayTime(song.lengthSec) +
         "\n<a href=\"#\" onclick=\"Play('" + SongFileUrl(song) +
         "');return false;\">Play</a>\n</div>\n";
}

}  // namespace

// With the ending ".mp3?id=7" the path stops at ".mp3"; without a "?", find gives npos and substr
// keeps the whole ending.
std::string SongFilePath(const Song& song) {
  return "/songs/" + EncodePathPiece(DisplayName(song)) +
         song.ending.substr(0, song.ending.find('?'));
}

std::string SongFileUrl(const Song& song) {
  // The query is added back after the path, unencoded and with its "?": ".mp3?id=7" ends the link
  // in ".mp3?id=7" again.
  const size_t query = song.ending.find('?');
  return "http://" + std::string(kFileHost) + SongFilePath(song) +
         (query == std::string::npos ? std::string() : song.ending.substr(query));
}

// Minutes do not roll over into hours: 245 s gives "04:05" and 3725 s gives "62:05". From 100
// minutes on, the minutes take three digits.
std::string PlayTime(int lengthSec) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", lengthSec / 60, lengthSec % 60);
  return text;
}

std::string MetaSearchPage(std::string_view query, const std::vector<const Song*>& hits) {
  std::string page = PageHead("MetaSearch audio", query);
  for (const Song* song : hits) page += MetaSearchResult(*song);
  return page + PageTail(hits);
}

std::string TrackIndexPage(std::string_view query, const std::vector<const Song*>& hits) {
  std::string page = PageHead("TrackIndex", query);
  for (const Song* song : hits) page += TrackIndexResult(*song);
  return page + PageTail(hits);
}

// With no hits only the header line remains. The -1 in each entry is the format's way of saying
// that the length is not given.
std::string BlogPlaylist(const std::vector<const Song*>& hits) {
  std::string playlist = "#EXTM3U\n";
  for (const Song* song : hits) {
    playlist += "#EXTINF:-1," + DisplayName(*song) + "\n" + SongFileUrl(*song) + "\n";
  }
  return playlist;
}

}  // namespace velmora::catalogue

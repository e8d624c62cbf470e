#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Catalogue.h"

namespace velmora::catalogue {

// The host that serves the songs' MP3 files.
inline constexpr char kFileHost[] = "files.velmora.example";

// "/songs/" + "Artist - Title" with blanks as "%20" and other unsafe bytes as %XX + the file
// extension (the link ending up to any "?").
std::string SongFilePath(const Song& song);

// "http://" + kFileHost + SongFilePath + the link ending's query part, if any.
std::string SongFileUrl(const Song& song);

// The length as two-digit minutes, ":" and two-digit seconds.
std::string PlayTime(int lengthSec);

// Each engine's answer to a query; with no hits, the page carries no result marker. query
// is only shown (escaped) in the HTML pages' heading.
std::string MetaSearchPage(std::string_view query, const std::vector<const Song*>& hits);
std::string TrackIndexPage(std::string_view query, const std::vector<const Song*>& hits);
std::string BlogPlaylist(const std::vector<const Song*>& hits);

}  // namespace velmora::catalogue

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "search/SearchResult.h"

namespace velmora {

// The bytes of an extended M3U playlist of results: "#EXTM3U", then per result
// "#EXTINF:<lengthSec>,<title>" and its URL as it is handed on (HandedOverLink), every line
// ended by CR LF. Every control byte
// (below 0x20, and 0x7F) inside a title or URL is written as a blank, so a result cannot add
// lines (entries) of its own; nothing else is escaped.
std::string FormatPlaylist(const std::vector<SearchResult>& results);

// Creates or replaces the file at path with the playlist, as lists and config.ini are saved
// (ReplaceFileContents): a failure never leaves an existing playlist truncated, and a pipe,
// device or directory at path is refused without being opened. Nothing when the playlist
// was written; otherwise the system's reason, or "not a regular file".
std::optional<std::string> WritePlaylist(const std::string& path,
                                         const std::vector<SearchResult>& results);

}  // namespace velmora

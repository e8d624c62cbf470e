#pragma once

#include <optional>
#include <string>
#include <vector>

#include "search/ResultsTreeOps.h"
#include "search/SearchResult.h"

namespace velmora {

// The bytes of an extended M3U playlist of results: "#EXTM3U", then per result
// "#EXTINF:<lengthSec>,<title>" and its URL, every line ended by CR LF. A CR or LF inside a
// title or URL is written as a blank, so a result cannot add lines (entries) of its own;
// nothing else is escaped.
std::string FormatPlaylist(const std::vector<SearchResult>& results);

// Creates or truncates the file at path and writes the playlist in one pass, then closes it.
// Nothing when the file was written and closed; otherwise the system's reason (the file then
// stays as far as it was written).
std::optional<std::string> WritePlaylist(const std::string& path,
                                         const std::vector<SearchResult>& results);

// The records of one term's hits, in the tree's order.
std::vector<SearchResult> TermResults(const ResultsTreeOps& tree, TreeItem term);
// The records of every term's hits: term by term, each term's hits in order.
std::vector<SearchResult> AllResults(const ResultsTreeOps& tree);

}  // namespace velmora

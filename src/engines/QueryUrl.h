#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The query text of a term: every blank becomes "+", and every other byte that is not an
// ASCII letter, digit or one of "-._~" is percent-encoded, so "AC/DC" or "Simon & Garfunkel"
// search as typed. A term of plain words gives its words joined by "+".
std::string MakeQueryText(std::string_view term);

// An engine's URL form: the URL of one page of its results for a query text and a page
// number (MetaSearch has one page only and ignores the number).
using UrlForm = std::string (*)(std::string_view query, int page);
std::string MetaSearchUrl(std::string_view query, int page);
std::string TrackIndexUrl(std::string_view query, int page);
std::string TrackIndexArtistUrl(std::string_view query, int page);
std::string BlogPlaylistsUrl(std::string_view query, int page);

// The URL of the original engine at index engine; "" for an index outside the engine table or
// an engine whose URL comes from a URL form.
std::string BuildQueryUrl(std::string_view query, int engine, int page);

}  // namespace velmora

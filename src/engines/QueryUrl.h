#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The query text of a term: every blank becomes "+", and every other byte that is not an
// ASCII letter, digit or one of "-._~" is percent-encoded, so "AC/DC" or "Simon & Garfunkel"
// search as typed. A term of plain words gives its words joined by "+".
std::string MakeQueryText(std::string_view term);
// The same query text written over query, whose room is reused.
void WriteQueryText(std::string& query, std::string_view term);

// An engine's URL form: writes over url (reusing its room) the URL of one page of its results
// for a query text and a page number (MetaSearch has one page only and ignores the number).
using UrlForm = void (*)(std::string& url, std::string_view query, int page);
void MetaSearchUrl(std::string& url, std::string_view query, int page);
void TrackIndexUrl(std::string& url, std::string_view query, int page);
void TrackIndexArtistUrl(std::string& url, std::string_view query, int page);
void BlogPlaylistsUrl(std::string& url, std::string_view query, int page);

}  // namespace velmora

#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The query text of a term: every blank becomes "+", and every other byte that is not an
// ASCII letter, digit or one of "-._~" is percent-encoded, so "AC/DC" or "Simon & Garfunkel"
// search as typed. A term of plain words gives its words joined by "+".
std::string MakeQueryText(std::string_view term);

// The result-page URL of an engine for a query text and a page number; "" for an index
// outside 0..3.
std::string BuildQueryUrl(std::string_view query, int engine, int page);

}  // namespace velmora

#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The text of link from its last "." to its end with A-Z lowered; "" when it holds no ".".
std::string LowerExtension(std::string_view link);

// Whether a candidate passes the user's filter (Settings: minSongLength, maxSongLength,
// saveMp3Only, read afresh on every call). An unknown length (below 0) always passes.
bool AcceptResult(std::string_view link, int lengthSec);

}  // namespace velmora

#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The text of link from its last "." to its end with A-Z lowered; "" when it holds no ".".
std::string LowerExtension(std::string_view link);

// Whether a candidate passes the user's filter (Settings: minSongLength, maxSongLength,
// saveMp3Only, read afresh on every call). The unknown length, kUnknownLength as the playlist
// parser gives it, always passes; every other length, negative ones too, is tested.
inline constexpr int kUnknownLength = -1;
bool AcceptResult(std::string_view link, int lengthSec);

}  // namespace velmora

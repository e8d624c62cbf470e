#pragma once

#include <string>
#include <string_view>

#include "engines/PageParsers.h"

namespace velmora {

// The text of link from its last "." to its end with A-Z lowered; "" when it holds no ".".
std::string LowerExtension(std::string_view link);

// The user's filter, copied from the settings a search run started with: lengths in
// seconds, both limits exclusive.
struct AcceptLimits {
  int minSongLength = 0;
  int maxSongLength = 0;
  bool saveMp3Only = false;

  bool operator==(const AcceptLimits&) const = default;
};

// Whether a candidate passes the filter. A link holding a byte below 0x20 never passes.
// Otherwise the unknown length, kUnknownLength as the playlist parser gives it, always
// passes; every other length, negative ones too, is tested. With saveMp3Only, a candidate
// whose service declares its file type (declaredType not empty) passes when that type is one
// of the names of MP3 (NamesMp3: "mp3", "mp32", "audio/mpeg", "VBR MP3", ...), whatever its
// link ends in; one without passes when its link's extension is ".mp3" or its link names MP3
// in its last path segment or its "format" parameter (LinkNamesMp3).
bool AcceptResult(std::string_view link, int lengthSec, const AcceptLimits& limits,
                  std::string_view declaredType = {});

}  // namespace velmora

#pragma once

#include <string_view>

namespace velmora {

// Converts text the way atoi does: leading white space skipped, an optional sign, then
// decimal digits up to the first other byte; 0 when no digit follows. Values beyond the
// range of int are clamped to it instead of being undefined.
int AtoiPrefix(std::string_view text);

}  // namespace velmora

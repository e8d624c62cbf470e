#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A term holds at most this many characters (UTF-8 sequences); longer lines are cut.
inline constexpr std::size_t kMaxTermChars = 255;

// The terms of a list text, in line order. CR LF ends a line, and so does a lone CR; a lone LF
// stays inside the term; empty lines are skipped; nothing is trimmed.
// A line longer than kMaxTermChars characters is cut after its first kMaxTermChars characters,
// never inside a UTF-8 sequence.
std::vector<std::string> SplitTermLines(std::string_view listText);

// The first kMaxTermChars characters of a line.
std::string_view CutTerm(std::string_view line);

}  // namespace velmora

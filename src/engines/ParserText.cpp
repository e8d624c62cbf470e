#include "engines/ParserText.h"

#include <algorithm>

#include "engines/TextNumbers.h"

namespace velmora::parser_text {

int TwoByteField(std::string_view text, std::ptrdiff_t first) {
  const auto size = static_cast<std::ptrdiff_t>(text.size());
  const std::ptrdiff_t begin = std::clamp<std::ptrdiff_t>(first, 0, size);
  const std::ptrdiff_t end = std::clamp<std::ptrdiff_t>(first + 2, 0, size);
  if (begin >= end) return 0;
  const std::string_view field =
      text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
  // A time never comes out negative: -1 is the one length that means "unknown", and a page
  // must not be able to write it (or any other sign) past the filter.
  const std::size_t digitsAt = field.find_first_not_of(" \t\n\v\f\r");
  if (digitsAt != std::string_view::npos && (field[digitsAt] == '-' || field[digitsAt] == '+')) {
    return 0;
  }
  return AtoiPrefix(field);
}

}  // namespace velmora::parser_text

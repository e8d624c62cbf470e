#include "engines/ParserText.h"

#include <algorithm>

#include "engines/TextNumbers.h"

namespace velmora::parser_text {

int TwoByteField(std::string_view text, std::ptrdiff_t first) {
  const auto size = static_cast<std::ptrdiff_t>(text.size());
  const std::ptrdiff_t begin = std::clamp<std::ptrdiff_t>(first, 0, size);
  const std::ptrdiff_t end = std::clamp<std::ptrdiff_t>(first + 2, 0, size);
  if (begin >= end) return 0;
  return AtoiPrefix(
      text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string_view WithoutFinalCr(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

}  // namespace velmora::parser_text

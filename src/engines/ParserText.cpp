#include "engines/ParserText.h"

#include <algorithm>

#include "engines/AsciiText.h"
#include "engines/PageParsers.h"
#include "engines/TextNumbers.h"

namespace velmora {

bool IsCandidateLink(std::string_view link) {
  return link.empty() || StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://");
}

namespace {

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void BoundTitle(std::string& title) {
  if (title.size() <= kMaxTitleBytes) return;
  // The first byte cut off continues a character when it is a continuation byte: the cut
  // moves back to that character's lead byte, at most three bytes before. Bytes that are no
  // UTF-8 there (a Windows-1252 page's) are cut at the bound itself.
  std::size_t cut = kMaxTitleBytes;
  std::size_t back = cut;
  while (back > 0 && cut - back < 3 && IsContinuationByte(title[back])) --back;
  if (back < cut && static_cast<unsigned char>(title[back]) >= 0xC0) cut = back;
  title.resize(cut);
}

}  // namespace velmora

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

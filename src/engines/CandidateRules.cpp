// What a page may give as a candidate, whichever reader reads it (PageParsers.h).
#include <cstddef>
#include <string>
#include <string_view>

#include "engines/AsciiText.h"
#include "engines/PageParsers.h"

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

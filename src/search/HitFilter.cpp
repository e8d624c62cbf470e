#include "search/HitFilter.h"

#include <algorithm>

#include "search/HitText.h"

namespace velmora {
namespace {

// The lower-case letter of the alphabets whose capitals sit at a plain offset; every other
// code point stays. Each result has the UTF-8 length of its capital.
char32_t FoldCodePoint(char32_t c) {
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1
  if (c >= 0x100 && c <= 0x17F) {                            // Latin Extended-A
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF;
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return (c % 2 == (oddCapitals ? 1u : 0u)) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

// Only two-byte sequences hold letters that fold, into two bytes; everything else is copied,
// so text that is not UTF-8 passes unchanged and the folded text is as long as the text.
void FoldCase(std::string_view text, std::string& out) {
  out.resize(text.size());
  char* to = out.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      to[i] = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : text[i];
      continue;
    }
    const bool twoBytes = (byte & 0xE0) == 0xC0 && i + 1 < text.size() &&
                          IsContinuation(static_cast<unsigned char>(text[i + 1]));
    if (!twoBytes) {
      to[i] = text[i];
      continue;
    }
    const char32_t code =
        (char32_t{byte & 0x1Fu} << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
    const char32_t folded = FoldCodePoint(code);
    to[i] = static_cast<char>(0xC0 | (folded >> 6));
    to[i + 1] = static_cast<char>(0x80 | (folded & 0x3F));
    ++i;
  }
}

HitFilter::HitFilter(std::string_view typed) {
  std::string folded;
  FoldCase(typed, folded);
  std::size_t at = 0;
  while (at < folded.size()) {
    const std::size_t start = folded.find_first_not_of(" \t", at);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(folded.find_first_of(" \t", start), folded.size());
    words_.push_back(folded.substr(start, end - start));
    at = end;
  }
}

// The link is folded only when a word is missing from the title.
bool HitFilter::Matches(const SearchResult& hit) const {
  if (words_.empty()) return true;
  FoldCase(TitleOf(hit, linkTitle_), title_);
  bool urlFolded = false;
  for (const std::string& word : words_) {
    if (title_.find(word) != std::string::npos) continue;
    if (!urlFolded) {
      FoldCase(hit.url, url_);
      urlFolded = true;
    }
    if (url_.find(word) == std::string::npos) return false;
  }
  return true;
}

}  // namespace velmora

#pragma once

#include <string_view>

namespace velmora {

// ASCII letters only: bytes of 128 and above (UTF-8, Windows-1252) are left as they are, as
// protocol texts (URL schemes, header names, file extensions) need.
constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether text starts with prefix, ignoring the case of ASCII letters; prefix is lower case.
constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace velmora

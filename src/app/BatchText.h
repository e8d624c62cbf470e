#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The text of bytes from a list or a page as UTF-8, read as the window reads a list: bytes
// that are well-formed UTF-8 throughout (no overlong forms, no surrogates, nothing past
// U+10FFFF) stay as they are; any other bytes are Windows-1252 text, one character a byte,
// the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) being the
// Latin-1 control characters of the same number. Pure.
std::string BatchTextAsUtf8(std::string_view bytes);

}  // namespace velmora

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

// bytes as a message quotes them, read as UTF-8 the way the window's messages read a name or
// a reason: each well-formed sequence stays as it is, every other byte becomes U+FFFD, and a
// byte order mark at the very start is dropped. Pure.
std::string MessageTextOf(std::string_view bytes);

// A message of the window's (strings::k...) as one line of the batch mode's standard error:
// its line breaks become blanks, and its "%1" and "%2" the two texts, each escaped as a batch
// field (so neither adds a line or sends a control byte) and then read as MessageTextOf reads
// it. Pure.
std::string BatchMessageLine(std::string_view message, std::string_view first,
                             std::string_view second);

}  // namespace velmora

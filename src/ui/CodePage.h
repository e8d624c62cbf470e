#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The two encodings lists and pages come in, without Qt: UTF-8, and Windows-1252 for any bytes
// that are not UTF-8 (lists written on Windows). Pure functions, any thread.
namespace velmora {

// The length of the well-formed UTF-8 sequence at the start of bytes (no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0 when none starts there (bytes empty included).
std::size_t Utf8SequenceLength(std::string_view bytes);

// Whether bytes are well-formed UTF-8 throughout.
bool IsUtf8(std::string_view bytes);

// The character a Windows-1252 byte stands for; the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same number.
char16_t Windows1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a character; nothing for one the code page lacks.
std::optional<char> UnicodeToWindows1252(char16_t unit);

// bytes as UTF-8: as they are when they are UTF-8, else read as Windows-1252, a character a
// byte.
std::string TextAsUtf8(std::string_view bytes);

}  // namespace velmora

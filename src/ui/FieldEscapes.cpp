#include "ui/FieldEscapes.h"

#include <cstdint>
#include <cstring>

namespace velmora {
namespace {

// Any control byte would reach a terminal or a script as it is, and a NUL would end a C string
// that a script's tools read a line into; the backslash escapes the escapes.
bool IsEscaped(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == '\\';
}

// Whether any of eight bytes is escaped, all at once: a byte below 0x20 (its top three bits
// clear), 0x7F or a backslash. A word it passes has none; one it flags is looked at byte by
// byte. The usual zero-byte test, which never misses one.
bool WordHasEscaped(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t below20 = (word - kOnes * 0x20) & ~word & kHighs;
  return (below20 | hasZero(word ^ (kOnes * 0x7F)) | hasZero(word ^ (kOnes * '\\'))) != 0;
}

void AppendEscape(std::string& out, unsigned char byte) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  switch (byte) {
    case '\\':
      out += "\\\\";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    default:
      out += "\\x";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
  }
}

}  // namespace

std::string EscapeBatchField(std::string_view field) {
  std::string escaped;
  escaped.reserve(field.size());
  AppendEscapedBatchField(escaped, field);
  return escaped;
}

void AppendEscapedBatchField(std::string& out, std::string_view field) {
  // Runs of bytes that stay as they are go out whole: most fields have nothing to escape.
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    std::uint64_t word = 0;
    if (i + sizeof word <= field.size()) {
      std::memcpy(&word, field.data() + i, sizeof word);
      if (!WordHasEscaped(word)) {
        i += sizeof word - 1;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(field[i]);
    if (!IsEscaped(byte)) continue;
    out.append(field.substr(plainFrom, i - plainFrom));
    AppendEscape(out, byte);
    plainFrom = i + 1;
  }
  out.append(field.substr(plainFrom));
}

}  // namespace velmora

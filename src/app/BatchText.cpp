/*
 * Turns raw bytes into printable text, either through one conversion of the whole text or by
 * repairing it sequence by sequence, which is also how the texts put into a message are treated.
 */
#include "app/BatchText.h"

#include "ui/CodePage.h"
#include "ui/FieldEscapes.h"

namespace velmora {

std::string BatchTextAsUtf8(std::string_view bytes) {
  return TextAsUtf8(bytes);
}

std::string MessageTextOf(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  std::string text;
  // Only a starting size: each replaced byte grows to three, so the text can outgrow it.
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = Utf8SequenceLength(bytes);
    if (length == 0) {
      text.append(kReplacement);
      // Dropping a single byte keeps the loop advancing and lets a valid sequence right after it
      // survive: "a\xFFb" gives a, U+FFFD, b.
      bytes.remove_prefix(1);
    } else {
      text.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return text;
}

std::string BatchMessageLine(std::string_view message, std::string_view first,
                             std::string_view second) {
  std::string line;
  // One pass over the message alone: a "%2" inside the first text stays as it is.
  for (std::size_t i = 0; i < message.size(); ++i) {
    const char byte = message[i];
    // The '\0' past the end matches neither digit, so a trailing "%" is copied as it stands.
    const char next = i + 1 < message.size() ? message[i + 1] : '\0';
    if (byte == '%' && (next == '1' || next == '2')) {
      line += MessageTextOf(EscapeBatchField(next == '1' ? first : second));
      ++i;
    } else {
      line += byte == '\n' ? ' ' : byte;
    }
  }
  return line;
}

}  // namespace velmora

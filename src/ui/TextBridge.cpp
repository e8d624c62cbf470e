/*
 * Converts term lists between their stored bytes and the text on display. ListEncodingOf chooses
 * the encoding once for the whole list, and the same value must be passed in both directions for
 * the bytes to survive the round trip.
 */
#include "ui/TextBridge.h"

#include <optional>

#include "ui/CodePage.h"

namespace velmora {

ListEncoding ListEncodingOf(std::string_view listText) {
  return IsUtf8(listText) ? ListEncoding::Utf8 : ListEncoding::Windows1252;
}

QString ListTextToQString(std::string_view bytes, ListEncoding encoding) {
  if (encoding == ListEncoding::Utf8) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  // The buffer starts without contents; the loop must set every position, which works because each
  // byte gives exactly one QChar.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[static_cast<qsizetype>(i)] =
        QChar(Windows1252ToUnicode(static_cast<unsigned char>(bytes[i])));
  }
  return text;
}

std::string ListTextFromQString(const QString& text, ListEncoding encoding) {
  if (encoding == ListEncoding::Windows1252) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar unit : text) {
      const std::optional<char> byte = UnicodeToWindows1252(unit.unicode());
      if (!byte) return ToBytes(text);  // a character the code page lacks: all of it as UTF-8
      bytes.push_back(*byte);
    }
    return bytes;
  }
  return ToBytes(text);
}

}  // namespace velmora

#pragma once

#include <QFile>
#include <QString>

#include <string>
#include <string_view>

namespace velmora {

// The core keeps 8-bit bytes (UTF-8); the windows show QStrings. These convert at that edge.
inline QString ToQString(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ToBytes(const QString& text) {
  return text.toUtf8().toStdString();
}

// How a term list's bytes are read for the windows. Queries and files always use the list's
// own bytes; only what the windows show, and what the editor gives back, depends on this.
enum class ListEncoding {
  Utf8,         // the list is valid UTF-8
  Windows1252,  // any other list: 8-bit text as Windows writes it, one byte per character
};

// Utf8 when every byte sequence of the list is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF), Windows1252 otherwise.
ListEncoding ListEncodingOf(std::string_view listText);

// The text a list's bytes show in the windows. For Windows1252 each byte is one character;
// the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) show as the
// Latin-1 control characters of the same number.
QString ListTextToQString(std::string_view bytes, ListEncoding encoding);

// The bytes of text shown for a list of the given encoding. Windows1252 gives Windows-1252
// bytes when every character has one there, and UTF-8 otherwise; Utf8 always gives UTF-8.
// For Windows1252, ListTextFromQString(ListTextToQString(b)) == b for any bytes b.
std::string ListTextFromQString(const QString& text, ListEncoding encoding);

// File names go through the file system's own encoding, so any name round-trips.
inline QString PathToQString(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

inline std::string QStringToPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace velmora

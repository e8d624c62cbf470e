#pragma once

#include <QFile>
#include <QString>

#include <string>

namespace velmora {

// The core keeps 8-bit bytes (UTF-8); the windows show QStrings. These convert at that edge.
inline QString ToQString(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ToBytes(const QString& text) {
  return text.toUtf8().toStdString();
}

// File names go through the file system's own encoding, so any name round-trips.
inline QString PathToQString(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

inline std::string QStringToPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace velmora

#pragma once

#include <string>

namespace velmora {

// The file name proposed for a download: the title with each of \ / : * ? " < > |, every
// control byte (below 0x20) and DEL (0x7F) replaced by one blank, so that no byte of the
// name is cut or misread by a file call. Blanks are neither trimmed nor merged, no extension
// is added, and the length stays the same; other bytes (UTF-8 or not) stay as they are. A
// name left with nothing but dots and blanks (".", "..", "", ...) would name a folder or
// nothing at all: it becomes "download.mp3".
std::string MakeDownloadFileName(std::string title);

}  // namespace velmora

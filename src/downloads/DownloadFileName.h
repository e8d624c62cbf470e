#pragma once

#include <string>

#include "search/SearchResult.h"

namespace velmora {

// The file name proposed for a download: the title with each of \ / : * ? " < > |, every
// control byte (below 0x20) and DEL (0x7F) replaced by one blank, so that no byte of the
// name is cut or misread by a file call. Blanks are neither trimmed nor merged, no extension
// is added, and the length stays the same; other bytes (UTF-8 or not) stay as they are. A
// name left with nothing but dots and blanks (".", "..", "", ...) would name a folder or
// nothing at all: it becomes "download.mp3".
std::string MakeDownloadFileName(std::string title);

// The file name proposed for downloading a hit: MakeDownloadFileName of its title. A hit of an
// engine beyond the original four is titled by its service ("Artist - Song"), so its name gets
// the file's extension when it ends in none of the audio extensions: the one its link's path
// ends in, else the type its service declared, else ".mp3". A hit of an original engine, or
// of none, keeps its title's name as it is.
std::string DownloadFileNameFor(const SearchResult& hit);

}  // namespace velmora

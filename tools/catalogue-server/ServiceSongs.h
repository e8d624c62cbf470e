#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Catalogue.h"

namespace velmora::catalogue {

// The extension of the song's file as its link has it (".mp3", ".MP3", ".ogg").
std::string_view FileExtension(const Song& song);

// That extension in lower case without the dot ("mp3"): the file type a service declares.
std::string FileType(const Song& song);

// "Artist - Title" + the extension + any query of the link ending, as a path piece: the
// file host's link after "/songs/", which the links page also offers on its own host.
std::string SongFilePiece(const Song& song);

// Lower-case ASCII letters and digits of text, every run of other bytes as one "-", none at
// either end: the words of a name as they appear in identifiers.
std::string Slug(std::string_view text);

// hits[offset], hits[offset + 1], ...: at most count of them, none when offset is past the end.
std::vector<const Song*> PageOf(const std::vector<const Song*>& hits, std::uint64_t offset,
                                std::uint64_t count);

}  // namespace velmora::catalogue

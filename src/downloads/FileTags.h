#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "search/SearchResult.h"

namespace velmora {

// What a downloaded file is tagged with: the source's own texts ("AC/DC", not the file
// name's "AC DC"), UTF-8; an empty field is not written.
struct FileTags {
  std::string artist;
  std::string title;
  std::string album;
  std::string page;         // the song's page at its source (ID3v2 WOAS)
  std::string licenseUrl;   // ID3v2 WCOP
  std::string licenseName;  // "by-nc-sa 3.0"
  std::string attribution;

  bool operator==(const FileTags&) const = default;
};

// The tags of a hit: its service's texts, else artist and title as its file name has them
// (HitArtistAndTitle), the audio extension left out of the title.
FileTags TagsFor(const SearchResult& hit);

// Writes tags into the complete download at path before it takes its place: ID3v2.4 for MP3,
// Vorbis comments for Ogg and FLAC, MP4 items for M4A, chosen by what the file holds. A tag
// already in the file is kept; only empty ones are filled. A file TagLib cannot read as one of
// these is left untouched, and so is one that cannot be written: the answer is then why no tags
// were written, as the download's note; none when they were (or none were needed). An MP3
// whose ID3v2 tag grows takes the room at the file's start from the file system where it can
// (FALLOC_FL_INSERT_RANGE), so no byte of the song is copied. Any thread (every call into
// TagLib here holds one lock for the process); the file must be closed by everyone else.
std::optional<std::string> WriteFileTags(const std::string& path, const FileTags& tags);

// The ID3v2.4 tag a download writes in front of its body as the body begins, when the body's
// first bytes are an MPEG audio frame (an MP3 without a tag of its own): so no byte of the song
// is moved or copied to make room for it afterwards. Padded to a whole 4096 bytes. "" when the
// body begins otherwise (its tags are then written by WriteFileTags when it is complete), or
// when the tags are all empty. Any thread, as WriteFileTags.
std::string Mp3TagInFrontOf(std::string_view bodyStart, const FileTags& tags);

}  // namespace velmora

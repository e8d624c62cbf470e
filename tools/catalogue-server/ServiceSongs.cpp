/*
 * Derives file types, link pieces, identifier words and result pages from catalogue songs.
 */
#include "ServiceSongs.h"

#include <algorithm>

#include "EnginePages.h"
#include "UrlText.h"

namespace velmora::catalogue {

std::string_view FileExtension(const Song& song) {
  // With no "?", find gives npos and substr keeps the whole ending. The result is a view into the
  // ending's characters, not a copy.
  return std::string_view(song.ending).substr(0, song.ending.find('?'));
}

std::string FileType(const Song& song) {
  // Needs a non-empty extension, since substr(1) on an empty view throws.
  return LowerAscii(FileExtension(song).substr(1));
}

std::string SongFilePiece(const Song& song) {
  // Only the length of this prefix is used, so it must match how SongFileUrl begins.
  const std::string prefix = "http://" + std::string(kFileHost) + "/songs/";
  return SongFileUrl(song).substr(prefix.size());
}

std::string Slug(std::string_view text) {
  std::string slug;
  bool gap = false;
  for (const char c : LowerAscii(text)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // The dash waits for the next kept character, so "AC/DC!" gives "ac-dc".
      if (gap && !slug.empty()) slug += '-';
      slug += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return slug;
}

std::vector<const Song*> PageOf(const std::vector<const Song*>& hits, std::uint64_t offset,
                                std::uint64_t count) {
  if (offset >= hits.size()) return {};
  const auto first = hits.begin() + static_cast<std::ptrdiff_t>(offset);
  // Five hits, offset 3 and count 10 give two songs; subtracting avoids an overflow of offset +
  // count.
  const auto size =
      static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(count, hits.size() - offset));
  return {first, first + size};
}

}  // namespace velmora::catalogue

#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora::catalogue {

struct Song {
  std::string artist;
  std::string title;
  int lengthSec = 0;
  // How the song's link ends: ".mp3", ".ogg", ".MP3", ".mp3?dl=1", ... The part before any
  // "?" ends the file's path; the rest is a query the file host ignores.
  std::string ending;
};

// The songs the catalogue server answers with, in file order.
class Catalogue {
 public:
  // Reads a tab-separated file of artist, title, seconds and link ending per line. On
  // failure returns false with a message naming the file and the line.
  static bool Load(const std::string& path, Catalogue& out, std::string& error);
  static bool Parse(std::string_view text, Catalogue& out, std::string& error);

  const std::vector<Song>& Songs() const { return songs_; }

  // The songs in catalogue order for which every blank-separated word of query occurs in
  // "artist title" (or in the artist alone), ASCII letters compared without case. A query
  // without any word matches nothing.
  std::vector<const Song*> Find(std::string_view query, bool artistOnly) const;

  // The song whose file path (decoded, without the link's query part) is path, or nullptr.
  const Song* FindFile(std::string_view path) const;

  // The place in Songs() of song, which must be one of them: what the services make their
  // identifiers from, so every request names a song the same way.
  size_t IndexOf(const Song& song) const { return static_cast<size_t>(&song - songs_.data()); }

 private:
  std::vector<Song> songs_;
  std::unordered_map<std::string, size_t> byFilePath_;
};

// The longest song the pages can show as "mm:ss" with two-digit minutes.
inline constexpr int kMaxSongLengthSec = 99 * 60 + 59;

}  // namespace velmora::catalogue

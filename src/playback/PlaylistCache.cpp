/*
 * Writes each handed-over playlist to a new file in the cache folder and keeps the number of such
 * files bounded. WriteCachedPlaylist makes the folder, picks an unused name, writes, and only then
 * trims the oldest. Age is read from the file name alone, so the name format, the filter and the
 * sort depend on each other.
 */
#include "playback/PlaylistCache.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/FileIo.h"
#include "base/XdgDirs.h"
#include "playback/Playlist.h"

namespace velmora {
namespace {

constexpr char kNamePrefix[] = "handover-";
constexpr char kNameSuffix[] = ".m3u";
constexpr char kNoHome[] = "there is no home folder to keep it in";

std::string HandOverName(long long nanoseconds) {
  char name[64];
  // Zero padding to 20 digits makes name order time order: the 19-digit stamp 1700000000000000000
  // becomes "01700000000000000000". The process id keeps two processes with the same stamp apart.
  std::snprintf(name, sizeof name, "%s%020lld-%ld%s", kNamePrefix, nanoseconds,
                static_cast<long>(getpid()), kNameSuffix);
  return name;
}

// A name no file in dir has: the clock's nanoseconds, moved on while one is taken.
std::string NewPlaylistPath(const std::string& dir) {
  long long stamp = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  std::error_code error;
  std::string path = JoinPath(dir, HandOverName(stamp));
  // symlink_status does not follow links, so a dangling link counts as taken. A failed lookup
  // counts as free, which ends the loop and leaves the write to report the trouble.
  while (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
    path = JoinPath(dir, HandOverName(++stamp));
  }
  return path;
}

bool IsHandOverName(const std::string& name) {
  const std::size_t prefix = std::strlen(kNamePrefix);
  const std::size_t suffix = std::strlen(kNameSuffix);
  return name.size() > prefix + suffix && name.compare(0, prefix, kNamePrefix) == 0 &&
         name.compare(name.size() - suffix, suffix, kNameSuffix) == 0;
}

// Best effort: a playlist that cannot be removed stays, and the next hand-over tries again.
void RemoveOldestPlaylists(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened gives an end iterator, so nothing is collected or removed.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (IsHandOverName(name) && entry.is_regular_file(error)) names.push_back(name);
  }
  if (names.size() <= kMaxCachedPlaylists) return;
  std::sort(names.begin(), names.end());
  // The return above keeps this unsigned subtraction from wrapping; with three files too many, the
  // first three sorted names go.
  const std::size_t surplus = names.size() - kMaxCachedPlaylists;
  for (std::size_t i = 0; i < surplus; ++i) {
    std::filesystem::remove(JoinPath(dir, names[i]), error);
  }
}

}  // namespace

std::string PlaylistCacheDir() {
  return XdgAppDir("XDG_CACHE_HOME", ".cache");
}

CachedPlaylist WriteCachedPlaylist(const std::vector<SearchResult>& results) {
  const std::string dir = PlaylistCacheDir();
  CachedPlaylist written;
  if (dir.empty()) {
    written.path = "~/.cache/velmora";
    written.error = kNoHome;
    return written;
  }
  if (std::optional<std::string> error = MakePrivateDirs(dir)) {
    written.path = dir;
    written.error = error;
    return written;
  }
  written.path = NewPlaylistPath(dir);
  written.error = WritePlaylist(written.path, results);
  // Trimming after a successful write means a failed one costs no earlier playlist.
  if (!written.error) RemoveOldestPlaylists(dir);
  return written;
}

}  // namespace velmora

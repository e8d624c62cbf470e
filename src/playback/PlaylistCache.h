#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "search/SearchResult.h"

namespace velmora {

// The most hand-over playlists the cache folder keeps; the oldest go first.
inline constexpr std::size_t kMaxCachedPlaylists = 20;

// Where hand-over playlists go when the player directory takes none: "velmora" in
// $XDG_CACHE_HOME when that is an absolute path, else in ~/.cache ($HOME, else the user's
// entry in the password database); "" when there is no absolute home folder either. Not
// created here.
std::string PlaylistCacheDir();

// A playlist written for one hand-over, or why none could be.
struct CachedPlaylist {
  std::string path;                  // where it was (or was to be) written
  std::optional<std::string> error;  // the system's reason; nothing when written
};

// Writes the results as a new playlist in the cache folder, creating the folder (and any
// missing parent) with mode 0700. Every call takes a name no earlier call used, so a player
// still reading an older one is never raced: "handover-<nanoseconds>-<pid>.m3u", which sorts
// by age. Afterwards the oldest of those playlists are removed, so at most
// kMaxCachedPlaylists stay; other files in the folder are left alone. GUI thread; each call
// returns once the file is complete.
CachedPlaylist WriteCachedPlaylist(const std::vector<SearchResult>& results);

}  // namespace velmora

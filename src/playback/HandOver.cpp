#include "playback/HandOver.h"

#include <vector>

#include "playback/PlayerDir.h"
#include "playback/PlayerLauncher.h"
#include "playback/Playlist.h"
#include "playback/PlaylistCache.h"

namespace velmora {

std::string PlayerPlaylistPath(const std::string& winampDir) {
  if (winampDir.empty()) return "";
  return ResolvePlayerDir(winampDir) + "/winamp.m3u";
}

void SendResultToPlayer(const PlayerCommand& player, const SearchResult& result, PlayerMode mode) {
  LaunchPlayer(player, result.url, mode, TargetOrigin::WebPage);
}

// Winamp reads its one playlist where it is installed; any other player, or a Winamp
// directory that takes no file, gets a playlist of its own in the cache folder.
std::optional<PlaylistFailure> SendPlaylistToPlayer(const PlayerCommand& player,
                                                    const std::vector<SearchResult>& results,
                                                    PlayerMode mode) {
  const std::string winampPlaylist =
      player.For(mode).empty() ? PlayerPlaylistPath(player.winampDir) : std::string();
  if (!winampPlaylist.empty() && !WritePlaylist(winampPlaylist, results).has_value()) {
    LaunchPlayer(player, winampPlaylist, mode);
    return std::nullopt;
  }
  const CachedPlaylist cached = WriteCachedPlaylist(results);
  if (cached.error) return PlaylistFailure{cached.path, *cached.error};
  LaunchPlayer(player, cached.path, mode);
  return std::nullopt;
}

}  // namespace velmora

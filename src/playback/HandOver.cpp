#include "playback/HandOver.h"

#include <vector>

#include "playback/PlayerDir.h"
#include "playback/PlayerLauncher.h"
#include "playback/Playlist.h"
#include "playback/PlaylistCache.h"
#include "search/HitLink.h"

namespace velmora {

std::string PlayerPlaylistPath(const std::string& winampDir) {
  if (winampDir.empty()) return "";
  return ResolvePlayerDir(winampDir) + "/winamp.m3u";
}

namespace {

// The results whose links may reach a player.
std::vector<SearchResult> PlayableResults(const std::vector<SearchResult>& results) {
  std::vector<SearchResult> playable;
  playable.reserve(results.size());
  for (const SearchResult& result : results) {
    if (HandOverTarget(result.url, TargetOrigin::WebPage)) playable.push_back(result);
  }
  return playable;
}

}  // namespace

// Winamp takes a bare URL as it always has; other players name an entry by its link unless a
// playlist gives its title.
void SendResultToPlayer(const PlayerCommand& player, const SearchResult& result, PlayerMode mode) {
  if (!HandOverTarget(result.url, TargetOrigin::WebPage)) return;
  if (!player.For(mode).empty()) {
    const CachedPlaylist cached = WriteCachedPlaylist({result});
    if (!cached.error) {
      LaunchPlayer(player, cached.path, mode);
      return;
    }
  }
  LaunchPlayer(player, HandedOverLink(result), mode, TargetOrigin::WebPage);
}

// Winamp reads its one playlist where it is installed; any other player, or a Winamp
// directory that takes no file, gets a playlist of its own in the cache folder.
std::optional<PlaylistFailure> SendPlaylistToPlayer(const PlayerCommand& player,
                                                    const std::vector<SearchResult>& shown,
                                                    PlayerMode mode) {
  const std::vector<SearchResult> results = PlayableResults(shown);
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

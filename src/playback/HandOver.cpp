#include "playback/HandOver.h"

#include <vector>

#include "playback/PlayerDir.h"
#include "playback/PlayerLauncher.h"
#include "playback/Playlist.h"

namespace velmora {
namespace {

std::optional<PlaylistFailure> SendPlaylistToPlayer(const std::string& playerDir,
                                                    const std::vector<SearchResult>& results,
                                                    PlayerMode mode) {
  const std::string path = PlayerPlaylistPath(playerDir);
  if (std::optional<std::string> error = WritePlaylist(path, results)) {
    return PlaylistFailure{path, *error};
  }
  LaunchPlayer(playerDir, path, mode);
  return std::nullopt;
}

}  // namespace

std::string PlayerPlaylistPath(const std::string& playerDir) {
  return ResolvePlayerDir(playerDir) + "/winamp.m3u";
}

void SendResultToPlayer(const std::string& playerDir, const SearchResult& result, PlayerMode mode) {
  LaunchPlayer(playerDir, result.url, mode, TargetOrigin::WebPage);
}

std::optional<PlaylistFailure> SendTermToPlayer(const std::string& playerDir,
                                                const ResultStore& store, TreeItem term,
                                                PlayerMode mode) {
  return SendPlaylistToPlayer(playerDir, TermResults(store, term), mode);
}

std::optional<PlaylistFailure> SendAllResultsToPlayer(const std::string& playerDir,
                                                      const ResultStore& store, PlayerMode mode) {
  return SendPlaylistToPlayer(playerDir, AllResults(store), mode);
}

}  // namespace velmora

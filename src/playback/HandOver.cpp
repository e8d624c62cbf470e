#include "playback/HandOver.h"

#include <vector>

#include "config/Settings.h"
#include "playback/PlayerDir.h"
#include "playback/PlayerLauncher.h"
#include "playback/Playlist.h"

namespace velmora {
namespace {

std::optional<PlaylistFailure> SendPlaylistToPlayer(const std::vector<SearchResult>& results,
                                                    PlayerMode mode) {
  const std::string playerDir = Settings.winampDir;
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

void SendResultToPlayer(const SearchResult& result, PlayerMode mode) {
  LaunchPlayer(Settings.winampDir, result.url, mode, TargetOrigin::WebPage);
}

std::optional<PlaylistFailure> SendTermToPlayer(const ResultsTreeOps& tree, TreeItem term,
                                                PlayerMode mode) {
  return SendPlaylistToPlayer(TermResults(tree, term), mode);
}

std::optional<PlaylistFailure> SendAllResultsToPlayer(const ResultsTreeOps& tree, PlayerMode mode) {
  return SendPlaylistToPlayer(AllResults(tree), mode);
}

}  // namespace velmora

#pragma once

#include <optional>
#include <string>

#include "playback/PlayerMode.h"
#include "search/ResultStore.h"
#include "search/SearchResult.h"

namespace velmora {

// Why a playlist for the player could not be written.
struct PlaylistFailure {
  std::string path;
  std::string reason;  // the system's
};

// The playlist that term and all-results hand-overs rewrite: "winamp.m3u" in the player
// directory, read through ResolvePlayerDir.
std::string PlayerPlaylistPath(const std::string& playerDir);

// The hand-overs of the results commands, on the GUI thread, to the player in playerDir (the
// setting as it is when they start).
// The hit's URL goes to the player; off the player it opens only as an http(s) URL.
void SendResultToPlayer(const std::string& playerDir, const SearchResult& result, PlayerMode mode);
// A playlist of the term's hits (or of all hits) goes to the player through the player
// playlist. When that file cannot be written, nothing is started and the failure is returned.
std::optional<PlaylistFailure> SendTermToPlayer(const std::string& playerDir,
                                                const ResultStore& store, TreeItem term,
                                                PlayerMode mode);
std::optional<PlaylistFailure> SendAllResultsToPlayer(const std::string& playerDir,
                                                      const ResultStore& store, PlayerMode mode);

}  // namespace velmora

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "playback/PlayerCommand.h"
#include "playback/PlayerMode.h"
#include "search/SearchResult.h"

namespace velmora {

// Why a playlist for the player could not be written.
struct PlaylistFailure {
  std::string path;
  std::string reason;  // the system's
};

// The playlist Winamp hand-overs rewrite: "winamp.m3u" in the Winamp directory, read through
// ResolvePlayerDir; "" when the directory is empty (no Winamp).
std::string PlayerPlaylistPath(const std::string& winampDir);

// The hand-overs of the results commands, on the GUI thread, to the player as the settings
// give it when they start. A hit whose link is not an http or https URL goes to no player,
// neither alone nor in a playlist.
// One hit: Winamp (the mode's command empty) gets its URL; a player command gets a one-entry
// playlist in the cache folder (WriteCachedPlaylist), so the player shows the hit's title
// rather than its link, or the URL when that playlist cannot be written.
void SendResultToPlayer(const PlayerCommand& player, const SearchResult& result, PlayerMode mode);
// A playlist of results (a term's hits, several hits, all results) goes to the player.
// Winamp (the mode's command empty) gets "winamp.m3u" in its directory when that can be
// written; every other hand-over writes a new playlist in the cache folder
// (WriteCachedPlaylist). Only when that fails too is nothing started and the failure
// returned.
std::optional<PlaylistFailure> SendPlaylistToPlayer(const PlayerCommand& player,
                                                    const std::vector<SearchResult>& results,
                                                    PlayerMode mode);

}  // namespace velmora

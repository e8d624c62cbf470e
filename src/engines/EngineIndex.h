#pragma once

namespace velmora {

// One index selects an engine's switch in Settings, its URL form and its page parser.
enum EngineIndex : int {
  MetaSearch = 0,
  TrackIndex = 1,
  TrackIndexArtist = 2,
  BlogPlaylists = 3,
};

inline constexpr int kEngineCount = 4;

}  // namespace velmora

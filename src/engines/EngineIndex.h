#pragma once

namespace velmora {

// An engine's place in the engine table (engines/Engines.h), in its settings and in the
// order each term asks the engines.
enum EngineIndex : int {
  MetaSearch = 0,
  TrackIndex = 1,
  TrackIndexArtist = 2,
  BlogPlaylists = 3,
};

inline constexpr int kEngineCount = 4;

}  // namespace velmora

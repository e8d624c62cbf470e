#pragma once

namespace velmora {

// The places of the four engines config.ini has always had, in the engine table
// (engines/Engines.h), which checks that each name matches its row. Further engines have
// rows after these and no name here.
enum EngineIndex : int {
  MetaSearch = 0,
  TrackIndex = 1,
  TrackIndexArtist = 2,
  BlogPlaylists = 3,
};

}  // namespace velmora

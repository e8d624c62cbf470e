#pragma once

namespace velmora {

// How a target is handed to the player: Play replaces the player's list with it, Enqueue
// appends it (the player's "/ADD" switch).
enum class PlayerMode { Play, Enqueue };

}  // namespace velmora

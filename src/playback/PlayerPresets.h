#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playback/PlayerCommand.h"

namespace velmora {

// A player the Options dialog can fill both commands for.
struct PlayerPreset {
  std::string_view name;     // as Options lists it
  std::string_view program;  // looked up on PATH; "" when the preset needs none found
  std::string_view play;
  std::string_view enqueue;
};

// The Linux players, in the order Options lists them and a first run looks for them. Each
// one's flags are those its own manual or help text gives for "play now" and "append".
inline constexpr std::array<PlayerPreset, 6> kLinuxPlayers{{
    {"Audacious", "audacious", "audacious -E %U", "audacious -e %U"},
    {"VLC", "vlc", "vlc --one-instance %U", "vlc --one-instance --playlist-enqueue %U"},
    {"Strawberry", "strawberry", "strawberry --load --play %U", "strawberry --append %U"},
    {"Clementine", "clementine", "clementine --load --play %U", "clementine --append %U"},
    {"Qmmp", "qmmp", "qmmp %U", "qmmp -e %U"},
    {"DeaDBeeF", "deadbeef", "deadbeef %U", "deadbeef --queue %U"},
}};

// Both commands empty: winamp.exe in the Winamp install directory.
inline constexpr PlayerPreset kWinampPreset{"Winamp (through Wine)", "", "", ""};
// The desktop's handler opens a target; it has no way to append, so Enqueue plays too.
inline constexpr PlayerPreset kDesktopPreset{"Desktop default", "", "xdg-open %U", "xdg-open %U"};

// The first executable named name in a directory of PATH; "" when there is none. A name
// holding "/" is a path and is returned when it names an executable file.
std::string FindProgram(const std::string& name);

// The Linux players found on PATH now, in table order.
std::vector<PlayerPreset> InstalledLinuxPlayers();

// The preset whose commands are command's own (Winamp and the desktop included); nothing
// when the commands are the user's own.
std::optional<PlayerPreset> PresetOf(const PlayerCommand& command);

// What a first run plays with: nothing when winamp.exe is there in the default Winamp
// directory (winampDir, read through the Wine drive) or no Linux player is installed;
// otherwise the first Linux player found.
std::optional<PlayerPreset> FirstRunPlayer(const std::string& winampDir);

}  // namespace velmora

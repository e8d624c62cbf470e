#pragma once

#include <string>
#include <vector>

#include "playback/PlayerMode.h"

namespace velmora {

// How targets reach the user's player, as the settings hold it: a command per mode and,
// for a mode whose command is empty, winamp.exe in the Winamp install directory.
struct PlayerCommand {
  std::string winampDir;  // the stored Windows form, read through ResolvePlayerDir
  std::string play;       // e.g. "audacious -E %U"; "" starts winamp.exe
  std::string enqueue;    // e.g. "audacious -e %U"; "" starts winamp.exe with "/ADD"

  // The command of mode; "" when that mode goes to winamp.exe.
  const std::string& For(PlayerMode mode) const;

  bool operator==(const PlayerCommand&) const = default;
};

// The argument vector a command line starts for one target. The command is split as a
// desktop entry's Exec line is (blanks separate arguments; double quotes keep blanks inside
// one, three double quotes give one literal quote), through QtCore's QProcess::splitCommand.
// Each argument that is exactly "%U" becomes the target; without one, the target comes last.
// The target is always one argument, whatever it holds. Empty when the command names no
// program (blank, or only quotes). Pure.
std::vector<std::string> CommandArguments(const std::string& command, const std::string& target);

// A target as the player is to get it: one beginning with "-" would read as an option, so
// it is given as an absolute path (the current directory's) instead; any other is unchanged.
std::string TargetArgument(const std::string& target);

}  // namespace velmora

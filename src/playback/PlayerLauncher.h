#pragma once

#include <optional>
#include <string>
#include <vector>

#include "playback/PlayerCommand.h"
#include "playback/PlayerMode.h"

namespace velmora {

// Where a target came from. A target this program made (a playlist it wrote, a file it
// downloaded) is a file; a URL taken from a web page may reach a player or the desktop only as
// an http or https URL, so a page cannot have them open local files, shares or scripts.
enum class TargetOrigin { ProgramFile, WebPage };

// The one check every hand-over passes: the target as a player or the desktop may get it, or
// nothing when it may get none. An http or https URL goes as it is; a ProgramFile target goes
// as an absolute path (a relative one is taken in the current directory), so no handler reads
// it as a URL; anything else (a WebPage target of another scheme, an empty one) goes nowhere.
std::optional<std::string> HandOverTarget(const std::string& target, TargetOrigin origin);

// The argument vector that hands a target to the player: its executable (the resolved
// player directory followed by "/winamp.exe"), "/ADD" for Enqueue, and the target as one
// argument whatever it holds. Pure.
std::vector<std::string> BuildPlayerArguments(const std::string& winampDir,
                                              const std::string& target, PlayerMode mode);

// Starts the player on target (as HandOverTarget gives it; nothing when it gives none),
// without a shell and without waiting for it; no zombie is left behind. The mode's command, when
// there is one, starts its program (found on PATH unless it is a path) with CommandArguments, the
// target given as TargetArgument makes it; an empty command starts winamp.exe in the Winamp
// directory (an empty directory is no Winamp). When the player cannot be started (no program,
// missing, not executable), the target goes to ShellOpen. Reports nothing.
void LaunchPlayer(const PlayerCommand& player, const std::string& target, PlayerMode mode,
                  TargetOrigin origin = TargetOrigin::ProgramFile);

// Hands target to the desktop's default handler: starts "xdg-open" (found on PATH) with the
// target as its one argument (as HandOverTarget and then TargetArgument give it; nothing when
// HandOverTarget gives none) and does not wait. Reports nothing.
void ShellOpen(const std::string& target, TargetOrigin origin = TargetOrigin::ProgramFile);

// Whether text is an http or https URL (the scheme in any case).
bool IsWebUrl(const std::string& text);

// Starts the program at argv[0] (a path, not searched on PATH) with argv, detached: nothing
// waits for it and it leaves no zombie. False when it could not be started.
bool StartDetached(const std::vector<std::string>& argv);

}  // namespace velmora

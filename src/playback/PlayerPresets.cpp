/*
 * Finds programs on disk and matches player commands against the preset tables. FindProgram walks
 * PATH and accepts what IsExecutableFile passes; InstalledLinuxPlayers filters the table through
 * it, and FirstRunPlayer takes the front of that list, so table order decides the choice. PresetOf
 * touches no file: it compares command strings alone.
 */
#include "playback/PlayerPresets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base/SystemPath.h"
#include "playback/PlayerDir.h"

namespace velmora {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  if (!IsSystemPath(path)) return false;
  const char* name = SystemPath(path);
  // Directories usually carry the execute bit too, so the regular-file test keeps a folder named
  // like the program from matching.
  return stat(name, &info) == 0 && S_ISREG(info.st_mode) && access(name, X_OK) == 0;
}

bool HasCommands(const PlayerPreset& preset, const PlayerCommand& command) {
  // An exact comparison: one extra blank in either command makes it the user's own.
  return command.play == preset.play && command.enqueue == preset.enqueue;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // An empty entry means the current directory: PATH "/usr/bin::/bin" tries "/usr/bin/vlc",
    // "./vlc", then "/bin/vlc".
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate.append("/").append(name);
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return "";
    dirs.remove_prefix(colon + 1);
  }
}

std::vector<PlayerPreset> InstalledLinuxPlayers() {
  std::vector<PlayerPreset> found;
  for (const PlayerPreset& preset : kLinuxPlayers) {
    if (!FindProgram(std::string(preset.program)).empty()) found.push_back(preset);
  }
  return found;
}

std::optional<PlayerPreset> PresetOf(const PlayerCommand& command) {
  for (const PlayerPreset& preset : kLinuxPlayers) {
    if (HasCommands(preset, command)) return preset;
  }
  for (const PlayerPreset& preset : {kWinampPreset, kDesktopPreset}) {
    if (HasCommands(preset, command)) return preset;
  }
  return std::nullopt;
}

std::optional<PlayerPreset> FirstRunPlayer(const std::string& winampDir) {
  if (!winampDir.empty() && IsExecutableFile(ResolvePlayerDir(winampDir) + "/winamp.exe")) {
    return std::nullopt;
  }
  const std::vector<PlayerPreset> installed = InstalledLinuxPlayers();
  if (installed.empty()) return std::nullopt;
  return installed.front();
}

}  // namespace velmora

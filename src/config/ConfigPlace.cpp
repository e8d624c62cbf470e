#include "config/ConfigPlace.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "base/FileIo.h"
#include "base/XdgDirs.h"
#include "config/ConfigFile.h"

namespace velmora {
namespace {

// Only as much as a config.ini may hold is read to judge whose it is; a larger file is judged
// by the settings' own read, as before.
constexpr std::uint64_t kMaxJudgedBytes = 1024 * 1024;

std::string AbsoluteDir(const std::string& startDir, const std::string& dir) {
  if (dir.starts_with('/')) return dir;
  return JoinPath(startDir, dir);
}

// Whether anything is at path, a dangling link included.
bool SomethingAt(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool HoldsAForeignConfig(const std::string& dir) {
  const FileReadResult read =
      ReadWholeFile(JoinPath(dir, kConfigFileName), {kMaxJudgedBytes, "too large"});
  return read.ok && IsForeignConfigText(read.text);
}

ConfigPlace PlaceIn(const std::string& dir) {
  return {dir, JoinPath(dir, kConfigFileName), ""};
}

}  // namespace

ConfigPlace ChooseConfigPlace(const std::string& startDir,
                              const std::optional<std::string>& chosenDir) {
  const std::string xdgDir = XdgAppDir("XDG_CONFIG_HOME", ".config");
  std::string dir;
  if (chosenDir) {
    dir = AbsoluteDir(startDir, *chosenDir);
  } else if (SomethingAt(JoinPath(startDir, kConfigFileName)) || xdgDir.empty()) {
    dir = startDir;
  } else {
    return PlaceIn(xdgDir);
  }
  if (xdgDir.empty() || dir == xdgDir || !HoldsAForeignConfig(dir)) return PlaceIn(dir);
  ConfigPlace place = PlaceIn(xdgDir);
  place.passedOver = JoinPath(dir, kConfigFileName);
  return place;
}

std::optional<std::string> WriteConfigAt(const ConfigPlace& place, const SettingsValues& values) {
  if (std::optional<std::string> error = MakePrivateDirs(place.dir)) return error;
  return WriteConfigFile(place.configPath, values);
}

}  // namespace velmora

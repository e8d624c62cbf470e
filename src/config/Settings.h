#pragma once

#include <array>
#include <string>

#include "engines/EngineIndex.h"

namespace velmora {

// A plain copy of every user setting: what config.ini holds and what the Options dialog edits.
// The initial values are those of a config.ini without keys; the first-run defaults differ
// from them only where FirstRunDefaults says.
struct SettingsValues {
  std::array<bool, kEngineCount> engineEnabled{};
  bool saveMp3Only = true;
  int minSongLength = 90;   // seconds
  int maxSongLength = 900;  // seconds
  int maxSearches = 0;
  std::string winampDir;
  std::string downloadDir;

  // What a first run (no config.ini) starts with: the initial values, with the
  // artist-restricted engine on, six searches at once and the player's usual Windows
  // install directory.
  static SettingsValues FirstRunDefaults();

  // How many of the engines are switched on.
  int EnabledEngineCount() const;

  bool operator==(const SettingsValues&) const = default;
};

}  // namespace velmora

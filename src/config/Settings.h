#pragma once

#include <array>
#include <string>

#include "engines/EngineIndex.h"

namespace velmora {

// A plain copy of every user setting: what config.ini holds and what the Options dialog edits.
struct SettingsValues {
  std::array<bool, kEngineCount> engineEnabled{};
  bool saveMp3Only = true;
  int minSongLength = 90;   // seconds
  int maxSongLength = 900;  // seconds
  int maxSearches = 0;
  std::string winampDir;
  std::string downloadDir;

  // What a first run (no config.ini) starts with.
  static SettingsValues FirstRunDefaults();

  // How many of the engines are switched on.
  int EnabledEngineCount() const;

  bool operator==(const SettingsValues&) const = default;
};

}  // namespace velmora

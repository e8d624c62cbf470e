#pragma once

#include <array>
#include <atomic>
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

  bool operator==(const SettingsValues&) const = default;
};

// The process-wide settings. Search workers read the scalar fields while the GUI thread may
// store new ones, so each is one atomic value; the directories are read and written on the
// GUI thread only.
class SettingsRecord {
 public:
  std::array<std::atomic<bool>, kEngineCount> engineEnabled{};
  std::atomic<bool> saveMp3Only{true};
  std::atomic<int> minSongLength{90};
  std::atomic<int> maxSongLength{900};
  std::atomic<int> maxSearches{0};
  std::string winampDir;
  std::string downloadDir;

  SettingsValues Snapshot() const;
  void Store(const SettingsValues& values);
};

extern SettingsRecord Settings;

}  // namespace velmora

#include "config/Settings.h"

namespace velmora {

SettingsRecord Settings;

SettingsValues SettingsValues::FirstRunDefaults() {
  SettingsValues values;
  values.engineEnabled = {false, false, true, false};
  values.saveMp3Only = true;
  values.minSongLength = 90;
  values.maxSongLength = 900;
  values.maxSearches = 6;
  values.winampDir = "C:\\Program Files\\Winamp";
  values.downloadDir = "";
  return values;
}

SettingsValues SettingsRecord::Snapshot() const {
  SettingsValues values;
  for (int i = 0; i < kEngineCount; ++i) values.engineEnabled[i] = engineEnabled[i].load();
  values.saveMp3Only = saveMp3Only.load();
  values.minSongLength = minSongLength.load();
  values.maxSongLength = maxSongLength.load();
  values.maxSearches = maxSearches.load();
  values.winampDir = winampDir;
  values.downloadDir = downloadDir;
  return values;
}

void SettingsRecord::Store(const SettingsValues& values) {
  for (int i = 0; i < kEngineCount; ++i) engineEnabled[i].store(values.engineEnabled[i]);
  saveMp3Only.store(values.saveMp3Only);
  minSongLength.store(values.minSongLength);
  maxSongLength.store(values.maxSongLength);
  maxSearches.store(values.maxSearches);
  winampDir = values.winampDir;
  downloadDir = values.downloadDir;
}

}  // namespace velmora

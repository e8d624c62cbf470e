#include "config/Settings.h"

#include <algorithm>

namespace velmora {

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

int SettingsValues::EnabledEngineCount() const {
  return static_cast<int>(std::count(engineEnabled.begin(), engineEnabled.end(), true));
}

}  // namespace velmora

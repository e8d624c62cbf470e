#include "config/Settings.h"

#include <algorithm>

namespace velmora {

SettingsValues SettingsValues::FirstRunDefaults() {
  SettingsValues values;
  values.engineEnabled[TrackIndexArtist] = true;
  values.maxSearches = 6;
  values.winampDir = "C:\\Program Files\\Winamp";
  return values;
}

int SettingsValues::EnabledEngineCount() const {
  return static_cast<int>(std::count(engineEnabled.begin(), engineEnabled.end(), true));
}

}  // namespace velmora

#include "config/Settings.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "playback/PlayerPresets.h"

namespace velmora {

SettingsValues SettingsValues::FirstRunDefaults() {
  SettingsValues values;
  for (std::size_t engine = 0; engine < kEngines.size(); ++engine) {
    values.engineEnabled[engine] = kEngines[engine].firstRunEnabled;
  }
  values.maxSearches = 6;
  values.maxDownloads = 4;
  values.winampDir = "C:\\Program Files\\Winamp";
  return values;
}

int SettingsValues::EnabledEngineCount() const {
  return static_cast<int>(std::count(engineEnabled.begin(), engineEnabled.end(), true));
}

SettingsValues FirstRunSettings() {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  if (std::optional<PlayerPreset> player = FirstRunPlayer(values.winampDir)) {
    values.playCommand = std::string(player->play);
    values.enqueueCommand = std::string(player->enqueue);
  }
  return values;
}

}  // namespace velmora

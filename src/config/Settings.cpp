#include "config/Settings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engines/Engines.h"
#include "playback/PlayerPresets.h"

namespace velmora {

SettingsValues SettingsValues::FirstRunDefaults() {
  SettingsValues values;
  const std::vector<Engine>& engines = EngineTable();
  for (std::size_t engine = 0; engine < engines.size(); ++engine) {
    values.engineEnabled.Set(static_cast<int>(engine), engines[engine].firstRunEnabled);
  }
  values.maxSearches = 6;
  values.maxDownloads = 4;
  values.winampDir = "C:\\Program Files\\Winamp";
  return values;
}

int SettingsValues::EnabledEngineCount() const {
  int count = 0;
  for (int engine = 0; engine < EngineCount(); ++engine) count += engineEnabled[engine] ? 1 : 0;
  return count;
}

SettingsValues FirstRunSettings() {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  if (std::optional<PlayerPreset> player = FirstRunPlayer(values.winampDir)) {
    values.playCommand = std::string(player->play);
    values.enqueueCommand = std::string(player->enqueue);
  }
  return values;
}

bool FindsOtherHits(const SettingsValues& before, const SettingsValues& after) {
  return before.engineEnabled != after.engineEnabled || before.saveMp3Only != after.saveMp3Only ||
         before.minSongLength != after.minSongLength || before.maxSongLength != after.maxSongLength;
}

}  // namespace velmora

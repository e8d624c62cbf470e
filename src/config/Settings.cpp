/*
 * Builds the starting settings and derives from a set of settings what a search needs. The
 * first-run values come in two steps: fixed defaults with the engine table's own switches, then
 * the commands of a player found on this machine. Comparing two settings goes through the same
 * reduction a search uses.
 */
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
  values.writeTags = true;
  values.winampDir = "C:\\Program Files\\Winamp";
  return values;
}

int SettingsValues::EnabledEngineCount() const {
  int count = 0;
  // Counts along the engine table, so a switch set past the table's end adds nothing.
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

RunSettings RunSettingsOf(const SettingsValues& values) {
  RunSettings run;
  for (int engine = 0; engine < EngineCount(); ++engine) {
    // Indices are pushed in ascending order, so equal switches give equal lists and FindsOtherHits
    // can compare them directly.
    if (values.engineEnabled[engine]) run.engines.push_back(engine);
  }
  run.limits = {values.minSongLength, values.maxSongLength, values.saveMp3Only};
  run.maxSearches = values.maxSearches;
  return run;
}

bool FindsOtherHits(const SettingsValues& before, const SettingsValues& after) {
  const RunSettings was = RunSettingsOf(before);
  const RunSettings is = RunSettingsOf(after);
  return was.engines != is.engines || was.limits != is.limits;
}

}  // namespace velmora

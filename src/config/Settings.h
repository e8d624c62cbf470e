#pragma once

#include <string>
#include <vector>

#include "config/EngineSwitches.h"
#include "playback/PlayerCommand.h"
#include "search/RunSettings.h"

namespace velmora {

// How many downloads run at once when config.ini has no "maximum downloads" entry: the one
// rule for the window and the batch mode, and a first run's value.
inline constexpr int kDownloadsWithoutSetting = 4;

// A plain copy of every user setting: what config.ini holds and what the Options dialog edits.
// The initial values are those of a config.ini without keys; the first-run defaults differ
// from them only where FirstRunDefaults says.
struct SettingsValues {
  EngineSwitches engineEnabled;  // by engine table index; none on
  bool saveMp3Only = true;
  int minSongLength = 90;   // seconds
  int maxSongLength = 900;  // seconds
  int maxSearches = 0;
  std::string winampDir;
  std::string downloadDir;
  // The player's two commands ("" for winamp.exe in winampDir); see PlayerCommand.
  std::string playCommand;
  std::string enqueueCommand;
  // How many downloads run at once; the rest wait, queued. 0 or less: no limit. A config.ini
  // written before there was one runs kDownloadsWithoutSetting, as a first run does.
  int maxDownloads = kDownloadsWithoutSetting;
  // Whether the results show each link once per term, and playlists and exports hold each
  // link once.
  bool showEachFileOnce = false;
  // How downloaded files are named ("File names": DownloadFileNameFor's template, its "/"
  // making folders); a config.ini without one names them as every older version did.
  std::string nameTemplate = "{artist} - {title}";
  // Whether a download gets the source's tags before it takes its place (FileTags); off for a
  // config.ini without the entry, whose downloads stay as the server sent them.
  bool writeTags = false;
  // The "(bool)KEY=\"V\"" entries of config.ini that name no engine of the table in use, as
  // read: the switches of engines whose engines.json entry is missing or faulty this time,
  // written back after the other entries so that they are there when the entry is mended.
  std::vector<std::string> otherSwitches;

  // The first-run values: the initial values, with the engines the engine table in use turns
  // on for a first run (the artist-restricted one of the original four), six searches at once and
  // the Windows player's usual install directory; no player command; kDownloadsWithoutSetting
  // downloads at once; tags written. Pure.
  static SettingsValues FirstRunDefaults();

  // The player the settings name, as the launcher and the hand-overs take it.
  PlayerCommand Player() const { return {winampDir, playCommand, enqueueCommand}; }

  // How many of the engines are switched on.
  int EnabledEngineCount() const;

  bool operator==(const SettingsValues&) const = default;
};

// What a search reads of the settings: the engines of the table in use that are on, the
// filter's three limits and maxSearches.
RunSettings RunSettingsOf(const SettingsValues& values);

// Whether a search under after can find other hits than one under before: an engine, a length
// limit or "Save .mp3 files only" differs. The player, the folders, how many searches and
// downloads run at once and "show each file once" change only what is done with the hits.
bool FindsOtherHits(const SettingsValues& before, const SettingsValues& after);

// What a first run (no config.ini) starts with on this machine: FirstRunDefaults, and the
// commands of the first Linux player found on PATH (FirstRunPlayer) unless winamp.exe is in
// the default Winamp directory.
SettingsValues FirstRunSettings();

}  // namespace velmora

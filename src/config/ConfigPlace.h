#pragma once

#include <optional>
#include <string>

#include "config/Settings.h"

namespace velmora {

// Where this start reads config.ini and engines.json, and writes config.ini.
struct ConfigPlace {
  std::string dir;         // the folder of both files; made when config.ini is first written
  std::string configPath;  // dir's config.ini
  // Another program's config.ini (IsForeignConfigText) that was passed over for dir and is
  // left as it is; "" when none was.
  std::string passedOver;
};

// The one rule for where the settings live. With chosenDir (--config DIR, relative to
// startDir), that folder; else startDir when a config.ini is there (a file, a link, even one
// that cannot be read: the older versions' place stays theirs); else Velmora's folder under
// $XDG_CONFIG_HOME (~/.config/velmora), or startDir when there is no home folder at all. A
// folder whose config.ini is another program's gives way to the XDG folder, and passedOver
// names the file. engines.json is always beside config.ini. Reads the environment and looks
// at the files; creates nothing.
ConfigPlace ChooseConfigPlace(const std::string& startDir,
                              const std::optional<std::string>& chosenDir);

// WriteConfigFile at the place, first making its folder when it is missing (each folder made
// gets mode 0700). The reason when the folder or the file could not be written.
std::optional<std::string> WriteConfigAt(const ConfigPlace& place, const SettingsValues& values);

}  // namespace velmora

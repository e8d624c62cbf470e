#pragma once

#include <string>

namespace velmora {

// Reads a stored player directory as a path of this system. The value is kept as a Windows
// installation would store it ("C:\Program Files\Winamp"), so a config.ini carried over keeps
// working: a value starting with a drive letter, a colon and a separator names that drive in
// the Wine prefix ($WINEPREFIX, else ~/.wine), "<prefix>/dosdevices/c:/...". In every value,
// each backslash is read as "/". Nothing checks that the place exists.
std::string ResolvePlayerDir(const std::string& stored);

}  // namespace velmora

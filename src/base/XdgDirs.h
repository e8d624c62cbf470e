#pragma once

#include <optional>
#include <string>

namespace velmora {

// The user's home folder: $HOME, else the user's entry in the password database; "" when
// neither gives one.
std::string HomeDir();

// Velmora's folder under one of the XDG base directories: "velmora" in the variable's
// folder when it holds an absolute path (a relative one is ignored, as the XDG rules ask),
// else in homeFallback (".cache", ".config", ...) under the home folder; "" when there is no
// absolute home folder either, so nothing ever lands under "/" or the current directory.
// Reads the environment; creates nothing.
std::string XdgAppDir(const char* variable, const char* homeFallback);

// Makes dir and its missing parents; each one made here gets exactly 0700, whatever the
// umask, as the XDG rules ask of the folders they name. A folder already there keeps its
// mode. The system's reason when one cannot be made.
std::optional<std::string> MakePrivateDirs(const std::string& dir);

}  // namespace velmora

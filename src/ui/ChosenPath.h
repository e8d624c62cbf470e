#pragma once

#include <QString>

#include <string>

namespace velmora {

// The path of the file a dialog gave back, as this system's bytes. Qt decodes file names as
// UTF-8, so a name that is not UTF-8 comes back with U+FFFD for each byte it could not read,
// and encoding that text again names no file. When the path names nothing and its name holds
// U+FFFD, the one entry of its folder whose name reads the same gives its own bytes; any other
// path (none or several such entries included) is encoded as it is. GUI thread; reads the
// folder, never fails.
std::string ChosenPathToBytes(const QString& chosen);

}  // namespace velmora

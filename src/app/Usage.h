#pragma once

namespace velmora {

// Writes the problem and the usage lines to standard error, each line starting with the
// program's name, so that a script's log tells whose it is. Returns the exit status of a
// command line the program cannot take (2).
int Usage(const char* problem);

}  // namespace velmora

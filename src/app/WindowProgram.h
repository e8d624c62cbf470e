#pragma once

#include <string>
#include <vector>

namespace velmora {

// Where the window program (velmora-gui) may be, given the path of the running program:
// beside it, as in the build tree, and then at windowProgramFromHere, a path relative to the
// running program's folder (the installed libexec place). In that order.
std::vector<std::string> WindowProgramPlaces(const std::string& runningProgram,
                                             const std::string& windowProgramFromHere);

// Replaces this process with the window program, found relative to /proc/self/exe (never
// through PATH or a shell), with the same argument vector (argv[0] included, so the window's
// class and messages name "velmora") and environment. Returns only when no place held a
// program that could be started: then standard error says why, and the result is exit
// status 1.
int RunWindowProgram(char** argv);

}  // namespace velmora

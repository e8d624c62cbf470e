#pragma once

#include <functional>

namespace velmora {

// Ends the process at once with the given exit code, without waiting for any thread and
// without running static destructors (workers may still be using them).
void EndProcess(int exitCode);

// Replaces what EndProcess does (a test records the call instead); an empty function
// restores the real ending.
void SetProcessEnder(std::function<void(int)> ender);

}  // namespace velmora

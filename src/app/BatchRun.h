#pragma once

#include <string>

namespace velmora {

// The headless batch mode: loads config.ini from the current directory (a first run takes
// the defaults without asking and writes nothing), opens the list as "Browse..." would,
// presses "Search", waits for the run to end and prints the results tree to stdout.
// Returns the exit status: 0 after a run, 1 when it made no request or every request
// failed (the reason on stderr), 2 when the list cannot be read.
int RunBatch(const std::string& listPath);

}  // namespace velmora

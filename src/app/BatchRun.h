#pragma once

#include "app/BatchArguments.h"

namespace velmora {

// The headless batch mode: loads config.ini from the current directory (a first run takes
// the defaults without asking and writes nothing; one that is there but cannot be read is a
// first run that says why on stderr), opens the list as "Browse..." would, presses "Search",
// waits for the run to end and prints the results tree to stdout (as JSON lines with
// request.json); with an export path it then writes every result there as the export command
// would. SIGPIPE is ignored from then on, so a reader that went away is a write error like
// any other.
// Returns the exit status: 0 after a run, 1 when it made no request or every request failed
// (the reason on stderr), when the export cannot be written or when stdout could not take
// the tree, 2 when the list cannot be read.
int RunBatch(const BatchRequest& request);

}  // namespace velmora

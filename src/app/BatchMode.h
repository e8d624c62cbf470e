#pragma once

#include "app/BatchArguments.h"

namespace velmora {

// The batch mode as a process runs it: a QCoreApplication (no display, no platform plugin)
// and RunBatch with SIGINT and SIGTERM stopping its downloads. Called once,
// on the main thread, with main's argc and argv. Returns the process's exit status.
int RunBatchMode(int argc, char** argv, const BatchRequest& request);

}  // namespace velmora

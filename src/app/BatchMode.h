#pragma once

#include "app/BatchArguments.h"

namespace velmora {

// The batch mode as a process runs it: the user's locale, as a Qt application would take it,
// and RunBatch with SIGINT and SIGTERM stopping its downloads. No Qt object is made, so the
// batch program maps no Qt library (nor ICU or GLib, which Qt Core would bring), and a run
// costs their memory and their start neither. Called once, on the main thread. Returns the
// process's exit status.
int RunBatchMode(const BatchRequest& request);

}  // namespace velmora

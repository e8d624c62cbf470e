#pragma once

#include <optional>
#include <string>

namespace velmora {

// The headless batch mode: loads config.ini from the current directory (a first run takes
// the defaults without asking and writes nothing), opens the list as "Browse..." would,
// presses "Search", waits for the run to end and prints the results tree to stdout; with an
// export path it then writes every result there as the export command would.
// Returns the exit status: 0 after a run, 1 when the export cannot be written, 2 when the
// list cannot be read.
int RunBatch(const std::string& listPath,
             const std::optional<std::string>& exportPath = std::nullopt);

}  // namespace velmora

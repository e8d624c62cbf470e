#pragma once

#include <string>
#include <vector>

#include "search/SearchRun.h"

namespace velmora {

// Which engines of a run had failed requests, and why: one text per such engine, in table
// order, "LABEL: F of M requests failed; the first: REASON" (M the engine's requests, REASON its
// first failure). The label (the user's engines.json may name it) and the reason (a server's
// words) are escaped as a field of the batch output is (EscapeBatchField), so no text from
// outside adds a line or sends control bytes. An engine the table no longer holds is named by
// its index. Read by the batch mode's summary and the main window's line under the tree.
std::vector<std::string> EngineFailureTexts(const RequestCounts& counts);

// The same engines, shorter, for a line read at a glance: "LABEL F of M: REASON", the reason
// without the "LABEL: " it starts with when it is the service's own words; escaped alike.
std::vector<std::string> EngineFailureGlances(const RequestCounts& counts);

}  // namespace velmora

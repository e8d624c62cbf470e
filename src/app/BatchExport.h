#pragma once

#include <string>

namespace velmora {

class ResultStore;

// Writes every result of the store to path as the export command does, without a dialog or
// the prompt. Returns the exit status: 0 when written, 1 (with the reason on standard error)
// when the file cannot be written.
int ExportBatchResults(const ResultStore& store, const std::string& path);

}  // namespace velmora

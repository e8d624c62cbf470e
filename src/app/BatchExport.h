#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora {

class ResultStore;

// What the batch mode was asked for: --batch LIST [--export FILE].
struct BatchRequest {
  std::string listPath;
  std::optional<std::string> exportPath;
};

// Reads the arguments after the program name; nothing when they are not a batch request.
// problem then says why, or is "" when the first argument is not "--batch" at all.
std::optional<BatchRequest> ParseBatchArguments(const std::vector<std::string>& arguments,
                                                std::string& problem);

// Writes every result of the store to path as the export command does, without a dialog or
// the prompt. Returns the exit status: 0 when written, 1 (with the reason on standard error)
// when the file cannot be written.
int ExportBatchResults(const ResultStore& store, const std::string& path);

}  // namespace velmora

#pragma once

#include <string>

namespace velmora {

// Where a row of the transfers window stands. The values are ordered: "Clean up" removes
// every row from Finished on.
enum class TransferStatus : int {
  Paused = 0,
  Connecting = 1,
  Downloading = 2,
  Finished = 3,
  Error = 5,
};

// The record of one row of the transfers window, owned by the row. Workers get a copy.
struct TransferItem {
  TransferStatus status = TransferStatus::Paused;
  int transferId = 0;  // unique within its window; the key of the workers' reports
  std::string url;
  std::string destinationPath;
};

// The "Status" column's text: "paused", "connecting", "downloading", "finished", "error".
const char* StatusText(TransferStatus status);

// Finished and failed rows are what "Clean up" removes.
inline bool IsCleanedUp(TransferStatus status) {
  return static_cast<int>(status) >= static_cast<int>(TransferStatus::Finished);
}

}  // namespace velmora

#pragma once

#include <optional>
#include <string>

#include "downloads/FileTags.h"
#include "engines/DeclaredFile.h"

namespace velmora {

// Where a row of the transfers window stands.
enum class TransferStatus : int {
  Paused = 0,
  Connecting = 1,
  Downloading = 2,
  Finished = 3,
  Queued = 4,  // waits for a place under the limit of downloads at once
  Error = 5,
  Cancelled = 6,  // stopped from its row's menu; its partial file is gone
  // left unfinished by a run that ended without closing (a crash, a kill, a power loss);
  // "Retry" goes on from its partial file
  Interrupted = 7,
};

// The record of one row of the transfers window, owned by the row. Workers get a copy.
struct TransferItem {
  TransferStatus status = TransferStatus::Paused;
  int transferId = 0;  // unique within its window; the key of the workers' reports
  std::string url;
  std::string destinationPath;
  // What the hit's source declares of the file, which the finished file must match.
  std::optional<DeclaredFile> declared{};
  std::optional<FileTags> tags{};  // written into the file before it takes its place; none: no tags
  std::string foldersUnder{};      // TransferJob::foldersUnder
};

// The "Status" column's text: "paused", "connecting", "downloading", "finished", "queued",
// "error", "cancelled", "interrupted".
const char* StatusText(TransferStatus status);

// Finished, failed and cancelled rows are what "Clean up" removes; queued rows stay.
inline bool IsCleanedUp(TransferStatus status) {
  return status == TransferStatus::Finished || status == TransferStatus::Error ||
         status == TransferStatus::Cancelled;
}

// The rows "Retry" starts again.
inline bool IsRetried(TransferStatus status) {
  return status == TransferStatus::Error || status == TransferStatus::Cancelled ||
         status == TransferStatus::Interrupted;
}

// A row whose worker runs: it takes a place under the limit of downloads at once.
inline bool IsRunning(TransferStatus status) {
  return status == TransferStatus::Connecting || status == TransferStatus::Downloading;
}

}  // namespace velmora

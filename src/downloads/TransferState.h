#pragma once

#include <optional>
#include <string>
#include <vector>

#include "downloads/KeptPartialFile.h"
#include "downloads/TransferItem.h"

namespace velmora {

// The state file's names: the window's rows, and the batch mode's (kept apart, so that a
// script's run never takes the window's rows, nor the window a script's).
inline constexpr char kWindowTransfersFile[] = "transfers.json";
inline constexpr char kBatchTransfersFile[] = "batch-transfers.json";

// One unfinished download as the state file keeps it: enough to show its row again and to go
// on from its partial file.
struct SavedTransfer {
  std::string name;
  std::string url;
  std::string path;
  TransferStatus status = TransferStatus::Interrupted;
  // The partial file the download wrote or kept: its path, device, inode, size, validator,
  // declared total and the tag written in front of its body (its times are not kept: a crash
  // may have cut its last writes).
  std::optional<KeptPartialFile> partial;
  // The tags its file gets, and the folder under which its destination's folders are made
  // (TransferItem), so that a download gone on with after a crash ends as it would have.
  std::optional<FileTags> tags{};
  std::string foldersUnder{};
  // What the hit's source declares of the file, so that a download gone on with after a crash
  // is still checked against it.
  std::optional<DeclaredFile> declared{};

  bool operator==(const SavedTransfer&) const = default;
};

// $XDG_STATE_HOME/velmora/NAME, else ~/.local/state/velmora/NAME; "" when neither
// XDG_STATE_HOME (absolute) nor HOME is set.
std::string TransferStatePath(const char* fileName);

// The rows as the state file's JSON text. Byte strings that are not UTF-8 (a file name of
// another encoding) are kept as their bytes in hex, so every path reads back as it was.
std::string FormatTransferState(const std::vector<SavedTransfer>& rows);

// The rows of a state file's text; none when it is not a state file this program wrote.
std::optional<std::vector<SavedTransfer>> ParseTransferState(const std::string& text);

struct TransferStateRead {
  std::vector<SavedTransfer> rows;
  // Why the file could not be used, and where it was moved to; "" when it was read or when
  // there was none.
  std::string problem;
};

// Reads the state file at path. A file that cannot be read or parsed is renamed aside (to
// PATH.broken, else PATH.broken.1, ...) so that the next write does not lose it and the next
// start does not stumble on it again; never throws.
TransferStateRead ReadTransferState(const std::string& path);

// Holds a state file for one queue of one process at a time, so that a second window or a
// second batch run at once neither takes the first one's rows (and goes on writing its partial
// files beside it) nor writes its own rows over them. The hold is an flock on PATH.lock,
// which the kernel lets go when the process ends, however it ends. Not copyable; the hold
// ends with the object.
class TransferStateLock {
 public:
  // Takes the hold on the state file at path (its folder is made when missing); never waits.
  explicit TransferStateLock(const std::string& path);
  ~TransferStateLock();
  TransferStateLock(const TransferStateLock&) = delete;
  TransferStateLock& operator=(const TransferStateLock&) = delete;

  // "" when the hold was taken (or the lock file cannot be made, where no other process can
  // hold it either), else why this queue keeps no state.
  const std::string& Problem() const { return problem_; }

 private:
  int fd_ = -1;
  std::string problem_;
};

// Writes the rows whole to a new file beside path and renames it over path (the folder is
// made when missing); no rows removes the file. The system's reason on failure.
std::optional<std::string> WriteTransferState(const std::string& path,
                                              const std::vector<SavedTransfer>& rows);

}  // namespace velmora

#pragma once

#include <QPointer>

#include <mutex>
#include <string>

#include "downloads/DownloadWorker.h"

namespace velmora {

class TransfersWindow;

// One worker's report as a value: a status (kTransferOpened, kTransferFailed), a percentage,
// a byte count, or the end of a whole download.
struct TransferReport {
  enum class Kind { Status, Progress, Bytes, Reason, Done };
  Kind kind = Kind::Status;
  int transferId = 0;
  int value = 0;  // the status or the percentage
  TransferBytes bytes{};
  std::string reason{};  // why the download failed
};

// Carries the workers' reports to a transfers window as queued calls, applied on the GUI
// thread in the order posted; a worker never waits. Workers share it with the window, so it
// outlives either: once the window has detached it (in its destructor, on the GUI thread),
// reports go nowhere.
class TransferMailbox : public TransferNotify {
 public:
  explicit TransferMailbox(TransfersWindow* window) : window_(window) {}

  void PostTransferStatus(int transferId, int status) override;
  void PostTransferProgress(int transferId, int percent) override;
  void PostTransferBytes(int transferId, TransferBytes bytes) override;
  void PostTransferReason(int transferId, const std::string& reason) override;
  void PostTransferDone(int transferId) override;

  void Detach();

 private:
  void Post(TransferReport report);

  std::mutex mutex_;
  TransfersWindow* window_;
};

}  // namespace velmora

#pragma once

#include <QPointer>

#include <mutex>
#include <string>
#include <vector>

#include "downloads/DownloadWorker.h"

namespace velmora {

class TransfersWindow;

// One worker's report as a value: a status (kTransferOpened, kTransferFailed), a percentage,
// a byte count, a reason, the end of a whole download, a partial file kept for "Retry", or a
// wait before a try to go on.
struct TransferReport {
  enum class Kind { Status, Progress, Bytes, Reason, Done, Kept, Waiting };
  Kind kind = Kind::Status;
  int transferId = 0;
  int value = 0;  // the status, the percentage or the wait's seconds
  TransferBytes bytes{};
  std::string reason{};  // why the download failed
  KeptPartialFile kept{};
};

// Carries the workers' reports to a transfers window, applied on the GUI thread in the order
// posted; a worker never waits. Reports wait in one list, and one queued call takes every
// report posted until it runs, so a burst of reports costs the GUI thread one event, not one
// each. Workers share it with the window, so it
// outlives either: once the window has detached it (as it closes, and in its destructor, on
// the GUI thread), reports go nowhere. A kept partial file that so reaches no window is
// removed: by Detach for the reports waiting, by the worker's own post after it.
class TransferMailbox : public TransferNotify {
 public:
  explicit TransferMailbox(TransfersWindow* window) : window_(window) {}

  void PostTransferStatus(int transferId, int status) override;
  void PostTransferProgress(int transferId, int percent) override;
  void PostTransferBytes(int transferId, TransferBytes bytes) override;
  void PostTransferReason(int transferId, const std::string& reason) override;
  void PostTransferDone(int transferId) override;
  void PostTransferKept(int transferId, const KeptPartialFile& kept) override;
  void PostTransferWaiting(int transferId, std::chrono::seconds delay) override;

  void Detach();

 private:
  // False when the report went nowhere: the window has detached.
  bool Post(TransferReport report);
  // GUI thread: applies every report waiting, in order.
  void Deliver(TransfersWindow* window);

  std::mutex mutex_;
  TransfersWindow* window_;
  std::vector<TransferReport> pending_;  // posted, not yet applied; guarded by mutex_
};

}  // namespace velmora

#pragma once

#include <chrono>
#include <string>

#include "downloads/DownloadQueue.h"
#include "downloads/DownloadWorker.h"
#include "downloads/TransfersWindow.h"

namespace velmora::testing {

// Plays a download worker's reports to a download queue (a transfers window's): each call
// makes the report the queue's mailbox makes of it and applies it at once (Apply), on the
// calling thread, which must be the queue's. For rows whose worker a test holds back, and
// for reports a worker may post at a moment a test cannot bring about (just after a cancel,
// after its tries to go on failed).
class WorkerReports : public TransferNotify {
 public:
  explicit WorkerReports(DownloadQueue& queue) : queue_(queue) {}
  explicit WorkerReports(const TransfersWindow& window) : queue_(window.Queue()) {}

  void PostTransferStatus(int transferId, int status) override {
    Apply({TransferReport::Kind::Status, transferId, status});
  }
  void PostTransferProgress(int transferId, int percent) override {
    Apply({TransferReport::Kind::Progress, transferId, percent});
  }
  void PostTransferBytes(int transferId, TransferBytes bytes) override {
    Apply({TransferReport::Kind::Bytes, transferId, 0, bytes});
  }
  void PostTransferReason(int transferId, const std::string& reason) override {
    Apply({TransferReport::Kind::Reason, transferId, 0, {}, reason});
  }
  void PostTransferDone(int transferId) override {
    Apply({TransferReport::Kind::Done, transferId, 0});
  }
  void PostTransferKept(int transferId, const KeptPartialFile& kept) override {
    Apply({TransferReport::Kind::Kept, transferId, 0, {}, {}, kept});
  }
  void PostTransferWaiting(int transferId, std::chrono::seconds delay) override {
    Apply({TransferReport::Kind::Waiting, transferId, static_cast<int>(delay.count())});
  }
  void PostTransferWriting(int transferId, const KeptPartialFile& writing) override {
    Apply({TransferReport::Kind::Writing, transferId, 0, {}, {}, writing});
  }

 private:
  void Apply(const TransferReport& report) { queue_.Apply(report); }

  DownloadQueue& queue_;
};

}  // namespace velmora::testing

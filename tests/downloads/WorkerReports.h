#pragma once

#include <chrono>
#include <string>

#include "downloads/DownloadWorker.h"
#include "downloads/TransferMailbox.h"
#include "downloads/TransfersWindow.h"

namespace velmora::testing {

// Plays a download worker's reports to a transfers window: each call makes the report the
// window's mailbox makes of it and hands it to the mailbox's entry (ApplyReport) at once, on
// the calling thread, which must be the GUI thread. For rows whose worker a test holds back,
// and for reports a worker may post at a moment a test cannot bring about (just after a
// cancel, after its tries to go on failed).
class WorkerReports : public TransferNotify {
 public:
  explicit WorkerReports(TransfersWindow& window) : window_(window) {}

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

 private:
  void Apply(const TransferReport& report) { window_.ApplyReport(report); }

  TransfersWindow& window_;
};

}  // namespace velmora::testing

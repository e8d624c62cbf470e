#include "downloads/TransferMailbox.h"

#include <QMetaObject>
#include <QTimer>

#include <chrono>

#include "downloads/TransfersWindow.h"

namespace velmora {
namespace {

// How long reports gather before the window applies them together: short beside what a
// reader of the list notices, long beside the time between a fast download's reports.
constexpr std::chrono::milliseconds kGatherTime{40};

}  // namespace

void TransferMailbox::PostTransferStatus(int transferId, int status) {
  Post({TransferReport::Kind::Status, transferId, status});
}

void TransferMailbox::PostTransferProgress(int transferId, int percent) {
  Post({TransferReport::Kind::Progress, transferId, percent});
}

void TransferMailbox::PostTransferBytes(int transferId, TransferBytes bytes) {
  Post({TransferReport::Kind::Bytes, transferId, 0, bytes});
}

void TransferMailbox::PostTransferReason(int transferId, const std::string& reason) {
  Post({TransferReport::Kind::Reason, transferId, 0, {}, reason});
}

void TransferMailbox::PostTransferDone(int transferId) {
  Post({TransferReport::Kind::Done, transferId, 0});
}

void TransferMailbox::PostTransferKept(int transferId, const KeptPartialFile& kept) {
  if (!Post({TransferReport::Kind::Kept, transferId, 0, {}, {}, kept})) {
    RemoveKeptPartialFile(kept);
  }
}

void TransferMailbox::PostTransferWaiting(int transferId, std::chrono::seconds delay) {
  Post({TransferReport::Kind::Waiting, transferId, static_cast<int>(delay.count())});
}

// The lock keeps the window from being destroyed between the check and the post; a call
// already queued for it is discarded with it. The window owns this mailbox too, so the queued
// call finds it alive whenever it runs.
bool TransferMailbox::Post(TransferReport report) {
  std::lock_guard lock(mutex_);
  if (window_ == nullptr) return false;
  const bool wasEmpty = pending_.empty();
  pending_.push_back(std::move(report));
  if (!wasEmpty) return true;  // the call already queued takes this report too
  TransfersWindow* window = window_;
  // The timer must start on the window's thread; the reports of the next few milliseconds
  // then join this one, so a fast download repaints its row a few dozen times a second
  // instead of at every report.
  QMetaObject::invokeMethod(
      window,
      [this, window] {
        QTimer::singleShot(kGatherTime, window, [this, window] { Deliver(window); });
      },
      Qt::QueuedConnection);
  return true;
}

// The reports are taken out under the lock and applied without it: applying one may start a
// queued download, whose worker posts here at once.
void TransferMailbox::Deliver(TransfersWindow* window) {
  std::vector<TransferReport> reports;
  {
    std::lock_guard lock(mutex_);
    reports.swap(pending_);
  }
  for (const TransferReport& report : reports) window->ApplyReport(report);
}

void TransferMailbox::Detach() {
  std::vector<TransferReport> dropped;
  {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
    dropped.swap(pending_);
  }
  for (const TransferReport& report : dropped) {
    if (report.kind == TransferReport::Kind::Kept) RemoveKeptPartialFile(report.kept);
  }
}

}  // namespace velmora

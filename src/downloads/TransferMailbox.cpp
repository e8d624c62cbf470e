#include "downloads/TransferMailbox.h"

#include <QMetaObject>

#include "downloads/TransfersWindow.h"

namespace velmora {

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

// The lock keeps the window from being destroyed between the check and the post; calls
// already queued for it are discarded with it.
void TransferMailbox::Post(TransferReport report) {
  std::lock_guard lock(mutex_);
  if (window_ == nullptr) return;
  TransfersWindow* window = window_;
  QMetaObject::invokeMethod(
      window, [window, report] { window->ApplyReport(report); }, Qt::QueuedConnection);
}

void TransferMailbox::Detach() {
  std::lock_guard lock(mutex_);
  window_ = nullptr;
}

}  // namespace velmora

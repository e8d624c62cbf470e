#include "downloads/TransferMailbox.h"

#include <QCoreApplication>

namespace velmora {

void TransferMailbox::PostTransferStatus(int transferId, int status) {
  Post(kTransferStatusEvent, transferId, status);
}

void TransferMailbox::PostTransferProgress(int transferId, int percent) {
  Post(kTransferProgressEvent, transferId, percent);
}

void TransferMailbox::PostTransferDone(int transferId) {
  Post(kTransferDoneEvent, transferId, 0);
}

// The lock keeps the window from being destroyed between the check and the post; events
// already queued for it are discarded with it.
void TransferMailbox::Post(QEvent::Type type, int transferId, int value) {
  std::lock_guard lock(mutex_);
  if (window_ != nullptr) {
    QCoreApplication::postEvent(window_, new TransferEvent(type, transferId, value));
  }
}

void TransferMailbox::Detach() {
  std::lock_guard lock(mutex_);
  window_ = nullptr;
}

}  // namespace velmora

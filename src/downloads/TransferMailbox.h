#pragma once

#include <QEvent>
#include <QObject>

#include <mutex>

#include "downloads/DownloadWorker.h"

namespace velmora {

// The workers' reports, numbered as the window messages they stand for.
inline const QEvent::Type kTransferDoneEvent = static_cast<QEvent::Type>(QEvent::User + 0x105);
inline const QEvent::Type kTransferProgressEvent = static_cast<QEvent::Type>(QEvent::User + 0x106);
inline const QEvent::Type kTransferStatusEvent = static_cast<QEvent::Type>(QEvent::User + 0x107);

// One report: wParam is the transfer id, lParam the status or percentage.
class TransferEvent : public QEvent {
 public:
  TransferEvent(QEvent::Type type, int id, int value)
      : QEvent(type), transferId(id), lParam(value) {}
  const int transferId;
  const int lParam;
};

// Carries the workers' reports to a window as posted events, handled on the GUI thread in
// the order posted. Workers share it with the window, so it outlives either: once the window
// has detached it (in its destructor, on the GUI thread), reports go nowhere.
class TransferMailbox : public TransferNotify {
 public:
  explicit TransferMailbox(QObject* window) : window_(window) {}

  void PostTransferStatus(int transferId, int status) override;
  void PostTransferProgress(int transferId, int percent) override;
  void PostTransferDone(int transferId) override;

  void Detach();

 private:
  void Post(QEvent::Type type, int transferId, int value);

  std::mutex mutex_;
  QObject* window_;
};

}  // namespace velmora

/*
 * Watches the window's events until its first paint, then queues the work on a zero timer.
 */
#include "ui/AfterFirstFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace velmora {

AfterFirstFrame::AfterFirstFrame(QWidget& window, std::function<void()> work)
    : QObject(&window), work_(std::move(work)) {
  window.installEventFilter(this);
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    // Removed before queuing, so later paints cannot run the work again.
    watched->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] { work_(); });
  }
  return false;
}

}  // namespace velmora

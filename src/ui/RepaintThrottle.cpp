#include "ui/RepaintThrottle.h"

#include <QTimer>

namespace velmora {

RepaintThrottle::RepaintThrottle(QWidget* widget) : QObject(widget), widget_(widget) {}

void RepaintThrottle::Changed() {
  if (holding_ || !widget_) return;
  holding_ = true;
  widget_->setUpdatesEnabled(false);
  QTimer::singleShot(kIntervalMs, this, [this] {
    holding_ = false;
    // Enabling updates again repaints the whole widget once.
    if (widget_) widget_->setUpdatesEnabled(true);
  });
}

}  // namespace velmora

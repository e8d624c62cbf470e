#pragma once

#include <QObject>

#include <functional>

class QEvent;
class QWidget;

namespace velmora {

// Work a window's first frame does not need (an icon whose engine is a plugin to load, the
// network layer), run once the window has painted that frame: at the window's first paint
// event the work is queued for the next turn of the event loop, so the frame reaches the
// screen first, and the watch stops. A child of the window it watches, so it goes with it;
// GUI thread only. Create it before the window is shown.
class AfterFirstFrame : public QObject {
 public:
  AfterFirstFrame(QWidget& window, std::function<void()> work);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> work_;
};

}  // namespace velmora

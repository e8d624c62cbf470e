#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace velmora {

// Repaints a widget at most once per interval while it is changed in a rapid series (hits
// and progress steps of a search run): painting after every single change would keep the
// GUI thread, and the workers waiting for it, busy. The widget's state is always current;
// only its painting is held back, never for longer than one interval.
class RepaintThrottle : public QObject {
  Q_OBJECT

 public:
  static constexpr int kIntervalMs = 100;

  explicit RepaintThrottle(QWidget* widget);

  // Call after each change of the series.
  void Changed();

 private:
  QPointer<QWidget> widget_;
  bool holding_ = false;
};

}  // namespace velmora

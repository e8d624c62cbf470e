#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "ui/DialogResizer.h"

namespace velmora {

// The property that gives a control its number, so a window finds its controls as dialogs do.
inline constexpr char kControlIdProperty[] = "controlId";

// Supplies the resizer's window services for one Qt window and its direct children. A
// window's size is its client size, which a frameless offscreen window and a decorated one
// agree on. Handles stay safe after the window is gone: they are only compared, never
// dereferenced, until they are found among live widgets.
class QtWindowSystem : public WindowSystem {
 public:
  explicit QtWindowSystem(QWidget* window) : window_(window) {}

  static WindowHandle Handle(const QWidget* widget) { return widget; }

  bool IsWindow(WindowHandle window) const override;
  Rect OuterRect(WindowHandle window) const override;
  std::vector<WindowHandle> Children(WindowHandle window) const override;
  Rect ChildRect(WindowHandle window, WindowHandle child) const override;
  WindowHandle DialogItem(WindowHandle window, int controlId) const override;
  void Move(WindowHandle child, const Rect& rect) override;

 private:
  QWidget* Resolve(WindowHandle handle) const;
  std::vector<QWidget*> DirectChildren() const;

  QPointer<QWidget> window_;
};

}  // namespace velmora

#pragma once

#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <vector>

#include "ui/AnchorLayout.h"

namespace velmora {

// Supplies the layout's window services for one Qt window and its direct children. A
// window's size is its client size, which a frameless offscreen window and a decorated one
// agree on. A widget's handle is its address as a QWidget (see SetAnchors below). Handles
// stay safe after the window is gone: they are only compared, never dereferenced, until they
// are found among live widgets.
class QtWindowSystem : public WindowSystem {
 public:
  explicit QtWindowSystem(QWidget* window) : window_(window) {}

  static WindowHandle Handle(const QWidget* widget) { return widget; }

  bool IsWindow(WindowHandle window) const override;
  Rect OuterRect(WindowHandle window) const override;
  std::vector<WindowHandle> Children(WindowHandle window) const override;
  Rect ChildRect(WindowHandle window, WindowHandle child) const override;
  void Move(WindowHandle child, const Rect& rect) override;

 private:
  QWidget* Resolve(WindowHandle handle) const;
  std::vector<QWidget*> DirectChildren() const;

  QPointer<QWidget> window_;
};

// A control of a window and the codes it keeps when the window is resized.
struct WidgetAnchor {
  const QWidget* control;
  int horizontal;
  int vertical;
};

// Sets the codes of each control in a layout attached to the controls' window. The handle is
// taken from the QWidget, so a control's own class never changes which record it names.
void SetAnchors(AnchorLayout& layout, std::initializer_list<WidgetAnchor> anchors);

}  // namespace velmora

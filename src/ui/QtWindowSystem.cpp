/*
 * Maps the layout's opaque handles to live widgets of one window. Calls that read or change a
 * widget go through Resolve, which searches the window and its current children, so a handle whose
 * widget is gone yields an empty Rect or no move instead of a stale pointer.
 */
#include "ui/QtWindowSystem.h"

namespace velmora {
namespace {

Rect ToRect(const QRect& r) {
  // QRect::right() is left + width - 1, one short of the edge Rect expects. For left 10 and width
  // 5 this gives right 15, so Rect::Width() is 5 again.
  return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

std::vector<QWidget*> QtWindowSystem::DirectChildren() const {
  std::vector<QWidget*> children;
  if (!window_) return children;
  for (QWidget* child : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // A dialog parented to the window is also among its child widgets, but it is positioned on the
    // screen and must not be laid out as a control.
    if (!child->isWindow()) children.push_back(child);
  }
  return children;
}

QWidget* QtWindowSystem::Resolve(WindowHandle handle) const {
  if (!window_ || !handle) return nullptr;
  if (handle == Handle(window_.data())) return window_.data();
  for (QWidget* child : DirectChildren()) {
    if (handle == Handle(child)) return child;
  }
  return nullptr;
}

bool QtWindowSystem::IsWindow(WindowHandle window) const {
  return window_ && window == Handle(window_.data());
}

Rect QtWindowSystem::OuterRect(WindowHandle window) const {
  QWidget* widget = Resolve(window);
  return widget ? Rect{0, 0, widget->width(), widget->height()} : Rect{};
}

std::vector<WindowHandle> QtWindowSystem::Children(WindowHandle window) const {
  std::vector<WindowHandle> handles;
  if (!IsWindow(window)) return handles;
  for (QWidget* child : DirectChildren()) handles.push_back(Handle(child));
  return handles;
}

Rect QtWindowSystem::ChildRect(WindowHandle, WindowHandle child) const {
  QWidget* widget = Resolve(child);
  return widget ? ToRect(widget->geometry()) : Rect{};
}

void QtWindowSystem::Move(WindowHandle child, const Rect& rect) {
  if (QWidget* widget = Resolve(child)) {
    widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    widget->update();
  }
}

void SetAnchors(AnchorLayout& layout, std::initializer_list<WidgetAnchor> anchors) {
  for (const WidgetAnchor& anchor : anchors) {
    layout.SetAnchor(QtWindowSystem::Handle(anchor.control), anchor.horizontal, anchor.vertical);
  }
}

}  // namespace velmora

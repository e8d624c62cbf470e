/*
 * Lays out a window's child controls when its size changes. Attach records the window's rectangle
 * and each child's, SetAnchor gives a child its codes, and Reposition turns the recorded
 * rectangles into new ones through ComputeAnchoredRect. Both directions go through AnchorSpan,
 * which works from a scale factor and a size difference. The recorded values are never updated by
 * a move, so rounding does not build up over repeated resizes.
 */
#include "ui/AnchorLayout.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace velmora {
namespace {

int ClampToInt(std::int64_t value) {
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

int Extent(int nearEdge, int farEdge) {
  // Widened before subtracting, since the distance between two int edges may not fit an int.
  return ClampToInt(static_cast<std::int64_t>(farEdge) - nearEdge);
}

// A zero reference extent gives the factor 1, so nothing divides by zero.
double ScaleFactor(int referenceExtent, int extent) {
  if (referenceExtent == 0) return 1.0;
  return static_cast<double>(extent) / referenceExtent;
}

std::int64_t ScaleEdge(int edge, double factor) {
  // Rounds toward zero, so -7 at factor 0.5 becomes -3. The limits are checked while the value is
  // still a double, because converting one out of range is undefined.
  const double scaled = std::trunc(edge * factor);
  if (scaled <= INT_MIN) return INT_MIN;
  if (scaled >= INT_MAX) return INT_MAX;
  return static_cast<std::int64_t>(scaled);
}

struct Span {
  int nearEdge;
  int farEdge;
};

// One direction of the layout: the near and far edge of a control for its anchor code.
Span AnchorSpan(int nearEdge, int farEdge, int code, double factor, std::int64_t delta) {
  const bool keepSize = (code & AnchorKeepSize) != 0;
  const bool holdNear = (code & AnchorHoldNear) != 0;
  const bool followFar = (code & AnchorFollowFar) != 0;

  std::int64_t newNear = 0;
  // Holding the near edge wins over the other flags; with follow-far also set the control
  // stretches, even if keep-size is set.
  if (holdNear) {
    newNear = nearEdge;
  } else if (keepSize && followFar) {
    newNear = nearEdge + delta;
  } else {
    newNear = ScaleEdge(nearEdge, factor);
  }

  std::int64_t newFar = 0;
  if (followFar) {
    newFar = farEdge + delta;
  } else if (keepSize) {
    // Uses the near edge before clamping, so the size is carried over exactly until the final
    // clamp.
    newFar = newNear + (static_cast<std::int64_t>(farEdge) - nearEdge);
  } else {
    newFar = ScaleEdge(farEdge, factor);
  }
  return {ClampToInt(newNear), ClampToInt(newFar)};
}

}  // namespace

Rect ComputeAnchoredRect(const Rect& recorded, int horizontalCode, int verticalCode,
                         int referenceWidth, int referenceHeight, int width, int height) {
  const Span horizontal =
      AnchorSpan(recorded.left, recorded.right, horizontalCode, ScaleFactor(referenceWidth, width),
                 static_cast<std::int64_t>(width) - referenceWidth);
  const Span vertical =
      AnchorSpan(recorded.top, recorded.bottom, verticalCode, ScaleFactor(referenceHeight, height),
                 static_cast<std::int64_t>(height) - referenceHeight);
  return Rect{horizontal.nearEdge, vertical.nearEdge, horizontal.farEdge, vertical.farEdge};
}

AnchorLayout::AnchorLayout(WindowSystem& windows) : windows_(windows) {}

void AnchorLayout::Attach(WindowHandle window) {
  window_ = window;
  controls_.clear();
  // Cleared before the check, so a null or dead window leaves no controls or measurements from the
  // previous one.
  reference_ = Rect{};
  if (window == nullptr || !windows_.IsWindow(window)) return;
  reference_ = windows_.OuterRect(window);
  for (WindowHandle child : windows_.Children(window)) {
    // Both codes start at 0, which scales every edge in proportion until SetAnchor changes them.
    controls_.push_back(AnchoredControl{windows_.ChildRect(window, child), child, 0, 0});
  }
}

bool AnchorLayout::SetAnchor(WindowHandle control, int horizontalCode, int verticalCode) {
  if (control == nullptr) return false;
  for (AnchoredControl& record : controls_) {
    if (record.window == control) {
      record.horizontal = horizontalCode;
      record.vertical = verticalCode;
      return true;
    }
  }
  // Children created after Attach have no record and end up here.
  return false;
}

void AnchorLayout::Reposition() {
  if (window_ == nullptr || !windows_.IsWindow(window_)) return;
  // Only the extents are used below, so moving the window without resizing it puts the controls
  // back at their recorded places.
  const Rect current = windows_.OuterRect(window_);
  const int referenceWidth = Extent(reference_.left, reference_.right);
  const int referenceHeight = Extent(reference_.top, reference_.bottom);
  const int width = Extent(current.left, current.right);
  const int height = Extent(current.top, current.bottom);
  // Every control is laid out afresh from its snapshot and moved by a call of its own.
  for (const AnchoredControl& record : controls_) {
    windows_.Move(record.window,
                  ComputeAnchoredRect(record.rect, record.horizontal, record.vertical,
                                      referenceWidth, referenceHeight, width, height));
  }
}

}  // namespace velmora

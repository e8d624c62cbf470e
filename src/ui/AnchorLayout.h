#pragma once

#include <vector>

namespace velmora {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// Anchor codes are bit sets, alike for both directions (near edge = left or top).
enum AnchorBits : int {
  AnchorKeepSize = 1,   // the control keeps its recorded extent
  AnchorHoldNear = 2,   // the near edge keeps its recorded coordinate
  AnchorFollowFar = 4,  // the far edge keeps its distance from the window's far side
};

// The codes the windows register: fixed, moves with the far side, stretches.
inline constexpr int kAnchorFixed = AnchorKeepSize | AnchorHoldNear;     // 3
inline constexpr int kAnchorFollow = AnchorKeepSize | AnchorFollowFar;   // 5
inline constexpr int kAnchorStretch = AnchorHoldNear | AnchorFollowFar;  // 6

// Where a control recorded at `recorded` goes when the window's outer size changes from
// referenceWidth x referenceHeight to width x height. A code without any bit scales the
// edges by the ratio of the extents, truncated toward zero; a zero reference extent counts
// as a ratio of 1 in that direction, so scaled edges then keep their recorded coordinates.
// Results beyond the range of int are clamped to it.
Rect ComputeAnchoredRect(const Rect& recorded, int horizontalCode, int verticalCode,
                         int referenceWidth, int referenceHeight, int width, int height);

// An opaque window identity supplied by the window system.
using WindowHandle = const void*;

// The window services the layout needs; a thin adapter supplies them for real windows.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Whether the handle names a window that still exists.
  virtual bool IsWindow(WindowHandle window) const = 0;
  // The whole window's outer rectangle (frame included); only its size is used.
  virtual Rect OuterRect(WindowHandle window) const = 0;
  // The window's direct children, top of the child order first.
  virtual std::vector<WindowHandle> Children(WindowHandle window) const = 0;
  // A child's outer rectangle in the client coordinates of the window.
  virtual Rect ChildRect(WindowHandle window, WindowHandle child) const = 0;
  // Moves and sizes a child (client coordinates of its window) and repaints it.
  virtual void Move(WindowHandle child, const Rect& rect) = 0;
};

// Keeps a window's controls anchored: a snapshot of the window and its children is taken
// once by Attach, and every Reposition lays the controls out afresh from that snapshot.
class AnchorLayout {
 public:
  explicit AnchorLayout(WindowSystem& windows);

  // Records the window and, if it exists, snapshots it and its children (codes 0).
  void Attach(WindowHandle window);
  // Sets both codes of the first record of that control; false when there is none (a null
  // handle, or a control that was not a child of the window when it was attached).
  bool SetAnchor(WindowHandle control, int horizontalCode, int verticalCode);
  // Moves every recorded control for the window's current size; nothing when the window
  // was never attached or no longer exists.
  void Reposition();

 private:
  struct AnchoredControl {
    Rect rect;
    WindowHandle window = nullptr;
    int horizontal = 0;
    int vertical = 0;
  };

  WindowSystem& windows_;
  std::vector<AnchoredControl> controls_;
  WindowHandle window_ = nullptr;
  Rect reference_;
};

}  // namespace velmora

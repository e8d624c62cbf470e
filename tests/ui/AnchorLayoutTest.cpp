/*
 * Checks the anchor layout against an in-memory window system, so no real window is needed. The
 * fixture tests build a dialog with ten controls, attach the layout, register codes, then resize
 * the dialog and reposition. They compare the resulting rectangles and the log of moves with
 * values worked out from the original positions. The parameterized tests at the end call the
 * rectangle calculation directly, covering the codes and the rounding one case at a time.
 * Attaching must come before registering, because codes go to the controls recorded by the
 * snapshot.
 */
#include "ui/AnchorLayout.h"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// A window system of plain rectangles: dialogs with an outer rectangle, children with a
// rectangle in their dialog's client coordinates.
class FakeWindows : public WindowSystem {
 public:
  WindowHandle AddDialog(const Rect& outer) {
    windows_.push_back(Window{outer, true, {}});
    // The handle is the address of the stored element, which is why the container must never
    // relocate its elements.
    return &windows_.back();
  }
  WindowHandle AddChild(WindowHandle dialog, const Rect& rect) {
    windows_.push_back(Window{rect, true, {}});
    Get(dialog).children.push_back(&windows_.back());
    return &windows_.back();
  }
  void Resize(WindowHandle dialog, int width, int height) {
    // The top left corner stays put, so only the size changes.
    Rect& outer = Get(dialog).rect;
    outer.right = outer.left + width;
    outer.bottom = outer.top + height;
  }
  // The entry is only marked dead, not erased, so its handle and its children can still be looked
  // up.
  void Destroy(WindowHandle dialog) { Get(dialog).alive = false; }
  Rect RectOf(WindowHandle child) const { return Get(child).rect; }

  std::vector<WindowHandle> moves;  // every Move, in call order

  bool IsWindow(WindowHandle window) const override {
    for (const Window& known : windows_) {
      // Compares addresses without reading through the handle, so a pointer to something else
      // entirely can be asked about.
      if (&known == window) return known.alive;
    }
    return false;
  }
  Rect OuterRect(WindowHandle window) const override { return Get(window).rect; }
  std::vector<WindowHandle> Children(WindowHandle window) const override {
    return Get(window).children;
  }
  Rect ChildRect(WindowHandle, WindowHandle child) const override { return Get(child).rect; }
  void Move(WindowHandle child, const Rect& rect) override {
    // Logged even when the rectangle stays the same, so tests can count calls and not just
    // changes.
    moves.push_back(child);
    Get(child).rect = rect;
  }

 private:
  struct Window {
    Rect rect;
    bool alive;
    std::vector<WindowHandle> children;
  };
  static Window& Get(WindowHandle window) {
    // Handles are pointers to const void, hence both casts. There is no check: the handle must
    // have come from this class.
    return *static_cast<Window*>(const_cast<void*>(window));
  }

  // A deque keeps references to its elements valid when it grows at the end; a vector could move
  // them and break the handles given out.
  std::deque<Window> windows_;
};

struct ControlRow {
  // Only used to label failure messages.
  const char* name;
  Rect rect;
  int horizontal;
  int vertical;
};

// The main window: its controls, where they sit and the codes they register, in that order.
const std::vector<ControlRow> kMainWindow = {
    {"Edit list", {10, 10, 90, 33}, 3, 3},
    {"Browse...", {100, 10, 180, 33}, 3, 3},
    {"the hint text", {190, 14, 300, 30}, 3, 3},
    {"the list path", {10, 40, 480, 56}, 6, 3},
    {"Search", {10, 300, 90, 323}, 3, 5},
    {"Export search results...", {100, 300, 260, 323}, 3, 5},
    {"Options", {320, 300, 400, 323}, 5, 5},
    {"Close", {405, 300, 485, 323}, 5, 5},
    {"the results tree", {10, 62, 485, 260}, 6, 6},
    {"the progress bar", {10, 270, 485, 290}, 6, 5},
};

// The outer size for which the rectangles above hold. "Options", for instance, ends at 400, 100
// short of the right edge.
constexpr int kReferenceWidth = 500;
constexpr int kReferenceHeight = 350;

class MainWindowLayoutTest : public ::testing::Test {
 protected:
  MainWindowLayoutTest() : layout_(windows_) {
    // The screen position of the dialog plays no part; only its size does.
    dialog_ = windows_.AddDialog({200, 100, 200 + kReferenceWidth, 100 + kReferenceHeight});
    // Controls are only created here, not attached, so a test can add more children or skip
    // attaching. Index i in controls_ matches row i of the table.
    for (const ControlRow& row : kMainWindow) {
      controls_.push_back(windows_.AddChild(dialog_, row.rect));
    }
  }

  void AttachAndRegister() {
    layout_.Attach(dialog_);
    for (std::size_t i = 0; i < kMainWindow.size(); ++i) {
      const ControlRow& row = kMainWindow[i];
      EXPECT_TRUE(layout_.SetAnchor(controls_[i], row.horizontal, row.vertical)) << row.name;
    }
  }

  void ResizeTo(int width, int height) {
    // The layout isn't told of the new size; it has to read it from the window system in
    // Reposition.
    windows_.Resize(dialog_, width, height);
    layout_.Reposition();
  }

  // Declared before layout_, which is constructed from it: members are initialized in order of
  // declaration.
  FakeWindows windows_;
  AnchorLayout layout_;
  WindowHandle dialog_ = nullptr;
  std::vector<WindowHandle> controls_;
};

struct EdgeShift {
  // Left or top; farEdge is right or bottom.
  int nearEdge;
  int farEdge;
};

// How a fixed (3), following (5) and stretching (6) control's edges move when the window's
// extent changes by delta.
EdgeShift ShiftFor(int code, int delta) {
  if (code == 5) return {delta, delta};
  if (code == 6) return {0, delta};
  return {0, 0};
}

TEST_F(MainWindowLayoutTest, KeepsEveryControlAnchoredThroughSizeChanges) {
  AttachAndRegister();
  const struct {
    int dx;
    int dy;
  } changes[] = {{100, 0}, {0, 50}, {100, 50}, {-60, -40}, {-16, 0}};
  // The sizes follow one another without a reset, yet each expectation starts from the original
  // rectangle, so drift between steps would show. For {100, 50}, "Options" must go from 320..400
  // to 420..500 across and from 300..323 to 350..373 down.
  for (const auto& change : changes) {
    ResizeTo(kReferenceWidth + change.dx, kReferenceHeight + change.dy);
    for (std::size_t i = 0; i < kMainWindow.size(); ++i) {
      const ControlRow& row = kMainWindow[i];
      const EdgeShift h = ShiftFor(row.horizontal, change.dx);
      const EdgeShift v = ShiftFor(row.vertical, change.dy);
      const Rect expected{row.rect.left + h.nearEdge, row.rect.top + v.nearEdge,
                          row.rect.right + h.farEdge, row.rect.bottom + v.farEdge};
      EXPECT_EQ(windows_.RectOf(controls_[i]), expected)
          << row.name << " after " << change.dx << " x " << change.dy;
    }
  }
}

TEST_F(MainWindowLayoutTest, MovesEachControlByItsOwnCallInListOrder) {
  AttachAndRegister();
  ResizeTo(600, 400);
  // Equality means one move per control and none from attaching. Controls with code 3 are included
  // although their rectangles don't change.
  EXPECT_EQ(windows_.moves, controls_);
}

TEST_F(MainWindowLayoutTest, ReferenceSizeRestoresEveryRectangleExactly) {
  // An unregistered control (code 0) scales and comes back too.
  const Rect scaledRect{7, 9, 123, 201};
  // Added before attaching, so the snapshot includes it.
  const WindowHandle scaled = windows_.AddChild(dialog_, scaledRect);
  AttachAndRegister();
  // 160 x 28 is about what a minimized window measures.
  const std::pair<int, int> sizes[] = {{733, 411}, {250, 120}, {160, 28}, {1000, 1000}};
  // Tiny sizes lose precision: at width 250 the left edge 7 becomes 3.5, cut to 3, and doubling
  // that would give 6. Only a layout that computes from the recorded rectangle returns to 7.
  for (const auto& [width, height] : sizes) ResizeTo(width, height);
  ResizeTo(kReferenceWidth, kReferenceHeight);
  for (std::size_t i = 0; i < kMainWindow.size(); ++i) {
    EXPECT_EQ(windows_.RectOf(controls_[i]), kMainWindow[i].rect) << kMainWindow[i].name;
  }
  EXPECT_EQ(windows_.RectOf(scaled), scaledRect);
}

TEST_F(MainWindowLayoutTest, RepositionBeforeAttachMovesNothing) {
  windows_.Resize(dialog_, 900, 900);
  // The fixture created the dialog and its controls, but the layout has never been given them.
  layout_.Reposition();
  EXPECT_TRUE(windows_.moves.empty());
}

TEST_F(MainWindowLayoutTest, RepositionAfterTheWindowIsGoneMovesNothing) {
  AttachAndRegister();
  // Registration came first, so the layout holds records and must notice for itself that the
  // window has gone.
  windows_.Destroy(dialog_);
  layout_.Reposition();
  EXPECT_TRUE(windows_.moves.empty());
}

TEST_F(MainWindowLayoutTest, AttachToAHandleThatIsNoWindowRecordsNothing) {
  // A valid address that the fake doesn't know, so IsWindow answers false.
  const int notAWindow = 0;
  layout_.Attach(&notAWindow);
  // Refused although the control exists, since the failed attach left no record to put the code
  // in.
  EXPECT_FALSE(layout_.SetAnchor(controls_[0], 3, 3));
  layout_.Reposition();
  EXPECT_TRUE(windows_.moves.empty());
}

TEST_F(MainWindowLayoutTest, UnknownControlChangesNoRecord) {
  // A control of another window is not among the snapshot's records.
  const WindowHandle elsewhere = windows_.AddDialog({0, 0, 100, 100});
  const WindowHandle stranger = windows_.AddChild(elsewhere, kMainWindow[0].rect);
  layout_.Attach(dialog_);
  EXPECT_FALSE(layout_.SetAnchor(stranger, 3, 3));
  EXPECT_FALSE(layout_.SetAnchor(nullptr, 3, 3));
  // Every control, the "Edit list" button among them, kept code 0 and scales.
  ResizeTo(2 * kReferenceWidth, kReferenceHeight);
  // Doubling the width turns 10..90 into 20..180. The height is unchanged, so 10..33 stays. Code 3
  // would have left the whole rectangle alone.
  EXPECT_EQ(windows_.RectOf(controls_[0]), (Rect{20, 10, 180, 33}));
}

TEST_F(MainWindowLayoutTest, SecondAttachTakesAFreshSnapshotAndDropsTheCodes) {
  AttachAndRegister();
  ResizeTo(kReferenceWidth + 100, kReferenceHeight);
  const Rect options = windows_.RectOf(controls_[6]);
  // Shows code 5 at work before the second attach: 320..400 moved by 100.
  ASSERT_EQ(options, (Rect{420, 300, 500, 323}));

  layout_.Attach(dialog_);  // reference is now 600 wide, "Options" at 420..500
  ResizeTo(2 * (kReferenceWidth + 100), kReferenceHeight);
  // With the codes dropped the control scales by 1200 / 600 = 2. Had code 5 survived, it would
  // have moved by 600 to 1020..1100.
  EXPECT_EQ(windows_.RectOf(controls_[6]), (Rect{840, 300, 1000, 323}));
}

struct AnchorCase {
  // Also becomes the suffix of the test's name, so it must be unique within the suite and made of
  // letters, digits or underscores.
  const char* name;
  Rect recorded;
  int horizontal;
  int vertical;
  int referenceWidth;
  int referenceHeight;
  int width;
  int height;
  Rect expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in place of
// the raw bytes.
void PrintTo(const AnchorCase& c, std::ostream* os) {
  *os << c.name;
}

class ComputeAnchoredRectTest : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(ComputeAnchoredRectTest, PlacesTheEdges) {
  const AnchorCase& c = GetParam();
  // Code 4, for example, takes 7 * 1.5 = 10.5, cut to 10, for the left edge and 51 + 100 = 151 for
  // the right. With a zero reference the factor is 1 but the change is the full new extent, so
  // code 5 moves 7 to 307.
  EXPECT_EQ(ComputeAnchoredRect(c.recorded, c.horizontal, c.vertical, c.referenceWidth,
                                c.referenceHeight, c.width, c.height),
            c.expected);
}

// A control at 7..51 in a 200 x 200 window; 300 x 260 makes dx 100, dy 60, fx 1.5, fy 1.3.
INSTANTIATE_TEST_SUITE_P(
    Codes, ComputeAnchoredRectTest,
    ::testing::Values(
        AnchorCase{"Code0Doubles", {7, 7, 51, 51}, 0, 0, 200, 200, 400, 400, {14, 14, 102, 102}},
        AnchorCase{"Code0Truncates", {7, 7, 51, 51}, 0, 0, 200, 200, 300, 300, {10, 10, 76, 76}},
        AnchorCase{"Code0TruncatesTowardZero",
                   {-7, -7, 51, 51},
                   0,
                   0,
                   200,
                   200,
                   300,
                   300,
                   {-10, -10, 76, 76}},
        AnchorCase{"Code3Fixed", {7, 7, 51, 51}, 3, 3, 200, 200, 300, 260, {7, 7, 51, 51}},
        AnchorCase{"Code5Follows", {7, 7, 51, 51}, 5, 5, 200, 200, 300, 260, {107, 67, 151, 111}},
        AnchorCase{"Code6Stretches", {7, 7, 51, 51}, 6, 6, 200, 200, 300, 260, {7, 7, 151, 111}},
        AnchorCase{"Code7ActsLike6", {7, 7, 51, 51}, 7, 7, 200, 200, 300, 260, {7, 7, 151, 111}},
        AnchorCase{
            "Code1ScalesNearKeepsSize", {7, 7, 51, 51}, 1, 1, 200, 200, 300, 260, {10, 9, 54, 53}},
        AnchorCase{
            "Code2HoldsNearScalesFar", {7, 7, 51, 51}, 2, 2, 200, 200, 300, 260, {7, 7, 76, 66}},
        AnchorCase{"Code4ScalesNearFollowsFar",
                   {7, 7, 51, 51},
                   4,
                   4,
                   200,
                   200,
                   300,
                   260,
                   {10, 9, 151, 111}},
        AnchorCase{"DirectionsAreIndependent",
                   {7, 7, 51, 51},
                   5,
                   0,
                   200,
                   200,
                   300,
                   400,
                   {107, 14, 151, 102}},
        AnchorCase{"ShrinkFollowsAndStretches",
                   {100, 100, 150, 150},
                   5,
                   6,
                   200,
                   200,
                   160,
                   170,
                   {60, 100, 110, 120}},
        AnchorCase{
            "ZeroReferenceScalesByOne", {7, 7, 51, 51}, 0, 0, 0, 0, 300, 260, {7, 7, 51, 51}},
        AnchorCase{
            "ZeroReferenceStillFollows", {7, 7, 51, 51}, 5, 6, 0, 0, 300, 260, {307, 7, 351, 311}}),
    [](const ::testing::TestParamInfo<AnchorCase>& param) { return param.param.name; });

}  // namespace
}  // namespace velmora

// Ranges of dialog controls: their bounding rectangle, shown, enabled and moved together, and one
// range taking another's place.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/dlgrange.h"
#include "common/testdata/test_dialog.h"

// Found by argument lookup only at the rectangle's own (global) scope.
static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static void PrintTo(const RECT& r, std::ostream* os) {
  *os << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

namespace {

// A row of three controls (10 label, 11 edit, 12 button) and a second row (13, 14).
class Ranges : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(*dialog_, nullptr);
    dialog_.Add(TEXT("STATIC"), TEXT("Breite"), 0, 10, 10, 50, 20, 10);
    dialog_.Add(TEXT("EDIT"), TEXT("210"), 0, 70, 10, 60, 20, 11);
    dialog_.Add(TEXT("BUTTON"), TEXT("mm"), 0, 140, 12, 40, 24, 12);
    dialog_.Add(TEXT("STATIC"), TEXT("Höhe"), 0, 10, 40, 50, 20, 13);
    dialog_.Add(TEXT("EDIT"), TEXT("297"), 0, 70, 40, 60, 20, 14);
  }
  TestDialog dialog_;
};

TEST_F(Ranges, BoundingRectangleOfTheVisibleControls) {
  struct Case {
    int first, last;
    int hidden;  // id hidden first, or 0
    RECT rect;
    int width;
  } cases[] = {
      {10, 12, 0, {10, 10, 180, 36}, 170},
      {10, 12, 12, {10, 10, 130, 30}, 120},                  // hidden controls do not count
      {12, 13, 0, {10, 12, 180, 60}, 170},
      {13, 99, 0, {10, 40, 130, 60}, 120},                   // the last id is never met: to the last sibling
      {12, 12, 12, {32767, 32767, -32768, -32768}, -65535},  // nothing visible: the rectangle stays inverted
      {77, 99, 0, {32767, 32767, -32768, -32768}, -65535},   // no first control: no range
  };
  for (const Case& c : cases) {
    for (int id = 10; id <= 14; ++id) ShowWindow(dialog_.Item(id), id == c.hidden ? SW_HIDE : SW_SHOW);
    RECT r;
    EXPECT_EQ(GetDlgItemRangeRect(*dialog_, c.first, c.last, &r), c.width) << c.first << "-" << c.last;
    EXPECT_EQ(r, c.rect) << c.first << "-" << c.last;
  }
}

TEST_F(Ranges, ShowsAndEnablesTogether) {
  struct Case {
    int show, enable;
    bool visible, enabled;
  } cases[] = {
      {0, -1, false, false}, {1, -1, true, true}, {1, 0, true, false}, {0, 1, false, true},
      {-1, -1, false, true},  // leaves both as the previous case left them
      {-1, 0, false, false},
  };
  for (const Case& c : cases) {
    ShowDlgItemRange(*dialog_, 11, 13, c.show, c.enable);
    for (int id = 11; id <= 13; ++id) {
      EXPECT_EQ(IsWindowVisible(dialog_.Item(id)) != 0, c.visible) << c.show << " " << c.enable << " " << id;
      EXPECT_EQ(IsWindowEnabled(dialog_.Item(id)) != 0, c.enabled) << c.show << " " << c.enable << " " << id;
    }
    EXPECT_TRUE(IsWindowVisible(dialog_.Item(10)) && IsWindowVisible(dialog_.Item(14))) << "outside the range";
  }
  EnableDlgItemRange(*dialog_, 12, 14, 1);
  EXPECT_TRUE(IsWindowEnabled(dialog_.Item(12)) && IsWindowEnabled(dialog_.Item(14)));
  EXPECT_FALSE(IsWindowVisible(dialog_.Item(12))) << "visibility stays";
  EXPECT_FALSE(IsWindowEnabled(dialog_.Item(11)));
}

TEST_F(Ranges, MovesAndCentres) {
  ShowWindow(dialog_.Item(12), SW_HIDE);
  EXPECT_EQ(OffsetDlgItemRange(*dialog_, 11, 12, 5, 7), 12);
  EXPECT_EQ(dialog_.Rect(11), (RECT{75, 17, 135, 37}));
  EXPECT_EQ(dialog_.Rect(12), (RECT{145, 19, 185, 43})) << "hidden controls move too";
  EXPECT_EQ(dialog_.Rect(13), (RECT{10, 40, 60, 60}));
  EXPECT_EQ(OffsetDlgItemRange(*dialog_, 13, 99, 0, 1), 0) << "the last id was not met";
  EXPECT_EQ(dialog_.Rect(14), (RECT{70, 41, 130, 61}));

  // Through a deferred batch, nothing moves before the batch ends.
  HDWP batch = BeginDeferWindowPos(2);
  ASSERT_NE(batch, nullptr);
  OffsetDlgItemRange(*dialog_, 13, 14, 0, -1, &batch);
  OffsetDlgItem(*dialog_, 10, 3, 0, &batch);
  EXPECT_EQ(dialog_.Rect(14).top, 41);
  EXPECT_EQ(dialog_.Rect(10).left, 10);
  EndDeferWindowPos(batch);
  EXPECT_EQ(dialog_.Rect(14).top, 40);
  EXPECT_EQ(dialog_.Rect(13).top, 40);
  EXPECT_EQ(dialog_.Rect(10).left, 13);
  OffsetDlgItem(*dialog_, 10, -3, 2);
  EXPECT_EQ(dialog_.Rect(10), (RECT{10, 12, 60, 32}));

  // The visible part of 10..12 spans 10..135 (125 wide): centred across 0..300 it starts at 87.
  CenterDlgItemRangeInRect(*dialog_, 10, 12, RECT{0, 0, 300, 100}, 3);
  EXPECT_EQ(dialog_.Rect(10), (RECT{87, 15, 137, 35}));
  EXPECT_EQ(dialog_.Rect(11).left, 152);
  RECT client;
  GetClientRect(*dialog_, &client);
  CenterDlgItemRangeH(*dialog_, 13, 14, 0);
  EXPECT_EQ(dialog_.Rect(13).left, (client.right - 120) / 2);
}

// A frame (20) holding a label (21) and a first range (22, 23); the second range (24, 25) lies
// inside the frame or below it.
struct FrameCase {
  const char* name;
  int second_top;       // top of the second range
  int label_x;          // the label's left edge (beyond the frame's right edge: outside it)
  bool label_visible;
  int dy;               // expected move of the second range and growth of the frame, before the edge
  bool with_edge;       // the platform's edge height is added
};

TEST(RangeBelow, TakesTheFirstRangesPlaceAndFitsTheFrame) {
  const int edge = GetSystemMetrics(SM_CYEDGE);
  const FrameCase cases[] = {
      // Inside the frame: straight into the first range's place.
      {"inside", 150, 20, true, 120 - 150, false},
      // Below the frame: under the label, keeping the first range's margin to the frame's bottom
      // (115 + (200 - 140) - 210).
      {"below, under the label", 210, 20, true, -35, true},
      // The label hidden: the walk stops at the frame itself (200 + 60 - 210).
      {"below, label hidden", 210, 20, false, 50, true},
      // The label outside the frame: the first range's height.
      {"below, label outside", 210, 300, true, -20, false},
  };
  for (const FrameCase& c : cases) {
    TestDialog dialog(420, 320);
    dialog.Add(TEXT("BUTTON"), TEXT("Ränder"), BS_GROUPBOX, 5, 100, 280, 100, 20);
    dialog.Add(TEXT("STATIC"), TEXT("Oben"), c.label_visible ? 0 : 0, c.label_x, 105, 40, 10, 21);
    if (!c.label_visible) ShowWindow(dialog.Item(21), SW_HIDE);
    dialog.Add(TEXT("STATIC"), TEXT("Links"), 0, 20, 120, 40, 20, 22);
    dialog.Add(TEXT("EDIT"), TEXT("10"), 0, 70, 120, 40, 20, 23);
    dialog.Add(TEXT("STATIC"), TEXT("Rechts"), 0, 20, c.second_top, 40, 20, 24);
    dialog.Add(TEXT("EDIT"), TEXT("10"), 0, 70, c.second_top, 40, 20, 25);
    MoveDlgItemRangeBelow(*dialog, 20, 22, 23, 24, 25);
    const int dy = c.dy + (c.with_edge ? edge : 0);
    EXPECT_EQ(dialog.Rect(24).top, c.second_top + dy) << c.name;
    EXPECT_EQ(dialog.Rect(25).top, c.second_top + dy) << c.name;
    EXPECT_EQ(dialog.Rect(20), (RECT{5, 100, 285, 200 + dy})) << c.name;
    for (int id : {22, 23}) {
      EXPECT_FALSE(IsWindowVisible(dialog.Item(id))) << c.name;
      EXPECT_FALSE(IsWindowEnabled(dialog.Item(id))) << c.name;
    }
  }
  // Without a frame the second range simply takes the first's place.
  TestDialog dialog;
  dialog.Add(TEXT("STATIC"), TEXT("A"), 0, 20, 120, 40, 20, 22);
  dialog.Add(TEXT("STATIC"), TEXT("B"), 0, 20, 180, 40, 20, 24);
  MoveDlgItemRangeBelow(*dialog, 0, 22, 22, 24, 24);
  EXPECT_EQ(dialog.Rect(24).top, 120);
}

TEST(RangeAlign, TheSecondRangeTakesTheFirstsLeftEdge) {
  TestDialog dialog;
  dialog.Add(TEXT("STATIC"), TEXT("Dateiname"), 0, 10, 10, 60, 20, 30);
  dialog.Add(TEXT("EDIT"), TEXT(""), 0, 80, 10, 60, 20, 31);
  dialog.Add(TEXT("STATIC"), TEXT("Ordner"), 0, 150, 40, 60, 20, 32);
  dialog.Add(TEXT("EDIT"), TEXT(""), 0, 220, 40, 60, 20, 33);
  AlignDlgItemRanges(*dialog, 30, 31, 32, 33);
  EXPECT_EQ(dialog.Rect(32), (RECT{10, 40, 70, 60}));
  EXPECT_EQ(dialog.Rect(33), (RECT{80, 40, 140, 60}));
  EXPECT_FALSE(IsWindowVisible(dialog.Item(30)) || IsWindowVisible(dialog.Item(31)));
  EXPECT_FALSE(IsWindowEnabled(dialog.Item(30)) || IsWindowEnabled(dialog.Item(31)));
}

}  // namespace

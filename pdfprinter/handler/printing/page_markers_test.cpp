// Page markers on a shown window: the strips under a frame are kept and put back (also after the
// contents scrolled), or given up so that the window repaints them.
#include <windows.h>

#include <gtest/gtest.h>

#include "handler/printing/page_markers.h"

namespace {

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

class Markers : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "QfPageMarkersTest";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(WS_EX_TOPMOST, "QfPageMarkersTest", "", WS_POPUP | WS_VISIBLE, 50, 50, 200, 200, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    UpdateWindow(window_);
    Pump();
    dc_ = GetDC(window_);
  }
  void TearDown() override {
    ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  }
  // Every row its own green, so that a strip put back in another place shows it.
  void Rows() {
    for (int y = 0; y < 200; ++y) {
      HBRUSH brush = CreateSolidBrush(RGB(0, y, 100));
      const RECT row = {0, y, 200, y + 1};
      FillRect(dc_, &row, brush);
      DeleteObject(brush);
    }
    GdiFlush();
  }
  void Black() {
    const RECT all = {0, 0, 200, 200};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    GdiFlush();
  }
  COLORREF At(int x, int y) {
    GdiFlush();
    return GetPixel(dc_, x, y);
  }
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(Markers, AFrameIsPutBackWhereItWasTaken) {
  CPageMarkers markers;
  EXPECT_EQ(markers.Redraw(0), 1) << "nothing saved";
  Rows();
  ASSERT_EQ(markers.SaveFrame(window_, dc_, RECT{20, 20, 120, 120}, 3), 4);
  EXPECT_EQ(markers.GetCount(), 4);
  EXPECT_EQ(markers.GetWindow(), window_);
  Black();
  EXPECT_EQ(markers.Redraw(0), 0);
  EXPECT_EQ(markers.GetCount(), 0);
  EXPECT_EQ(At(21, 60), RGB(0, 60, 100)) << "left strip";
  EXPECT_EQ(At(118, 90), RGB(0, 90, 100)) << "right strip";
  EXPECT_EQ(At(60, 21), RGB(0, 21, 100)) << "top strip";
  EXPECT_EQ(At(60, 118), RGB(0, 118, 100)) << "bottom strip";
  EXPECT_EQ(At(60, 60), RGB(0, 0, 0)) << "inside the frame nothing was kept";
}

TEST_F(Markers, AfterScrollingTheStripsComeBackHigher) {
  CPageMarkers markers;
  Rows();
  ASSERT_EQ(markers.SaveFrame(window_, dc_, RECT{20, 60, 120, 160}, 3), 4);
  Black();
  EXPECT_EQ(markers.Offset(0, -40), 4);
  EXPECT_EQ(markers.GetPosition(0).y, 20);
  markers.Redraw(0);
  // The left strip, taken at rows 60..159, now lies at rows 20..119 with its old colours.
  EXPECT_EQ(At(21, 50), RGB(0, 90, 100));
  EXPECT_EQ(At(60, 118), RGB(0, 158, 100)) << "bottom strip";
  EXPECT_EQ(At(21, 150), RGB(0, 0, 0)) << "where it was taken nothing comes back";
}

TEST_F(Markers, DiscardedAreasArePaintedByTheWindow) {
  CPageMarkers markers;
  Rows();
  ASSERT_EQ(markers.SaveFrame(window_, dc_, RECT{20, 20, 120, 120}, 3), 4);
  Black();
  markers.Discard(1);
  Pump();
  EXPECT_EQ(markers.GetCount(), 0);
  EXPECT_EQ(At(21, 60), RGB(255, 255, 255)) << "the window's own background";
  EXPECT_EQ(At(60, 60), RGB(0, 0, 0)) << "only the strips were repainted";
}

}  // namespace

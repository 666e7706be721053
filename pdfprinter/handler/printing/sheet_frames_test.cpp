// The page frame, the sample page and the focus frame, drawn on a memory canvas and on a window.
#include <windows.h>

#include <gtest/gtest.h>

#include "handler/printing/sheet_frames.h"

namespace {

// Neither black, white nor the grey of the sample lines, so a pixel still red shows that nothing
// was drawn there.
constexpr COLORREF kRed = RGB(255, 0, 0);

// A 24-bit canvas filled red.
class Canvas {
 public:
  Canvas(int w, int h) : dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT all = {0, 0, w, h};
    FillRect(dc_, &all, red);
    DeleteObject(red);
  }
  ~Canvas() {
    // The bitmap has to leave the context before it can be deleted.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const {
    // GDI may batch drawing calls; the flush completes them before the pixel is read.
    GdiFlush();
    return GetPixel(dc_, x, y);
  }

 private:
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// With a corner of 10 the fold is the triangle (110, 20), (110, 29), (119, 29), which holds (112,
// 25). The cut-off part beyond its diagonal holds (118, 21). Both are checked with and without
// fill, since only the page's inside depends on it.
TEST(SheetFrames, APageFrameHasAFoldedCorner) {
  for (int fill : {1, 0}) {
    Canvas canvas(200, 300);
    const RECT page = {20, 20, 120, 220};
    DrawPageFrame(canvas.dc(), page, fill);
    EXPECT_EQ(canvas.At(20, 100), RGB(0, 0, 0)) << "left edge";
    EXPECT_EQ(canvas.At(70, 219), RGB(0, 0, 0)) << "bottom edge";
    EXPECT_EQ(canvas.At(119, 100), RGB(0, 0, 0)) << "right edge below the fold";
    EXPECT_EQ(canvas.At(70, 100), fill ? RGB(255, 255, 255) : kRed) << "inside, fill " << fill;
    EXPECT_EQ(canvas.At(112, 25), RGB(255, 255, 255)) << "the fold";
    EXPECT_EQ(canvas.At(118, 21), GetSysColor(COLOR_BTNFACE)) << "the corner cut off";
    EXPECT_EQ(canvas.At(125, 21), kRed) << "nothing beyond the page";
  }
}

TEST(SheetFrames, TheSamplePageShowsGreyLinesAndItsNumber) {
  Canvas canvas(300, 400);
  const RECT page = {0, 0, 300, 400};
  FillRect(canvas.dc(), &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawSamplePage(canvas.dc(), page, 0, "DejaVu Sans");
  // b = 30, d = 40, pitch (400 - 80) / 14 = 22: lines at 40, 62, 84, ...
  EXPECT_EQ(canvas.At(150, 84), RGB(0x80, 0x80, 0x80));
  EXPECT_EQ(canvas.At(150, 85), RGB(255, 255, 255));
  // Lines stop at x = 300 - 30 = 270.
  EXPECT_EQ(canvas.At(275, 84), RGB(255, 255, 255)) << "lines end a tenth from the edge";
  // The label: black, with the number in white inside it.
  EXPECT_EQ(canvas.At(32, 44), RGB(0, 0, 0));
  int white = 0;
  for (int y = 41; y < 70; ++y)
    for (int x = 31; x < 60; ++x) white += canvas.At(x, y) == RGB(255, 255, 255);
  EXPECT_GT(white, 3) << "the number is written";
}

// The sheet starts 5 pixels left of the window, so growing it by 10 gives {-15, 10, 110, 110}, and
// clipping to the client area moves only the left edge, to 0. The window supplies just the client
// size and the class brush; the drawing lands on the canvas.
TEST(SheetFrames, TheFocusFrameStaysInsideTheWindow) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  // White stands out against the red canvas, which makes the erased outline visible.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "QfSheetFramesTest";
  RegisterClassA(&wc);
  // A popup without border or caption has a client area as large as the window, 200 by 200.
  HWND window = CreateWindowExA(0, "QfSheetFramesTest", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  Canvas canvas(200, 200);
  RECT frame = DrawFocusFrame(window, canvas.dc(), RECT{-5, 20, 100, 100}, 0);
  EXPECT_EQ(frame.left, 0) << "cut at the window's edge";
  EXPECT_EQ(frame.top, 10);
  EXPECT_EQ(frame.right, 110);
  EXPECT_EQ(frame.bottom, 110);
  // The frame's right edge is exclusive, so its outline is the column x = 109.
  EXPECT_EQ(canvas.At(109, 50), RGB(255, 255, 255)) << "the old frame is erased with the class's brush";
  EXPECT_EQ(canvas.At(105, 50), kRed) << "what lies between frame and sheet stays";
  EXPECT_EQ(canvas.At(50, 50), kRed) << "the sheet itself is left alone";
  EXPECT_EQ(canvas.At(150, 150), kRed) << "nothing outside the frame";
  // An empty sheet returns before anything is drawn, even with the focus set.
  frame = DrawFocusFrame(window, canvas.dc(), RECT{0, 0, 0, 0}, 1);
  EXPECT_TRUE(IsRectEmpty(&frame));
  DestroyWindow(window);
}

}  // namespace

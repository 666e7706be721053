// Hand layout of windows, fitting rectangles, context menus, off-screen bitmaps, bold faces and window templates.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/dlgtemplate.h"
#include "common/fontweight.h"
#include "common/globals.h"
#include "common/menus.h"
#include "common/offscreen.h"
#include "common/pixelreader.h"
#include "common/rectfit.h"
#include "common/wndcenter.h"
#include "common/wndgeometry.h"
#include "common/testdata/rect_compare.h"

namespace {

// Runs the helpers against real windows, menus, bitmaps and resources and compares the outcome
// with values worked out by hand. The calculating helpers are fed from tables of cases, while the
// window tests share a fixture that builds a fresh parent and child for each test, so positions
// never carry over. Menu strings and dialog templates come from the module in
// CommonGlobals.ResourceModule, which has to be set first. The template test depends on order:
// LoadDialogTemplate must run before the resource is inspected and opened as a dialog.
constexpr double kPi = 3.14159265358979323846;

// FALSE leaves each message to the dialog manager's default handling, which is enough to create
// and destroy the window.
INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(RectFit, KeepsTheAspectRatioCentredInTheFrame) {
  // The smaller of the two scales decides. For 200 x 100 in the 100 x 40 frame it is 0.4, giving
  // 80 x 40; half of the 20 spare pixels goes to the left, so left is 10 + 10 = 20. The origin of
  // the rectangle being fitted has no influence, as the square at (5, 5) shows.
  struct Case {
    RECT frame, rect, fitted;
  } cases[] = {
      {{0, 0, 100, 100}, {0, 0, 200, 100}, {0, 25, 100, 75}},     // wide: full width
      {{0, 0, 100, 100}, {0, 0, 100, 200}, {25, 0, 75, 100}},     // high: full height
      {{0, 0, 100, 100}, {5, 5, 55, 55}, {0, 0, 100, 100}},       // square
      {{10, 20, 110, 60}, {0, 0, 200, 100}, {20, 20, 100, 60}},   // wide, but the frame is wider still
      {{0, 0, 40, 300}, {0, 0, 100, 200}, {0, 110, 40, 190}},     // high, but the frame is higher still
      {{0, 0, 100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}},             // no aspect ratio: left alone
  };
  for (const Case& c : cases) {
    RECT r = c.rect;
    FitRectKeepAspect(c.frame, &r);
    EXPECT_TRUE(r == c.fitted) << Show(c.rect) << " in " << Show(c.frame) << " gave " << Show(r);
  }
}

TEST(RectFit, RotatesAboutTheCentreAndCutsTowardZero) {
  // With y growing downward, a positive angle turns anticlockwise on the screen. For (15, 5) about
  // (5, 5) the offset (10, 0) becomes (0, -10), which gives (5, -5).
  struct Case {
    POINT p;
    double angle;
    int cx, cy;
    LONG x, y;
  } cases[] = {
      {{10, 0}, kPi / 2, 0, 0, 0, -10},
      {{10, 0}, kPi, 0, 0, -10, 0},
      {{15, 5}, kPi / 2, 5, 5, 5, -5},
      {{10, 0}, kPi / 4, 0, 0, 7, -7},  // 7.07 cut, not rounded
  };
  for (const Case& c : cases) {
    POINT out{};
    RotatePoint(&out, c.p, c.angle, c.cx, c.cy);
    EXPECT_EQ(out.x, c.x) << c.angle;
    EXPECT_EQ(out.y, c.y) << c.angle;
  }
  RECT r{1, 2, 3, 4};
  OffsetRect4(&r, RECT{10, 20, -30, 40});
  // Each edge gets its own offset, so the size changes too: right is 3 - 30 = -27 and bottom is 4
  // + 40 = 44.
  EXPECT_TRUE(r == (RECT{11, 22, -27, 44})) << Show(r);
}

TEST(PixelReader, ReadsMonochromeRowsAlignedTo16BitsWithPaletteColours) {
  // 10 pixels a row: 2 bytes of pixels, stride 2.
  BYTE rows[] = {0xA0, 0x40, 0x01, 0x80};  // row 0: 1010000001, row 1: 0000000110
  BITMAP bm{0, 10, 2, 2, 1, 1, rows};
  // RGBQUAD stores blue first, so entry 1 is expected back as RGB(0xDD, 0xEE, 0xFF).
  RGBQUAD palette[2] = {{0x30, 0x20, 0x10, 0}, {0xFF, 0xEE, 0xDD, 0}};
  CBitmapPixelReader reader(bm, palette);
  std::string bits;
  // Reset already delivers the first pixel, so its value is used before Next is called. The low
  // six bits of each row's second byte are padding and must not appear in the string.
  for (int b = reader.Reset(); b >= 0; b = reader.Next()) bits += static_cast<char>('0' + b);
  EXPECT_EQ(bits, "10100000010000000110");
  EXPECT_EQ(reader.Next(), -1);
  // Reset starts again even after the end was reached. Pixel 0 has bit 1 and so palette entry 1,
  // and pixel 1 has bit 0 and entry 0.
  EXPECT_EQ(reader.Reset(), 1);
  EXPECT_EQ(reader.Colour(), RGB(0xDD, 0xEE, 0xFF));
  EXPECT_EQ(reader.Next(), 0);
  EXPECT_EQ(reader.Colour(), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(CBitmapPixelReader::PaletteSize(1), 2);
  // The size is 2 to the power of the depth, 32768 for 15 bits; at 24 bits the pixels hold their
  // colours directly and no palette is needed.
  EXPECT_EQ(CBitmapPixelReader::PaletteSize(15), 32768);
  EXPECT_EQ(CBitmapPixelReader::PaletteSize(24), 0);
}

TEST(PixelReader, ReadsColourRowsAsStoredAndRefusesOtherDepths) {
  // 3 pixels of 24 bits: 9 bytes, stride 10.
  BYTE rows[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 10, 11, 12};
  BITMAP bm{0, 3, 2, 10, 1, 24, rows};
  CBitmapPixelReader reader(bm, nullptr);
  std::vector<COLORREF> colours;
  for (int b = reader.Reset(); b >= 0; b = reader.Next()) {
    // Colour pixels have no palette index, so 0 only means that a pixel is present and a negative
    // value still ends the loop.
    EXPECT_EQ(b, 0);
    colours.push_back(reader.Colour());
  }
  ASSERT_EQ(colours.size(), 6u);
  // The third pixel's bytes 7, 8, 9 are taken with the lowest byte first, without swapping red and
  // blue.
  EXPECT_EQ(colours[2], 0x090807u);
  EXPECT_EQ(colours[3], 0x0C0B0Au);  // the second row starts after the padding byte
  BITMAP eight{0, 3, 2, 4, 1, 8, rows};
  CBitmapPixelReader other(eight, nullptr);
  // An unsupported depth shows up as an immediate end, so the usual reading loop would run zero
  // times.
  EXPECT_EQ(other.Reset(), -1);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null name yields the module of the test executable, where the strings and templates are
    // looked up.
    CommonGlobals.ResourceModule = GetModuleHandleA(nullptr);
    parent_ = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 400, 300, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    child_ = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, parent_, nullptr, nullptr, nullptr);
    ASSERT_NE(child_, nullptr);
  }
  // Destroying the parent also destroys its children, including any that a test adds itself.
  void TearDown() override { DestroyWindow(parent_); }
  RECT InParent(HWND w) {
    RECT r;
    // EXPECT is needed here because the fatal ASSERT macros return without a value and cannot be
    // used in a function returning RECT.
    EXPECT_EQ(GetWindowRectInParent(w, &r), 1);
    return r;
  }
  HWND parent_ = nullptr, child_ = nullptr;
};

TEST_F(Windows, MoveSizeAndPlaceInTheParentsCoordinates) {
  EXPECT_TRUE(InParent(child_) == (RECT{10, 20, 40, 60}));
  // Starting from ones makes the clearing to zero visible.
  RECT r{1, 1, 1, 1};
  EXPECT_EQ(GetWindowRectInParent(nullptr, &r), 0);
  EXPECT_TRUE(r == (RECT{}));
  EXPECT_EQ(GetWindowRectInParent(parent_, &r), 0);  // no parent: screen coordinates
  EXPECT_EQ(r.left, 50);

  MoveWnd(child_, 5, 6);
  // The 30 x 40 size stays: 5 + 30 = 35 and 6 + 40 = 46.
  EXPECT_TRUE(InParent(child_) == (RECT{5, 6, 35, 46}));
  SizeWnd(child_, 50, 10);
  EXPECT_TRUE(InParent(child_) == (RECT{5, 6, 55, 16}));
  SetWndPosSize(child_, 1, 2, 3, 4);
  EXPECT_TRUE(InParent(child_) == (RECT{1, 2, 4, 6}));

  // Through a deferred batch nothing moves before the batch ends.
  HDWP defer = BeginDeferWindowPos(1);
  SetWndRect(child_, RECT{100, 110, 120, 150}, &defer);
  EXPECT_TRUE(InParent(child_) == (RECT{1, 2, 4, 6}));
  // DeferWindowPos can return a different handle, which SetWndRect stores back in defer; the batch
  // must be ended with that one.
  EndDeferWindowPos(defer);
  EXPECT_TRUE(InParent(child_) == (RECT{100, 110, 120, 150}));

  MoveWndOffscreen(child_);
  // The child is 20 x 40 by now, so it starts at -(20 + 1) and -(40 + 1).
  EXPECT_TRUE(InParent(child_) == (RECT{-21, -41, -1, -1}));
  SetWndRect(nullptr, RECT{});  // ignored

  SIZE frame;
  GetNonClientSize(&frame, parent_);
  RECT client;
  GetClientRect(parent_, &client);
  EXPECT_EQ(frame.cx, 400 - client.right);
  EXPECT_GT(frame.cy, frame.cx);  // the caption
}

TEST_F(Windows, DisabledWindowsAddTheirStepInsteadOfMoving) {
  HWND below = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 10, 100, 30, 20, parent_, nullptr, nullptr, nullptr);
  int offset = 0;
  EnableWindow(child_, FALSE);
  MoveWndOrAccumulate(child_, -25, &offset);
  EXPECT_EQ(offset, -25);
  EXPECT_TRUE(InParent(child_) == (RECT{10, 20, 40, 60}));
  // This window is enabled, so its step of 99 is ignored and the collected -25 lifts it from 100
  // to 75.
  MoveWndOrAccumulate(below, 99, &offset);
  EXPECT_EQ(offset, -25);
  EXPECT_TRUE(InParent(below) == (RECT{10, 75, 40, 95}));
}

TEST_F(Windows, ShowAndEnable) {
  // With enable at -1 the enabled state follows show; 0 and 1 set it independently.
  // IsWindowVisible also needs a visible parent, which the fixture provides.
  struct Case {
    int show, enable;
    bool visible, enabled;
  } cases[] = {{0, -1, false, false}, {1, -1, true, true}, {1, 0, true, false}, {0, 1, false, true}};
  for (const Case& c : cases) {
    ShowWnd(child_, c.show, c.enable);
    EXPECT_EQ(IsWindowVisible(child_) != 0, c.visible) << c.show << c.enable;
    EXPECT_EQ(IsWindowEnabled(child_) != 0, c.enabled) << c.show << c.enable;
  }
}

TEST_F(Windows, CentresWindowsAndIcons) {
  CenterWindowInRect(child_, RECT{0, 0, 30, 40}, RECT{100, 100, 200, 300});
  // Left is 100 + (100 - 30) / 2 = 135 and top is 100 + (200 - 40) / 2 = 180.
  EXPECT_TRUE(InParent(child_) == (RECT{135, 180, 165, 220}));
  CenterIconInRect(child_, RECT{0, 0, 100, 100});
  int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  ASSERT_GT(cx, 0);
  // The window takes the icon size as well as the place: with 32-pixel icons it spans 34 to 66 on
  // both axes.
  EXPECT_TRUE(InParent(child_) == (RECT{(100 - cx) / 2, (100 - cy) / 2, (100 - cx) / 2 + cx, (100 - cy) / 2 + cy}));
}

TEST_F(Windows, WrappedTextGrowsDownward) {
  SetWindowTextA(child_, "Ein Satz, der in dreissig Pixeln Breite ganz gewiss mehrere Zeilen braucht");
  EXPECT_EQ(std::string(GetWndText(child_)), "Ein Satz, der in dreissig Pixeln Breite ganz gewiss mehrere Zeilen braucht");
  EXPECT_EQ(std::string(GetWndText(nullptr)), "");
  RECT screen, wrapped;
  GetWindowRect(child_, &screen);
  GetWrappedTextRect(child_, &wrapped);
  EXPECT_EQ(wrapped.left, screen.left);
  EXPECT_EQ(wrapped.top, screen.top);
  EXPECT_EQ(wrapped.right, screen.right);
  SetWindowTextA(child_, "A");
  RECT one;
  GetWrappedTextRect(child_, &one);
  EXPECT_GT(one.bottom, one.top);
  // A single letter gives the height of one line, the unit against which the long text must fill
  // at least four.
  EXPECT_GE(wrapped.bottom - wrapped.top, 4 * (one.bottom - one.top));
}

TEST_F(Windows, MenusFromResourceStrings) {
  HMENU menu = CreatePopupMenu();
  // A separator is not added to an empty menu, and further down a second one in a row is dropped.
  MenuAppendSeparatorOnce(menu);
  EXPECT_EQ(GetMenuItemCount(menu), 0);
  MenuAppendStringId(menu, 11, 20101, "Strg+C");
  // With an empty shortcut the text has to come out without a tab.
  MenuAppendStringId(menu, 12, 20101, "");
  MenuAppendSeparatorOnce(menu);
  MenuAppendSeparatorOnce(menu);
  HMENU sub = CreatePopupMenu();
  MenuAppendItem(sub, 21, "Seite");
  MenuAppendPopup(menu, sub, 20102u);
  MenuEnableItem(menu, 12, 0);
  // Two commands, one separator and the popup make four entries.
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  char text[64];
  GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text), "Kopieren\tStrg+C");
  GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text), "Kopieren");
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  GetMenuStringA(menu, 3, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text), "Ansicht");
  EXPECT_EQ(GetSubMenu(menu, 3), sub);
  EXPECT_EQ(GetMenuState(menu, 12, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, 11, MF_BYCOMMAND) & MF_GRAYED, 0u);

  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontIndirectA(&metrics.lfMenuFont);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The font has to leave the device context before it is deleted, as a selected object must not
  // be deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  ASSERT_GT(tm.tmHeight, 0);
  // Each entry, the separator included, counts as the menu font's height plus 5: a 15-pixel font
  // gives 4 * 20 = 80.
  EXPECT_EQ(GetMenuHeight(menu), 4 * (tm.tmHeight + 5));

  // Below the window while the menu fits above the screen's bottom, else above it, bottom-aligned.
  RECT r;
  GetWindowRect(child_, &r);
  POINT at{};
  UINT flags = TPM_RIGHTBUTTON;
  EXPECT_EQ(PlacePopupBelow(child_, menu, &at, &flags), r.bottom);
  EXPECT_EQ(at.x, r.left);
  EXPECT_EQ(flags, static_cast<UINT>(TPM_RIGHTBUTTON));
  int screen = GetSystemMetrics(SM_CYSCREEN);
  // The parent's top is now 120 pixels above the screen's bottom, leaving too little room under
  // the child. The two assertions below confirm this before the placement is checked.
  SetWindowPos(parent_, nullptr, 50, screen - 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  GetWindowRect(child_, &r);
  ASSERT_LT(r.bottom, screen);
  ASSERT_GE(r.bottom + GetMenuHeight(menu), screen);
  // With TPM_BOTTOMALIGN the returned y is the menu's lower edge, hence the top of the window.
  EXPECT_EQ(PlacePopupBelow(child_, menu, &at, &flags), r.top);
  EXPECT_EQ(at.x, r.left);
  EXPECT_EQ(flags, static_cast<UINT>(TPM_RIGHTBUTTON | TPM_BOTTOMALIGN));
  // This destroys the submenu too, since it is attached to the menu.
  DestroyMenu(menu);
}

TEST(OffscreenBitmap, FallsBackToOneBitPerPixelAboveTenMillionBytes) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  int depth = GetDeviceCaps(memory, BITSPIXEL);
  ASSERT_GT(depth, 8) << "a colour display";
  // Side lengths just below and just above the limit for this display's depth.
  int below = static_cast<int>(std::sqrt(10000000.0 * 8 / depth)) - 1, above = below + 2;
  // At 32 bits the limit is 2,500,000 pixels, whose root is 1581.1: side 1580 needs 9,985,600
  // bytes and keeps the depth, side 1582 needs 10,010,896 and drops to one bit.
  struct Case {
    int side;
    int bits;
  } cases[] = {{below, depth}, {above, 1}, {1000, depth}, {2000, 1}};
  for (const Case& c : cases) {
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    ASSERT_EQ(CreateBitmapForDC(screen, SIZE{c.side, c.side}, memory, &bitmap, &old), 1) << c.side;
    BITMAP bm{};
    GetObjectA(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, c.bits) << c.side;
    EXPECT_EQ(GetCurrentObject(memory, OBJ_BITMAP), bitmap);
    // A pixel in the last row is read to show that the new bitmap is white down to its bottom
    // edge.
    EXPECT_EQ(GetPixel(memory, c.side / 2, c.side - 1), RGB(255, 255, 255)) << c.side;
    // The previous bitmap goes back first, because a bitmap cannot be deleted while it is
    // selected.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  // Without the out: made, not selected.
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(CreateBitmapForDC(screen, SIZE{20, 10}, memory, &bitmap), 1);
  EXPECT_NE(GetCurrentObject(memory, OBJ_BITMAP), bitmap);
  DeleteObject(bitmap);

  HBITMAP colour = CreateCompatibleBitmap(screen, 10, 10);
  HGDIOBJ old = SelectObject(memory, colour);
  // An unusual background colour makes it noticeable if the fill fails to restore it.
  SetBkColor(memory, RGB(1, 2, 3));
  FillRectKeepBkColor(memory, RECT{2, 2, 5, 5}, RGB(200, 0, 0));
  EXPECT_EQ(GetBkColor(memory), RGB(1, 2, 3));
  // The right and bottom edges are exclusive: (4, 4) is the last pixel filled and (5, 5) lies
  // outside.
  EXPECT_EQ(GetPixel(memory, 4, 4), RGB(200, 0, 0));
  EXPECT_NE(GetPixel(memory, 5, 5), RGB(200, 0, 0));
  SelectObject(memory, old);
  DeleteObject(colour);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TEST(Fonts, BoldFacesOfAFamily) {
  // The results depend on the fonts installed on the machine: the first case needs DejaVu Serif
  // with a bold face. The last name exceeds the 31 characters a LOGFONT face name can hold and
  // must give 0 although it begins with a real family.
  struct Case {
    const char* face;
    int bold;
  } cases[] = {
      {"DejaVu Serif", 1},
      {"DejaVu Math TeX Gyre", 0},  // one regular face only
      {"No such family here", 0},
      {"DejaVu Serif and then far more than thirty-one characters", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FontHasBoldWeight(c.face), c.bold) << c.face;
}

TEST(DialogTemplates, ChildPanesBecomeFramedWindowsForLaterLoads) {
  CommonGlobals.ResourceModule = GetModuleHandleA(nullptr);
  const DWORD wanted = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  struct Case {
    const char* name;
    // Byte offset of the style field. A plain template begins with it; an extended one has
    // version, signature, help id and extended style first, 2 + 2 + 4 + 4 = 12 bytes.
    size_t style_at;
  } cases[] = {{"CHILDPANE", 0}, {"EXTPANE", 12}};
  for (const Case& c : cases) {
    ASSERT_EQ(LoadDialogTemplate(c.name), 1) << c.name;
    HRSRC found = FindResourceA(nullptr, c.name, reinterpret_cast<LPCSTR>(RT_DIALOG));
    // Locking the resource again gives the module's own copy in memory, so the changed style is
    // visible here.
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    DWORD style = *reinterpret_cast<const DWORD*>(data + c.style_at);
    EXPECT_EQ(style & wanted, wanted) << c.name;
    EXPECT_EQ(style & (WS_CHILD | WS_DISABLED), 0u) << c.name;
    // The changed template opens as a window of its own, with a caption.
    HWND window = CreateDialogParamA(nullptr, c.name, nullptr, QuietDialog, 0);
    // A window with WS_CHILD cannot be created without a parent, so success here also depends on
    // that bit being cleared.
    ASSERT_NE(window, nullptr) << c.name;
    EXPECT_EQ(GetParent(window), nullptr);
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_CAPTION, 0) << c.name;
    DestroyWindow(window);
  }
  EXPECT_EQ(LoadDialogTemplate("NOPANE"), 0);
}

}  // namespace

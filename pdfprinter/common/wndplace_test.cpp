// Rectangles, placing, growing and moving windows, redrawing frames, finding dialogs by title and
// formatting window texts, in real windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "common/testdata/rect_compare.h"
#include "common/wndplace.h"
#ifndef UNICODE
#include <commctrl.h>
#include <prsht.h>

#include "classlib/tooltip.h"
#include "common/wndoffset.h"
#include "common/wndgeometry.h"
#endif

namespace {

using tstring = std::basic_string<TCHAR>;

// The rectangle tests are table driven: a failure prints the input and the result through Show, so
// a new case needs nothing but a new row.
TEST(Rects, NormalizeFitAndCentre) {
  // The rows cover both edges swapped, the vertical edges alone swapped, and a rectangle already
  // in order, which must come back unchanged.
  struct Norm {
    RECT in, out;
  } norms[] = {{{10, 20, 0, 5}, {0, 5, 10, 20}}, {{0, 20, 10, 5}, {0, 5, 10, 20}}, {{1, 2, 3, 4}, {1, 2, 3, 4}}};
  for (const Norm& c : norms) {
    RECT r = c.in;
    NormalizeRect(&r);
    EXPECT_TRUE(r == c.out) << Show(c.in) << " gave " << Show(r);
  }

  // First row worked out: 200 x 100 into 100 x 100 has the ratios 0.5 and 1, so 0.5 is taken and
  // gives 100 x 50. Centring leaves 50 spare rows, 25 of them above, hence top 25 and bottom 75.
  // Without centring the same size starts at the target's corner.
  struct Fit {
    RECT source, target;
    int centre;
    RECT fitted;
  } fits[] = {
      {{0, 0, 200, 100}, {0, 0, 100, 100}, 1, {0, 25, 100, 75}},
      {{0, 0, 200, 100}, {0, 0, 100, 100}, 0, {0, 0, 100, 50}},
      {{0, 0, 100, 200}, {10, 10, 110, 110}, 1, {35, 10, 85, 110}},
      {{0, 0, 3, 7}, {0, 0, 10, 10}, 1, {3, 0, 7, 10}},        // 4.28 wide, cut to 4
      {{0, 0, 7, 3}, {0, 0, 10, 11}, 1, {0, 3, 10, 7}},        // 4.28 high, offset 3.5 cut to 3
      {{0, 0, 10, 10}, {0, 0, 5, 5}, 1, {0, 0, 5, 5}},         // shrinks too
      {{0, 0, 0, 10}, {20, 20, 30, 30}, 1, {25, 25, 25, 25}},  // no shape: an empty rectangle
  };
  for (const Fit& c : fits) {
    RECT r{};
    FitRect(c.source, c.target, c.centre, &r);
    EXPECT_TRUE(r == c.fitted) << Show(c.source) << " in " << Show(c.target) << " gave " << Show(r);
  }

  RECT r{0, 0, 30, 11};
  const RECT reference{100, 200, 201, 300};
  // Halves are cut: the height 11 counts as 5 above the centre, so the top is 250 - 5 = 245 and
  // the bottom 245 + 11 = 256. The width 30 gives 150 - 15 = 135.
  CenterRect(&r, &reference);
  EXPECT_TRUE(r == (RECT{135, 245, 165, 256})) << Show(r);  // centre (150, 250)

  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, area{};
  GetWorkArea(&area);
  // An empty area would make the IntersectRect call below return 0, so the size is checked first
  // and a failure there can then mean a wrong position.
  ASSERT_GT(area.right - area.left, 0);
  ASSERT_GT(area.bottom - area.top, 0);
  RECT inside{};
  // The intersection equals the area exactly when no part of it lies outside the primary screen.
  EXPECT_TRUE(IntersectRect(&inside, &area, &screen) && inside == area) << Show(area);
  // Even sizes, so that half of them (20 and 10) is exact and the centre can be compared without a
  // rounding allowance.
  r = RECT{0, 0, 40, 20};
  CenterRect(&r, nullptr);
  EXPECT_EQ(r.left + 20, area.left + (area.right - area.left) / 2);
  EXPECT_EQ(r.top + 10, area.top + (area.bottom - area.top) / 2);
}

// Counts the frame and client paints a window receives.
int g_frame_paints = 0, g_client_paints = 0;
WNDPROC g_previous = nullptr;
// Counts and then forwards each message, so the window still paints and validates itself as
// before. g_previous must hold the replaced procedure while this one is installed.
LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCPAINT) ++g_frame_paints;
  if (message == WM_PAINT) ++g_client_paints;
  return CallWindowProc(g_previous, window, message, w, l);
}

// Keeps what was drawn into the client area: no erasing, painting only validates.
LRESULT CALLBACK KeepDrawing(HWND window, UINT message, WPARAM w, LPARAM l) {
  // A non-zero result tells the system the background is erased, so the class brush does not reach
  // the window through this message.
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint empties the update region. Without it the system would keep producing WM_PAINT
    // for the window.
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProc(window, message, w, l);
}

// Dispatches what is queued and returns once the queue is empty; it does not wait for further
// messages.
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// Gives each test a fresh visible 400 x 300 parent and a 30 x 40 child at (10, 20). The child's
// start rectangle {10, 20, 40, 60} is the base of the numbers expected in the tests, so changing
// the sizes here means recalculating them.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Away from the corners where the windows of other tests on the same desktop open, so that none
    // covers what is painted here.
    parent_ = CreateWindow(TEXT("STATIC"), TEXT(""), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 800, 620, 400, 300, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    // For a child window the menu parameter carries the control id, which lets the dialog item
    // tests reach this window as kChild.
    child_ = CreateWindow(TEXT("STATIC"), TEXT(""), WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, parent_,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kChild)), nullptr, nullptr);
    ASSERT_NE(child_, nullptr);
  }
  // Destroying the parent destroys its children too, so neither child_ nor a grandchild made by a
  // test needs a call of its own.
  void TearDown() override { DestroyWindow(parent_); }
  RECT Child() {
    RECT r;
    GetChildRect(parent_, child_, &r);
    return r;
  }
  // Whether the window has something left to paint, after everything pending was painted.
  bool InvalidatedBy(HWND window, void (*change)(HWND)) {
    // The pending paint is flushed and the update region emptied first, so whatever GetUpdateRect
    // finds afterwards was invalidated by the change itself.
    UpdateWindow(window);
    ValidateRect(window, nullptr);
    change(window);
    return GetUpdateRect(window, nullptr, FALSE) != 0;
  }
  static constexpr int kChild = 301;
  HWND parent_ = nullptr, child_ = nullptr;
};

TEST_F(Windows, ChildRectanglesInTheParentsClientCoordinates) {
  EXPECT_TRUE(Child() == (RECT{10, 20, 40, 60})) << Show(Child());
  // Starts non-zero, so that an all-zero result shows the function wrote it rather than left it
  // alone.
  RECT r{1, 1, 1, 1};
  GetChildRect(nullptr, child_, &r);
  EXPECT_TRUE(r == (RECT{}));
  GetChildRect(parent_, nullptr, &r);
  EXPECT_TRUE(r == (RECT{}));

  // Reaches the same rectangle by the other route: screen coordinates first, then converted into
  // the parent's client coordinates.
  GetWindowRect(child_, &r);
  ScreenToClientRect(parent_, &r);
  EXPECT_TRUE(r == (RECT{10, 20, 40, 60})) << Show(r);
  const RECT before = r;
  ScreenToClientRect(nullptr, &r);
  EXPECT_TRUE(r == before);
}

// Each step starts from the rectangle the last one left: growing by (5, -10) changes right to 45
// and bottom to 50, then moving by (7, -3) shifts all four edges to {17, 17, 52, 47}.
TEST_F(Windows, GrowAndMoveByDifferences) {
  GrowWindow(child_, 5, -10);
  EXPECT_TRUE(Child() == (RECT{10, 20, 45, 50})) << Show(Child());
  MoveChildBy(child_, 7, -3);
  EXPECT_TRUE(Child() == (RECT{17, 17, 52, 47})) << Show(Child());
  GrowWindow(nullptr, 1, 1);
  MoveChildBy(nullptr, 1, 1);

  // Through a deferred batch nothing changes before the batch ends.
  HDWP defer = BeginDeferWindowPos(2);
  // The address of the handle is passed because DeferWindowPos may return a different one, and the
  // next call and EndDeferWindowPos need the latest.
  GrowWindow(child_, 10, 10, &defer);
  // A move by nothing in the same batch must not undo the growth queued before it: the end result
  // keeps 52 + 10 = 62 and 47 + 10 = 57.
  MoveChildBy(child_, 0, 0, &defer);
  EXPECT_TRUE(Child() == (RECT{17, 17, 52, 47})) << Show(Child());
  EndDeferWindowPos(defer);
  EXPECT_TRUE(Child() == (RECT{17, 17, 62, 57})) << Show(Child());

  EXPECT_TRUE(InvalidatedBy(child_, [](HWND w) { GrowWindow(w, 0, 1); }));
  EXPECT_TRUE(InvalidatedBy(child_, [](HWND w) { MoveChildBy(w, 1, 0); }));
}

TEST_F(Windows, CentresOnTheParentOrTheWorkArea) {
  RECT outer, r;
  GetWindowRect(parent_, &outer);
  CenterWindow(child_, 0);
  GetWindowRect(child_, &r);
  // Half the child is 15 x 20 and half the parent 200 x 150. Both are measured from window
  // rectangles in screen coordinates, so the parent's caption and borders count.
  EXPECT_EQ(r.left + 15, outer.left + 200);
  EXPECT_EQ(r.top + 20, outer.top + 150);
  EXPECT_EQ(r.right - r.left, 30);

  // An owned window is centred on its owner, on the screen.
  HWND owned = CreateWindow(TEXT("STATIC"), TEXT(""), WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, parent_, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  // The offsets are (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125 from the owner's corner; adding
  // the size gives 250 and 175.
  CenterWindow(owned, 0);
  GetWindowRect(owned, &r);
  EXPECT_TRUE(r == (RECT{outer.left + 150, outer.top + 125, outer.left + 250, outer.top + 175})) << Show(r);

  RECT area;
  GetWorkArea(&area);
  struct Case {
    HWND window;
    int flag;
  } cases[] = {{owned, 1}, {parent_, 0}};  // the flag, or no parent
  // The first case has an owner that the flag overrides; the second has the flag off but no parent
  // to centre on. Both must end on the work area with their width unchanged.
  for (const Case& c : cases) {
    RECT size;
    GetWindowRect(c.window, &size);
    CenterWindow(c.window, c.flag);
    GetWindowRect(c.window, &r);
    EXPECT_EQ(r.left + (size.right - size.left) / 2, area.left + (area.right - area.left) / 2);
    EXPECT_EQ(r.top + (size.bottom - size.top) / 2, area.top + (area.bottom - area.top) / 2);
    EXPECT_EQ(r.right - r.left, size.right - size.left);
  }
  DestroyWindow(owned);
}

TEST_F(Windows, RedrawsTheFrameAndTheClientAreaAtOnce) {
  g_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountPaints)));
  // Paints still due from creating the window are handled before the counters are cleared, so that
  // what is counted below comes from the redraw alone.
  UpdateWindow(parent_);
  Pump();
  g_frame_paints = g_client_paints = 0;
  RedrawWindowFrame(parent_);
  EXPECT_GT(g_frame_paints, 0);
  EXPECT_GT(g_client_paints, 0);
  // No messages are pumped after the redraw, so an empty update region shows that the painting was
  // done before the call returned.
  EXPECT_EQ(GetUpdateRect(parent_, nullptr, FALSE), 0);
#ifndef UNICODE
  g_frame_paints = g_client_paints = 0;
  RedrawWndFrame(parent_);
  EXPECT_GT(g_frame_paints, 0);
  EXPECT_GT(g_client_paints, 0);
  RedrawWndFrame(nullptr);
#endif
  RedrawWindowFrame(nullptr);
  // The window gets its own procedure back before TearDown destroys it.
  SetWindowLongPtr(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
}

TEST_F(Windows, PaintsTheClassBackground) {
  WNDCLASS wc{};
  wc.lpfnWndProc = KeepDrawing;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = TEXT("QfBackgroundTest");
  // A class's background brush belongs to the system once the class is registered, so the test
  // does not delete it.
  wc.hbrBackground = CreateSolidBrush(RGB(0, 128, 255));
  ASSERT_NE(RegisterClass(&wc), 0);
  // The second class reuses the structure and differs in its name and its missing brush.
  wc.lpszClassName = TEXT("QfNoBackgroundTest");
  wc.hbrBackground = nullptr;
  ASSERT_NE(RegisterClass(&wc), 0);
  // Topmost, because GetPixel reads what is on the screen and a window lying above would spoil the
  // result.
  HWND window = CreateWindowEx(WS_EX_TOPMOST, TEXT("QfBackgroundTest"), TEXT(""), WS_POPUP | WS_VISIBLE, 1180, 960,
                               60, 40, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  UpdateWindow(window);
  HDC dc = GetDC(window);
  RECT all{0, 0, 60, 40};
  // Black goes on first, and the window procedure does no erasing, so the brush colour found later
  // must come from the call under test.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ASSERT_EQ(GetPixel(dc, 30, 20), RGB(0, 0, 0));
  EXPECT_EQ(PaintClassBackground(window), 1);
  EXPECT_EQ(GetPixel(dc, 30, 20), RGB(0, 128, 255));
  // The last pixel of the 60 x 40 client area, which shows that the fill reaches the far corner.
  EXPECT_EQ(GetPixel(dc, 59, 39), RGB(0, 128, 255));
  ReleaseDC(window, dc);
  DestroyWindow(window);

  window = CreateWindow(TEXT("QfNoBackgroundTest"), TEXT(""), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                        wc.hInstance, nullptr);
  EXPECT_EQ(PaintClassBackground(window), 0);
  EXPECT_EQ(PaintClassBackground(nullptr), 0);
  DestroyWindow(window);
}

TEST_F(Windows, AncestorsShowingAndEnabling) {
  // Two levels below the parent, so the second case needs a walk through more than one parent.
  HWND grandchild = CreateWindow(TEXT("STATIC"), TEXT(""), WS_CHILD, 0, 0, 5, 5, child_, nullptr, nullptr, nullptr);
  struct Case {
    HWND ancestor, window;
    int result;
  } cases[] = {{parent_, child_, 1}, {parent_, grandchild, 1}, {child_, child_, 1}, {child_, parent_, 0},
               {grandchild, child_, 0}, {nullptr, child_, 0}, {parent_, nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(IsWindowAncestor(c.ancestor, c.window), c.result);

  // The child starts visible and enabled, so beginning with 0 makes each of the three steps a real
  // change. IsWindowVisible also depends on the parent, which stays visible here.
  for (int flag : {0, 1, 0}) {
    ShowAndEnable(child_, flag);
    EXPECT_EQ(IsWindowVisible(child_) != 0, flag != 0);
    EXPECT_EQ(IsWindowEnabled(child_) != 0, flag != 0);
  }
  ShowAndEnable(nullptr, 1);
}

TEST_F(Windows, FormatsTheWindowsOwnText) {
  // The text serves as the format once: the formatted result replaces it, so a further call would
  // need the format set again.
  SetWindowText(child_, TEXT("Seite %d von %s"));
  FormatWindowText(child_, 3, TEXT("zehn"));
  TCHAR text[600];
  GetWindowText(child_, text, 600);
  EXPECT_EQ(tstring(text), tstring(TEXT("Seite 3 von zehn")));

  // A long insert is cut at 255 characters, never written past the text.
  const tstring insert(600, TEXT('x'));
  SetWindowText(child_, TEXT("<%s>"));
  FormatWindowText(child_, insert.c_str());
  GetWindowText(child_, text, 600);
  // The opening bracket and 254 inserted characters make 255; the closing bracket falls beyond the
  // limit and is lost.
  EXPECT_EQ(tstring(text), TEXT("<") + tstring(254, TEXT('x')));
  FormatWindowText(nullptr, 1);
}

// The search looks at every top-level window of the desktop, and other tests' dialogs come and go on
// the shared one: the case runs on a thread that has a desktop of its own.
void OnOwnDesktop(void (*body)()) {
  // A new thread is needed because SetThreadDesktop fails for a thread that already has windows,
  // as the test's own thread does from SetUp. Joining it ends the body before the test goes on.
  std::thread([body] {
    TCHAR name[64];
    // The process id keeps test programs running side by side from sharing a desktop.
    wsprintf(name, TEXT("wndplace-%u"), static_cast<unsigned>(GetCurrentProcessId()));
    HDESK desktop = CreateDesktop(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_NE(desktop, nullptr);
    ASSERT_TRUE(SetThreadDesktop(desktop));
    body();
    CloseDesktop(desktop);
  }).join();
}

HWND TopLevel(const TCHAR* klass, const TCHAR* title) {
  HWND w = CreateWindow(klass, title, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // Puts the window first in z-order without activating it, so the window made last is the first
  // the search meets.
  SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return w;
}

TEST_F(Windows, FindsWindowsByTitlePrefixOnlyWhileADialogExists) {
  OnOwnDesktop([] {
    HWND window = TopLevel(TEXT("STATIC"), TEXT("Quillforge Testfenster"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FindWindow(TEXT("#32770"), nullptr), nullptr);
    // The title would match, but no dialog exists yet, so the search must give null.
    EXPECT_EQ(FindDialogByTitle(TEXT("quillforge test")), nullptr);

    // #32770 is the system's dialog class. The title deliberately does not match the first
    // searches, so the window serves there merely as the dialog that has to exist; it is also
    // never shown.
    HWND dialog = CreateWindow(TEXT("#32770"), TEXT("Andere Box"), WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(FindDialogByTitle(TEXT("quillforge test")), window);
    EXPECT_EQ(FindDialogByTitle(TEXT("QUILLFORGE TESTFENSTER")), window);
    // A prefix longer than the title cannot match, even though the whole title agrees with its
    // beginning.
    EXPECT_EQ(FindDialogByTitle(TEXT("Quillforge Testfenster und mehr")), nullptr);
    EXPECT_EQ(FindDialogByTitle(TEXT("andere")), dialog);

    // The first in z-order wins.
    HWND second = TopLevel(TEXT("STATIC"), TEXT("Quillforge Testfenster 2"));
    EXPECT_EQ(FindDialogByTitle(TEXT("Quillforge Test")), second);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(FindDialogByTitle(TEXT("Quillforge Test")), window);
    DestroyWindow(second);
    DestroyWindow(dialog);
    DestroyWindow(window);
  });
}

#ifndef UNICODE
TEST_F(Windows, DialogControlsGrowAndMoveByIdOrWindow) {
  // Growing by (5, 6) takes right from 40 to 45 and bottom from 60 to 66; the next call names the
  // same window by parent and id and takes it back.
  OffsetDlgItemWnd(child_, 5, 6);
  EXPECT_TRUE(Child() == (RECT{10, 20, 45, 66})) << Show(Child());
  OffsetDlgItemWnd(parent_, kChild, -5, -6);
  EXPECT_TRUE(Child() == (RECT{10, 20, 40, 60})) << Show(Child());
  EXPECT_EQ(OffsetDlgItemById(parent_, kChild, 3, 4), 0);
  EXPECT_TRUE(Child() == (RECT{13, 24, 43, 64})) << Show(Child());
  EXPECT_EQ(OffsetDlgItemById(child_, -3, -4), 0);
  EXPECT_TRUE(Child() == (RECT{10, 20, 40, 60})) << Show(Child());

  // The two changes queue on one batch, and the child stays put until it ends. Left and top then
  // show the move by 2: 10 + 2 and 20 + 2.
  HDWP defer = BeginDeferWindowPos(2);
  OffsetDlgItemWnd(parent_, kChild, 1, 1, &defer);
  OffsetDlgItemById(parent_, kChild, 2, 2, &defer);
  EXPECT_TRUE(Child() == (RECT{10, 20, 40, 60})) << Show(Child());
  EndDeferWindowPos(defer);
  RECT r = Child();
  EXPECT_EQ(r.left, 12);
  EXPECT_EQ(r.top, 22);

  OffsetDlgItemWnd(parent_, 999, 1, 1);  // no such control
  OffsetDlgItemById(nullptr, kChild, 1, 1);
  EXPECT_TRUE(Child() == r);
}

// FALSE leaves each message to the default dialog handling.
INT_PTR CALLBACK QuietPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(Windows, PropertyPagesGrowTogether) {
  // A page template of its own: style, no controls, 100 x 60 dialog units, no menu, class or title.
  struct alignas(4) {
    // The three zero words must follow the header directly, as the system reads menu, class and
    // title from there; a template must also start on a 4-byte boundary.
    DLGTEMPLATE head;
    WORD menu, window_class, title;
  } page_template{{WS_CHILD | DS_CONTROL, 0, 0, 0, 0, 100, 60}, 0, 0, 0};
  PROPSHEETPAGEA pages[2]{};
  for (PROPSHEETPAGEA& page : pages) {
    page.dwSize = sizeof page;
    // Makes the sheet take the template from pResource in memory instead of loading one by
    // resource id.
    page.dwFlags = PSP_DLGINDIRECT;
    page.pResource = &page_template.head;
    page.pfnDlgProc = QuietPage;
  }
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  // With the modeless flag the call returns the sheet's window at once instead of running until it
  // is closed; the other flag says that ppsp holds the pages.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
  header.hwndParent = parent_;
  header.pszCaption = "Eigenschaften";
  header.nPages = 2;
  header.ppsp = pages;
  HWND sheet = reinterpret_cast<HWND>(PropertySheetA(&header));
  ASSERT_NE(sheet, nullptr);
  HWND first = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_INDEXTOHWND, 0, 0));
  ASSERT_NE(first, nullptr);
  RECT before, after;
  GetWindowRect(first, &before);
  EXPECT_EQ(GrowPropertyPages(sheet, 12, -7), 2);
  GetWindowRect(first, &after);
  // Compared by differences, since the page's pixel size depends on the dialog font and the
  // sheet's layout.
  EXPECT_EQ(after.right - after.left, before.right - before.left + 12);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top - 7);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(GrowPropertyPages(parent_, 12, 7), 0);  // no tab control
  EXPECT_EQ(GrowPropertyPages(nullptr, 12, 7), 0);
  DestroyWindow(sheet);
}

// Records the activation messages a tool tip receives.
WNDPROC g_tip_previous = nullptr;
// The last value starts at -1, which neither switching off (0) nor on (1) produces.
int g_tip_activations = 0, g_tip_last = -1;
LRESULT CALLBACK RecordActivation(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == TTM_ACTIVATE) {
    ++g_tip_activations;
    g_tip_last = static_cast<int>(w);
  }
  return CallWindowProc(g_tip_previous, window, message, w, l);
}

TEST_F(Windows, ToolTipsOfTheCallingThreadAreSwitched) {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&init));
  NotifyMainWindow(1);  // no tool tip yet: nothing to do
  HWND tip = CreateWindowEx(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  g_tip_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordActivation)));
  classlib::SetThreadToolTip(tip);
  NotifyMainWindow(0);
  EXPECT_EQ(g_tip_activations, 1);
  EXPECT_EQ(g_tip_last, 0);
  // Any non-zero flag should arrive as 1, so 5 shows that the value is not passed through as it
  // is.
  NotifyMainWindow(5);
  EXPECT_EQ(g_tip_activations, 2);
  EXPECT_EQ(g_tip_last, 1);
  // Another thread has a tool tip of its own, none here.
  std::thread other([] { NotifyMainWindow(0); });
  // Joined before the counter is read, so the other thread's call is over; an unchanged count of 2
  // means it did not reach this thread's tool tip.
  other.join();
  EXPECT_EQ(g_tip_activations, 2);
  // Cleared before the window goes, so the thread is not left with the handle of a destroyed tool
  // tip.
  classlib::SetThreadToolTip(nullptr);
  DestroyWindow(tip);
}
#endif

}  // namespace

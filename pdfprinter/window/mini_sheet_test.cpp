// The mini sheet driven through real messages: clicks on its tabs, pages that refuse to be left,
// its size taken from the first page, removal of tabs and captions that cannot be loaded.
#include <gtest/gtest.h>

#include <string>

#include "common/globals.h"
#include "tests/screen.h"
#include "tests/window_shot.h"
#include "window/mini_sheet_fixture.h"

using namespace mini_fixture;

namespace {

// Asks the tab control itself, so a test can tell its selection from the page the sheet believes
// current.
int Selected(const CMiniPropertySheet& sheet) { return static_cast<int>(sheet.SendMessage(TCM_GETCURSEL)); }

// Follows one change of tab from refusal to success, then checks what reaches only the current
// page: activation of the whole area and dialog keys. The tool tips are asked of a page that is
// not current.
TEST(MiniSheet, AClickOnATabAsksTheCurrentPageFirst) {
  InitControls();
  Frame frame;
  ASSERT_TRUE(frame.Make(420, 320));
  std::string log;
  LoggingPage jobs(&log, "jobs"), bookmarks(&log, "bookmarks");
  CMiniPropertySheet sheet;
  EXPECT_EQ(0, sheet.Create(frame.m_hWnd, 77, FALSE, nullptr)) << "no page was added while it was made";
  ASSERT_NE(nullptr, sheet.m_hWnd);
  EXPECT_FALSE(Shown(sheet.m_hWnd)) << "the sheet is made hidden";
  EXPECT_TRUE(sheet.GetExStyle() & WS_EX_CONTROLPARENT);
  ASSERT_EQ(0, sheet.AddPage(&jobs, kPageBig, kCaptionJobs));
  ASSERT_EQ(1, sheet.AddPage(&bookmarks, kPageSmall, kCaptionBookmarks));
  EXPECT_TRUE(jobs.GetExStyle() & WS_EX_CONTROLPARENT);
  EXPECT_EQ(&jobs, sheet.GetCurrentPage());
  EXPECT_TRUE(Shown(jobs.m_hWnd));
  EXPECT_FALSE(Shown(bookmarks.m_hWnd));
  sheet.ShowWindow(SW_SHOW);
  frame.ShowWindow(SW_SHOW);
  // Adding the pages has already made one of them active; its log entries would spoil the exact
  // comparisons below.
  log.clear();

  jobs.refuse = true;
  // The click goes through the tab control's own mouse handling, so the notifications take the
  // real way: to the frame, and reflected from there to the sheet.
  ClickTab(sheet.m_hWnd, 1);
  EXPECT_EQ(0, Selected(sheet)) << "the page that refuses keeps its tab";
  EXPECT_TRUE(Shown(jobs.m_hWnd));
  EXPECT_FALSE(Shown(bookmarks.m_hWnd));
  EXPECT_EQ("jobs:leave1 ", log);
  EXPECT_EQ(-1, sheet.SetActivePage(1)) << "a selection by the program is offered to the page too";
  EXPECT_EQ(0, Selected(sheet));

  jobs.refuse = false;
  // The refused SetActivePage has logged a second leave, which must not count for the next click.
  log.clear();
  ClickTab(sheet.m_hWnd, 1);
  EXPECT_EQ(1, Selected(sheet));
  EXPECT_EQ(&bookmarks, sheet.GetCurrentPage());
  EXPECT_FALSE(Shown(jobs.m_hWnd));
  EXPECT_TRUE(Shown(bookmarks.m_hWnd));
  // The order matters as much as the entries: the old page is asked before the new one is told.
  EXPECT_EQ("jobs:leave1 bookmarks:active1 ", log);

  // The whole area entered and left goes to the current page only.
  log.clear();
  EXPECT_TRUE(sheet.OnSetActive());
  bookmarks.refuse = true;
  EXPECT_FALSE(sheet.OnKillActive());
  EXPECT_EQ("bookmarks:active0 bookmarks:leave0 ", log);
  bookmarks.refuse = false;

  // Dialog keys reach the current page while the sheet is visible.
  HWND tree = GetDlgItem(bookmarks.m_hWnd, 1002);
  // The message is built by hand rather than taken from the queue; the dialog handling only needs
  // a target inside the page. Tab is a navigation key, which it consumes, hence TRUE.
  MSG key = {tree, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_TRUE(sheet.IsDialogMessage(&key));
  sheet.ShowWindow(SW_HIDE);
  EXPECT_FALSE(sheet.IsDialogMessage(&key));
  sheet.ShowWindow(SW_SHOW);

  // The page's tool tips answer for its controls.
  const DialogTip tips[] = {{1001, kCaptionNotes}, {0, 0}};
  ASSERT_TRUE(jobs.GetToolTips().Attach(&jobs, tips));
  HWND edit = GetDlgItem(jobs.m_hWnd, 1001);
  const RECT edit_rect = ChildRect(edit);
  TOOLINFOA tool = {};
  tool.cbSize = sizeof tool;
  // The point is in the page's client coordinates, two pixels inside the control's corner, and the
  // answer is the control's id.
  EXPECT_EQ(1001, jobs.OnToolHitTest(POINT{edit_rect.left + 2, edit_rect.top + 2}, &tool));
  const HMODULE texts = CommonGlobals.ResourceModule;
  // The caption strings are in the test program's own resources. The module is global, so the
  // former one is put back right after the request.
  CommonGlobals.ResourceModule = GetModuleHandleA(nullptr);
  NMTTDISPINFOA need = {};
  need.hdr.hwndFrom = frame.m_hWnd;
  need.hdr.idFrom = reinterpret_cast<UINT_PTR>(edit);
  need.hdr.code = TTN_NEEDTEXTA;
  // With this flag idFrom holds the control's window handle instead of an id.
  need.uFlags = TTF_IDISHWND;
  SendMessageA(jobs.m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&need));
  CommonGlobals.ResourceModule = texts;
  EXPECT_STREQ("Notes", need.lpszText ? need.lpszText : "");

  EXPECT_TRUE(test::SaveWindowShot(frame.m_hWnd, "mini_sheet.bmp"));
  frame.DestroyWindow();
  EXPECT_EQ(nullptr, jobs.m_hWnd) << "the pages go with the sheet's window";
}

// The sheet fits its first page exactly between the margins, at the top or at the bottom of the
// tabs; later pages and a larger sheet keep every page in that area.
TEST(MiniSheet, TheFirstPageSizesTheSheetAndLaterPagesShareItsArea) {
  InitControls();
  // GetMargins builds on the same two system metrics, so the expected positions hold for whatever
  // edge width the system has.
  const int cx = GetSystemMetrics(SM_CXEDGE), cy = GetSystemMetrics(SM_CYEDGE);
  for (BOOL bottom : {FALSE, TRUE}) {
    SCOPED_TRACE(bottom ? "tabs at the bottom" : "tabs at the top");
    Frame frame;
    ASSERT_TRUE(frame.Make(420, 320));
    std::string log;
    LoggingPage big(&log, "big"), small(&log, "small");
    CMiniPropertySheet sheet;
    sheet.Create(frame.m_hWnd, 77, bottom, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT), sheet.GetFont());
    // The page's own size, from its template, before the sheet places it.
    ASSERT_TRUE(big.Create(kPageBig, sheet.m_hWnd));
    const RECT alone = big.GetWindowRect();
    const SIZE page = {alone.right - alone.left, alone.bottom - alone.top};
    ASSERT_EQ(0, sheet.AddPage(&big, kPageBig, kCaptionJobs)) << "a page with its window is taken as it is";
    RECT tab = {};
    sheet.SendMessage(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
    const RECT client = sheet.GetClientRect();
    const RECT in = ChildRect(big.m_hWnd);
    EXPECT_EQ(page.cx, in.right - in.left);
    EXPECT_EQ(page.cy, in.bottom - in.top);
    // With an edge of 2 pixels the page starts at 6 and ends 6 before the client's right side.
    EXPECT_EQ(3 * cx, in.left);
    EXPECT_EQ(client.right - 3 * cx, in.right);
    if (bottom) {
      EXPECT_EQ(3 * cy, in.top);
      // Follows from the bottom margin, window bottom + 2 * cy - tab.top: taken off the client's
      // bottom, it leaves tab.top - 2 * cy.
      EXPECT_EQ(tab.top - 2 * cy, in.bottom);
    } else {
      EXPECT_EQ(tab.bottom + 2 * cy, in.top);
      EXPECT_EQ(client.bottom - 3 * cy, in.bottom);
    }

    ASSERT_EQ(1, sheet.AddPage(&small, kPageSmall, kCaptionBookmarks));
    const RECT second = ChildRect(small.m_hWnd);
    EXPECT_TRUE(EqualRect(&in, &second)) << "a later page gets the first one's area, not its template's size";
    EXPECT_EQ(1, small.size_changes) << "the page is told how its template's size became the area";

    const RECT outer = sheet.GetWindowRect();
    // Resized from outside, as a host page would do it, so the pages can only follow through the
    // sheet's WM_SIZE. The margins stay the same, and each page therefore grows by exactly the 40
    // x 30 added.
    SetWindowPos(sheet.m_hWnd, nullptr, 0, 0, outer.right - outer.left + 40, outer.bottom - outer.top + 30,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT grown = ChildRect(big.m_hWnd);
    EXPECT_EQ(page.cx + 40, grown.right - grown.left);
    EXPECT_EQ(page.cy + 30, grown.bottom - grown.top);
    const RECT small_grown = ChildRect(small.m_hWnd);
    EXPECT_TRUE(EqualRect(&grown, &small_grown));
    EXPECT_EQ(40, big.last_dx);
    EXPECT_EQ(30, big.last_dy);
    EXPECT_EQ(40, small.last_dx) << "the hidden page follows too";
    // One change came from AddPage and one from the sheet growing; the size at creation is not
    // counted.
    EXPECT_EQ(2, small.size_changes);
    // Destroyed while the sheet and page objects still exist, since these are declared after the
    // frame and would otherwise go first.
    frame.DestroyWindow();
  }
}

// Checks that tabs and pages keep matching indices through a failed addition, the removal of the
// last tab, the return of its page and the removal of the first tab.
TEST(MiniSheet, RemovingTheLastTabSelectsTheOneBeforeAndMissingCaptionsAddNoTab) {
  InitControls();
  Frame frame;
  ASSERT_TRUE(frame.Make(420, 320));
  std::string log;
  LoggingPage a(&log, "a"), b(&log, "b"), c(&log, "c"), d(&log, "d");
  CMiniPropertySheet sheet;
  sheet.Create(frame.m_hWnd, 77, FALSE, nullptr);
  ASSERT_EQ(0, sheet.AddPage(&a, kPageBig, kCaptionJobs));
  ASSERT_EQ(1, sheet.AddPage(&b, kPageSmall, kCaptionBookmarks));
  ASSERT_EQ(2, sheet.AddPage(&c, kPageWide, kCaptionNotes));

  // The caption is loaded before anything else is touched, so the failure leaves both counts at 3.
  EXPECT_EQ(-1, sheet.AddPage(&d, kPageWide, kCaptionMissing));
  EXPECT_EQ(3, sheet.GetTabCount());
  EXPECT_EQ(3, sheet.GetPageCount());
  EXPECT_EQ(nullptr, d.m_hWnd) << "no window is made for a page without a tab";

  // The result is the index that was left, 0, not the one now selected.
  EXPECT_EQ(0, sheet.SetActivePage(2));
  log.clear();
  EXPECT_TRUE(sheet.RemovePage(2));
  EXPECT_EQ("c:leave1 b:active1 ", log) << "the tab before the last one is selected first";
  EXPECT_EQ(2, sheet.GetTabCount());
  EXPECT_EQ(&b, sheet.GetCurrentPage());
  EXPECT_TRUE(Shown(b.m_hWnd));
  EXPECT_FALSE(Shown(c.m_hWnd));
  EXPECT_NE(nullptr, c.m_hWnd) << "the page window stays";
  // The list shrank with the tabs, so index 2 is out of range and gives null.
  EXPECT_EQ(nullptr, sheet.GetPage(2));

  // The same page comes back as the last tab.
  ASSERT_EQ(2, sheet.AddPage(&c, kPageWide, kCaptionNotes));
  EXPECT_EQ(&c, sheet.GetPage(2));

  // A tab that is not the last: the one after it is selected, and tab i keeps showing page i.
  sheet.SetActivePage(0);
  // Going back to tab 0 logged a leave and an activation of its own.
  log.clear();
  EXPECT_TRUE(sheet.RemovePage(0));
  EXPECT_EQ("a:leave1 b:active1 ", log);
  EXPECT_EQ(&b, sheet.GetCurrentPage());
  // Page b was selected as tab 1 before tab 0 was deleted; the deletion moves it to 0 and the
  // selection moves with it. In the same way c goes from 2 to 1.
  EXPECT_EQ(0, Selected(sheet));
  EXPECT_EQ(&c, sheet.GetPage(1));
  EXPECT_FALSE(Shown(a.m_hWnd));
  // Two tabs are left, so index 5 fails the range check before any page is asked.
  EXPECT_FALSE(sheet.RemovePage(5));
  frame.DestroyWindow();
}

}  // namespace

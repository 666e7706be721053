// The Preview tab's host page in a real property sheet: its mini sheet beside a stand-in display
// in the bands of a rebar, the display alone when the mini sheet has no tab, band widths restored
// in proportion, keys routed to the display, and a mini page that keeps the tab from being left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screen.h"
#include "tests/window_shot.h"
#include "window/mini_sheet_fixture.h"
#include "window/preview_host.h"

using namespace mini_fixture;

namespace {

const char kFakeDisplayClass[] = "MiniSheetTestDisplay";

// The page display's stand-in: a plain child window; the host page's requests are logged.
class FakeDisplay : public CHostedPageDisplay {
 public:
  ~FakeDisplay() override;
  BOOL Create(HWND parent, const RECT& rect, UINT id, DWORD style) override;
  BOOL OnKey(UINT key, UINT repeat, UINT) override {
    keys += std::to_string(key) + "x" + std::to_string(repeat) + " ";
    return key == VK_NEXT;
  }
  void CancelRedraw() override { ++cancels; }
  void ResetLayoutState() override { ++resets; }
  HWND GetDisplayWindow() const override { return window; }

  HWND window = nullptr;
  DWORD style_word = 0;
  UINT made_id = 0;
  int cancels = 0, resets = 0, keys_reached = 0;
  std::string keys;
};

FakeDisplay::~FakeDisplay() = default;

LRESULT CALLBACK FakeDisplayProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* fake = reinterpret_cast<FakeDisplay*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (fake) ++fake->keys_reached;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
      SetBkMode(dc, TRANSPARENT);
      DrawTextA(dc, "page display", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

BOOL FakeDisplay::Create(HWND parent, const RECT& rect, UINT id, DWORD style) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = FakeDisplayProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kFakeDisplayClass;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
  style_word = style;
  made_id = id;
  window = CreateWindowExA(0, kFakeDisplayClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return window != nullptr;
}

// The Preview tab's mini sheet adds its pages while its window is made.
class HostMiniSheet : public CMiniPropertySheet {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  HostMiniSheet(std::string* log, int tabs) : jobs(log, "jobs"), bookmarks(log, "bookmarks"), tabs_(tabs) {
    jobs.m_pSheet = this;
    bookmarks.m_pSheet = this;
  }
  bool OnCreateWithPages(Message& m) {
    OnCreateMsg(m);
    if (tabs_ > 0) AddPage(&jobs, kPageBig, kCaptionJobs);
    if (tabs_ > 1) AddPage(&bookmarks, kPageSmall, kCaptionBookmarks);
    return true;
  }
  LoggingPage jobs, bookmarks;

 private:
  int tabs_;
};

CLASSLIB_BEGIN_MESSAGE_MAP(HostMiniSheet, CMiniPropertySheet)
  OnMessage(WM_CREATE, &HostMiniSheet::OnCreateWithPages),
CLASSLIB_END_MESSAGE_MAP()

class TestHostTab : public CQfsPreviewTab {
 public:
  TestHostTab(std::string* log, int tabs, bool with_rebar)
      : CQfsPreviewTab(610, 510), mini(log, tabs), with_rebar_(with_rebar) {}
  CHostedPageDisplay* GetPageDisplay() override { return &display; }
  CWnd* GetRebar(BOOL) override { return with_rebar_ ? &rebar : nullptr; }
  CMiniPropertySheet* GetMiniSheet() override { return &mini; }

  FakeDisplay display;
  HostMiniSheet mini;
  CWnd rebar;

 private:
  bool with_rebar_;
};

// The host page as the first tab of a modeless sheet, a plain page as the second.
struct HostInSheet {
  HostInSheet(int tabs, bool rebar) : host(&log, tabs, rebar) {
    InitControls();
    sheet.AddPage(&host);
    sheet.AddPage(&other);
  }
  ~HostInSheet() {
    if (sheet.m_hWnd) sheet.DestroyWindow();
  }
  bool Open() {
    if (!sheet.Create(nullptr)) return false;
    sheet.ShowWindow(SW_SHOW);
    test::pump(50);
    return host.m_hWnd != nullptr;
  }
  // Gives the page a client area of the width (and its height), as a sheet that grows its pages
  // does: the window first, then the page's size delta.
  void SetClientWidth(int width) {
    const RECT outer = host.GetWindowRect(), client = host.GetClientRect();
    SetWindowPos(host.m_hWnd, nullptr, 0, 0, width + (outer.right - outer.left) - client.right,
                 outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    host.OnSizeDelta(width - client.right, 0);
  }

  std::string log;
  TestHostTab host;
  CPropertyPage other{611, 511};
  CPropertySheet sheet{"Preview host", nullptr};
};

// Runs the queued messages as the product's loop does: pre-translated by the objects first.
void PumpTranslated() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!PreTranslateThreadMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

TEST(PreviewHost, ATwoTabMiniSheetSitsBesideTheDisplayInTheBandsOfARebar) {
  HostInSheet s(2, true);
  ASSERT_TRUE(s.Open());
  TestHostTab& host = s.host;
  ASSERT_NE(nullptr, host.rebar.m_hWnd);
  EXPECT_EQ(host.m_hWnd, host.rebar.GetParent());
  EXPECT_EQ(static_cast<int>(CQfsPreviewTab::kRebarId), GetDlgCtrlID(host.rebar.m_hWnd));
  EXPECT_TRUE(Shown(host.rebar.m_hWnd));
  EXPECT_TRUE(host.rebar.GetExStyle() & WS_EX_CONTROLPARENT);
  EXPECT_EQ(2, host.rebar.SendMessage(RB_GETBANDCOUNT));
  EXPECT_EQ(static_cast<int>(CQfsPreviewTab::kMiniSheetId), GetDlgCtrlID(host.mini.m_hWnd));
  EXPECT_EQ(CQfsPreviewTab::kPageDisplayId, host.display.made_id);
  EXPECT_EQ(0xE0000000u, host.display.style_word);
  EXPECT_EQ(host.rebar.m_hWnd, host.mini.GetParent());
  EXPECT_EQ(host.rebar.m_hWnd, GetParent(host.display.window));
  EXPECT_TRUE(Shown(host.mini.m_hWnd));
  const RECT mini = ChildRect(host.mini.m_hWnd), display = ChildRect(host.display.window);
  EXPECT_GE(display.left, mini.right) << "the display sits right of the mini sheet";
  EXPECT_GT(display.right - display.left, mini.right - mini.left);
  EXPECT_GT(display.bottom - display.top, 0);
  EXPECT_EQ(host.display.window, GetFocus()) << "entering the page puts the focus on the display";
  EXPECT_EQ(1, host.display.resets);
  EXPECT_NE(std::string::npos, s.log.find("jobs:active0")) << s.log;
  EXPECT_TRUE(test::SaveWindowShot(host.m_hWnd, "preview_host.bmp"));

  // A key-down on the display is offered to it first; what it does not take goes on.
  PostMessageA(host.display.window, WM_KEYDOWN, VK_NEXT, MAKELPARAM(3, 0x51));
  PostMessageA(host.display.window, WM_KEYDOWN, VK_LEFT, MAKELPARAM(1, 0x4B));
  PumpTranslated();
  EXPECT_EQ("34x3 37x1 ", host.display.keys);
  EXPECT_EQ(1, host.display.keys_reached) << "the key the display handled is not processed further";
  SetFocus(GetDlgItem(host.mini.jobs.m_hWnd, 1001));
  PostMessageA(host.display.window, WM_KEYDOWN, VK_NEXT, MAKELPARAM(1, 0x51));
  PumpTranslated();
  EXPECT_EQ("34x3 37x1 ", host.display.keys) << "without the focus the display is not asked";

  // The mini page's dialog keys are passed on through the host.
  MSG tab = {GetDlgItem(host.mini.jobs.m_hWnd, 1000), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_TRUE(host.IsMiniSheetMessage(&tab));
}

// Without a mini tab the display has the page to itself; without a rebar the mini sheet and the
// display sit side by side.
TEST(PreviewHost, TheDisplayFillsWhatTheMiniSheetLeaves) {
  {
    SCOPED_TRACE("no mini tab");
    HostInSheet s(0, true);
    ASSERT_TRUE(s.Open());
    TestHostTab& host = s.host;
    EXPECT_FALSE(Shown(host.rebar.m_hWnd)) << "no rebar is shown";
    EXPECT_EQ(0, host.rebar.m_hWnd ? host.rebar.SendMessage(RB_GETBANDCOUNT) : 0);
    EXPECT_FALSE(Shown(host.mini.m_hWnd));
    EXPECT_EQ(host.m_hWnd, GetParent(host.display.window));
    RECT client = host.GetClientRect(), display = ChildRect(host.display.window);
    EXPECT_TRUE(EqualRect(&client, &display));
    s.SetClientWidth(client.right + 30);
    client = host.GetClientRect();
    display = ChildRect(host.display.window);
    EXPECT_TRUE(EqualRect(&client, &display)) << "and keeps filling it after a size change";
    std::vector<DWORD> widths = {7};
    EXPECT_EQ(0, host.GetBandWidths(&widths));
    EXPECT_TRUE(widths.empty());
  }
  {
    SCOPED_TRACE("no rebar");
    HostInSheet s(2, false);
    ASSERT_TRUE(s.Open());
    TestHostTab& host = s.host;
    EXPECT_EQ(nullptr, host.rebar.m_hWnd);
    EXPECT_TRUE(Shown(host.mini.m_hWnd));
    EXPECT_EQ(host.m_hWnd, host.mini.GetParent());
    const RECT client = host.GetClientRect(), mini = ChildRect(host.mini.m_hWnd),
               display = ChildRect(host.display.window);
    EXPECT_EQ(0, mini.left);
    EXPECT_EQ(0, mini.top);
    EXPECT_EQ(client.bottom, mini.bottom) << "the mini sheet reaches down to the bottom";
    EXPECT_EQ(mini.right, display.left);
    EXPECT_EQ(client.right, display.right);
    EXPECT_EQ(client.bottom, display.bottom);
  }
}

TEST(PreviewHost, SavedBandWidthsAreSharedInProportionOfTheRebarsWidth) {
  HostInSheet s(2, true);
  ASSERT_TRUE(s.Open());
  TestHostTab& host = s.host;
  s.SetClientWidth(400);
  ASSERT_EQ(400, host.GetClientRect().right);
  const int width = host.rebar.GetClientRect().right;
  EXPECT_EQ(400, width) << "the rebar takes the page's client area";
  const DWORD saved[] = {300, 500};
  host.SetBandWidths(saved, 2);
  std::vector<DWORD> widths;
  ASSERT_EQ(2, host.GetBandWidths(&widths));
  EXPECT_EQ(static_cast<DWORD>(MulDiv(300, width, 800)), widths[0]);  // 150 in a rebar 400 wide
  EXPECT_EQ(static_cast<DWORD>(MulDiv(500, width, 800)), widths[1]);  // 250

  // Widths saved as all zero tell no proportion: the bands keep theirs.
  const DWORD zeros[] = {0, 0};
  host.SetBandWidths(zeros, 2);
  std::vector<DWORD> kept;
  ASSERT_EQ(2, host.GetBandWidths(&kept));
  EXPECT_EQ(widths, kept);
}

TEST(PreviewHost, AMiniPageThatRefusesKeepsThePreviewTab) {
  HostInSheet s(2, true);
  ASSERT_TRUE(s.Open());
  TestHostTab& host = s.host;
  host.mini.jobs.refuse = true;
  s.log.clear();
  s.sheet.SetActivePage(1);
  EXPECT_EQ(0, s.sheet.GetActiveIndex()) << "the Preview tab stays";
  EXPECT_EQ("jobs:leave0 ", s.log);
  EXPECT_EQ(1, host.display.cancels) << "the display's redraw stops first";

  host.mini.jobs.refuse = false;
  s.sheet.SetActivePage(1);
  EXPECT_EQ(1, s.sheet.GetActiveIndex());
  const int resets = host.display.resets;
  s.log.clear();
  s.sheet.SetActivePage(0);
  EXPECT_EQ(0, s.sheet.GetActiveIndex());
  EXPECT_EQ("jobs:active0 ", s.log) << "entering the tab enters the mini sheet's current page";
  EXPECT_EQ(resets + 1, host.display.resets);
  EXPECT_EQ(host.display.window, GetFocus());
}

}  // namespace

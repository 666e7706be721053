// The sheet and page bases of the conversion window, driven through real window messages: a
// sheet with two test pages resizes them with itself and keeps its first size as the least,
// pages report when they are seen, the pages go to another program's sheet as wide records, the
// placement comes back from the printer's key, tool tips answer with the application's title,
// and the sheet's own messages (close, automatic command, test window) do what the window needs.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/identity.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/packagehelp.h"
#include "common/registry.h"
#include "common/wndplace.h"
#include "tests/window_shot.h"
#include "window/qfs_property_sheet.h"

namespace {

// Names the registry key the placement tests write; SetUp and TearDown delete it, so two runs at
// the same time would disturb each other.
const char kPrinter[] = "QfSheetTest Printer";
const char kTitle[] = "Quillforge Test";

// Each row pairs a control with a string number, and a zero row ends the table. Control 1002 has
// string 0 and control 1003 no row, the two ways to have no tip.
const DialogTip kFirstTips[] = {{1001, 5001}, {1002, 0}, {0, 0}};
const DialogTip kLaterTips[] = {{1004, 5002}, {0, 0}};

// Three rounds with a pause between them let messages arrive that the first ones caused.
// PreTranslateThreadMessage gives our windows the first look, and a message it takes is not
// dispatched.
void Pump() {
  MSG msg;
  for (int round = 0; round < 3; ++round) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!PreTranslateThreadMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    Sleep(10);
  }
}

// A loop like another program's: no window of ours sees a message before it is dispatched.
void PumpPlain() {
  MSG msg;
  for (int round = 0; round < 3; ++round) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
}

SIZE SizeOf(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void DeletePrinterKey() {
  char path[MAX_PATH];
  GetPrinterKeyPath(kPrinter, path);
  // The answer is ignored, since a key that does not exist needs no deleting.
  RegDeleteKeyA(HKEY_CURRENT_USER, path);
}

class TestPage : public CQfsPropertyPage {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  TestPage(UINT template_id, UINT caption_id) : CQfsPropertyPage(template_id, caption_id) {}
  std::vector<int> shown;
  // A negative start shows that no change was applied, which 0 would not.
  SIZE last_delta = {-1, -1};
  int take_chars = 0;
  int chars_taken = 0;

  BOOL OnInitDialog() override {
    const BOOL result = CQfsPropertyPage::OnInitDialog();
    // Only a template with this control gets tips. The tables are attached one after the other to
    // test that the second adds rows.
    if (GetDlgItem(1002)) {
      tool_tips_.Attach(this, kFirstTips);
      tool_tips_.Attach(this, kLaterTips);
    }
    // The change gathered before the page had a window can be applied now that its controls exist.
    ApplyPendingResize();
    return result;
  }
  SIZE OnSizeDelta(int dx, int dy) override {
    // Keeps the base's answer instead of the arguments, so that last_delta shows what the base
    // made of the change.
    last_delta = CQfsPropertyPage::OnSizeDelta(dx, dy);
    return last_delta;
  }
  void OnPageShown(int first_time) override { shown.push_back(first_time); }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (take_chars && msg->message == WM_CHAR) {
      ++chars_taken;
      // TRUE ends the message's way: the edit control does not get the character.
      return TRUE;
    }
    return CQfsPropertyPage::PreTranslateMessage(msg);
  }
};

CLASSLIB_BEGIN_MESSAGE_MAP(TestPage, CQfsPropertyPage)
CLASSLIB_END_MESSAGE_MAP()

// The conversion window in small: a resizable frame, commands recorded instead of run,
// and the placement restored as the window does it.
class TestSheet : public CQfsPropertySheet {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  // The home page may be null in tests that make no window and ask for flags or the printer.
  TestSheet(int mode, TestPage* home) : CQfsPropertySheet(kPrinter, "Test sheet", nullptr, mode, 0), home_(home) {}
  std::vector<UINT> commands;
  // Runs from a posted WM_APP, so inside the message loop and after the initialisation.
  std::function<void(TestSheet&)> script;
  int status_updates = 0;
  int tips_hidden = 0;
  bool restore = true;
  std::string display_printer;
  std::vector<DWORD> bands_out, bands_in;

  CPropertyPageExt* GetHomePage() override { return home_; }
  void UpdateStatus() override { ++status_updates; }
  void SetHomeDisplayPrinter(const char* printer) override { display_printer = printer; }
  void HideHomeDisplayTip() override { ++tips_hidden; }
  bool GetHomeRebarBands(std::vector<DWORD>* bands) override {
    *bands = bands_out;
    // An empty bands_out thus means a rebar without bands, for which SaveWindowState deletes the
    // value.
    return true;
  }
  void SetHomeRebarBands(const std::vector<DWORD>& bands) override { bands_in = bands; }
  BOOL OnInitDialog() override {
    const BOOL result = CQfsPropertySheet::OnInitDialog();
    // Comes after the base has remembered its natural size, so that the stored placement does not
    // become the minimum.
    if (restore) RestoreWindowState();
    RecalcLayout();
    if (script) PostMessage(WM_APP);
    return result;
  }
  bool OnCreateFrame(Message& m) {
    // This entry takes the place of the base's WM_CREATE handler, so that one must be called here.
    // It removes the frame styles, hence they are added after it.
    HandleCreate(m);
    if (GetMode() == kSheetWindow && !IsTestWindow()) ModifyStyle(0, WS_THICKFRAME | WS_MAXIMIZEBOX);
    return true;
  }
  bool OnRecordCommand(Message& m) {
    // IDCANCEL lands here as well, so a close request is noted and the window stays.
    commands.push_back(LOWORD(m.wparam));
    m.result = 0;
    return true;
  }
  bool OnRunScript(Message& m) {
    script(*this);
    m.result = 0;
    return true;
  }

 private:
  TestPage* home_;
};

CLASSLIB_BEGIN_MESSAGE_MAP(TestSheet, CQfsPropertySheet)
  OnMessage(WM_CREATE, &TestSheet::OnCreateFrame),
  OnCommand(IDCANCEL, &TestSheet::OnRecordCommand),
  OnCommandRange(3000, 3999, &TestSheet::OnRecordCommand),
  OnMessage(WM_APP, &TestSheet::OnRunScript),
CLASSLIB_END_MESSAGE_MAP()

// Message boxes of the package, recorded and answered with their default.
class BoxRecorder : public MsgBoxResponder {
 public:
  std::vector<UINT> ids;
  // Answering at once shows no box, which would stop the test until somebody pressed a button.
  int Answer(const MsgBoxCall& call) override {
    ids.push_back(call.id);
    return DefaultMsgBoxAnswer(call.type);
  }
};

class SheetTest : public testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // Resources such as the sheet's icon are taken from the test program itself.
    CommonGlobals.ResourceModule = GetModuleHandleA(nullptr);
    lstrcpynA(CommonGlobals.AppTitle, kTitle, sizeof CommonGlobals.AppTitle);
    // An aborted run may have left its placement behind.
    DeletePrinterKey();
  }
  void TearDown() override {
    DeletePrinterKey();
    // The responder is a local object of a test, so its address must not stay registered.
    SetMsgBoxResponder(nullptr);
  }
};

// Grows and shrinks a sheet of which one page has a window and the other has none yet, then
// compares all sizes with those at the start.
TEST_F(SheetTest, ResizesTabsAndPagesTogetherAndNeverBelowItsFirstSize) {
  TestPage first(400, 300), second(401, 301);
  TestSheet sheet(kSheetWindow, &first);
  // A restored placement would make the window larger than its minimum before the start size is
  // taken.
  sheet.restore = false;
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  EXPECT_EQ(&sheet, first.GetOwnerSheet());
  EXPECT_TRUE(sheet.HasPage(&second));
  ASSERT_TRUE(sheet.Create(nullptr));
  sheet.ShowWindow(SW_SHOWNORMAL);
  Pump();
  HWND tabs = sheet.GetTabControl();
  const SIZE start = SizeOf(sheet.m_hWnd), tab_start = SizeOf(tabs), page_start = SizeOf(first.m_hWnd);
  EXPECT_EQ(start.cx, sheet.GetMinimumSize().cx);
  ASSERT_EQ(nullptr, second.m_hWnd) << "the second page is made when it is first shown";
  EXPECT_TRUE(test::SaveWindowShot(sheet.m_hWnd, "test_sheet.bmp"));

  // Two changes while the second page has no window: it keeps their sum.
  SetWindowPos(sheet.m_hWnd, nullptr, 0, 0, start.cx + 40, start.cy + 30, SWP_NOMOVE | SWP_NOZORDER);
  // Given from the start size: the steps are 40 and 20 wide, 30 and 20 high, which sum to 60 and
  // 50.
  SetWindowPos(sheet.m_hWnd, nullptr, 0, 0, start.cx + 60, start.cy + 50, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(tab_start.cx + 60, SizeOf(tabs).cx);
  EXPECT_EQ(tab_start.cy + 50, SizeOf(tabs).cy);
  EXPECT_EQ(page_start.cx + 60, SizeOf(first.m_hWnd).cx);
  EXPECT_EQ(page_start.cy + 50, SizeOf(first.m_hWnd).cy);
  EXPECT_EQ(60, second.GetPendingDelta().cx);
  EXPECT_EQ(50, second.GetPendingDelta().cy);

  sheet.SetActivePage(1);
  Pump();
  ASSERT_NE(nullptr, second.m_hWnd);
  EXPECT_EQ(60, second.last_delta.cx) << "the new page applies the kept sum once";
  EXPECT_EQ(50, second.last_delta.cy);
  // Emptied once applied, or the next showing would grow the page again.
  EXPECT_EQ(0, second.GetPendingDelta().cx);
  EXPECT_EQ(SizeOf(first.m_hWnd).cx, SizeOf(second.m_hWnd).cx) << "both pages have the sheet's size";
  EXPECT_EQ(SizeOf(first.m_hWnd).cy, SizeOf(second.m_hWnd).cy);

  // Smaller than at first is not possible; tabs and pages come back to their first size.
  SetWindowPos(sheet.m_hWnd, nullptr, 0, 0, start.cx - 100, start.cy - 100, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  // WM_GETMINMAXINFO raises the request to the minimum, so the sheet sees a change of -60 by -50
  // and not -160 by -150.
  EXPECT_EQ(start.cx, SizeOf(sheet.m_hWnd).cx);
  EXPECT_EQ(start.cy, SizeOf(sheet.m_hWnd).cy);
  EXPECT_EQ(tab_start.cx, SizeOf(tabs).cx);
  EXPECT_EQ(page_start.cy, SizeOf(second.m_hWnd).cy);
  EXPECT_EQ(page_start.cy, SizeOf(first.m_hWnd).cy);
  sheet.DestroyWindow();
}

TEST_F(SheetTest, APageReportsItsFirstShowingOnceAndLaterOnesAsNotFirst) {
  TestPage first(400, 300), second(401, 301);
  TestSheet sheet(kSheetWindow, &first);
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  ASSERT_TRUE(sheet.Create(nullptr));
  sheet.ShowWindow(SW_SHOWNORMAL);
  // Invalidating the frame with RDW_UPDATENOW makes the page paint at once; a page reports its
  // showing with the first paint after it is activated.
  auto paint_frame = [](HWND page) {
    RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    Pump();
  };
  paint_frame(first.m_hWnd);
  EXPECT_EQ(std::vector<int>({1}), first.shown);
  paint_frame(first.m_hWnd);
  EXPECT_EQ(std::vector<int>({1}), first.shown) << "a paint without a new activation reports nothing";

  sheet.SetActivePage(1);
  paint_frame(second.m_hWnd);
  EXPECT_EQ(std::vector<int>({1}), second.shown);
  sheet.SetActivePage(0);
  paint_frame(first.m_hWnd);
  EXPECT_EQ(std::vector<int>({1, 0}), first.shown) << "coming back is not the first time";
  sheet.DestroyWindow();
}

// Exports one page with a text title and one with a text template, checks the records field by
// field and then opens them in a sheet made by PropertySheetW.
TEST_F(SheetTest, PagesGoToAnotherSheetAsWideRecords) {
  TestPage titled(400, 300), named(400, 0);
  // A template named by text, a title given by its resource number.
  named.m_psp.pszTemplate = "NAMEDPAGE";
  named.m_psp.dwFlags |= PSP_USETITLE;
  named.m_psp.pszTitle = MAKEINTRESOURCEA(301);
  // The sheet itself gets no window: the export needs just its page list.
  TestSheet exporter(kSheetDocument, &titled);
  exporter.AddPage(&titled);
  exporter.AddPage(&named);
  EXPECT_EQ(2, exporter.GetPropSheetPagesW(nullptr));

  // Sixteen bytes past the two records keep the value 0xCD if the export stays within its room.
  std::vector<unsigned char> entries(2 * kPropSheetPageSize + 16, 0xCD);
  ASSERT_EQ(2, exporter.GetPropSheetPagesW(entries.data()));
  for (std::size_t i = 2 * kPropSheetPageSize; i < entries.size(); ++i) ASSERT_EQ(0xCD, entries[i]) << "past the end";
  PROPSHEETPAGEW first = {}, second = {};
  // Copied out of the byte array because its records stand kPropSheetPageSize apart, whatever the
  // size of PROPSHEETPAGEW.
  std::memcpy(&first, &entries[0], kPropSheetPageSize);
  std::memcpy(&second, &entries[kPropSheetPageSize], kPropSheetPageSize);
  EXPECT_EQ(kPropSheetPageSize, first.dwSize);
  EXPECT_EQ(kPropSheetPageSize, second.dwSize);
  EXPECT_EQ(reinterpret_cast<LPCWSTR>(MAKEINTRESOURCEA(400)), first.pszTemplate) << "numbers stay numbers";
  // Checked before the text is compared: reading a number as an address would crash the test.
  ASSERT_FALSE(IS_INTRESOURCE(first.pszTitle));
  EXPECT_STREQ(L"Alpha", first.pszTitle);
  ASSERT_FALSE(IS_INTRESOURCE(second.pszTemplate));
  EXPECT_STREQ(L"NAMEDPAGE", second.pszTemplate);
  EXPECT_EQ(reinterpret_cast<LPCWSTR>(MAKEINTRESOURCEA(301)), second.pszTitle);
  EXPECT_EQ(titled.m_psp.lParam, first.lParam) << "the page object goes with the record";
  EXPECT_EQ(reinterpret_cast<void*>(titled.m_psp.pfnDlgProc), reinterpret_cast<void*>(first.pfnDlgProc));
  // "Alpha" and "NAMEDPAGE" with their ends; nothing for the numbered title.
  EXPECT_EQ((6u + 10u) * sizeof(WCHAR), exporter.GetWideTextBytes());

  // The records work in a sheet of the wide interface, as in another program's.
  PROPSHEETHEADERW header = {};
  header.dwSize = PROPSHEETHEADERW_V1_SIZE;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
  header.pszCaption = L"Foreign sheet";
  header.nPages = 2;
  // The system steps from record to record by dwSize, which the checks above found equal to their
  // spacing.
  header.ppsp = reinterpret_cast<LPCPROPSHEETPAGEW>(entries.data());
  // With PSH_MODELESS the call returns the window instead of running until it closes.
  HWND foreign = reinterpret_cast<HWND>(PropertySheetW(&header));
  ASSERT_NE(nullptr, foreign);
  Pump();
  EXPECT_NE(nullptr, titled.m_hWnd) << "the page object took its window in the foreign sheet";
  WCHAR text[64] = {};
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  // Asks the tab control for the label it shows, proof that the wide title was read as text.
  SendMessageW(PropSheet_GetTabControl(foreign), TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(L"Alpha", text);
  // The window goes before the page objects and the exporter's texts it uses leave their scope.
  DestroyWindow(foreign);
  Pump();
}

// Needs no fixture, since the function works on plain rectangles.
TEST(RestoredPlacement, FitsTheStoredRectangleToTheWorkArea) {
  const RECT work = {0, 0, 1000, 700};
  struct Case {
    const char* what;
    // False passes null, which differs from a stored rectangle of zeros.
    bool stored;
    RECT rect;
    RECT expected;
  };
  const Case cases[] = {
      {"nothing stored: the work area less a caption on each side", false, {}, {20, 20, 980, 680}},
      {"all zero: maximised", true, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"inside: kept", true, {100, 50, 600, 450}, {100, 50, 600, 450}},
      {"left of the work area: moved to x = 0", true, {-900, 100, -300, 500}, {0, 100, 600, 500}},
      {"right of it: moved to x = 0", true, {1200, 100, 1700, 500}, {0, 100, 500, 500}},
      {"below it: moved to y = 0", true, {100, 800, 600, 1200}, {100, 0, 600, 400}},
      {"partly outside: cut at the right and bottom", true, {500, 400, 1300, 900}, {500, 400, 1000, 700}},
  };
  for (const Case& c : cases) {
    const RECT r = RestoredWindowRect(work, 20, c.stored ? &c.rect : nullptr);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.what << ": " << r.left << "," << r.top << "," << r.right << ","
                                            << r.bottom;
  }
}

// Goes through three openings of the same printer's window: nothing stored, a rectangle off the
// work area, and the zeros left by a maximised window.
TEST_F(SheetTest, ThePlacementComesBackFromThePrintersKey) {
  RECT work;
  GetWorkArea(&work);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  {
    // Nothing stored: the work area less one caption height on every side.
    TestPage page(400, 300);
    TestSheet sheet(kSheetWindow, &page);
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create(nullptr));
    const RECT r = sheet.GetWindowRect();
    EXPECT_EQ(work.left + caption, r.left);
    EXPECT_EQ(work.top + caption, r.top);
    EXPECT_EQ(work.right - caption, r.right);
    EXPECT_EQ(work.bottom - caption, r.bottom);
    sheet.DestroyWindow();
  }
  {
    // A rectangle left of the work area comes back at its left edge.
    const RECT left_of = {work.left - 1000, work.top + 40, work.left - 300, work.top + 590};
    CPrinterKey key(kPrinter, 1);
    ASSERT_TRUE(key.SetBinary("WindowRect", &left_of, sizeof left_of));
    // Closed by hand, as the object lives to the end of the block and the sheet opens the key
    // itself.
    key.Close();
    TestPage page(400, 300);
    TestSheet sheet(kSheetWindow, &page);
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create(nullptr));
    const RECT r = sheet.GetWindowRect();
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(left_of.top, r.top);
    // The size survives the move: -300 less -1000 is 700, and 590 less 40 is 550.
    EXPECT_EQ(700, r.right - r.left);
    EXPECT_EQ(550, r.bottom - r.top);
    // Closed while maximised: an all-zero rectangle is kept, with the home page's rebar bands.
    sheet.bands_out = {5, 7, 9};
    sheet.ShowWindow(SW_MAXIMIZE);
    Pump();
    ASSERT_TRUE(IsZoomed(sheet.m_hWnd));
    // Called by hand: an ordinary window does not save on WM_MOVE, unlike a test window.
    sheet.SaveWindowState();
    sheet.DestroyWindow();
  }
  {
    CPrinterKey key(kPrinter, 0);
    // Ones at the start prove that the zeros come from the key.
    RECT stored = {1, 1, 1, 1};
    ASSERT_TRUE(key.GetBinaryTo("WindowRect", &stored, sizeof stored));
    EXPECT_EQ(0, stored.left | stored.top | stored.right | stored.bottom);
  }
  // ... and the next window opens maximised.
  TestPage page(400, 300);
  TestSheet sheet(kSheetWindow, &page);
  sheet.AddPage(&page);
  // -1 tells a script that did not run from a window that is not maximised.
  int zoomed = -1;
  sheet.script = [&](TestSheet& s) {
    zoomed = IsZoomed(s.m_hWnd) ? 1 : 0;
    // Ends DoModal, which would otherwise wait for a user.
    PropSheet_PressButton(s.m_hWnd, PSBTN_OK);
  };
  EXPECT_EQ(IDOK, sheet.DoModal());
  EXPECT_EQ(1, zoomed);
  EXPECT_EQ(std::vector<DWORD>({5, 7, 9}), sheet.bands_in) << "the rebar gets its bands back";
}

TEST_F(SheetTest, ToolTipsAnswerInBothCharacterSetsWithTheApplicationsTitle) {
  TestPage first(400, 300);
  TestSheet sheet(kSheetWindow, &first);
  sheet.AddPage(&first);
  ASSERT_TRUE(sheet.Create(nullptr));
  sheet.ShowWindow(SW_SHOWNORMAL);
  Pump();
  // Two rows and one row; the row with string 0 counts as well.
  EXPECT_EQ(3, first.GetToolTips().GetTipCount()) << "a second table adds to the first";
  EXPECT_TRUE(first.ToolTipsEnabled());

  // The hit test names the control under the point, its text asked for later.
  HWND edit = first.GetDlgItem(1001);
  RECT r;
  GetChildRect(first.m_hWnd, edit, &r);
  TOOLINFOA tool = {};
  tool.cbSize = sizeof tool;
  EXPECT_EQ(1001, first.OnToolHitTest(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, &tool));
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(edit), tool.uId);
  EXPECT_TRUE(tool.uFlags & TTF_IDISHWND);
  EXPECT_EQ(LPSTR_TEXTCALLBACKA, tool.lpszText);
  RECT client = first.GetClientRect();
  // Two pixels from the lower right corner there is no control.
  EXPECT_EQ(-1, first.OnToolHitTest(POINT{client.right - 2, client.bottom - 2}, &tool));

  // The tip control's questions, as it sends them to the page.
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, sheet.m_hWnd, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(nullptr, tip);
  // Compared by address later: an unchanged pointer means the page gave no answer.
  char untouched[] = "untouched";
  auto ask_a = [&](int control, UINT flags) {
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = tip;
    // With TTF_IDISHWND this field holds a window handle instead of a number.
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(first.GetDlgItem(control));
    info.hdr.code = TTN_NEEDTEXTA;
    info.uFlags = flags;
    // Set so that the test can see it cleared: with a module given, the tip control may take the
    // text as a resource number.
    info.hinst = GetModuleHandleA(nullptr);
    info.lpszText = untouched;
    EXPECT_EQ(0, SendMessageA(first.m_hWnd, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info)));
    return info;
  };
  const NMTTDISPINFOA a = ask_a(1001, TTF_IDISHWND);
  EXPECT_STREQ("Tip of Quillforge Test", a.lpszText);
  EXPECT_EQ(nullptr, a.hinst);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0)) << "long tips wrap";
  EXPECT_STREQ("Second tip", ask_a(1004, TTF_IDISHWND).lpszText) << "the second table's row";
  EXPECT_EQ(untouched, ask_a(1002, TTF_IDISHWND).lpszText) << "string id 0: no tip";
  EXPECT_EQ(untouched, ask_a(1003, TTF_IDISHWND).lpszText) << "a control not in the table: no tip";
  EXPECT_EQ(untouched, ask_a(1001, 0).lpszText) << "only tools named by their window";

  WCHAR wide_untouched[] = L"untouched";
  NMTTDISPINFOW w = {};
  w.hdr.hwndFrom = tip;
  w.hdr.idFrom = reinterpret_cast<UINT_PTR>(edit);
  w.hdr.code = TTN_NEEDTEXTW;
  w.uFlags = TTF_IDISHWND;
  w.hinst = GetModuleHandleA(nullptr);
  w.lpszText = wide_untouched;
  EXPECT_EQ(0, SendMessageW(first.m_hWnd, WM_NOTIFY, w.hdr.idFrom, reinterpret_cast<LPARAM>(&w)));
  EXPECT_STREQ(L"Tip of Quillforge Test", w.lpszText);
  EXPECT_EQ(nullptr, w.hinst);

  // Without its tables the page must find no tool even over a control that had one.
  first.GetToolTips().Detach();
  EXPECT_FALSE(first.ToolTipsEnabled());
  EXPECT_EQ(-1, first.OnToolHitTest(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, &tool));
  DestroyWindow(tip);
  sheet.DestroyWindow();
}

TEST_F(SheetTest, CloseAndTheAutomaticCommandArePostedAsCommands) {
  TestPage first(400, 300);
  TestSheet sheet(kSheetWindow, &first);
  sheet.AddPage(&first);
  ASSERT_TRUE(sheet.Create(nullptr));
  EXPECT_EQ(sheet.m_hWnd, COwnerWindowStack::GetOwner()) << "the sheet owns the package's boxes";
  EXPECT_FALSE(sheet.GetStyle() & WS_MINIMIZEBOX) << "the base sheet has no minimise box";

  // Activation is tracked; leaving hides the home page's tip; both update the status.
  const int updates = sheet.status_updates;
  // Sent by hand, so the result does not depend on which window has the focus.
  SendMessageA(sheet.m_hWnd, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_FALSE(sheet.IsSheetActive());
  EXPECT_EQ(1, sheet.tips_hidden);
  SendMessageA(sheet.m_hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(sheet.IsSheetActive());
  EXPECT_EQ(updates + 2, sheet.status_updates);

  // Menu loops reach the active page.
  SendMessageA(sheet.m_hWnd, WM_ENTERMENULOOP, FALSE, 0);
  EXPECT_EQ(1, sheet.GetMenuLoopDepth());
  EXPECT_EQ(1, first.GetMenuLoopDepth());
  SendMessageA(sheet.m_hWnd, WM_EXITMENULOOP, FALSE, 0);
  EXPECT_EQ(0, first.GetMenuLoopDepth());
  EXPECT_EQ(0, sheet.GetMenuLoopDepth());

  SendMessageA(sheet.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  // The handler just posts IDCANCEL, so it arrives when the queue is emptied.
  Pump();
  EXPECT_EQ(std::vector<UINT>({IDCANCEL}), sheet.commands) << "closing goes the way of the Close button";

  sheet.commands.clear();
  sheet.SetAutoCommand(1, 3001, 3002, "exec");
  // A hand-made timer message saves waiting the minute.
  SendMessageA(sheet.m_hWnd, WM_TIMER, 1, 0);
  Pump();
  EXPECT_EQ(std::vector<UINT>({3001, 3002}), sheet.commands);
  // The handler has already killed the timer, so there is none left to kill.
  EXPECT_FALSE(sheet.KillTimer(1)) << "timer 1 runs once";

  sheet.commands.clear();
  // No timer is set for 0 minutes; the message sent below still posts the command.
  sheet.SetAutoCommand(0, 3003, 3003, "");
  SendMessageA(sheet.m_hWnd, WM_TIMER, 1, 0);
  Pump();
  EXPECT_EQ(std::vector<UINT>({3003}), sheet.commands) << "the same id twice is posted once";
  // Kept because m_hWnd is cleared when the window goes.
  HWND window = sheet.m_hWnd;
  sheet.DestroyWindow();
  EXPECT_NE(window, COwnerWindowStack::GetOwner()) << "a gone window owns no box";
}

// Runs the same steps in both modes. In the ordinary window the missing file is reported for the
// button and again for WM_HELP; a test window reports nothing, though WM_HELP still answers 1.
TEST_F(SheetTest, HelpOpensThePackageHelpExceptInATestWindow) {
  BoxRecorder boxes;
  SetMsgBoxResponder(&boxes);
  lstrcpynA(CommonGlobals.HelpFileName, "qf_sheet_test_missing.chm", sizeof CommonGlobals.HelpFileName);
  for (int mode : {kSheetWindow, kSheetTestWindow}) {
    boxes.ids.clear();
    TestPage first(400, 300);
    TestSheet sheet(mode, &first);
    sheet.AddPage(&first);
    ASSERT_TRUE(sheet.Create(nullptr));
    PropSheet_PressButton(sheet.m_hWnd, PSBTN_HELP);
    Pump();
    EXPECT_EQ(1, SendMessageA(first.m_hWnd, WM_HELP, 0, 0));
    const std::vector<UINT> expected =
        mode == kSheetWindow ? std::vector<UINT>({10016, 10016}) : std::vector<UINT>();
    EXPECT_EQ(expected, boxes.ids) << "mode " << mode << ": the missing help file is reported";
    char text[64] = {};
    GetDlgItemTextA(sheet.m_hWnd, IDHELP, text, sizeof text);
    EXPECT_STREQ("More help", text);
    sheet.DestroyWindow();
  }
  // The name is shared by the whole program and must not reach the next test.
  CommonGlobals.HelpFileName[0] = 0;
}

// The first window of the class below the window, at any depth.
struct DescendantSearch {
  const char* window_class;
  HWND found;
};

BOOL CALLBACK MatchDescendant(HWND child, LPARAM data) {
  auto* s = reinterpret_cast<DescendantSearch*>(data);
  char name[64] = {};
  GetClassNameA(child, name, sizeof name);
  // Window class names ignore case. TRUE goes on to the next window, FALSE stops at the match.
  if (lstrcmpiA(name, s->window_class) != 0) return TRUE;
  s->found = child;
  return FALSE;
}

HWND FindDescendant(HWND parent, const char* window_class) {
  DescendantSearch search{window_class, nullptr};
  EnumChildWindows(parent, MatchDescendant, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The package's own help file, where the set-up installs it: the Help button opens it through the
// system's HTML help at its first page, in a window of the help's own title; the help windows
// close with the package help.
TEST_F(SheetTest, TheHelpButtonOpensThePackageHelpFile) {
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string built = program;
  // Swaps the program's name for the help file's: D:\out\test.exe gives D:\out\qfx2.chm.
  built = built.substr(0, built.rfind('\\')) + "\\qfx2.chm";
  char installed[MAX_PATH];
  ASSERT_NE(GetDriverFilePath("qfx2.chm", installed), 0);
  ASSERT_TRUE(CopyFileA(built.c_str(), installed, FALSE)) << built << " to " << installed;
  lstrcpynA(CommonGlobals.HelpFileName, "qfx2.chm", sizeof CommonGlobals.HelpFileName);
  BoxRecorder boxes;
  SetMsgBoxResponder(&boxes);
  const char kHelpTitle[] = "Quillforge PDF Printer Help";
  {
    TestPage first(400, 300);
    TestSheet sheet(kSheetWindow, &first);
    sheet.AddPage(&first);
    ASSERT_TRUE(sheet.Create(nullptr));
    // A help window left open earlier would make the search below succeed for the wrong reason.
    EXPECT_EQ(FindWindowA(nullptr, kHelpTitle), nullptr);
    PropSheet_PressButton(sheet.m_hWnd, PSBTN_HELP);
    HWND help = nullptr;
    // At most 300 rounds of Pump, since the help window comes up in its own time.
    for (int waited = 0; waited < 30000 && !help; waited += 100) {
      Pump();
      help = FindWindowA(nullptr, kHelpTitle);
    }
    ASSERT_NE(help, nullptr) << "no help window";
    EXPECT_TRUE(boxes.ids.empty()) << "the help file is there";
    EXPECT_TRUE(IsWindowVisible(help));
    // The help read the file's contents: its tree lists the pages, the first page first. (Wine's
    // HTML help draws the page itself only with a browser engine the test machine does not have;
    // help_file_host_check reads the pages inside the file.)
    HWND tree = nullptr;
    // The tree can exist before it is filled, so both are waited for, at most 100 rounds.
    for (int waited = 0; waited < 10000 && !(tree && TreeView_GetCount(tree) > 0); waited += 100) {
      Pump();
      tree = FindDescendant(help, WC_TREEVIEWA);
    }
    ASSERT_NE(tree, nullptr) << "no contents tree";
    EXPECT_GE(TreeView_GetCount(tree), 18u) << "a tree entry for each page";
    char root[64] = {};
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.hItem = TreeView_GetRoot(tree);
    item.pszText = root;
    item.cchTextMax = sizeof root;
    EXPECT_TRUE(item.hItem && TreeView_GetItem(tree, &item));
    EXPECT_STREQ(root, "Getting started");
    Pump();
    test::SaveWindowShot(help, "package_help.bmp");
    ClosePackageHelp();
    Pump();
    EXPECT_FALSE(IsWindow(help)) << "closed with the package help";
    sheet.DestroyWindow();
  }
  SetMsgBoxResponder(nullptr);
  CommonGlobals.HelpFileName[0] = 0;
  // Done last, when the help is closed and no longer holds the file.
  DeleteFileA(installed);
}

INT_PTR WINAPI RecordNotify(DWORD code, INT_PTR value);
std::vector<std::pair<DWORD, INT_PTR>> g_notified;
// Keeps code and value in order of arrival; the answer 0 has no effect, as the sheet ignores it.
INT_PTR WINAPI RecordNotify(DWORD code, INT_PTR value) {
  g_notified.emplace_back(code, value);
  return 0;
}

// Covers the flags a mode gives, the server's name, the way of keys, saving on a move and the
// notice at the end.
TEST_F(SheetTest, ATestWindowTakesItsKeysFirstSavesWhereItMovesAndTellsWhenItIsGone) {
  struct Case {
    int mode;
    int admin;
    int shows_customize;
  };
  for (const Case& c : {Case{kSheetDocument, 1, 1}, Case{kSheetDocument, 0, 0}, Case{kSheetWindow, 1, 0},
                        Case{kSheetTestWindow, 1, 0}}) {
    // Set before the sheet is made, because the constructor is what asks.
    SetUserAdminForTests(c.admin);
    TestSheet sheet(c.mode, nullptr);
    EXPECT_EQ(c.shows_customize, sheet.ShowsCustomize()) << "mode " << c.mode << " admin " << c.admin;
  }
  SetUserAdminForTests(-2);

  // The print server of a client printer; "." for a printer of this machine.
  struct Server {
    const char* printer;
    const char* expected;
  };
  for (const Server& c : {Server{kPrinter, "."}, Server{"\\\\druckserver\\Quillforge", "druckserver"}}) {
    TestSheet sheet(kSheetWindow, nullptr);
    sheet.SetPrinter(c.printer);
    CString server;
    const char first = sheet.GetServerPrinter(&server);
    EXPECT_STREQ(c.expected, server) << c.printer;
    // The answer is 'd' for druckserver and 0 for a local printer, whose text is still a dot.
    EXPECT_EQ(c.expected[0] == '.' ? 0 : c.expected[0], first);
    EXPECT_EQ(c.printer, sheet.display_printer) << "the home page's display learns the printer";
  }

  // A character typed into the page's edit control under a loop that is not ours: the edit's text.
  auto type_into = [](TestPage& page) {
    // Posted so that it passes through a loop; PumpPlain does not call PreTranslateThreadMessage,
    // so the page must see the key by another way or not at all.
    PostMessageA(page.GetDlgItem(1001), WM_CHAR, 'x', 0);
    PumpPlain();
    char text[16] = {};
    GetDlgItemTextA(page.m_hWnd, 1001, text, sizeof text);
    return std::string(text);
  };
  {
    // An ordinary window leaves its keys to the loop.
    TestPage first(400, 300);
    // Set here too, so that a count of 0 means the page was not asked.
    first.take_chars = 1;
    TestSheet sheet(kSheetWindow, &first);
    sheet.AddPage(&first);
    ASSERT_TRUE(sheet.Create(nullptr));
    EXPECT_EQ("x", type_into(first));
    EXPECT_EQ(0, first.chars_taken);
    sheet.DestroyWindow();
  }

  CQfsPropertySheet::SetNotifyCallback(RecordNotify);
  g_notified.clear();
  TestPage first(400, 300);
  first.take_chars = 1;
  TestSheet sheet(kSheetTestWindow, &first);
  sheet.AddPage(&first);
  EXPECT_EQ(kSheetWindow, sheet.GetMode());
  EXPECT_TRUE(sheet.IsTestWindow());
  EXPECT_TRUE(sheet.NotifiesOnClose());
  ASSERT_TRUE(sheet.Create(nullptr));
  sheet.ShowWindow(SW_SHOWNORMAL);
  Pump();
  // The window fits its tabs and OK button.
  RECT tabs, ok, client = sheet.GetClientRect();
  GetChildRect(sheet.m_hWnd, sheet.GetTabControl(), &tabs);
  GetChildRect(sheet.m_hWnd, sheet.GetDlgItem(IDOK), &ok);
  // The gap below the button equals the one left of the tabs.
  EXPECT_EQ(ok.bottom + tabs.left, client.bottom);

  // The page of a test window sees its keys first, and a key it takes goes no further.
  EXPECT_EQ("", type_into(first));
  EXPECT_EQ(1, first.chars_taken);

  // The window has been shown before, without which SaveWindowState would store nothing.
  SetWindowPos(sheet.m_hWnd, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  {
    CPrinterKey key(kPrinter, 0);
    RECT stored = {};
    ASSERT_TRUE(key.GetBinaryTo("WindowRect", &stored, sizeof stored)) << "a test window saves where it moves";
    const RECT now = sheet.GetWindowRect();
    EXPECT_TRUE(EqualRect(&now, &stored));
  }

  // Moving and typing must not raise the notice; it comes with the destruction alone.
  EXPECT_TRUE(g_notified.empty());
  sheet.DestroyWindow();
  ASSERT_EQ(1u, g_notified.size());
  EXPECT_EQ(204u, g_notified[0].first);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(&sheet), g_notified[0].second);
  EXPECT_EQ(nullptr, sheet.m_hWnd) << "the object outlives its window";
  // The callback is shared by all sheets of the program and would outlast this test.
  CQfsPropertySheet::SetNotifyCallback(nullptr);
}

}  // namespace

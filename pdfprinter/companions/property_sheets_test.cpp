// The printer's document and device sheets assembled through the common property-sheet interface,
// here a small host of that interface that makes each page it is handed into a real page of a
// real sheet, with a stand-in handler library (testdata/stub_handler.cpp) that gives pages and
// logs its calls, and once with the real one, whose tabs work inside that sheet. What is chosen
// on the Setup, Metrics and Bitmaps pages and applied ends up in the caller's settings and in the
// user's stored settings of the printer; what a page refuses keeps the sheet on it.
#include "companions/property_sheets.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <prsht.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/devmode_store.h"
#include "common/globals.h"
#include "common/papers.h"
#include "common/printer.h"
#include "common/registry.h"
#include "common/registry_tree.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "companions/capabilities.h"
#include "companions/setup_page.h"
#include "companions/sheet_pages.h"
#include "tests/sheet_host.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"
#include "tests/wine_printer.h"

namespace {

const char kPrinterA[] = "Quillforge Sheets Test";
// The same name as kPrinterA in wide characters, and writable because the header records take a
// non-const pointer.
wchar_t kPrinter[] = L"Quillforge Sheets Test";
const wchar_t kPaperName[] = L"Sheets Test Paper";

using Host = test::SheetHost;

// Meant for paths: the converted text must fit in MAX_PATH characters with its terminator.
std::wstring Wide(const std::string& text) {
  wchar_t out[MAX_PATH] = {};
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out, MAX_PATH);
  return out;
}

std::string StubCalls() {
  char calls[4096] = {};
  GetEnvironmentVariableA("QF_STUB_HANDLER_CALLS", calls, sizeof calls);
  return calls;
}

std::wstring Text(HWND page, int id) {
  wchar_t text[300] = {};
  GetDlgItemTextW(page, id, text, 300);
  return text;
}

// IsWindowVisible looks at the parents too, so a control counts as visible only while its page is
// in front. An id the page does not have gives a null window and reads as not visible, which an
// EXPECT_FALSE cannot tell from hidden.
bool Visible(HWND page, int id) { return IsWindowVisible(GetDlgItem(page, id)) != FALSE; }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// A list's item chosen as the user chooses it: selected, and the page told.
void Choose(HWND page, int list, int item) {
  // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the page would not react without the
  // WM_COMMAND that follows.
  SendDlgItemMessageW(page, list, CB_SETCURSEL, item, 0);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, list)));
}

// Finds an item by its data, so that tests do not depend on its position or text. The result is -1
// when nothing matches, and choosing -1 would clear the selection.
int ItemWithData(HWND page, int list, LRESULT data) {
  const int count = static_cast<int>(SendDlgItemMessageW(page, list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (SendDlgItemMessageW(page, list, CB_GETITEMDATA, i, 0) == data) return i;
  return -1;
}

// A running dispatcher as the sheets find it: a window of its class, which counts the
// house-keeping requests it is sent.
int g_housekeeping = 0;

LRESULT CALLBACK StandInDispatcher(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The message is tested first because lparam points to a COPYDATASTRUCT only for WM_COPYDATA.
  if (message == WM_COPYDATA && reinterpret_cast<const COPYDATASTRUCT*>(lparam)->dwData == 205) {
    ++g_housekeeping;
    return 1;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// One printer and one dispatcher window serve the whole suite; each test gets its own printer
// handle, host and sheet record. A test opens a sheet with OpenSheet or an INIT call and must end
// it with CloseSheet or a DESTROY call, since that is what deletes the context behind
// info_.UserData.
class PropertySheetsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Comes before anything that reads CommonGlobals, such as the dispatcher's class name below.
    ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
    std::string error;
    ASSERT_TRUE(test::InstallWinePrinter(kPrinterA, test::WindowsPathOf("/tmp/qf_sheets.ps"), &error)) << error;
    stub_ = Wide(TestProgramFolder() + "\\stub_handler.dll");
    WNDCLASSW dispatcher_class{};
    dispatcher_class.lpfnWndProc = StandInDispatcher;
    dispatcher_class.hInstance = GetModuleHandleW(nullptr);
    dispatcher_class.lpszClassName = CommonGlobals.Names.DispWndClass;
    ASSERT_TRUE(RegisterClassW(&dispatcher_class));
    dispatcher_ = CreateWindowExW(0, CommonGlobals.Names.DispWndClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(dispatcher_, nullptr);
    // A library that does not exist, for the cases in which the sheet has to manage without a
    // handler.
    missing_ = Wide(TestProgramFolder() + "\\no_handler_here.dll");
  }
  static void TearDownTestSuite() {
    DestroyWindow(dispatcher_);
    test::RemoveWinePrinter(kPrinterA);
    FreeResourceDll();
  }
  void SetUp() override {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, &defaults));
    info_.cbSize = sizeof info_;
    // InitSheet passes this handle back to pfnComPropSheet unchanged, which is how SheetHostCall
    // reaches host_. Tests may assign a fresh Host to it between sheets, because its address stays
    // the same.
    info_.hComPropSheet = &host_;
    info_.pfnComPropSheet = test::SheetHostCall;
    // No settings of the user's from an earlier run, and the stand-in handler giving no page.
    wchar_t key[MAX_PATH];
    DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, key));
    UseHandler(stub_.c_str(), 0);
    // Some tests change bits of this process-wide word; TearDown puts the saved value back.
    compatibility_ = CommonGlobals.Compatibility;
  }
  // Undoes what tests leave in the registry, the paper list and CommonGlobals. It stands here and
  // not at the end of the tests because a failed ASSERT leaves the test body early, while TearDown
  // still runs.
  void TearDown() override {
    for (const wchar_t* policy : {L"NoSetupTab", L"NoMetricsTab", L"NoBitmapsTab"}) SetPolicy(policy, 0);
    SetDownSample(nullptr);
    CommonGlobals.Compatibility = compatibility_;
    CustomPapers().Load(0);
    CustomPapers().Remove(kPaperName);
    ClosePrinter(printer_);
  }
  // Takes effect with the next INIT call, which loads the handler from this path. Clearing the log
  // makes StubCalls report what happened from here on.
  static void UseHandler(const wchar_t* path, int pages) {
    CommonGlobals.HandlerFile = path;
    SetEnvironmentVariableA("QF_STUB_HANDLER_PAGES", std::to_string(pages).c_str());
    SetEnvironmentVariableA("QF_STUB_HANDLER_CALLS", nullptr);
  }
  static void SetPolicy(const wchar_t* name, DWORD value) {
    CRegistryKey key;
    if (!key.Create(HKEY_CURRENT_USER, QF_PRODUCT_KEY TEXT("\\CustomSettings"))) return;
    // Zero removes the value instead of storing it, so the registry looks as if the policy had not
    // been set.
    if (value)
      key.SetDword(name, value);
    else
      key.DeleteValue(name);
  }
  static void SetDownSample(const wchar_t* list) {
    CRegistryKey key;
    if (!key.Create(HKEY_CURRENT_USER, QF_PRODUCT_KEY)) return;
    if (list)
      key.SetString(L"DownSample", list);
    else
      key.DeleteValue(L"DownSample");
  }
  // The same info_ serves every reason, so the UserData that INIT stored is still there when
  // DESTROY asks for it.
  LONG Call(WORD reason, LPARAM init, bool device = false, LPARAM param = 0) {
    info_.Reason = reason;
    info_.lParamInit = init;
    return device ? DrvDevicePropertySheets(&info_, param) : DrvDocumentPropertySheets(&info_, param);
  }
  // The document sheet for the user's preferences, opened in a real sheet; its first page.
  HWND OpenSheet(HWND* page) {
    // DM_OUT_BUFFER has the applied settings copied to out_, and kUserDefault has them stored for
    // the user, so a test can check both after one apply.
    header_ = Header(DM_IN_PROMPT | DM_OUT_BUFFER | kUserDefault);
    // On this return *page is left untouched, so callers start with it null or test the returned
    // sheet.
    if (Call(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header_)) != 1 || host_.pages.empty()) return nullptr;
    sheet_ = test::ShowSheet(&host_, L"Printing preferences");
    *page = sheet_ ? PropSheet_GetCurrentPageHwnd(sheet_) : nullptr;
    return sheet_;
  }
  // The user's stored settings with the output fields given, then the sheet on them.
  HWND OpenSheetWith(WORD show_dialog, WORD action, const char* command, HWND* page) {
    DriverDevMode stored;
    InitDriverDevMode(kPrinter, &stored);
    stored.priv.ShowDlg = show_dialog;
    stored.priv.PdfAction = action;
    lstrcpynA(stored.priv.Exec, command, sizeof stored.priv.Exec);
    stored.priv.ValidFlags |= kValidShowDlg | kValidPdfAction | kValidExec;
    // Has to happen before OpenSheet, because the sheet's settings are put together once, while
    // INIT runs.
    SaveUserDriverDevMode(kPrinter, &stored);
    return OpenSheet(page);
  }
  // Changing the page sends PSN_KILLACTIVE to the current one first. If that page refuses, the
  // sheet stays on it and its window is returned, so comparing the result with the old page tells
  // whether it could be left.
  HWND GoToPage(int index) {
    PropSheet_SetCurSel(sheet_, nullptr, index);
    return PropSheet_GetCurrentPageHwnd(sheet_);
  }
  void CloseSheet() {
    // The window goes before the DESTROY call: its pages use the context until their WM_NCDESTROY,
    // and DESTROY deletes it.
    DestroyWindow(sheet_);
    sheet_ = nullptr;
    EXPECT_EQ(Call(PROPSHEETUI_REASON_DESTROY, 0), 1);
  }
  // pdmIn is null, so sheets opened here have no settings from the caller to start from.
  DocumentPropertyHeader Header(DWORD mode) {
    return DocumentPropertyHeader{sizeof(DocumentPropertyHeader), 0, printer_, kPrinter, nullptr, &out_.dm,
                                  sizeof out_, mode};
  }

  static std::wstring stub_, missing_;
  static HWND dispatcher_;
  HANDLE printer_ = nullptr;
  HWND sheet_ = nullptr;
  DocumentPropertyHeader header_{};
  Host host_;
  PROPSHEETUI_INFO info_{};
  // The caller's output buffer. Its dmSize stays 0 until settings are written, which tells an
  // untouched buffer from a filled one.
  DriverDevMode out_{};
  DWORD compatibility_ = 0;
  MsgBoxRecorder boxes_;
};

std::wstring PropertySheetsTest::stub_, PropertySheetsTest::missing_;
HWND PropertySheetsTest::dispatcher_ = nullptr;

TEST_F(PropertySheetsTest, PagesFollowTheKindOfSheetThePoliciesAndTheHandlerLibrary) {
  struct Case {
    const char* sheet;
    bool device;
    DWORD mode;
    bool policies;  // NoSetupTab, NoMetricsTab and NoBitmapsTab
    bool library;   // the stand-in handler library, else a missing one
    int handler_pages;
    std::vector<int> templates;
    const char* calls;  // of the handler library, from INIT to DESTROY
  };
  const DWORD prompt = DM_IN_PROMPT | DM_OUT_BUFFER;
  for (const Case& c : {
           Case{"document, handler's page", false, prompt, false, true, 1, {30, 35, 1007, 500},
                "create 4;delete;preunload;pending 1"},
           Case{"user's defaults, two pages", false, prompt | kUserDefault, false, true, 2, {30, 35, 1007, 500, 500},
                "create 3;delete;preunload;pending 1"},
           Case{"document, no handler's page", false, prompt, false, true, 0, {30, 35, 1007, 36},
                "create 4;delete;preunload;pending 1"},
           Case{"document, no library, policies", false, prompt, true, false, 0, {36}, ""},
           Case{"device, handler's page", true, 0, false, true, 1, {500}, "create 2;delete;preunload;pending 1"},
           Case{"device, no library", true, 0, false, false, 0, {36}, ""},
           Case{"no prompt", false, DM_OUT_BUFFER, false, true, 1, {}, ""},
       }) {
    for (const wchar_t* policy : {L"NoSetupTab", L"NoMetricsTab", L"NoBitmapsTab"})
      SetPolicy(policy, c.policies ? 1 : 0);
    UseHandler(c.library ? stub_.c_str() : missing_.c_str(), c.handler_pages);
    // The host collects pages and templates, so what the previous case left must go first.
    host_ = Host{};
    out_ = DriverDevMode{};
    g_housekeeping = 0;
    DocumentPropertyHeader document = Header(c.mode);
    DevicePropertyHeader device{sizeof(DevicePropertyHeader), 0, printer_, kPrinter};
    EXPECT_EQ(Call(PROPSHEETUI_REASON_INIT, c.device ? reinterpret_cast<LPARAM>(&device)
                                                      : reinterpret_cast<LPARAM>(&document),
                   c.device),
              1)
        << c.sheet;
    // Expected in each case, even without a prompt, because InitSheet sends the request before it
    // looks at the header.
    EXPECT_EQ(g_housekeeping, 1) << "the running dispatcher is asked for its house-keeping";
    EXPECT_EQ(host_.templates, c.templates) << c.sheet;
    // Without a prompt the caller only gets the settings.
    EXPECT_EQ(out_.dm.dmSize != 0, c.templates.empty()) << c.sheet;
    // No sheet was created to take these pages over, so they are destroyed by hand, and before
    // DESTROY lets go of the handler library that some of them come from.
    for (HPROPSHEETPAGE page : host_.pages) DestroyPropertySheetPage(page);
    EXPECT_EQ(Call(PROPSHEETUI_REASON_DESTROY, 0, c.device), 1);
    EXPECT_EQ(info_.UserData, 0u);
    // Read after DESTROY, since the delete and unload entries are written then. Without a prompt
    // the log is empty although the library exists, because InitSheet returns before loading it.
    EXPECT_EQ(StubCalls(), c.calls) << c.sheet;
  }

  // 1234 is an arbitrary value that is easy to recognise. These reasons need no context, so they
  // can be sent after the last DESTROY.
  SETRESULT_INFO result{sizeof result, 0, nullptr, 1234};
  info_.Result = 0;
  EXPECT_EQ(Call(PROPSHEETUI_REASON_SET_RESULT, 0, false, reinterpret_cast<LPARAM>(&result)), 1);
  EXPECT_EQ(info_.Result, 1234u);
  EXPECT_EQ(Call(PROPSHEETUI_REASON_GET_INFO_HEADER, 0), 1);
  // A reason the entry points do not handle, answered with -1.
  EXPECT_EQ(Call(PROPSHEETUI_REASON_GET_ICON, 0), -1);
}

// The real handler library in place of the stand-in: its tabs for a document sheet follow the
// Setup, Metrics and Bitmaps pages, one of them opens in the printer's sheet, and closing the
// sheet lets go of the handler and of the library.
TEST_F(PropertySheetsTest, TheHandlerLibrarysTabsWorkInTheDocumentSheet) {
  static const std::wstring library = Wide(TestProgramFolder() + "\\qfxui2a.dll");
  UseHandler(library.c_str(), 0);
  header_ = Header(DM_IN_PROMPT | DM_OUT_BUFFER);
  ASSERT_EQ(Call(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header_)), 1);
  EXPECT_EQ(host_.templates,
            (std::vector<int>{30, 35, 1007, IDD_QF_FONTS_TAB, IDD_QF_DOCINFO_TAB, IDD_QF_SECURITY_TAB,
                              IDD_QF_LINKS_TAB, IDD_QF_BOOKMARKS_TAB, IDD_QF_SETTINGS_TAB, IDD_QF_ABOUT_TAB}));
  // The module is in the process as long as the context holds its handler; the check after
  // CloseSheet is the counterpart.
  ASSERT_NE(GetModuleHandleW(L"qfxui2a.dll"), nullptr);
  sheet_ = test::ShowSheet(&host_, L"Printing preferences");
  ASSERT_NE(sheet_, nullptr);
  // The handler's tabs carry their own captions.
  HWND tabs = PropSheet_GetTabControl(sheet_);
  // Three pages of this library and seven of the handler's, which therefore start at index 3.
  ASSERT_EQ(TabCtrl_GetItemCount(tabs), 10);
  std::vector<std::wstring> captions;
  for (int i = 3; i < 10; ++i) {
    wchar_t caption[80] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    item.cchTextMax = 80;
    SendMessageW(tabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    captions.push_back(caption);
  }
  EXPECT_EQ(captions.front(), L"Fonts");
  EXPECT_EQ(captions.back(), L"About");
  for (const std::wstring& caption : captions) EXPECT_FALSE(caption.empty());

  // The Document info tab, opened through the sheet's own message, is the handler's page.
  HWND page = GoToPage(4);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetParent(page), sheet_);
  EXPECT_EQ(PropSheet_HwndToIndex(sheet_, page), 4);
  EXPECT_NE(GetWindow(page, GW_CHILD), nullptr) << "its controls were made";
  // Paints the sheet at once, so the picture does not show controls that are still waiting for
  // WM_PAINT.
  RedrawWindow(sheet_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  test::SaveWindowShot(sheet_, "property_sheet_handler_tab.bmp");
  EXPECT_NE(GoToPage(0), page) << "and it can be left again";

  CloseSheet();
  EXPECT_EQ(GetModuleHandleW(L"qfxui2a.dll"), nullptr) << "the handler deleted and the library freed";
}

TEST_F(PropertySheetsTest, APaperChosenOnTheSetupPageIsTheUsersAfterApply) {
  HWND page = nullptr;
  HWND sheet = OpenSheet(&page);
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(page, nullptr);
  HWND papers = GetDlgItem(page, 80);
  ASSERT_NE(papers, nullptr);

  // A5, landscape.
  const int a5 = ItemWithData(page, 80, DMPAPER_A5);
  ASSERT_GE(a5, 0);
  const std::wstring size_before = Text(page, 79);
  Choose(page, 80, a5);
  // Control 79 describes the size of the chosen paper and has to follow the selection without an
  // apply.
  EXPECT_NE(Text(page, 79), size_before);
  SendDlgItemMessageW(page, 83, BM_CLICK, 0, 0);
  test::SaveWindowShot(sheet, "property_sheet_setup.bmp");

  // Only the Setup page was opened: its apply stores the sheet.
  PropSheet_Apply(sheet);
  EXPECT_EQ(host_.result, CPSUI_OK);
  // ApplySheet reports against the first page's handle, not against the page that was applied.
  EXPECT_EQ(host_.result_page, reinterpret_cast<LPARAM>(host_.pages[0]));
  // out_ is what an application would get back; the settings loaded below are what the printer
  // keeps for the user. The choice must have reached both.
  EXPECT_EQ(out_.dm.dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(out_.dm.dmOrientation, DMORIENT_LANDSCAPE);
  DriverDevMode stored;
  LoadUserDriverDevMode(nullptr, kPrinter, kLoadOnlyFound, &stored);
  EXPECT_EQ(stored.dm.dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(stored.dm.dmOrientation, DMORIENT_LANDSCAPE);
  CloseSheet();
}

TEST_F(PropertySheetsTest, ACustomPaperMadeInItsDialogIsTheUsersAfterApply) {
  HWND page = nullptr;
  HWND sheet = OpenSheet(&page);
  ASSERT_NE(page, nullptr);
  test::g_custom_paper = {kPaperName, L"100", L"150"};
  // The button opens a modal dialog, so BM_CLICK does not return until that dialog is closed. The
  // timer is therefore set first; its procedure runs from the dialog's own message loop, fills in
  // the fields and ends it.
  SetTimer(nullptr, 0, 50, test::FillCustomPaperDialog);
  SendDlgItemMessageW(page, 87, BM_CLICK, 0, 0);

  HWND papers = GetDlgItem(page, 80);
  wchar_t selected[80] = {};
  SendMessageW(papers, CB_GETLBTEXT, SendMessageW(papers, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(selected));
  EXPECT_STREQ(selected, kPaperName);
  const PaperEntry* made = CustomPapers().FindByName(kPaperName);
  ASSERT_NE(made, nullptr);
  // The sizes typed in millimetres are kept in thousandths of a millimetre, so 100 becomes 100000.
  EXPECT_EQ(made->width, 100000u);
  EXPECT_EQ(made->height, 150000u);

  PropSheet_Apply(sheet);
  EXPECT_EQ(out_.dm.dmPaperSize, static_cast<short>(made->id));
  EXPECT_STREQ(out_.dm.dmFormName, kPaperName);
  const int dpi = out_.priv.Resolution;
  // The paper size in the settings is in dots, with 25400 thousandths of a millimetre to the inch:
  // at 600 dpi, 100000 * 600 / 25400 gives 2362 and 150000 gives 3543.
  EXPECT_EQ(out_.dm.dmPaperWidth, MulDiv(100000, dpi, 25400));
  EXPECT_EQ(out_.dm.dmPaperLength, MulDiv(150000, dpi, 25400));
  DriverDevMode stored;
  LoadUserDriverDevMode(nullptr, kPrinter, kLoadOnlyFound, &stored);
  EXPECT_EQ(stored.dm.dmPaperSize, static_cast<short>(made->id));
  CloseSheet();
}

// The output word as the Setup page shows it, and what leaving or applying the page makes of a
// delay typed into it: one outside 1 to 4096 keeps the sheet on the page with its message while
// the delay can be changed, and counts as 1 when it cannot.
TEST_F(PropertySheetsTest, TheSetupPageShowsChecksAndStoresTheOutputWord) {
  // The upper twelve bits of the word hold the delay less one: 0x0029 has 2 there and shows 3,
  // 0x0052 has 5 and shows 6, and 4096 becomes 0xFFF in 0xFFF9, the largest that fits. The low
  // four bits carry the two check boxes: 9 shows the command box set, 2 the save box, and 0xA
  // both.
  struct Case {
    const char* what;
    WORD stored;
    bool auto_save, auto_command, delay_enabled;
    const wchar_t* delay_shown;
    const wchar_t* typed;  // null: the delay as shown
    bool refused;
    WORD applied;
  };
  for (const Case& c : {
           Case{"window, command after 3", 0x0029, false, true, true, L"3", nullptr, false, 0x0029},
           Case{"saved, delay 6", 0x0052, true, false, false, L"6", nullptr, false, 0x0052},
           Case{"longest delay", 0x0029, false, true, true, L"3", L"4096", false, 0xFFF9},
           Case{"delay too long", 0x0029, false, true, true, L"3", L"4097", true, 0},
           Case{"no delay", 0x0029, false, true, true, L"3", L"0", true, 0},
           Case{"saved, command kept, delay not asked", 0x000A, true, true, false, L"1", L"0", false, 0x000A},
       }) {
    SCOPED_TRACE(c.what);
    host_ = Host{};
    boxes_.calls.clear();
    HWND page = nullptr;
    ASSERT_NE(OpenSheetWith(c.stored, 0, "", &page), nullptr);
    EXPECT_EQ(Checked(page, 3129), c.auto_save);
    EXPECT_EQ(Checked(page, 3124), c.auto_command);
    // While saving is automatic the command box keeps its state but cannot be changed.
    EXPECT_EQ(Enabled(page, 3124), !c.auto_save);
    EXPECT_EQ(Enabled(page, 3125), c.delay_enabled);
    EXPECT_EQ(Text(page, 3125), c.delay_shown);
    // The unit beside the field is singular for a delay of 1.
    EXPECT_EQ(Text(page, 3127), Text(page, 3125) == L"1" ? L"minute" : L"minutes");
    // Setting the text works on a disabled field too, which the last case uses to put in a 0 that
    // the user could not have typed.
    if (c.typed) SetDlgItemTextW(page, 3125, c.typed);

    // Leaving the page checks it.
    EXPECT_EQ(GoToPage(1) == page, c.refused);
    if (c.refused) {
      ASSERT_EQ(boxes_.calls.size(), 1u);
      // The message names both limits, and the focus goes to the field that has to be corrected.
      EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_ERROR_NUMBERS));
      EXPECT_EQ(boxes_.calls[0].inserts, (std::vector<tstring>{L"1", L"4096"}));
      EXPECT_EQ(GetFocus(), GetDlgItem(page, 3125));
      // A valid delay, so that the sheet can be applied after all. Its 2 is stored as 1 in the
      // upper bits: 0x0029 becomes 0x0019.
      SetDlgItemTextW(page, 3125, L"2");
    } else {
      EXPECT_TRUE(boxes_.calls.empty());
    }
    // After an accepted delay the Metrics page has been opened as well, and the sheet is stored
    // when both pages have applied. After a refusal Setup is the one page opened, and its apply is
    // enough.
    PropSheet_Apply(sheet_);
    EXPECT_EQ(host_.result, CPSUI_OK);
    EXPECT_EQ(out_.priv.ShowDlg, c.refused ? (c.stored & 0xF) | 0x10 : c.applied);
    CloseSheet();
  }
}

TEST_F(PropertySheetsTest, TheActionAfterSavingFollowsItsButtonsAndTheLocks) {
  HWND page = nullptr;
  // Starts with saving on, no command and a delay of 1, and with the action that runs a program,
  // so the command line and its browse button must show.
  ASSERT_NE(OpenSheetWith(0x0002, 3, "\"C:\\Programme\\Zeigen.exe\" %1", &page), nullptr);
  EXPECT_TRUE(Checked(page, 3195));
  EXPECT_EQ(Text(page, 3196), L"\"C:\\Programme\\Zeigen.exe\" %1");
  EXPECT_TRUE(Visible(page, 3196) && Visible(page, 71) && Enabled(page, 3196));
  EXPECT_FALSE(Visible(page, 3209));
  EXPECT_FALSE(Visible(page, 86) || Visible(page, 88));
  wchar_t group[200];
  GetDlgItemTextW(page, 3130, group, 200);
  EXPECT_NE(std::wstring(group).find(CommonGlobals.AppTitle), std::wstring::npos);

  // Mail: the e-mail settings come from the handler library.
  SendDlgItemMessageW(page, 3194, BM_CLICK, 0, 0);
  EXPECT_TRUE(Visible(page, 3209) && Enabled(page, 3209));
  EXPECT_FALSE(Visible(page, 3196) || Visible(page, 71));
  SendDlgItemMessageW(page, 3209, BM_CLICK, 0, 0);
  // The first entry dates from opening the sheet, with 3 as the mode for the user's defaults; the
  // second comes from the e-mail button.
  EXPECT_EQ(StubCalls(), "create 3;email Quillforge Sheets Test");
  // Neither saved nor commanded: no action can be chosen.
  SendDlgItemMessageW(page, 3129, BM_CLICK, 0, 0);
  EXPECT_FALSE(Enabled(page, 3192) || Enabled(page, 3194) || Enabled(page, 3209));
  // Turning the command box on brings the action buttons back and enables the delay field.
  SendDlgItemMessageW(page, 3124, BM_CLICK, 0, 0);
  EXPECT_TRUE(Enabled(page, 3192) && Enabled(page, 3209) && Enabled(page, 3125));
  test::SaveWindowShot(sheet_, "property_sheet_setup_actions.bmp");
  PropSheet_Apply(sheet_);
  EXPECT_EQ(out_.priv.PdfAction, kPdfActionMail);
  // 9 in the low bits is the command box without saving, and the upper bits are 0 for a delay of
  // 1.
  EXPECT_EQ(out_.priv.ShowDlg, 0x0009);
  // The command line was hidden when mail was chosen, but its text is still stored, so switching
  // back loses nothing.
  EXPECT_STREQ(out_.priv.Exec, "\"C:\\Programme\\Zeigen.exe\" %1");
  EXPECT_TRUE(out_.priv.ValidFlags & kValidExec);
  CloseSheet();

  // What locks the output: the compatibility bit locks all of it, the printer's fixed output word
  // its group; the paper and the orientation stay free.
  struct Lock {
    const char* what;
    bool compatibility, fixed;
    bool output_free, action_free;
  };
  for (const Lock& l : {Lock{"compatibility", true, false, false, false}, Lock{"fixed word", false, true, false, true},
                        Lock{"none", false, false, true, true}}) {
    SCOPED_TRACE(l.what);
    host_ = Host{};
    // Sets or clears the top bit and leaves the others as they were. It must be done before the
    // sheet opens, as the printer's own value below must be.
    CommonGlobals.Compatibility = l.compatibility ? compatibility_ | 0x80000000u : compatibility_ & 0x7FFFFFFFu;
    wchar_t key[MAX_PATH];
    CRegistryKey printer_key;
    ASSERT_TRUE(printer_key.Create(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, key)));
    // The case without locks comes after the one with the fixed word and removes the value again,
    // which shows that the lock goes with it.
    if (l.fixed)
      printer_key.SetDword(L"ShowDlg", 0x0029);
    else
      printer_key.DeleteValue(L"ShowDlg");
    ASSERT_NE(OpenSheetWith(0x0009, 1, "", &page), nullptr);
    // These ids are the save box, the command box and the delay; the next line takes the action
    // buttons. The fixed word locks the first group and leaves the second usable, while the
    // compatibility bit locks both.
    for (int id : {3129, 3124, 3125}) EXPECT_EQ(Enabled(page, id), l.output_free) << id;
    for (int id : {3192, 3193, 3195}) EXPECT_EQ(Enabled(page, id), l.action_free) << id;
    for (int id : {80, 82, 83, 87}) EXPECT_TRUE(Enabled(page, id)) << id;
    CloseSheet();
  }
}

// The file dialog of the Setup page's browse button, answered while it is open: where it started
// and what it offered are kept, and the other program is chosen.
struct ProgramDialog {
  // Set by the test before it presses the button; AnswerProgramDialog fills in the other fields.
  std::wstring chosen;
  std::wstring folder, offered;
  bool seen = false;
};
// Global because a timer procedure is given no pointer of the caller's.
ProgramDialog g_program_dialog;

BOOL CALLBACK FindFileDialog(HWND window, LPARAM found) {
  wchar_t type[16] = {};
  GetClassNameW(window, type, 16);
  // The property sheet is a window of class #32770 as well, so the file name box cmb13 is what
  // tells the file dialog apart. Returning FALSE ends the enumeration at the first match.
  if (IsWindowVisible(window) && lstrcmpW(type, L"#32770") == 0 && GetDlgItem(window, cmb13)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK AnswerProgramDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindFileDialog, reinterpret_cast<LPARAM>(&dialog));
  // The dialog may not be up yet; the timer keeps running and tries again 100 ms later. Once the
  // dialog is found the timer is stopped, so it is answered once.
  if (!dialog) return;
  KillTimer(nullptr, timer);
  wchar_t text[MAX_PATH] = {};
  SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(text));
  g_program_dialog.folder = text;
  // Cleared so that a request that fails does not pass the folder off as the offered name.
  text[0] = 0;
  SendMessageW(dialog, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(text));
  g_program_dialog.offered = text;
  g_program_dialog.seen = true;
  SetDlgItemTextW(dialog, cmb13, g_program_dialog.chosen.c_str());
  // Posted and not sent, so this procedure returns before the dialog closes itself.
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(PropertySheetsTest, BrowsingForTheCommandStartsAtItsProgramAndQuotesTheChosenOne) {
  test::TempFolder folder;
  const std::wstring place = Wide(folder.path());
  // The offered and the chosen program both exist as files, so the dialog has something real to
  // find.
  test::write_file(folder.path() + "\\Zeigen.exe", "MZ");
  test::write_file(folder.path() + "\\Anders.exe", "MZ");
  HWND page = nullptr;
  const std::string command = "\"" + folder.path() + "\\Zeigen.exe\" %1";
  ASSERT_NE(OpenSheetWith(0x0002, 3, command.c_str(), &page), nullptr);
  g_program_dialog = ProgramDialog{};
  g_program_dialog.chosen = place + L"\\Anders.exe";
  // As with the custom paper, the timer must run before the click, which returns only after the
  // modal dialog is gone.
  SetTimer(nullptr, 0, 100, AnswerProgramDialog);
  SendDlgItemMessageW(page, 71, BM_CLICK, 0, 0);
  ASSERT_TRUE(g_program_dialog.seen);
  // Compared without regard to case, because the dialog may report the folder in a different
  // spelling from the one the test built.
  EXPECT_EQ(lstrcmpiW(g_program_dialog.folder.c_str(), place.c_str()), 0) << folder.path();
  EXPECT_EQ(g_program_dialog.offered, L"Zeigen.exe");
  // The program alone is replaced: it is put in quotes, and the %1 behind it is kept.
  EXPECT_EQ(Text(page, 3196), L"\"" + place + L"\\Anders.exe\" %1");
  EXPECT_EQ(GetFocus(), GetDlgItem(page, 3196));
  CloseSheet();
}

TEST(SetupPageCommand, TheProgramOfACommandIsItsQuotedOrFirstWord) {
  struct Case {
    const wchar_t* command;
    const wchar_t* program;
  };
  // Quotes let a path contain spaces; without them the program ends at the first space. A quote
  // that is not closed takes the rest of the text, and an empty command gives an empty program.
  for (const Case& c : {Case{L"\"C:\\Program Files\\Zeigen.exe\" %1", L"C:\\Program Files\\Zeigen.exe"},
                        Case{L"C:\\Tools\\zeigen.exe /p %1", L"C:\\Tools\\zeigen.exe"},
                        Case{L"zeigen.exe", L"zeigen.exe"}, Case{L"\"C:\\offen", L"C:\\offen"}, Case{L"", L""}}) {
    // Filled beforehand, so the empty case passes only if the function really writes its result.
    wchar_t program[MAX_PATH] = L"x";
    CommandProgram(c.command, program);
    EXPECT_STREQ(program, c.program);
  }
}

// The down-sampling list from the product's "DownSample" value, as the Bitmaps page offers it.
TEST_F(PropertySheetsTest, TheBitmapsPageOffersTheDownSamplingList) {
  struct Case {
    const wchar_t* value;  // null: none stored
    std::vector<LRESULT> items;  // item data; 0 the own value
    const wchar_t* caption;
    LRESULT selected;  // -1: the list is empty
    WORD applied;
  };
  // Several values are offered in ascending order, and the stored list, unlike the built-in one,
  // has no entry for an own value. A single value leaves nothing to choose and goes into the
  // caption. Text with no usable number ends at 96 dpi, without a list.
  for (const Case& c : {
           Case{nullptr, {72, 75, 96, 100, 120, 150, 200, 300, 0}, L"&Down-sample bitmaps to", 96, 96},
           Case{L"300,150", {150, 300}, L"&Down-sample bitmaps to", 150, 150},
           Case{L"200", {}, L"&Down-sample bitmaps to 200 dpi", -1, 200},
           Case{L"abc,-5", {}, L"&Down-sample bitmaps to 96 dpi", -1, 96},
       }) {
    SCOPED_TRACE(c.value ? c.value : L"none");
    SetDownSample(c.value);
    WORD listed[kMaxDownSample];
    // Called with null the function still returns the number of entries, which must match what it
    // returns when it fills an array.
    EXPECT_EQ(LoadDownSampleList(nullptr), LoadDownSampleList(listed));
    host_ = Host{};
    HWND page = nullptr;
    ASSERT_NE(OpenSheet(&page), nullptr);
    page = GoToPage(2);
    std::vector<LRESULT> items;
    const int count = static_cast<int>(SendDlgItemMessageW(page, 3086, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) items.push_back(SendDlgItemMessageW(page, 3086, CB_GETITEMDATA, i, 0));
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(Text(page, 316), c.caption);
    const LRESULT item = SendDlgItemMessageW(page, 3086, CB_GETCURSEL, 0, 0);
    // An empty list has no selection, so CB_ERR is mapped to the -1 of the table before any item
    // data is asked for.
    EXPECT_EQ(item == CB_ERR ? -1 : SendDlgItemMessageW(page, 3086, CB_GETITEMDATA, item, 0), c.selected);
    EXPECT_EQ(Visible(page, 3086), !c.items.empty());
    EXPECT_FALSE(Visible(page, 3179)) << "the own value is not chosen";
    PropSheet_Apply(sheet_);
    EXPECT_EQ(out_.priv.ResDownSamp, c.applied);
    CloseSheet();
  }

  // The printer's fixed compression leaves nothing of the down-sampling to choose.
  wchar_t key[MAX_PATH];
  CRegistryKey printer_key;
  ASSERT_TRUE(printer_key.Create(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, key)));
  // Lies in the printer's key, which the next SetUp deletes. It is set before the sheet opens,
  // because the page decides then what to show.
  printer_key.SetDword(L"Compression", kCompressDownsample | kCompressJpeg);
  host_ = Host{};
  HWND page = nullptr;
  ASSERT_NE(OpenSheet(&page), nullptr);
  page = GoToPage(2);
  // Both hidden and disabled: the assertion fails if either is not the case. The JPEG controls
  // checked next stay in view.
  for (int id : {316, 3086, 3179}) EXPECT_FALSE(Visible(page, id) || Enabled(page, id)) << id;
  EXPECT_TRUE(Visible(page, 3189) && Visible(page, 230));
  CloseSheet();
}

// The Metrics and Bitmaps pages driven as the user drives them; the values they store.
TEST_F(PropertySheetsTest, TheMetricsAndBitmapsPagesStoreWhatIsChosen) {
  HWND page = nullptr;
  ASSERT_NE(OpenSheet(&page), nullptr);
  HWND metrics = GoToPage(1);
  EXPECT_FALSE(Checked(metrics, 301));
  EXPECT_GT(SendDlgItemMessageW(metrics, 309, CB_GETCOUNT, 0, 0), 0) << "the installed printers";
  // Seven fixed resolutions from 150 to 1440 dpi and, at index 7, the entry for an own value,
  // whose field 110 appears once it is chosen.
  EXPECT_EQ(SendDlgItemMessageW(metrics, 108, CB_GETCOUNT, 0, 0), 8);
  EXPECT_FALSE(Visible(metrics, 110));
  // An own resolution above the highest, margins in millimetres, one of them negative.
  Choose(metrics, 108, 7);
  EXPECT_TRUE(Visible(metrics, 110) && Enabled(metrics, 110));
  EXPECT_EQ(GetFocus(), GetDlgItem(metrics, 110));
  // Above the limit on purpose: applying brings it down to 2400.
  SetDlgItemTextW(metrics, 110, L"3000");
  SendDlgItemMessageW(metrics, 77, BM_CLICK, 0, 0);
  // Margins are stored in thousandths of an inch: 12.7 mm is 0.5 inch and becomes 500, 25.4 mm
  // becomes 1000, and the negative margin ends as 0.
  SetDlgItemTextW(metrics, 96, L"12.7");
  SetDlgItemTextW(metrics, 98, L"-3");
  SetDlgItemTextW(metrics, 100, L"25.4");
  SetDlgItemTextW(metrics, 102, L"0");
  RedrawWindow(sheet_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  test::SaveWindowShot(sheet_, "property_sheet_metrics.bmp");

  HWND bitmaps = GoToPage(2);
  // The own down-sampling value, JPEG with a quality moved on the track bar.
  CheckDlgButton(bitmaps, 316, BST_CHECKED);
  // CheckDlgButton changes the mark without notifying the page, so the click is reported
  // separately here and below.
  SendMessageW(bitmaps, WM_COMMAND, MAKEWPARAM(316, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(bitmaps, 316)));
  // The entry for an own value is recognised by its item data of 0.
  Choose(bitmaps, 3086, ItemWithData(bitmaps, 3086, 0));
  EXPECT_TRUE(Visible(bitmaps, 3179) && Enabled(bitmaps, 3179));
  SetDlgItemTextW(bitmaps, 3179, L"250");
  CheckDlgButton(bitmaps, 3189, BST_UNCHECKED);
  SendMessageW(bitmaps, WM_COMMAND, MAKEWPARAM(3189, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(bitmaps, 3189)));
  EXPECT_FALSE(Visible(bitmaps, 230));
  CheckDlgButton(bitmaps, 3189, BST_CHECKED);
  SendMessageW(bitmaps, WM_COMMAND, MAKEWPARAM(3189, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(bitmaps, 3189)));
  EXPECT_TRUE(Visible(bitmaps, 230) && Enabled(bitmaps, 230));
  SendDlgItemMessageW(bitmaps, 230, TBM_SETPOS, TRUE, 42);
  // TBM_SETPOS does not notify the parent, so the test sends the WM_HSCROLL that a user's drag
  // would cause; the number beside the bar follows it.
  SendMessageW(bitmaps, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 42), reinterpret_cast<LPARAM>(GetDlgItem(bitmaps, 230)));
  EXPECT_EQ(Text(bitmaps, 234), L"42");
  RedrawWindow(sheet_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  test::SaveWindowShot(sheet_, "property_sheet_bitmaps.bmp");

  // Setup, Metrics and Bitmaps have all been opened by now, so the sheet is stored after the third
  // page has applied.
  PropSheet_Apply(sheet_);
  EXPECT_EQ(host_.result, CPSUI_OK);
  EXPECT_EQ(out_.priv.Resolution, 2400);
  EXPECT_EQ(out_.priv.Units, 2);
  EXPECT_EQ(out_.priv.MarginLeft, 500);
  EXPECT_EQ(out_.priv.MarginTop, 0);
  EXPECT_EQ(out_.priv.MarginRight, 1000);
  EXPECT_EQ(out_.priv.MarginBottom, 0);
  EXPECT_EQ(out_.priv.ResDownSamp, 250);
  // Masked, so that other compression bits do not matter here.
  EXPECT_EQ(out_.priv.Compression & (kCompressDownsample | kCompressJpeg), kCompressDownsample | kCompressJpeg);
  EXPECT_EQ(out_.priv.JpegQuality, 42);
  DriverDevMode stored;
  LoadUserDriverDevMode(nullptr, kPrinter, kLoadOnlyFound, &stored);
  EXPECT_EQ(stored.priv.Resolution, 2400);
  EXPECT_EQ(stored.priv.ResDownSamp, 250);
  EXPECT_EQ(stored.priv.JpegQuality, 42);
  CloseSheet();

  // The unit switched shows the margins again in the new one; an own resolution below the
  // lowest; the Defaults button shows the package's values without storing them.
  host_ = Host{};
  ASSERT_NE(OpenSheet(&page), nullptr);
  metrics = GoToPage(1);
  // The unit and the margins come back from the stored settings: 500 is shown as 12.7 mm, and
  // after the switch to inches as 0.5.
  EXPECT_TRUE(Checked(metrics, 77));
  EXPECT_EQ(Text(metrics, 96), L"12.7");
  SendDlgItemMessageW(metrics, 76, BM_CLICK, 0, 0);
  EXPECT_EQ(Text(metrics, 96), L"0.5");
  EXPECT_EQ(Text(metrics, 100), L"1");
  Choose(metrics, 108, 7);
  SetDlgItemTextW(metrics, 110, L"50");
  PropSheet_Apply(sheet_);
  // 50 is raised to the lowest resolution, 72. The margin is still 500, since the unit changes how
  // it is shown and not how it is stored.
  EXPECT_EQ(out_.priv.Resolution, 72);
  EXPECT_EQ(out_.priv.Units, 1);
  EXPECT_EQ(out_.priv.MarginLeft, 500);
  SendDlgItemMessageW(metrics, 104, BM_CLICK, 0, 0);
  DriverDevMode defaults;
  // A null printer name gives the package's own values, which the page must now show; the user's
  // stored 72 dpi stays.
  InitDriverDevMode(nullptr, &defaults);
  EXPECT_EQ(SendDlgItemMessageW(metrics, 108, CB_GETCURSEL, 0, 0), 1) << "300 dpi";
  EXPECT_EQ(Checked(metrics, 76), defaults.priv.Units == 1);
  LoadUserDriverDevMode(nullptr, kPrinter, kLoadOnlyFound, &stored);
  EXPECT_EQ(stored.priv.Resolution, 72) << "not stored by the Defaults button";
  CloseSheet();
}

// Another printer's metrics: choosing it locks the own values and shows its resolution and the
// margins its driver reports; without emulation (compatibility bit 0x40) the choice is hidden and
// the controls below move up.
TEST_F(PropertySheetsTest, TheMetricsPageTakesAnotherPrintersMetrics) {
  HWND page = nullptr;
  ASSERT_NE(OpenSheet(&page), nullptr);
  HWND metrics = GoToPage(1);
  const int item = static_cast<int>(
      SendDlgItemMessageW(metrics, 309, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kPrinter)));
  ASSERT_GE(item, 0);
  Choose(metrics, 309, item);
  EXPECT_TRUE(Checked(metrics, 301));
  EXPECT_FALSE(Enabled(metrics, 108) || Enabled(metrics, 96));
  // Asks the same driver independently of the page, in portrait, for the resolution and margins
  // that the page should have taken over.
  CPrinter printer(kPrinter, 0, nullptr, nullptr);
  printer.SetOrientation(DMORIENT_PORTRAIT);
  const SIZE dpi = printer.GetResolution();
  const RECT sheet = printer.GetPaperRect(), area = printer.GetPrintableRect();
  const LRESULT chosen = SendDlgItemMessageW(metrics, 108, CB_GETCURSEL, 0, 0);
  // Index 7 means the resolution is not in the list and stands in the own field. Otherwise the
  // index is looked up in the list, where at() throws if nothing was selected.
  EXPECT_EQ(chosen == 7 ? static_cast<int>(GetDlgItemInt(metrics, 110, nullptr, FALSE))
                        : static_cast<int>(std::vector<int>{150, 300, 360, 600, 720, 1200, 1440}.at(chosen)),
            dpi.cy);
  PropSheet_Apply(sheet_);
  EXPECT_EQ(out_.priv.AutoEm, 1);
  EXPECT_STREQ(out_.priv.PrinterEm, kPrinterA);
  // Dots become thousandths of an inch: at 600 dpi a margin of 100 dots gives 100 * 1000 / 600,
  // rounded to 167.
  EXPECT_EQ(out_.priv.MarginLeft, MulDiv(area.left - sheet.left, 1000, dpi.cx));
  EXPECT_EQ(out_.priv.MarginBottom, MulDiv(sheet.bottom - area.bottom, 1000, dpi.cy));
  CloseSheet();

  RECT normal{}, moved{};
  host_ = Host{};
  ASSERT_NE(OpenSheet(&page), nullptr);
  // Screen coordinates taken from two separate sheets are compared below, so both have to open at
  // the same place.
  GetWindowRect(GetDlgItem(GoToPage(1), 108), &normal);
  CloseSheet();
  // Set before the next sheet opens, since the page arranges its controls then. TearDown takes the
  // bit out again.
  CommonGlobals.Compatibility |= 0x40;
  host_ = Host{};
  ASSERT_NE(OpenSheet(&page), nullptr);
  metrics = GoToPage(1);
  GetWindowRect(GetDlgItem(metrics, 108), &moved);
  RECT combo{};
  GetWindowRect(GetDlgItem(metrics, 309), &combo);
  EXPECT_FALSE(Visible(metrics, 301) || Visible(metrics, 309));
  // The resolution list moves up by exactly the height of the hidden printer list.
  EXPECT_EQ(normal.top - moved.top, combo.bottom - combo.top);
  CloseSheet();
}

}  // namespace

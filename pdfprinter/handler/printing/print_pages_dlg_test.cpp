// The print-pages dialog from the resource library's template, driven through its controls'
// messages on two of Wine's PostScript printers: which printer it offers first, the copies and
// their collation, what it keeps in the registry on OK and on Cancel, and what it hands on.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/classlib.h"
#include "common/globals.h"
#include "common/packageprinters.h"
#include "common/printer.h"
#include "common/registry.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/printing/print_pages_dlg.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"
#include "tests/wine_printer.h"

namespace {

// The source serves only as the name of the registry keys, while the other two are installed
// because the dialog lists real printers.
constexpr char kSource[] = "Quillforge Dialog Source";
constexpr char kFirst[] = "Quillforge Dialog Printer A";
constexpr char kSecond[] = "Quillforge Dialog Printer B";

void Pump() {
  MSG msg;
  // Handles what is queued now and returns without waiting for more.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::string Text(HWND dialog, int id) {
  char text[300] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

class PrintPagesDialog : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
    // The class library looks for the dialog template in this module. The setting is global, so
    // the suite's end takes it back.
    classlib::SetResourceHandle(CommonGlobals.ResourceModule);
    std::string error;
    ASSERT_TRUE(test::InstallWinePrinter(kFirst, "Z:\\tmp\\quillforge_dialog_a.ps", &error)) << error;
    ASSERT_TRUE(test::InstallWinePrinter(kSecond, "Z:\\tmp\\quillforge_dialog_b.ps", &error)) << error;
  }
  static void TearDownTestSuite() {
    test::RemoveWinePrinter(kFirst);
    test::RemoveWinePrinter(kSecond);
    classlib::SetResourceHandle(nullptr);
  }
  void SetUp() override {
    // Keys are cleared before each test as well as after it, so that an aborted run cannot supply
    // a remembered printer or DEVMODE.
    ClearKeys();
    char device[300] = {};
    GetProfileStringA("windows", "device", "", device, sizeof device);
    // The tests overwrite the user's default printer, so its entry is put back afterwards. An
    // empty one is restored by passing null, which deletes the entry.
    saved_device_ = device;
  }
  void TearDown() override {
    ClearKeys();
    WriteProfileStringA("windows", "device", saved_device_.empty() ? nullptr : saved_device_.c_str());
  }
  static void ClearKeys() {
    char path[MAX_PATH];
    RegDeleteTreeA(HKEY_CURRENT_USER, GetPrinterKeyPath(kSource, path));
  }
  static void Remember(const char* printer) {
    CPrinterKey key(kSource, 1);
    ASSERT_EQ(key.SetString("PrinterName", printer), 1);
  }
  // The dialog made modeless over the template; the test drives it and ends it.
  static void Open(CPrintPagesDialog& dialog) {
    // OnInitDialog runs inside this call, so registry values meant for the dialog have to be
    // written before Open.
    ASSERT_TRUE(dialog.Create(IDD_QF_PRINT_PAGES, nullptr));
    ShowWindow(dialog.m_hWnd, SW_SHOW);
    Pump();
  }
  static void SetCopies(HWND dialog, const char* text) {
    // Typing into the box: the edit control tells the dialog of the change.
    SetDlgItemTextA(dialog, IDC_QF_PRINT_COPIES, text);
    Pump();
  }
  static void Choose(HWND dialog, const char* printer) {
    HWND combo = GetDlgItem(dialog, IDC_QF_PRINT_PRINTER);
    const LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(printer));
    ASSERT_NE(at, CB_ERR) << printer;
    // Setting the selection by message does not notify the parent, so the notification a user's
    // choice would cause is sent by hand on the next line.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_QF_PRINT_PRINTER, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    Pump();
  }
  static void Press(HWND dialog, int id) {
    // This tells the dialog of a click without clicking: a check box does not change its state,
    // and a test that needs it changed must set it first.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    Pump();
  }
  static std::vector<std::string> Offered(HWND dialog) {
    HWND combo = GetDlgItem(dialog, IDC_QF_PRINT_PRINTER);
    std::vector<std::string> names;
    const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char name[300] = {};
      SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
      names.push_back(name);
    }
    return names;
  }

  MsgBoxRecorder boxes_;
  std::string saved_device_;
};

TEST_F(PrintPagesDialog, OffersTheRememberedPrinterThenTheDefaultThenTheFirst) {
  struct Case {
    const char* remembered;
    const char* device;
    const char* chosen;
  };
  // The first row removes the default printer, leaving only the remembered name to go by. The
  // second has a remembered printer that does not exist, so the part of the device entry before
  // the comma decides. In the third neither name is listed, and null stands for whichever printer
  // comes first.
  const Case cases[] = {
      {kSecond, nullptr, kSecond},
      {"Gone Printer", "Quillforge Dialog Printer B,winspool,FILE:", kSecond},
      {"Gone Printer", "Also Gone,winspool,FILE:", nullptr},  // the first listed
  };
  for (const Case& c : cases) {
    Remember(c.remembered);
    WriteProfileStringA("windows", "device", c.device);
    CPrintPagesDialog dialog(nullptr, kSource);
    Open(dialog);
    const std::vector<std::string> offered = Offered(dialog.m_hWnd);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(Text(dialog.m_hWnd, IDC_QF_PRINT_PRINTER), c.chosen ? c.chosen : offered.front()) << c.remembered;
    // The package's own printers must be left out of the list in each row.
    for (const std::string& name : offered) EXPECT_EQ(IsPackageDriverPrinter(name.c_str()), 0) << name;
    // Destroying the window directly passes by OK and Cancel, so the dialog saves nothing and the
    // next row starts from its own values.
    dialog.DestroyWindow();
  }
}

TEST_F(PrintPagesDialog, CopiesEnableCollationAndOkHandsThemOn) {
  Remember(kFirst);
  CPrintPagesDialog dialog(nullptr, kSource);
  Open(dialog);
  HWND window = dialog.m_hWnd;
  EXPECT_EQ(Text(window, IDC_QF_PRINT_COPIES), "1");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_QF_PRINT_COLLATE)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_QF_PRINT_COLLATE_PICTURE)));
  // Two is the smallest number that makes collation meaningful. The change notification alone must
  // enable the box and its picture, without OK being pressed.
  SetCopies(window, "2");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_QF_PRINT_COLLATE)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_QF_PRINT_COLLATE_PICTURE)));
  EXPECT_EQ(IsDlgButtonChecked(window, IDC_QF_PRINT_COLLATE), BST_CHECKED) << "collation is on by default";
  const HICON collated = reinterpret_cast<HICON>(SendDlgItemMessageA(window, IDC_QF_PRINT_COLLATE_PICTURE, STM_GETICON, 0, 0));

  // Switching collation off changes the picture, and Cancel becomes Close.
  CheckDlgButton(window, IDC_QF_PRINT_COLLATE, BST_UNCHECKED);
  // The box was switched by message, which sends no notification; the press makes the dialog look
  // at the new state.
  Press(window, IDC_QF_PRINT_COLLATE);
  // Comparing handles is enough, because the new icon is loaded before the old one is destroyed
  // and so cannot be given the same value.
  EXPECT_NE(reinterpret_cast<HICON>(SendDlgItemMessageA(window, IDC_QF_PRINT_COLLATE_PICTURE, STM_GETICON, 0, 0)), collated);
  EXPECT_EQ(Text(window, IDCANCEL), "&Close");
  SetCopies(window, "3");
  EXPECT_TRUE(test::SaveWindowShot(window, "print_pages_dialog.bmp"));

  // Copies beyond the range: the user is told, the dialog stays.
  SetCopies(window, "10000");
  // Only boxes caused by the OK press are to be counted. The text 10000 is one above the range,
  // and typing it was quiet.
  boxes_.calls.clear();
  Press(window, IDOK);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(boxes_.calls.size(), 1u);

  // A valid number lets the same dialog close with OK, so the refused attempt has left it usable.
  SetCopies(window, "3");
  Press(window, IDOK);
  EXPECT_FALSE(IsWindow(window));
  // The choices are members of the dialog object and can be read although its window is gone.
  EXPECT_EQ(dialog.GetCopies(), 3);
  EXPECT_EQ(dialog.GetDestination(), kFirst);
  CPrinterAppKey pair(kSource, kFirst, 0);
  // The fallback 7 tells a stored 0 apart from a missing value.
  EXPECT_EQ(pair.GetDword("Collate", 7), 0u);
  CPrinterKey key(kSource, 0);
  EXPECT_STREQ(key.GetStringPtr("PrinterName"), kFirst);
}

TEST_F(PrintPagesDialog, AnotherPrinterDropsTheDevmodeAndCancelStillSaves) {
  // A DEVMODE stored for the first printer, and one for the second.
  std::vector<BYTE> first, second;
  {
    CPrinter a(kFirst, 0, nullptr, nullptr), b(kSecond, 0, nullptr, nullptr);
    ASSERT_NE(a.GetDevMode(), nullptr);
    ASSERT_NE(b.GetDevMode(), nullptr);
    // Each temporary key is closed at the end of its statement, before the dialog opens the same
    // keys.
    CPrinterAppKey(kSource, kFirst, 1).SetDevmode(a.GetDevMode());
    CPrinterAppKey(kSource, kSecond, 1).SetDevmode(b.GetDevMode());
  }
  Remember(kFirst);
  CPrintPagesDialog dialog(nullptr, kSource);
  Open(dialog);
  HWND window = dialog.m_hWnd;
  EXPECT_FALSE(dialog.GetDevMode().empty()) << "the remembered pair's DEVMODE is loaded";
  EXPECT_EQ(Text(window, IDCANCEL), "Cancel");
  Choose(window, kSecond);
  // The second printer has a stored DEVMODE of its own, yet the dialog holds none after the
  // change: the first printer's is dropped and the new pair's is not read.
  EXPECT_TRUE(dialog.GetDevMode().empty());
  EXPECT_EQ(Text(window, IDCANCEL), "&Close");
  // Cancel has to store the new destination and the missing DEVMODE just as OK would.
  Press(window, IDCANCEL);
  EXPECT_FALSE(IsWindow(window));
  CPrinterKey key(kSource, 0);
  EXPECT_STREQ(key.GetStringPtr("PrinterName"), kSecond);
  CPrinterAppKey pair(kSource, kSecond, 0);
  EXPECT_EQ(pair.GetDevmode(), nullptr) << "saving without a DEVMODE deletes the pair's";
  CPrinterAppKey kept(kSource, kFirst, 0);
  // Saving touches only the pair of the printer chosen last, so the first printer's DEVMODE
  // survives the change.
  EXPECT_NE(kept.GetDevmode(), nullptr);
}

}  // namespace

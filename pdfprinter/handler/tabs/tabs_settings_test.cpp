// The Settings and About tabs of the conversion window, the folders dialog and the new printer
// with copied settings, shown under Wine and driven by real window messages: each control shows
// the stored value (the default when none is stored), a change is written to the printer's key
// when the tab is left, and its effect shows in the window's PDF. The PDFs and screenshots stay in
// tabs_settings_pdfs for the host check.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <winspool.h>

#include <functional>
#include <string>
#include <vector>

#include "common/arraytext.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/installation.h"
#include "common/packagefolders.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/mail_client.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/mail/email_settings_dlg.h"
#include "handler/mapi_mail.h"
#include "handler/pdf_image.h"
#include "handler/pdf_propsheet.h"
#include "handler/pdf_thread.h"
#include "handler/tabs/folders_dlg.h"
#include "handler/tabs/new_printer.h"
#include "handler/testdata/window_fixture.h"
#include "handler/testdata/window_script.h"
#include "jobfile/play_fixture.h"
#include "jobfile/reader_binding.h"
#include "qfx_ids.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"
#include "tests/wine_printer.h"

namespace {

using windowtest::FullPath;

const char kPrinter[] = "Quillforge Einstellungen Test";
const std::string kExchange = "tabs_settings_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ItemText(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

using windowtest::Script;

// The visible dialog of this thread that has the control, null while there is none.
struct DialogSearch {
  int control;
  HWND found;
};
BOOL CALLBACK MatchDialog(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<DialogSearch*>(p);
  if (IsWindowVisible(w) && GetDlgItem(w, s->control)) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}
HWND FindDialogWith(int control) {
  DialogSearch search{control, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The changes a user makes, as the controls report them to their dialog.
void Click(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  SendMessageA(control, BM_SETCHECK, IsDlgButtonChecked(dialog, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}
void Press(HWND dialog, int id, bool post = false) {
  const WPARAM w = MAKEWPARAM(id, BN_CLICKED);
  const LPARAM l = reinterpret_cast<LPARAM>(GetDlgItem(dialog, id));
  if (post) {
    PostMessageA(dialog, WM_COMMAND, w, l);
  } else {
    SendMessageA(dialog, WM_COMMAND, w, l);
  }
}
void Choose(HWND dialog, int id, int index) {
  HWND combo = GetDlgItem(dialog, id);
  SendMessageA(combo, CB_SETCURSEL, index, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

bool SpoolerHasPrinter(const std::string& name) {
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) return false;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (name == printers[i].pPrinterName) return true;
  }
  return false;
}

int PageIndex(CPdfPropSheet& sheet, CPropertyPage* page) { return sheet.GetPageIndex(page); }

class SettingsTabs : public windowtest::WindowFixture {
 protected:
  static void SetUpTestSuite() { SetUpWindowSuite(kExchange); }
  void SetUp() override {
    ClearSettings();
    SetUpPrinter(kPrinter);
  }
  void TearDown() override { ClearSettings(); }
  static void ClearSettings() {
    ClearPrinterKey(kPrinter);
    char path[MAX_PATH];
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, GetPrinterKeyPath(kPrinter, path));
    DeleteRegistryTree(HKEY_CURRENT_USER, QF_PRODUCT_KEY "\\AutoSave");
    CProductRegistryKey product(1);
    product.DeleteValue("AutoSaveSessions");
    // Leaving the Settings tab as an administrator keeps the dispatcher's logon start.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      CQfInstallation::RemoveRunEntries(root, CommonGlobals.DispatcherFile);
      CProductRegistryKey key(1, root);
      key.DeleteValue("LoadDispatcher");
    }
  }
  static void SetDword(const char* name, DWORD value) {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetDword(name, value), 1);
  }
  static DWORD StoredDword(const char* printer, const char* name) {
    CPrinterKey key(printer, 0);
    return key.GetKey() && key.ValueExists(name) ? key.GetDword(name, 0) : 0xDEADBEEF;
  }
  QfJob Job(const std::string& title) {
    const std::string path = JobPath(title);
    EXPECT_TRUE(play_fixture::WriteTitledJob(path, title));
    return ShownJob(kPrinter, path);
  }
  static bool Done(CPdfPropSheet& sheet) {
    ConversionStatus status;
    return sheet.GetConversionStatus(&status) && status.State == ConversionDone && sheet.GetThread() &&
           !sheet.GetThread()->IsRunning();
  }
};

// Every control of the Settings tab shows its stored value (the default when none is stored, the
// product key's when the printer has none), and the changed values are in the printer's key once
// the tab is left. A size of 2,500,000 bytes shows as 2 megabytes; more megabytes than a DWORD of
// bytes holds are kept as the most it holds instead of wrapping to a small size.
TEST_F(SettingsTabs, TheSettingsTabShowsAndStoresEachOfItsValues) {
  enum Kind { kCheck, kEdit, kCombo };
  struct Case {
    int id;
    Kind kind;
    const char* value;
    DWORD shown;
    DWORD changed;  // the check state, number or combo index the user gives
    DWORD stored;
  };
  const Case cases[] = {
      {IDC_QF_AUTO_SAVE, kCheck, "AutoSave", 0, 1, 1},
      {IDC_QF_SESSIONS, kEdit, "AutoSaveSessions", 7, 25, 25},
      {IDC_QF_ASK_AUTO_SAVE, kCheck, "AskAutoSave", 1, 0, 0},
      {IDC_QF_MAX_SIZE, kEdit, "AutoSaveMaxSize", 2, 3, 3000000},
      {IDC_QF_UNIQUE_NAMES, kCheck, "AutoSaveNameUnique", 1, 0, 0},
      {IDC_QF_SAVE_ON_CLOSE, kCheck, "SaveSettingsOnClose", 0, 1, 1},
      {IDC_QF_SHOW_OWNER, kCheck, "ShowMasterPassword", 1, 0, 0},
      {IDC_QF_PDF_LEVEL, kCombo, "PdfLevel", 2, 4, 4},
  };
  SetDword("AutoSave", 0);
  SetDword("AutoSaveMaxSize", 2500000);
  SetDword("SaveSettingsOnClose", 0);
  SetDword("ShowMasterPassword", 1);
  SetDword("PdfLevel", 2);
  {
    CProductRegistryKey product(1);
    ASSERT_EQ(product.SetDword("AutoSaveSessions", 7), 1);  // for every printer without its own
  }
  CPdfPropSheet sheet(kPrinter, kSheetSettings);
  CSettingsTab& tab = sheet.SettingsPage();
  ASSERT_GE(PageIndex(sheet, &tab), 0);
  ASSERT_TRUE(sheet.Create(nullptr));
  ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &tab)));
  HWND page = tab.m_hWnd;
  ASSERT_NE(page, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.kind == kCheck) {
      EXPECT_EQ(static_cast<DWORD>(IsDlgButtonChecked(page, c.id)), c.shown);
      if (c.changed != c.shown) Click(page, c.id);
    } else if (c.kind == kEdit) {
      EXPECT_EQ(GetDlgItemInt(page, c.id, nullptr, FALSE), c.shown);
      SetDlgItemInt(page, c.id, c.changed, FALSE);
    } else {
      EXPECT_EQ(static_cast<DWORD>(SendDlgItemMessageA(page, c.id, CB_GETCURSEL, 0, 0)), c.shown);
      Choose(page, c.id, static_cast<int>(c.changed));
    }
  }
  // With automatic saving on and the question off, the size field cannot be used.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_QF_SESSIONS)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_QF_MAX_SIZE)));
  Shot(sheet.m_hWnd, "settings_tab");
  ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.AboutPage())));
  for (const Case& c : cases) EXPECT_EQ(StoredDword(kPrinter, c.value), c.stored) << c.value;
  EXPECT_EQ(sheet.SettingsTab().GetPdfLevel(), 0x105);  // what the conversion gets

  ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &tab)));
  SetDlgItemInt(page, IDC_QF_MAX_SIZE, 5000, FALSE);
  ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.AboutPage())));
  EXPECT_EQ(StoredDword(kPrinter, "AutoSaveMaxSize"), 4294000000u);

  // Saving all settings writes every tab's values and the settings file of the user's jobs folder.
  char jobs[MAX_PATH] = {};
  ASSERT_TRUE(GetJobsDirUser(1, jobs, 1));
  const std::string exported = std::string(jobs) + "\\qfx2.ini";
  DeleteFileA(exported.c_str());
  ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &tab)));
  SetDlgItemInt(page, IDC_QF_SESSIONS, 12, FALSE);
  Press(page, IDC_QF_SAVE_SETTINGS);
  EXPECT_EQ(StoredDword(kPrinter, "AutoSaveSessions"), 12u);
  EXPECT_TRUE(Exists(exported)) << exported;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_QF_SAVE_SETTINGS)));
  sheet.DestroyWindow();
  EXPECT_TRUE(boxes_.calls.empty());
}

// The window's tabs by mode, Compatibility bit and policy value: the device page shows only the
// About tab; a bit or a policy value removes the Settings or the About tab.
TEST_F(SettingsTabs, TheTabsAreThereByModeBitAndPolicy) {
  struct Case {
    int mode;
    DWORD bit;
    const char* policy;
    bool settings;
    bool about;
  };
  const Case cases[] = {
      {kSheetSettings, 0, nullptr, true, true},
      {kSheetAboutOnly, 0, nullptr, false, true},
      {kSheetSettings, 0x100000, nullptr, true, false},
      {kSheetSettings, 0, "NoAboutTab", true, false},
      {kSheetSettings, 0x20000, nullptr, false, true},
      {kSheetSettings, 0, "NoSettingsTab", false, true},
  };
  const DWORD saved_bits = CommonGlobals.Compatibility;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.bit) + " " + (c.policy ? c.policy : ""));
    ClearSettings();
    if (c.policy) {
      CRegistryKey policy;
      char path[MAX_PATH];
      ASSERT_EQ(policy.CreateF(HKEY_CURRENT_USER, "%s\\CustomSettings", GetPrinterKeyPath(kPrinter, path)), 1);
      policy.SetDword(c.policy, 1);
    }
    CommonGlobals.Compatibility = c.bit;
    CPdfPropSheet sheet(kPrinter, c.mode);
    CommonGlobals.Compatibility = saved_bits;
    EXPECT_EQ(sheet.HasPage(&sheet.SettingsPage()), c.settings);
    EXPECT_EQ(sheet.HasPage(&sheet.AboutPage()), c.about);
    // The About-only sheet shows nothing else.
    if (c.mode == kSheetAboutOnly) { EXPECT_EQ(sheet.GetPageCount(), 1); }
  }
}

// The About tab names the product with its version, its text names it without accelerators, its
// links lead to the maker's pages and the unused control is out of sight; in a test window the
// links open nothing.
TEST_F(SettingsTabs, TheAboutTabNamesTheProductAndLinksToTheMaker) {
  for (int mode : {kSheetAboutOnly, kSheetTestWindow}) {
    SCOPED_TRACE(mode);
    CPdfPropSheet sheet(kPrinter, mode);
    CAboutTab& about = sheet.AboutPage();
    ASSERT_TRUE(sheet.Create(nullptr));
    ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &about)));
    HWND page = about.m_hWnd;
    ASSERT_NE(page, nullptr);
    const std::string title = std::string(CommonGlobals.AppTitleFull) + " 2.46";
    EXPECT_EQ(ItemText(page, IDC_QF_ABOUT_TITLE), title);
    EXPECT_EQ(ItemText(page, IDC_QF_ABOUT_NOTICE), CommonGlobals.Copyright);
    const std::string text = ItemText(page, IDC_QF_ABOUT_TEXT);
    EXPECT_EQ(text.find('&'), std::string::npos) << text;
    EXPECT_NE(text.find("2.46"), std::string::npos) << text;
    EXPECT_STREQ(about.GetHomeLink().m_link.c_str(), CommonGlobals.UrlHome);
    EXPECT_STREQ(about.GetSupportLink().m_link.c_str(), CommonGlobals.UrlSupport);
    EXPECT_EQ(about.GetHomeLink().m_disabled, mode == kSheetTestWindow ? 1 : 0);
    EXPECT_EQ(about.GetSupportLink().m_disabled, mode == kSheetTestWindow ? 1 : 0);
    RECT hidden = {}, client = {};
    GetWindowRect(GetDlgItem(page, IDC_QF_ABOUT_HIDDEN), &hidden);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&hidden), 2);
    GetClientRect(page, &client);
    RECT common = {};
    EXPECT_FALSE(IntersectRect(&common, &hidden, &client));
    // The picture sits above the title, centred on it.
    RECT picture = {}, caption = {};
    GetWindowRect(GetDlgItem(page, IDC_QF_ABOUT_PICTURE), &picture);
    GetWindowRect(GetDlgItem(page, IDC_QF_ABOUT_TITLE), &caption);
    EXPECT_LE(picture.bottom, caption.top);
    EXPECT_LE(std::abs((picture.left + picture.right) - (caption.left + caption.right)), 2);
    if (mode == kSheetAboutOnly) Shot(sheet.m_hWnd, "about_tab");
    sheet.DestroyWindow();
  }
}

// The library's settings dialog shows the printer's tabs modally; OK stores what was changed.
TEST_F(SettingsTabs, HandlerPropertiesShowsTheSettingsModally) {
  HMODULE library = LoadLibraryA((TestProgramFolder() + "\\qfxui2a.dll").c_str());
  ASSERT_NE(library, nullptr);
  using Properties = int(WINAPI*)(HWND, const char*);
  auto properties = reinterpret_cast<Properties>(reinterpret_cast<void*>(GetProcAddress(library, "HandlerPropertiesA")));
  ASSERT_NE(properties, nullptr);
  int tabs = 0;
  Script script({
      [&] {
        HWND sheet = FindDialogWith(IDOK);
        HWND tab_control = sheet ? reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0)) : nullptr;
        if (!tab_control) return false;
        tabs = static_cast<int>(SendMessageA(tab_control, TCM_GETITEMCOUNT, 0, 0));
        // The Settings tab comes right before About, the last.
        SendMessageA(sheet, PSM_SETCURSEL, static_cast<WPARAM>(tabs - 2), 0);
        HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        if (!page || !GetDlgItem(page, IDC_QF_PDF_LEVEL)) return false;
        Choose(page, IDC_QF_PDF_LEVEL, 3);
        Press(sheet, IDOK, true);
        return true;
      },
  });
  EXPECT_EQ(properties(nullptr, kPrinter), IDOK);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(tabs, 7);  // Fonts, Document info, Security, Links, Bookmarks, Settings and About
  EXPECT_EQ(StoredDword(kPrinter, "PdfLevel"), 3u);
  FreeLibrary(library);
}

// While the window shows a job, each change of the PDF level cancels the conversion and starts
// the next at once, and the PDF has the level chosen last. A subject given in the e-mail settings goes
// with the next Send at once. The folders dialog then moves the automatic save folder (after the
// question about the new folder): the PDF kept at close lands there.
TEST_F(SettingsTabs, ChangesOnTheSettingsTabReachTheWindowsPdf) {
  const std::string moved = FullPath(folder_.path() + "\\moved");
  const std::string log = folder_.path() + "\\mapi.log";
  test::MailClient client(log);
  boxes_.answers = {IDYES};
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Einstellungen");
  int starts = 0;
  std::string level_pdf;
  HWND folders = nullptr;
  Script script({
      [&] {
        if (!sheet.m_hWnd || !IsWindowVisible(sheet.m_hWnd) || !Done(sheet)) return false;
        starts = sheet.GetConversionStarts();
        EXPECT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.SettingsPage())));
        HWND page = sheet.SettingsPage().m_hWnd;
        Choose(page, IDC_QF_PDF_LEVEL, 1);  // PDF 1.2
        Choose(page, IDC_QF_PDF_LEVEL, 2);  // PDF 1.3, at once after
        // Each change cancelled the conversion and started the next at once.
        EXPECT_EQ(sheet.GetConversionStarts(), starts + 2);
        return true;
      },
      [&] { return Done(sheet); },
      [&] {
        level_pdf = sheet.GetOutputFile();
        EXPECT_TRUE(CopyFileA(level_pdf.c_str(), (exchange_ + "\\level_13.pdf").c_str(), FALSE));
        Press(sheet.SettingsPage().m_hWnd, IDC_QF_EMAIL, true);
        return true;
      },
      [&] {
        HWND mail = FindDialogWith(CEmailSettingsDlg::kSubject);
        if (!mail) return false;
        SetDlgItemTextA(mail, CEmailSettingsDlg::kSubject, "Frisch eingestellt");
        Press(mail, IDOK);
        PostMessageA(sheet.m_hWnd, WM_COMMAND, CPdfPropSheet::kSendButton, 0);
        return true;
      },
      [&] {
        if (!Exists(log) || test::read_file(log).find("send ") == std::string::npos) return false;
        Press(sheet.SettingsPage().m_hWnd, IDC_QF_FOLDERS, true);
        return true;
      },
      [&] {
        folders = FindDialogWith(IDC_QF_AUTOSAVE_DIR);
        if (!folders) return false;
        EXPECT_EQ(ItemText(folders, IDC_QF_AUTOSAVE_DIR), autosave_);
        SetDlgItemTextA(folders, IDC_QF_AUTOSAVE_DIR, moved.c_str());
        Shot(folders, "folders_dialog");
        Press(folders, IDOK);
        return true;
      },
      // The new folder restarts the conversion, whose PDF goes there.
      [&] { return !IsWindow(folders) && sheet.GetConversionStarts() > starts + 2 && Done(sheet); },
      [&] {
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);  // Close
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(StoredDword(kPrinter, "PdfLevel"), 2u);
  EXPECT_EQ(test::read_file(exchange_ + "\\level_13.pdf").substr(0, 8), "%PDF-1.3");
  EXPECT_NE(test::read_file(log).find("subject=\"Frisch eingestellt\""), std::string::npos) << test::read_file(log);
  ASSERT_EQ(boxes_.calls.size(), 1u) << boxes_.calls[0].id << " " << boxes_.calls[0].text << " / "
                                     << boxes_.calls.back().id << " " << boxes_.calls.back().text;
  EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_OTHER_AUTOSAVE_FOLDER));
  char stored[MAX_PATH] = {};
  GetPrinterAutoSaveDir(kPrinter, 0, stored, 1);
  EXPECT_STREQ(stored, moved.c_str());
  EXPECT_TRUE(Exists(moved + "\\Einstellungen.pdf"));
  EXPECT_FALSE(Exists(autosave_ + "\\Einstellungen.pdf"));
}

// The Settings tab's button adds a printer of the package under a name the user gives, with a copy
// of the printer's settings but not its stored passwords; the window then shows the new printer.
TEST_F(SettingsTabs, ANewPrinterGetsACopyOfTheSettingsWithoutPasswords) {
  const char kCopy[] = "Quillforge Kopie Test";
  const std::string saved_driver = CommonGlobals.DriverName, saved_port = CommonGlobals.PortName;
  std::string error;
  ASSERT_TRUE(test::InstallWinePrinter("Quillforge Kopie PS", "Z:\\tmp\\quillforge_copy_ps.out", &error)) << error;
  lstrcpyA(CommonGlobals.DriverName, "Quillforge Kopie Treiber");
  lstrcpyA(CommonGlobals.PortName, "Z:\\tmp\\quillforge_copy.out");
  ASSERT_TRUE(test::InstallStandInDriver(CommonGlobals.DriverName, TestProgramFolder() + "\\qfdrv_none.dll", &error))
      << error;
  test::RemoveWinePrinter(kCopy);
  SetDword("PdfLevel", 3);
  {
    CPrinterKey key(kPrinter, 1);
    key.SetString("OwnerPassword", "protected bytes stand-in");
    key.SetString("UserPassword", "protected bytes stand-in");
  }
  CPdfPropSheet sheet(kPrinter, kSheetSettings);
  ASSERT_TRUE(sheet.Create(nullptr));
  ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.SettingsPage())));
  std::string proposal;
  Script script({
      [&] {
        HWND dialog = FindDialogWith(IDC_QF_NEW_PRINTER_NAME);
        if (!dialog) return false;
        proposal = ItemText(dialog, IDC_QF_NEW_PRINTER_NAME);
        SetDlgItemTextA(dialog, IDC_QF_NEW_PRINTER_NAME, kCopy);
        Press(dialog, IDOK);
        return true;
      },
  });
  Press(sheet.SettingsPage().m_hWnd, IDC_QF_NEW_PRINTER);
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(proposal.empty());
  EXPECT_TRUE(SpoolerHasPrinter(kCopy));
  EXPECT_EQ(StoredDword(kCopy, "PdfLevel"), 3u);
  {
    CPrinterKey copy(kCopy, 0);
    EXPECT_FALSE(copy.ValueExists("OwnerPassword"));
    EXPECT_FALSE(copy.ValueExists("UserPassword"));
  }
  EXPECT_STREQ(sheet.GetPrinter().c_str(), kCopy);
  ASSERT_FALSE(boxes_.calls.empty());
  EXPECT_EQ(boxes_.calls.back().id, static_cast<UINT>(IDS_PRINTER_ADDED));
  sheet.DestroyWindow();
  test::RemoveWinePrinter(kCopy);
  test::RemoveWinePrinter("Quillforge Kopie PS");
  char path[MAX_PATH];
  DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(kCopy, path));
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, GetPrinterKeyPath(kCopy, path));
  lstrcpyA(CommonGlobals.DriverName, saved_driver.c_str());
  lstrcpyA(CommonGlobals.PortName, saved_port.c_str());
}

}  // namespace

namespace {

// An administrator's document sheet shows the Customize tab: its options show the stored policy
// values, the test window shows the unsaved choice (without the tab unchecked) and keeps its place
// for the next test, and only Apply writes the printer's own policy values.
TEST_F(SettingsTabs, TheCustomizeTabTestsItsChoiceBeforeItIsSaved) {
  EXPECT_EQ(CQfsCustomizeTab::TestPrinterName(std::string(40, 'P').c_str()), std::string(31, 'P'));
  char path[MAX_PATH];
  const std::string custom = std::string(GetPrinterKeyPath(kPrinter, path)) + "\\CustomSettings";
  {
    CRegistryKey policy;
    ASSERT_EQ(policy.Create(HKEY_CURRENT_USER, custom.c_str()), 1);
    policy.SetDword("NoFontsTab", 1);
  }
  SetUserAdminForTests(1);
  CPdfPropSheet sheet(kPrinter, kSheetDocument);
  CCustomizeTab& tab = sheet.CustomizePage();
  ASSERT_EQ(sheet.ShowsCustomize(), 1);
  ASSERT_GE(PageIndex(sheet, &tab), 0);
  ASSERT_TRUE(sheet.Create(nullptr));
  ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &tab)));
  HWND list = GetDlgItem(tab.m_hWnd, IDC_QF_OPTIONS);
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 17);
  const int kFonts = 3, kAbout = 9;
  for (int i = 0; i < 17; ++i) {
    const auto* option = reinterpret_cast<const CustomizeOption*>(SendMessageA(list, LB_GETITEMDATA, i, 0));
    ASSERT_NE(option, nullptr);
    const bool checked = i != kFonts;
    char text[256] = {};
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_FALSE(std::string(text).empty()) << i;
    // The list's own check state, as the item draws it.
    CCheckListBoxEx* box = static_cast<CCheckListBoxEx*>(CWnd::FromHandle(list));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCheck(i), checked ? 1 : 0) << option->value;
  }
  Shot(sheet.m_hWnd, "customize_tab");
  // The user unchecks the About tab with the keyboard and tests.
  SendMessageA(list, LB_SETCURSEL, kAbout, 0);
  SendMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
  Press(tab.m_hWnd, IDC_QF_TEST);
  auto* test_window = static_cast<CPdfPropSheet*>(tab.GetTestWindow());
  ASSERT_NE(test_window, nullptr);
  ASSERT_NE(test_window->m_hWnd, nullptr);
  EXPECT_STREQ(test_window->GetPrinter().c_str(), (std::string(kPrinter) + " (test)").substr(0, 31).c_str());
  EXPECT_FALSE(test_window->HasPage(&test_window->AboutPage()));
  EXPECT_TRUE(test_window->HasPage(&test_window->SettingsPage()));
  {
    CRegistryKey policy;
    ASSERT_EQ(policy.OpenReadF(HKEY_CURRENT_USER, "%s", custom.c_str()), 1);
    EXPECT_FALSE(policy.ValueExists("NoAboutTab"));  // nothing saved yet
  }
  Shot(test_window->m_hWnd, "customize_test_window");
  // The moved test window keeps its place for the next test once the tab is left.
  RECT r = {};
  GetWindowRect(test_window->m_hWnd, &r);
  SetWindowPos(test_window->m_hWnd, nullptr, r.left + 17, r.top + 11, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.AboutPage())));
  EXPECT_EQ(tab.GetTestWindow(), nullptr);
  {
    CPrinterKey printer(kPrinter, 0);
    RECT kept = {};
    EXPECT_EQ(printer.GetBinaryTo("WindowRectTest", &kept, sizeof kept), 1);
    EXPECT_EQ(kept.left, r.left + 17);
    EXPECT_EQ(kept.top, r.top + 11);
    CPrinterKey test_key(tab.GetTestPrinter().c_str(), 0);
    EXPECT_EQ(test_key.GetKey(), nullptr);  // the test printer's key is gone
  }
  // Apply writes every option of the choice.
  SendMessageA(sheet.m_hWnd, PSM_APPLY, 0, 0);
  {
    CRegistryKey policy;
    ASSERT_EQ(policy.OpenReadF(HKEY_CURRENT_USER, "%s", custom.c_str()), 1);
    EXPECT_EQ(policy.GetDword("NoAboutTab", 7), 1u);
    EXPECT_EQ(policy.GetDword("NoFontsTab", 7), 1u);
    EXPECT_EQ(policy.GetDword("NoPreviewTab", 7), 0u);
  }
  sheet.DestroyWindow();
  SetUserAdminForTests(-2);
}

}  // namespace

namespace {

// The button for the automatically saved files names their size and deletes only the PDFs that
// windows kept there: a PDF of the user's own in the same folder stays.
TEST_F(SettingsTabs, DeletingTheAutoSavedFilesKeepsTheUsersOwnPdfs) {
  const std::string kept = autosave_ + "\\Kept.pdf", own = autosave_ + "\\Own.pdf";
  test::write_file(kept, std::string(3000, 'k'));
  test::write_file(own, std::string(5000, 'o'));
  {
    CRegistryKey written;
    ASSERT_EQ(written.CreateF(HKEY_CURRENT_USER, QF_PRODUCT_KEY "\\AutoSave"), 1);
    written.SetDword(kept.c_str(), 1);
  }
  CPdfPropSheet sheet(kPrinter, kSheetSettings);
  ASSERT_TRUE(sheet.Create(nullptr));
  ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.SettingsPage())));
  HWND page = sheet.SettingsPage().m_hWnd;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_QF_DELETE_AUTOSAVED)));
  const std::string before = ItemText(page, IDC_QF_DELETE_AUTOSAVED);
  EXPECT_NE(before.find("(3 KB)"), std::string::npos) << before;  // only the kept one counts
  Press(page, IDC_QF_DELETE_AUTOSAVED);
  EXPECT_FALSE(Exists(kept));
  EXPECT_TRUE(Exists(own));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_QF_DELETE_AUTOSAVED)));
  sheet.DestroyWindow();
}

// A lower PDF level that cannot hold what another tab chose asks first: No keeps the level shown
// before and the choice; Yes takes the level and gives the choice up (128-bit key to 40 bits, the
// layers panel or the title in the reader's title bar to the first item). A level that holds the
// choice asks nothing.
TEST_F(SettingsTabs, ALowerLevelAsksBeforeItGivesUpWhatOtherTabsChose) {
  struct Case {
    int level;  // combo index: 1 PDF 1.2, 2 PDF 1.3, 3 PDF 1.4, 4 PDF 1.5
    DWORD key_length, panel, caption;
    int answer;
    UINT question;  // 0: none
    std::vector<std::string> inserts;
    DWORD kept_key_length, kept_panel, kept_caption;
  };
  const Case cases[] = {
      {2, 1, 0, 0, IDNO, IDS_LEVEL_NEEDS_40_BIT, {"1.3"}, 1, 0, 0},
      {2, 1, 0, 0, IDYES, IDS_LEVEL_NEEDS_40_BIT, {"1.3"}, 0, 0, 0},
      {3, 1, 3, 0, IDNO, IDS_LEVEL_DROPS_PANEL, {"1.4", "Layers", "Document"}, 1, 3, 0},
      {3, 1, 3, 0, IDYES, IDS_LEVEL_DROPS_PANEL, {"1.4", "Layers", "Document"}, 1, 0, 0},
      {4, 1, 3, 1, IDYES, 0, {}, 1, 3, 1},
      {2, 0, 2, 1, IDNO, IDS_LEVEL_DROPS_CAPTION, {"1.3", "Document title", "Document"}, 0, 2, 1},
      {1, 0, 2, 1, IDYES, IDS_LEVEL_DROPS_CAPTION, {"1.2", "Document title", "Document"}, 0, 2, 0},
      {3, 0, 2, 1, IDYES, 0, {}, 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.answer) + " " + std::to_string(c.question));
    boxes_.calls.clear();
    boxes_.answers = {c.answer};
    CPdfPropSheet sheet(kPrinter, kSheetSettings);
    sheet.SecurityTab().secure = 1;
    sheet.SecurityTab().key_length_index = c.key_length;  // 1: 128 bit
    sheet.DocInfoTab().panel = c.panel;
    sheet.DocInfoTab().caption = c.caption;
    ASSERT_TRUE(sheet.Create(nullptr));
    ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.SettingsPage())));
    HWND page = sheet.SettingsPage().m_hWnd;
    Choose(page, IDC_QF_PDF_LEVEL, c.level);
    ASSERT_EQ(boxes_.calls.size(), c.question ? 1u : 0u);
    if (c.question) {
      EXPECT_EQ(boxes_.calls[0].id, c.question);
      EXPECT_EQ(boxes_.calls[0].inserts, c.inserts);
    }
    const bool taken = !c.question || c.answer == IDYES;
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_QF_PDF_LEVEL, CB_GETCURSEL, 0, 0), taken ? c.level : 0);
    EXPECT_EQ(sheet.SettingsTab().pdf_level_index, taken ? static_cast<DWORD>(c.level) : 0u);
    EXPECT_EQ(sheet.SecurityTab().key_length_index, c.kept_key_length);
    EXPECT_EQ(sheet.DocInfoTab().panel, c.kept_panel);
    EXPECT_EQ(sheet.DocInfoTab().caption, c.kept_caption);
    sheet.DestroyWindow();
  }
}

// The folders dialog: opening it drops stored folders equal to the defaults (also when it is then
// cancelled); emptying the automatic-save folder asks first and No keeps the dialog open; the
// client folders are stored as typed, empty ones too.
TEST_F(SettingsTabs, TheFoldersDialogStoresOnlyWhatDiffersFromTheDefaults) {
  char default_jobs[MAX_PATH] = {};
  ASSERT_TRUE(GetPrinterJobsDir(kPrinter, 0, default_jobs, 0));
  ASSERT_EQ(SetPrinterJobsDir(kPrinter, default_jobs), 1);
  struct Case {
    int client;
    std::vector<int> answers;
    const char* autosave;  // typed into the field (null: left as shown)
    bool ok;               // OK pressed (else Cancel)
    bool stays_open;       // after OK
  };
  const Case cases[] = {
      {0, {}, nullptr, false, false},
      {0, {IDNO}, "", true, true},
      {1, {}, "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.client) + (c.autosave ? c.autosave : "-"));
    boxes_.calls.clear();
    boxes_.answers.assign(c.answers.begin(), c.answers.end());
    CFoldersDlg dialog(nullptr, kPrinter, c.client);
    bool open_after_ok = false;
    Script script({
        [&] {
          HWND w = FindDialogWith(IDC_QF_AUTOSAVE_DIR);
          if (!w) return false;
          if (c.client) {
            SetDlgItemTextA(w, IDC_QF_JOBS_DIR, "\\\\Server\\Jobs");
            SetDlgItemTextA(w, IDC_QF_DATA_DIR, "%TEMP%\\Daten");
          }
          if (c.autosave) SetDlgItemTextA(w, IDC_QF_AUTOSAVE_DIR, c.autosave);
          Press(w, c.ok ? IDOK : IDCANCEL);
          open_after_ok = c.ok && IsWindow(w) && IsWindowVisible(w);
          if (open_after_ok) Press(w, IDCANCEL);
          return true;
        },
    });
    dialog.DoModal();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(open_after_ok, c.stays_open);
    EXPECT_EQ(boxes_.calls.size(), c.answers.size());
    if (!c.answers.empty()) { EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_EMPTY_AUTOSAVE_FOLDER)); }
    if (!c.client) {
      CPrinterKey key(kPrinter, 0);
      EXPECT_FALSE(key.ValueExists("JobsDir"));  // equal to the default: dropped at opening
      EXPECT_TRUE(key.ValueExists("AutoSaveDir"));  // the test's own folder stays
    } else {
      CProductRegistryKey product(0);
      EXPECT_STREQ(product.GetStringPtrDef("JobsDirClient", "?"), "\\\\Server\\Jobs");
      EXPECT_STREQ(product.GetStringPtrDef("AutoSaveDirClient", "?"), "");
      EXPECT_STREQ(product.GetStringPtrDef("DataDirClient", "?"), "%TEMP%\\Daten");
    }
  }
  CProductRegistryKey product(1);
  for (const char* name : {"JobsDirClient", "AutoSaveDirClient", "DataDirClient"}) product.DeleteValue(name);
}

// The name proposed for a new printer: the source's name without its print server, or, when that
// printer exists, the package's printer name, or that name numbered from 2.
TEST_F(SettingsTabs, TheNewPrinterDialogProposesAFreeName) {
  const std::string saved_name = CommonGlobals.PrinterName;
  std::string error;
  ASSERT_TRUE(test::InstallWinePrinter("Quillforge Vorschlag", "Z:\\tmp\\quillforge_proposal.out", &error)) << error;
  lstrcpyA(CommonGlobals.PrinterName, "Quillforge Vorschlag");
  struct Case {
    const char* source;
    const char* proposal;
  };
  const Case cases[] = {
      {"\\\\Server\\Frei PDF", "Frei PDF"},
      {"", "Quillforge Vorschlag (2)"},
      {"Quillforge Vorschlag", "Quillforge Vorschlag (2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(CCopyPrinterSettingsDlg::ProposeName(c.source), c.proposal) << c.source;
  test::RemoveWinePrinter("Quillforge Vorschlag");
  EXPECT_EQ(CCopyPrinterSettingsDlg::ProposeName(""), "Quillforge Vorschlag");
  lstrcpyA(CommonGlobals.PrinterName, saved_name.c_str());
}

}  // namespace

namespace {

// At close the window saves all its settings (its place among them) when the Settings tab says so,
// otherwise only the Settings tab's values, also those not yet taken from its controls.
TEST_F(SettingsTabs, ClosingSavesAllSettingsOrOnlyTheSettingsTab) {
  for (const DWORD save_all : {1u, 0u}) {
    SCOPED_TRACE(save_all);
    ClearSettings();
    ASSERT_EQ(SetPrinterAutoSaveDir(kPrinter, autosave_.c_str()), 1);
    SetDword("SaveSettingsOnClose", save_all);
    CPdfPropSheet sheet(kPrinter, 0);
    QfJob job = Job(save_all ? "Alles" : "Nur");
    Script script({
        [&] {
          if (!sheet.m_hWnd || !IsWindowVisible(sheet.m_hWnd) || !Done(sheet)) return false;
          EXPECT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.SettingsPage())));
          SetDlgItemInt(sheet.SettingsPage().m_hWnd, IDC_QF_SESSIONS, 3, FALSE);
          PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);  // Close, the tab still shown
          return true;
        },
    });
    int result = 0, release = 0;
    sheet.OnEndDoc(&job, &result, &release);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(StoredDword(kPrinter, "AutoSaveSessions"), 3u);
    CPrinterKey key(kPrinter, 0);
    EXPECT_EQ(key.ValueExists("WindowRect"), save_all ? 1 : 0);
  }
}

}  // namespace

namespace {

const char kProfiles[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";

// A printer without a profile of its own mails with the messaging profiles' default one when it
// exists, else with the first profile, and with none when there are no profiles.
TEST_F(SettingsTabs, APrinterWithoutItsOwnProfileTakesTheDefaultOrTheFirst) {
  struct Case {
    const char* default_profile;  // null: no profiles key
    const char* stored;           // null: no EmailProfile value
    const char* expected;
  };
  const Case cases[] = {
      {"Buero", nullptr, "Buero"},
      {"Verschwunden", nullptr, "Archiv"},
      {nullptr, nullptr, ""},
      {"Buero", "Eigenes", "Eigenes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.default_profile ? c.default_profile : "-") + " " + (c.stored ? c.stored : "-"));
    ClearSettings();
    DeleteRegistryTree(HKEY_CURRENT_USER, kProfiles);
    if (c.default_profile) {
      CRegistryKey profiles;
      ASSERT_EQ(profiles.Create(HKEY_CURRENT_USER, kProfiles), 1);
      profiles.SetString("DefaultProfile", c.default_profile);
      for (const char* name : {"Archiv", "Buero"}) {
        CRegistryKey sub;
        sub.CreateF(HKEY_CURRENT_USER, "%s\\%s", kProfiles, name);
      }
    }
    if (c.stored) {
      CPrinterKey key(kPrinter, 1);
      key.SetString("EmailProfile", c.stored);
    }
    CPdfPropSheet sheet(kPrinter, kSheetSettings);
    EXPECT_EQ(sheet.SettingsPage().GetEmailSettings().profile, c.expected);
  }
  DeleteRegistryTree(HKEY_CURRENT_USER, kProfiles);
}

// The user's "ImageCacheSize" becomes the PDF writer's budget for pictures kept to be found again
// once the Settings tab has read its values.
TEST_F(SettingsTabs, TheUsersImageCacheSizeBecomesTheWritersBudget) {
  struct Case {
    bool stored;
    DWORD value;
    DWORD expected;
  };
  const Case cases[] = {{true, 5000000, 5000000}, {true, 0, 0}, {false, 0, kDefaultImageCacheBudget}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(c.value) : "absent");
    {
      CProductRegistryKey product(1);
      if (c.stored) product.SetDword("ImageCacheSize", c.value);
      else product.DeleteValue("ImageCacheSize");
    }
    SetImageCacheBudget(12345);
    CPdfPropSheet sheet(kPrinter, kSheetSettings);
    EXPECT_EQ(GetImageCacheBudget(), c.expected);
  }
  CProductRegistryKey(1).DeleteValue("ImageCacheSize");
  SetImageCacheBudget(kDefaultImageCacheBudget);
}

// The e-mail button opens the e-mail settings on the tab's values; OK takes what the dialog shows
// into the tab, and the printer's key holds it once the tab is left (not before).
TEST_F(SettingsTabs, TheEmailButtonEditsTheTabsEmailValues) {
  {
    CPrinterKey key(kPrinter, 1);
    key.SetString("EmailTo", "Anna Muster");
    key.SetString("EmailSubject", "Alt");
    key.SetDword("EmailViewMessage", 0);
  }
  CStringArray two;
  two.Add("Anna Muster");
  two.Add("Bernd");
  const std::string joined = static_cast<const char*>(JoinStringList(two));
  CPdfPropSheet sheet(kPrinter, kSheetSettings);
  ASSERT_TRUE(sheet.Create(nullptr));
  ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.SettingsPage())));
  HWND page = sheet.SettingsPage().m_hWnd;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_QF_EMAIL)));
  std::string shown_to, shown_subject;
  UINT shown_view = 7;
  Script script({
      [&] {
        HWND dialog = FindDialogWith(CEmailSettingsDlg::kTo);
        if (!dialog) return false;
        shown_to = ItemText(dialog, CEmailSettingsDlg::kTo);
        shown_subject = ItemText(dialog, CEmailSettingsDlg::kSubject);
        shown_view = IsDlgButtonChecked(dialog, CEmailSettingsDlg::kViewMessage);
        SetDlgItemTextA(dialog, CEmailSettingsDlg::kTo, joined.c_str());
        SetDlgItemTextA(dialog, CEmailSettingsDlg::kSubject, "Neu");
        Click(dialog, CEmailSettingsDlg::kViewMessage);
        Shot(dialog, "email_from_settings_tab");
        Press(dialog, IDOK);
        return true;
      },
  });
  Press(page, IDC_QF_EMAIL);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(shown_to, "Anna Muster");
  EXPECT_EQ(shown_subject, "Alt");
  EXPECT_EQ(shown_view, static_cast<UINT>(BST_UNCHECKED));
  const EmailSettings& tab = sheet.SettingsPage().GetEmailSettings();
  EXPECT_EQ(tab.to, (std::vector<std::string>{"Anna Muster", "Bernd"}));
  EXPECT_EQ(tab.subject, "Neu");
  EXPECT_EQ(tab.view_message, 1u);
  EXPECT_EQ(LoadEmailSettings(kPrinter).subject, "Alt");  // the dialog itself writes nothing
  ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.AboutPage())));
  const EmailSettings stored = LoadEmailSettings(kPrinter);
  EXPECT_EQ(stored.to, tab.to);
  EXPECT_EQ(stored.subject, "Neu");
  EXPECT_EQ(stored.view_message, 1u);
  sheet.DestroyWindow();
  EXPECT_TRUE(boxes_.calls.empty());
}

}  // namespace

namespace {

// The check whether the dispatcher stays resident shows the value beside its logon start (the
// machine's before the user's, 1 without one); an administrator may change it, a user only for a
// logon start of his own. Leaving the tab writes it beside that logon start; without one it goes
// to the machine, which then starts the dispatcher at logon when it is to stay.
TEST_F(SettingsTabs, TheDispatchersStayFollowsItsLogonStart) {
  constexpr int kNone = -1;
  struct Case {
    int admin;
    bool machine_run, user_run;
    int machine_value, user_value;  // stored before (kNone: no value)
    UINT shown;
    bool enabled;
    bool click;
    int machine_after, user_after;
    bool machine_run_after;
  };
  const Case cases[] = {
      {1, false, false, kNone, kNone, BST_CHECKED, true, false, 1, kNone, true},
      {1, false, false, kNone, kNone, BST_CHECKED, true, true, 0, kNone, false},
      {1, true, true, 0, 1, BST_UNCHECKED, true, true, 1, 1, true},
      {0, false, true, 1, 0, BST_UNCHECKED, true, true, 1, 1, false},
      {0, false, false, 0, kNone, BST_CHECKED, false, false, 0, kNone, false},
      {0, true, true, 0, 1, BST_UNCHECKED, false, false, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    ClearSettings();
    SetUserAdminForTests(c.admin);
    const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
    const bool runs[] = {c.machine_run, c.user_run};
    const int values[] = {c.machine_value, c.user_value};
    for (int i = 0; i < 2; ++i) {
      if (runs[i]) { ASSERT_EQ(CQfInstallation::WriteRunEntry(roots[i], 0), 1); }
      CProductRegistryKey product(1, roots[i]);
      if (values[i] != kNone) product.SetDword("LoadDispatcher", static_cast<DWORD>(values[i]));
    }
    CPdfPropSheet sheet(kPrinter, kSheetSettings);
    ASSERT_TRUE(sheet.Create(nullptr));
    ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.SettingsPage())));
    HWND page = sheet.SettingsPage().m_hWnd;
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_QF_LOAD_DISPATCHER), c.shown);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, IDC_QF_LOAD_DISPATCHER)) != FALSE, c.enabled);
    if (c.click) Click(page, IDC_QF_LOAD_DISPATCHER);
    ASSERT_TRUE(sheet.SetActivePage(PageIndex(sheet, &sheet.AboutPage())));
    sheet.DestroyWindow();
    const int after[] = {c.machine_after, c.user_after};
    for (int i = 0; i < 2; ++i) {
      CProductRegistryKey product(0, roots[i]);
      const int stored = product.GetKey() && product.ValueExists("LoadDispatcher")
                             ? static_cast<int>(product.GetDword("LoadDispatcher", 7))
                             : kNone;
      EXPECT_EQ(stored, after[i]) << i;
    }
    EXPECT_EQ(CQfInstallation::FindRunEntry(HKEY_LOCAL_MACHINE, CommonGlobals.DispatcherFile, nullptr, 0, nullptr, 0) != 0,
              c.machine_run_after);
  }
  SetUserAdminForTests(-2);
  EXPECT_TRUE(boxes_.calls.empty());
}

}  // namespace

/*
 * Lets the user tick which parts of the conversion window are shown, stores the ticks in the
 * registry and can preview them unsaved. A derived tab supplies the option table and the test
 * window; the base class fills the list, saves it and runs the preview. OnInitDialog ties each
 * list item to its option, and saving, testing and resetting all read the option back from there.
 * For a preview, OnTest writes the current ticks under a separate test printer's key before it
 * creates the window, and CloseTestWindow keeps the window's place, deletes that key and frees the
 * window.
 */
#include "handler/tabs/customize_tab.h"

#include <algorithm>
#include <new>

#include "common/msgbox.h"
#include "common/registry.h"
#include "common/registry_tree.h"
#include "handler/pdf_propsheet.h"
#include "qfx_ids.h"

CLASSLIB_IMPLEMENT_RUNTIME(CQfsCustomizeTab, CQfsPropertyPage)
CLASSLIB_IMPLEMENT_RUNTIME(CCustomizeTab, CQfsCustomizeTab)

CLASSLIB_BEGIN_MESSAGE_MAP(CQfsCustomizeTab, CQfsPropertyPage)
  OnCommand(IDC_QF_OPTIONS, &CQfsCustomizeTab::HandleCheckChange, CCheckListBoxEx::kCheckChange),
  OnCommand(IDC_QF_TEST, &CQfsCustomizeTab::HandleTest, BN_CLICKED),
  OnCommand(IDC_QF_DEFAULTS, &CQfsCustomizeTab::HandleDefaults, BN_CLICKED),
CLASSLIB_END_MESSAGE_MAP()

CLASSLIB_BEGIN_MESSAGE_MAP(CCustomizeTab, CQfsCustomizeTab)
CLASSLIB_END_MESSAGE_MAP()

namespace {

const char kCustomSettings[] = "CustomSettings";

// The CustomSettings keys of the four scopes, each opened (or created) on first need.
class ScopeKeys {
 public:
  ScopeKeys(const char* printer, bool create) : printer_(printer), create_(create) {}
  CRegistryKey* Get(DWORD scope) {
    // Even indexes are machine-wide and odd ones per user; 0 and 1 lie under the product key, 2
    // and 3 under the printer's key. A scope that matches none of the three tests falls to 3, the
    // user's printer key.
    int i = scope == kScopeMachineProduct ? 0 : scope == kScopeUserProduct ? 1 : scope == kScopeMachinePrinter ? 2 : 3;
    if (!tried_[i]) {
      // Set before the attempt, so a key that failed to open is not tried again for each further
      // option.
      tried_[i] = true;
      const HKEY root = (i == 0 || i == 2) ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
      char path[MAX_PATH] = QF_PRODUCT_KEY;
      if (i >= 2) GetPrinterKeyPath(printer_, path);
      if (create_) {
        keys_[i].CreateF(root, "%s\\%s", path, kCustomSettings);
      } else {
        keys_[i].OpenReadF(root, "%s\\%s", path, kCustomSettings);
      }
    }
    // Null tells the caller that the key is unavailable: OnInitDialog then uses the option's
    // default, and SaveSettings skips the value.
    return keys_[i].GetKey() ? &keys_[i] : nullptr;
  }

 private:
  // Kept as a pointer, not copied, so the string has to live as long as this object does.
  const char* printer_;
  bool create_;
  bool tried_[4] = {};
  CRegistryKey keys_[4];
};

std::string PrinterKeyPath(const std::string& printer) {
  char path[MAX_PATH];
  return GetPrinterKeyPath(printer.c_str(), path);
}

// The conversion window's options: every tab and button it can hide, and the program group.
#define QF_SHOWN(text, name, scope) {text, 0, scope, name, 0, 0, 1}
// The row with text id 0 ends the table and must stay last. List items point straight into these
// rows, so the table has to outlive the list, which its static storage ensures.
const CustomizeOption kWindowOptions[] = {
    QF_SHOWN(IDS_SHOW_PREVIEW_TAB, "NoPreviewTab", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_JOBS_MINITAB, "NoJobsMinitab", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_BOOKMARKS_MINITAB, "NoBookmarksMinitab", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_FONTS_TAB, "NoFontsTab", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_DOCINFO_TAB, "NoDocInfoTab", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_SECURITY_TAB, "NoSecurityTab", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_LINKS_TAB, "NoLinksTab", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_BOOKMARKS_TAB, "NoBookmarksTab", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_SETTINGS_TAB, "NoSettingsTab", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_ABOUT_TAB, "NoAboutTab", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_VIEW_BUTTON, "NoViewButton", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_SAVE_BUTTON, "NoSaveButton", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_SEND_BUTTON, "NoSendButton", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_HELP_BUTTON, "NoHelpButton", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_CLOSE_BUTTON, "NoCloseButton", kScopeUserPrinter),
    QF_SHOWN(IDS_SHOW_PRINT_BUTTON, "NoPrintButton", kScopeUserPrinter),
    QF_SHOWN(IDS_PROGRAM_GROUP, "NoProgramGroup", kScopeUserProduct),
    {0, 0, 0, nullptr, 0, 0, 0},
};
#undef QF_SHOWN

}  // namespace

CQfsCustomizeTab::CQfsCustomizeTab(CQfsPropertySheet& sheet)
    : CQfsPropertyPage(IDD_QF_CUSTOMIZE_TAB, IDS_CUSTOMIZE_TAB), sheet_(sheet) {}

CQfsCustomizeTab::~CQfsCustomizeTab() {
  // A test window still open goes with the tab (its window first, then its key).
  CloseTestWindow();
}

std::string CQfsCustomizeTab::TestPrinterName(const char* printer) {
  std::string name = std::string(printer ? printer : "") + " (test)";
  if (name.size() > kTestNameChars) name.resize(kTestNameChars);
  return name;
}

void CQfsCustomizeTab::DoDataExchange(CDataExchange* dx) {
  CQfsPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_QF_OPTIONS, options_);
}

BOOL CQfsCustomizeTab::OnInitDialog() {
  CQfsPropertyPage::OnInitDialog();
  test_printer_ = TestPrinterName(sheet_.GetPrinter());
  options_.SetCheckStyle(BS_AUTOCHECKBOX);
  // Opened for reading only, so just showing the page creates no registry keys.
  ScopeKeys keys(sheet_.GetPrinter(), false);
  for (const CustomizeOption* o = GetOptions(); o && o->text_id; ++o) {
    char text[256] = {};
    LoadStringArgs(text, sizeof text, o->text_id);
    const int index = options_.AddString(text);
    if (index < 0) continue;
    // A sorted list box may place items in another order than the table, so each item carries a
    // pointer to its option, and later code never matches list index to table row.
    options_.SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(o));
    if (o->kind != 0) continue;
    CRegistryKey* key = keys.Get(o->scope);
    const DWORD value = key ? key->GetDword(o->value, o->default_value) : o->default_value;
    // Only an exact match with when_checked ticks the box. With when_checked 0 and when_unchecked
    // 1, a stored 0 shows as ticked, while 1 or a stray 5 shows as clear, and the next save turns
    // the 5 into 1.
    options_.SetCheck(index, value == o->when_checked ? 1 : 0);
  }
  options_.SendMessage(LB_SETCURSEL, 0);
  ApplyPendingResize();
  return TRUE;
}

void CQfsCustomizeTab::SaveSettings() {
  // A page whose window does not exist has no check states to read, so the stored values stay as
  // they are.
  if (!m_hWnd) return;
  UpdateData(TRUE);
  ScopeKeys keys(sheet_.GetPrinter(), true);
  for (int i = 0; i < options_.GetCount(); ++i) {
    const auto* o = reinterpret_cast<const CustomizeOption*>(options_.SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)));
    // LB_GETITEMDATA answers LB_ERR on failure, which as a pointer is neither null nor usable, so
    // it needs its own test. Options of a kind other than 0 have no check state to store.
    if (!o || o == reinterpret_cast<const CustomizeOption*>(LB_ERR) || o->kind != 0) continue;
    if (CRegistryKey* key = keys.Get(o->scope)) key->SetDword(o->value, options_.GetCheck(i) ? o->when_checked : o->when_unchecked);
  }
}

void CQfsCustomizeTab::OnTest() {
  // A test window does not open another one, and a test window that is still open is left alone.
  if (InTestWindow() || (test_window_ && test_window_->m_hWnd)) return;
  // The object can outlive its window. This frees such a leftover and saves its last place, which
  // is then copied for the new window below.
  CloseTestWindow();
  const std::string printer_path = PrinterKeyPath(sheet_.GetPrinter().c_str());
  const std::string test_path = PrinterKeyPath(test_printer_);
  {
    CRegistryKey printer, test;
    printer.Open(KEY_READ, HKEY_CURRENT_USER, printer_path.c_str());
    if (!test.Create(HKEY_CURRENT_USER, test_path.c_str())) return;
    // The real printer's key holds the place as WindowRectTest, apart from its own WindowRect. In
    // the test printer's key it takes the plain name; CloseTestWindow does the reverse.
    if (printer.GetKey() && printer.ValueExists("WindowRectTest")) {
      test.CopyValue(printer, "WindowRectTest");
      test.RenameValue("WindowRectTest", "WindowRect");
    }
    // The test printer's own policy values are the unsaved check states, all in one key.
    DeleteRegistryTree(test.GetKey(), kCustomSettings);
    CRegistryKey custom;
    if (custom.Create(test.GetKey(), kCustomSettings)) {
      for (int i = 0; i < options_.GetCount(); ++i) {
        const auto* o =
            reinterpret_cast<const CustomizeOption*>(options_.SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)));
        if (!o || o == reinterpret_cast<const CustomizeOption*>(LB_ERR) || o->kind != 0) continue;
        custom.SetDword(o->value, options_.GetCheck(i) ? o->when_checked : o->when_unchecked);
      }
    }
    test.SetDword("Compatibility", 0);
  }
  // Created only after the registry values are written, and after the block above has ended the
  // lifetime of its key objects.
  test_window_ = CreateTestWindow();
  if (!test_window_) {
    MsgBoxInternalError("CQfsCustomizeTab::OnTest could not create a test window");
    CloseTestWindow();
    return;
  }
  // A window that notifies on close runs modeless: OnTest returns while it is open, and clean-up
  // waits for a later CloseTestWindow. Otherwise DoModal blocks until it closes, and clean-up
  // follows at once.
  if (test_window_->NotifiesOnClose()) {
    test_window_->Create(m_hWnd);
  } else {
    test_window_->DoModal();
    CloseTestWindow();
  }
}

// Does nothing when there is no test window, so the destructor, OnKillActive and PostNcDestroy can
// each call it without knowing whether another did so before.
void CQfsCustomizeTab::CloseTestWindow() {
  if (!test_window_) return;
  // Destroyed before the key is read and deleted, so that values the window writes while closing
  // are still there to be picked up below.
  if (test_window_->m_hWnd) test_window_->DestroyWindow();
  {
    CRegistryKey printer, test;
    if (printer.Create(HKEY_CURRENT_USER, PrinterKeyPath(sheet_.GetPrinter().c_str()).c_str()) &&
        test.Create(HKEY_CURRENT_USER, PrinterKeyPath(test_printer_).c_str()) && test.ValueExists("WindowRect")) {
      // The test window's last place is where the next one opens.
      test.DeleteValue("WindowRectTest");
      test.RenameValue("WindowRect", "WindowRectTest");
      printer.CopyValue(test, "WindowRectTest");
    }
  }
  // Only the test printer's own key goes, with everything below it.
  DeleteRegistryTree(HKEY_CURRENT_USER, PrinterKeyPath(test_printer_).c_str());
  delete test_window_;
  test_window_ = nullptr;
}

BOOL CQfsCustomizeTab::OnApply() {
  SaveSettings();
  return CQfsPropertyPage::OnApply();
}

// Leaving the tab ends the preview, even if the base class then refuses the change of page.
BOOL CQfsCustomizeTab::OnKillActive() {
  CloseTestWindow();
  return CQfsPropertyPage::OnKillActive();
}

void CQfsCustomizeTab::PostNcDestroy() {
  CloseTestWindow();
  CQfsPropertyPage::PostNcDestroy();
}

// The test window was built from the ticks as they stood, so an open one is closed and built anew
// to show the change. Without an open one nothing happens; the registry settings wait for
// SaveSettings.
bool CQfsCustomizeTab::HandleCheckChange(Message& m) {
  m.result = 0;
  if (test_window_ && test_window_->m_hWnd) {
    CloseTestWindow();
    OnTest();
  }
  return true;
}

bool CQfsCustomizeTab::HandleTest(Message& m) {
  m.result = 0;
  OnTest();
  return true;
}

// Resets only the ticks on screen; the stored settings change with the next save. It ends in
// HandleCheckChange, so an open test window is rebuilt once, after all boxes are set.
bool CQfsCustomizeTab::HandleDefaults(Message& m) {
  m.result = 0;
  if (InTestWindow()) return true;
  for (int i = 0; i < options_.GetCount(); ++i) {
    const auto* o = reinterpret_cast<const CustomizeOption*>(options_.SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)));
    if (o && o != reinterpret_cast<const CustomizeOption*>(LB_ERR) && o->kind == 0)
      options_.SetCheck(i, o->default_value == o->when_checked ? 1 : 0);
  }
  ::InvalidateRect(options_.m_hWnd, nullptr, TRUE);
  return HandleCheckChange(m);
}

// Fits the list to whole rows, no taller than its items need, and then moves the buttons up or
// down to follow it.
SIZE CQfsCustomizeTab::OnSizeDelta(int dx, int dy) {
  const SIZE delta = CQfsPropertyPage::OnSizeDelta(dx, dy);
  if (!m_hWnd) return delta;
  HWND list = GetDlgItem(IDC_QF_OPTIONS), test = GetDlgItem(IDC_QF_TEST);
  RECT t = {}, l = {}, client = GetClientRect();
  ::GetWindowRect(test, &t);
  ::GetWindowRect(list, &l);
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&l), 2);
  const int d = t.bottom - t.top, edges = 2 * GetSystemMetrics(SM_CYEDGE);
  const int item = static_cast<int>(::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  // Room left for rows once the button, half a button's height above and below it, and the list's
  // borders are taken off. With client.bottom 300, d 22, l.top 40 and edges 4 this gives 212; rows
  // of 15 cut it to 210. Seventeen items would need 259 with borders, so the height becomes 214.
  int room = client.bottom - d - 2 * (d / 2) - l.top - edges;
  if (item > 0) room = room / item * item;
  const int height = std::min(count * item + edges, room + edges);
  SetWindowPos(list, nullptr, 0, 0, l.right - l.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The buttons follow half a button's height below the list.
  RECT tp = t;
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&tp), 2);
  const int shift = l.top + height + d / 2 - tp.top;
  HWND end = GetDlgItem(IDC_QF_DEFAULTS);
  // Moves each sibling from the Test button through the Defaults button by the same shift, which
  // keeps their spacing. The walk follows z-order, so Defaults must come after Test in it;
  // otherwise the loop runs on to the last sibling and moves those controls too.
  for (HWND w = test; w && shift; w = ::GetWindow(w, GW_HWNDNEXT)) {
    RECT r = {};
    ::GetWindowRect(w, &r);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(w, nullptr, r.left, r.top + shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (w == end) break;
  }
  return delta;
}

CCustomizeTab::CCustomizeTab(CQfsPropertySheet& sheet) : CQfsCustomizeTab(sheet) {}
CCustomizeTab::~CCustomizeTab() = default;

const CustomizeOption* CCustomizeTab::GetOptions() const { return kWindowOptions; }

CQfsPropertySheet* CCustomizeTab::CreateTestWindow() {
  // With nothrow a failed allocation gives null, which OnTest reports. The caller owns the sheet,
  // and CloseTestWindow deletes it. test_printer_ is set in OnInitDialog, so that must have run
  // first.
  return new (std::nothrow) CPdfPropSheet(test_printer_.c_str(), kSheetTestWindow, m_hWnd);
}

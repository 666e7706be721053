/*
 * Loads the general settings of a printer, shows them on a page and writes them back when the page
 * is left, applied or saved by its button. The values live in the GeneralSettings object passed to
 * the constructor, so the data exchange changes them in place and other tabs see the PDF level and
 * the owner switch at once. The base page handles what all sheets share and calls hooks that it
 * leaves empty; CSettingsTab fills these in, and adds the restart of the conversion and the checks
 * between PDF level and the other tabs.
 */
#include "handler/tabs/settings_tab.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "base/gdi.h"
#include "codec/report.h"
#include "common/cursor.h"
#include "common/dlgitem.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/installation.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/registry.h"
#include "common/textfit.h"
#include "common/titles.h"
#include "common/wndgeometry.h"
#include "common/wndplace.h"
#include "handler/mail/email_settings_dlg.h"
#include "handler/pdf_image.h"
#include "handler/pdf_propsheet.h"
#include "handler/settings_export.h"
#include "handler/tabs/folders_dlg.h"
#include "qfx_ids.h"

CLASSLIB_IMPLEMENT_RUNTIME(CQfsSettingsTab, CQfsPropertyPage)
CLASSLIB_IMPLEMENT_RUNTIME(CSettingsTab, CQfsSettingsTab)

CLASSLIB_BEGIN_MESSAGE_MAP(CQfsSettingsTab, CQfsPropertyPage)
  OnCommand(IDC_QF_AUTO_SAVE, &CQfsSettingsTab::HandleAutoSaveChecks, BN_CLICKED),
  OnCommand(IDC_QF_ASK_AUTO_SAVE, &CQfsSettingsTab::HandleAutoSaveChecks, BN_CLICKED),
  OnCommand(IDC_QF_FOLDERS, &CQfsSettingsTab::HandleFolders, BN_CLICKED),
  OnCommand(IDC_QF_CLIENT_FOLDERS, &CQfsSettingsTab::HandleClientFolders, BN_CLICKED),
  OnCommand(IDC_QF_NEW_PRINTER, &CQfsSettingsTab::HandleNewPrinter, BN_CLICKED),
  OnCommand(IDC_QF_SAVE_SETTINGS, &CQfsSettingsTab::HandleSaveSettings, BN_CLICKED),
CLASSLIB_END_MESSAGE_MAP()

CLASSLIB_BEGIN_MESSAGE_MAP(CSettingsTab, CQfsSettingsTab)
  OnCommand(IDC_QF_SHOW_OWNER, &CSettingsTab::HandleShowOwner, BN_CLICKED),
  OnCommand(IDC_QF_PDF_LEVEL, &CSettingsTab::HandleLevelChange, CBN_SELCHANGE),
  OnCommand(IDC_QF_DELETE_AUTOSAVED, &CSettingsTab::HandleDeleteAutoSaved, BN_CLICKED),
  OnCommand(IDC_QF_EMAIL, &CSettingsTab::HandleEmail, BN_CLICKED),
  OnMessage(WM_TIMER, &CSettingsTab::HandleTimer),
CLASSLIB_END_MESSAGE_MAP()

namespace {

// Bounds both the spin control and the number taken from the field.
constexpr int kMaxSessions = 9999;
constexpr int kLevelCount = 5;

// Enables (or disables) the dialog's children from the first id to the last one, in the order
// of the dialog: labels between them go with them.
void EnableChildRange(HWND dialog, int first, int last, BOOL enable) {
  // If the last control is missing, no window matches it and the loop runs on to the final
  // sibling. If the first is missing, nothing happens.
  HWND end = GetDlgItem(dialog, last);
  for (HWND w = GetDlgItem(dialog, first); w; w = GetWindow(w, GW_HWNDNEXT)) {
    EnableWindow(w, enable);
    if (w == end) break;
  }
}

RECT RectInParent(HWND dialog, int id) {
  RECT r = {};
  GetWindowRectInParent(GetDlgItem(dialog, id), &r);
  return r;
}

// A check box's value through the exchange, for a DWORD member.
void ExchangeCheck(CDataExchange* dx, int id, DWORD& value) {
  int v = static_cast<int>(value);
  DDX_Check(dx, id, v);
  // The exchange works on an int, so the member is written only after it succeeded, and any
  // non-zero state is stored as 1.
  if (dx->m_bSaveAndValidate && !dx->m_bFailed) value = v ? 1 : 0;
}

// A number field; what is typed beyond the range is taken as the nearest bound.
void ExchangeNumber(CDataExchange* dx, int id, DWORD& value, DWORD upper) {
  // A stored value above the bound is shown as the bound: 20000 sessions appear as 9999. The cap
  // also keeps the DWORD within the range of an int.
  int v = static_cast<int>(std::min(value, upper));
  DDX_Text(dx, id, v);
  // Typing -5 stores 0 and typing 12000 sessions stores 9999, without a message.
  if (dx->m_bSaveAndValidate && !dx->m_bFailed) value = static_cast<DWORD>(std::clamp(v, 0, static_cast<int>(upper)));
}

// The sheet's page of the class, null when the sheet has none.
CPropertyPage* FindPage(CPropertySheet& sheet, const char* class_name) {
  // Pages are told apart by their runtime class name, so the text passed in has to match the class
  // exactly, including case.
  for (int i = 0; i < sheet.GetPageCount(); ++i) {
    CPropertyPage* page = sheet.GetPage(i);
    if (page && lstrcmpA(page->GetRuntimeClass()->m_lpszClassName, class_name) == 0) return page;
  }
  return nullptr;
}

// Whether the root's logon Run key starts the dispatcher.
bool StartsDispatcher(HKEY root) {
  const char* program = CommonGlobals.DispatcherFile;
  return program && CQfInstallation::FindRunEntry(root, program, nullptr, 0, nullptr, 0);
}

// The root whose logon Run key starts the dispatcher, the machine's first; null when neither does.
// The dispatcher reads LoadDispatcher from the product key under the root it was started from.
HKEY DispatcherRunRoot() {
  // The order decides where LoadDispatcher is read and written when both roots have a start entry.
  // Loading and saving share this function so that they agree on the root.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    if (StartsDispatcher(root)) return root;
  }
  return nullptr;
}

}  // namespace

// ---- the base: automatic saving, closing, folders, new printer, saving ----

CQfsSettingsTab::CQfsSettingsTab(UINT template_id, UINT caption_id, CQfsPropertySheet& sheet,
                                 GeneralSettings& settings)
    : CQfsPropertyPage(template_id, caption_id), sheet_(sheet), settings_(settings) {}
CQfsSettingsTab::~CQfsSettingsTab() = default;

void CQfsSettingsTab::LoadSettings() {
  settings_.LoadSettings(Printer());
  LoadDispatcherSetting();
  if (m_hWnd) {
    // The check boxes have to be filled before UpdateControls, which reads their state from the
    // window and not from settings_.
    UpdateData(FALSE);
    UpdateControls();
  }
}

void CQfsSettingsTab::SaveSettings(int) {
  // When the exchange fails nothing is written here, and the stored settings stay as they were.
  if (m_hWnd && !UpdateData(TRUE)) return;
  settings_.SaveSettings(Printer());
  // Only a user who may change it writes it.
  if (m_hWnd && ::IsWindowEnabled(GetDlgItem(IDC_QF_LOAD_DISPATCHER))) SaveDispatcherSetting();
}

void CQfsSettingsTab::LoadDispatcherSetting() {
  // The value stays 1 when there is no start entry, no product key or no stored value.
  load_dispatcher_ = 1;
  const HKEY root = DispatcherRunRoot();
  if (!root) return;
  CProductRegistryKey product(0, root);
  if (product.GetKey()) load_dispatcher_ = product.GetDword("LoadDispatcher", 1);
}

void CQfsSettingsTab::SaveDispatcherSetting() {
  // Beside the logon start that runs the dispatcher; without one, the machine's, and the machine's
  // logon start is made when the dispatcher is to stay.
  const HKEY root = DispatcherRunRoot();
  CProductRegistryKey product(1, root ? root : HKEY_LOCAL_MACHINE);
  if (product.GetKey()) product.SetDword("LoadDispatcher", load_dispatcher_);
  // Writing the value alone would not start anything at logon, so the entry is added. With
  // load_dispatcher_ at 0 and no entry, only the value is stored.
  if (!root && load_dispatcher_ == 1) CQfInstallation::WriteRunEntry(HKEY_LOCAL_MACHINE, 1);
}

void CQfsSettingsTab::DoDataExchange(CDataExchange* dx) {
  CQfsPropertyPage::DoDataExchange(dx);
  ExchangeCheck(dx, IDC_QF_AUTO_SAVE, settings_.auto_save);
  ExchangeNumber(dx, IDC_QF_SESSIONS, settings_.auto_save_sessions, kMaxSessions);
  ExchangeCheck(dx, IDC_QF_ASK_AUTO_SAVE, settings_.ask_auto_save);
  // The size goes through a local in megabytes because settings_ converts it on the way in and
  // out. It is set only after a successful exchange.
  DWORD megabytes = settings_.MaxSizeMegabytes();
  ExchangeNumber(dx, IDC_QF_MAX_SIZE, megabytes, GeneralSettings::kMaxSizeMegabytes);
  if (dx->m_bSaveAndValidate && !dx->m_bFailed) settings_.SetMaxSizeMegabytes(megabytes);
  ExchangeCheck(dx, IDC_QF_UNIQUE_NAMES, settings_.auto_save_name_unique);
  ExchangeCheck(dx, IDC_QF_SAVE_ON_CLOSE, settings_.save_settings_on_close);
  ExchangeCheck(dx, IDC_QF_LOAD_DISPATCHER, load_dispatcher_);
}

BOOL CQfsSettingsTab::OnInitDialog() {
  CQfsPropertyPage::OnInitDialog();
  ::SendDlgItemMessageA(m_hWnd, IDC_QF_SESSIONS_SPIN, UDM_SETRANGE32, 0, kMaxSessions);
  // A DWORD of bytes holds at most this many megabytes.
  ::SendDlgItemMessageA(m_hWnd, IDC_QF_MAX_SIZE_SPIN, UDM_SETRANGE32, 0, GeneralSettings::kMaxSizeMegabytes);
  UpdateData(FALSE);
  HWND new_printer = GetDlgItem(IDC_QF_NEW_PRINTER);
  FormatWindowText(new_printer, CommonGlobals.AppTitle);
  gdi::WindowDC dc_owner(m_hWnd);
  HDC dc = dc_owner.get();
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  // The extra width grows with the screen resolution: 96 dpi gives 24 pixels plus two edges. A
  // missing device context or a resolution of zero falls back to 96.
  FitWndToText(new_printer, (dpi > 0 ? dpi : 96) / 4 + 2 * GetSystemMetrics(SM_CXEDGE), 0, 0);
  // Only an administrator in kSheetDocument mode gets the second button, which SWP_SHOWWINDOW
  // reveals below; otherwise the first keeps its place from the template.
  if (sheet_.GetMode() == kSheetDocument && IsUserAdmin() > 0) {
    // The two folder buttons share their group.
    const RECT group = RectInParent(m_hWnd, IDC_QF_FOLDERS_GROUP), folders = RectInParent(m_hWnd, IDC_QF_FOLDERS);
    const int scroll = GetSystemMetrics(SM_CXVSCROLL);
    // The margins and the gap take two and a half scroll bar widths. In a group 300 wide with
    // scroll at 20, each button gets (300 - 50) / 2 = 125, and 20 + 125 + 10 + 125 + 20 makes 300
    // again.
    const int width = ((group.right - group.left) - 5 * scroll / 2) / 2, height = folders.bottom - folders.top;
    const int left = group.left + scroll;
    SetWindowPos(GetDlgItem(IDC_QF_FOLDERS), nullptr, left, folders.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(GetDlgItem(IDC_QF_CLIENT_FOLDERS), nullptr, left + width + scroll / 2, folders.top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  return TRUE;
}

void CQfsSettingsTab::UpdateControls() {
  if (!m_hWnd) return;
  const BOOL auto_save = IsDlgButtonChecked(m_hWnd, IDC_QF_AUTO_SAVE) == BST_CHECKED;
  EnableChildRange(m_hWnd, IDC_QF_SESSIONS, IDC_QF_UNIQUE_NAMES, auto_save);
  if (auto_save) {
    // The size fields need both checks. This narrower call comes after the wider one so that it
    // has the last word on them.
    EnableChildRange(m_hWnd, IDC_QF_MAX_SIZE, IDC_QF_MAX_SIZE_UNIT,
                     IsDlgButtonChecked(m_hWnd, IDC_QF_ASK_AUTO_SAVE) == BST_CHECKED);
  }
  // An administrator may change it; a user only for the logon start of his own.
  const BOOL may = IsUserAdmin() > 0 || (!StartsDispatcher(HKEY_LOCAL_MACHINE) && StartsDispatcher(HKEY_CURRENT_USER));
  ::EnableWindow(GetDlgItem(IDC_QF_LOAD_DISPATCHER), may);
}

// The handlers of the base call these two hooks; a page without a conversion or a delete button
// has nothing to do in them.
void CQfsSettingsTab::RefreshAndRestart() {}
void CQfsSettingsTab::RefreshAutoSaveButton() {}

BOOL CQfsSettingsTab::OnApply() {
  SaveSettings(1);
  return CQfsPropertyPage::OnApply();
}

BOOL CQfsSettingsTab::OnSetActive() {
  // Files may have been added or removed while another page was in front.
  RefreshAutoSaveButton();
  return CQfsPropertyPage::OnSetActive();
}

BOOL CQfsSettingsTab::OnKillActive() {
  if (!CQfsPropertyPage::OnKillActive()) return FALSE;
  // Leaving the page already stores the settings, without waiting for Apply, but only once the
  // base class has agreed to the change of page.
  SaveSettings(0);
  return TRUE;
}

bool CQfsSettingsTab::HandleAutoSaveChecks(Message& m) {
  UpdateData(TRUE);
  UpdateControls();
  m.result = 0;
  return true;
}

bool CQfsSettingsTab::HandleFolders(Message& m) {
  m.result = 0;
  // In the test window the click counts as handled, but no modal dialog opens to wait for an
  // answer. Several handlers below begin the same way.
  if (InTestWindow()) return true;
  CFoldersDlg dialog(m_hWnd, Printer(), 0);
  if (dialog.DoModal() == IDOK) {
    // A new folder changes both the size shown on the delete button and where the conversion
    // stands, so both are refreshed; Cancel leaves them alone.
    RefreshAutoSaveButton();
    RefreshAndRestart();
  }
  return true;
}

bool CQfsSettingsTab::HandleClientFolders(Message& m) {
  m.result = 0;
  if (InTestWindow()) return true;
  CFoldersDlg dialog(m_hWnd, Printer(), 1);
  // Unlike in HandleFolders, the answer triggers no refresh and no restart.
  dialog.DoModal();
  return true;
}

bool CQfsSettingsTab::HandleNewPrinter(Message& m) {
  m.result = 0;
  if (InTestWindow()) return true;
  sheet_.OnCopySettings();
  UpdateControls();
  return true;
}

bool CQfsSettingsTab::HandleSaveSettings(Message& m) {
  m.result = 0;
  if (InTestWindow()) return true;
  CWaitCursor wait;
  int publish = 0;
  if (sheet_.GetMode() == kSheetDocument && IsUserAdmin() > 0) {
    SetMsgBoxDetailsId(IDS_PUBLISH_DETAILS, CommonGlobals.AppTitle);
    // The question comes before the saving, but publishing waits until SaveAllPages is done, so
    // that it follows the newly stored values.
    publish = MsgBoxYesNoId(IDS_PUBLISH_QUESTION) == IDYES;
  }
  // Disabled so that a second click can't start another save meanwhile. A disabled button can't
  // hold the keyboard focus, which is why it is given back at the end.
  HWND button = GetDlgItem(IDC_QF_SAVE_SETTINGS);
  ::EnableWindow(button, FALSE);
  sheet_.SaveAllPages(1, 1);
  if (publish) PublishSettingsToDriverFolders(kDriverKindAll);
  ::EnableWindow(button, TRUE);
  ::SetFocus(button);
  return true;
}

// ---- the conversion window's tab: PDF level, owner password, automatically saved files ----

CSettingsTab::CSettingsTab(CPdfPropSheet& sheet, GeneralSettings& settings)
    : CQfsSettingsTab(IDD_QF_SETTINGS_TAB, IDS_SETTINGS_TAB, sheet, settings), window_(sheet) {}
CSettingsTab::~CSettingsTab() = default;

void CSettingsTab::LoadSettings() {
  CQfsSettingsTab::LoadSettings();
  email_ = LoadEmailSettings(Printer());
  CPrinterKey key(Printer(), 0);
  // Asking whether the value exists tells an empty profile that was stored from one that was never
  // stored; only the latter gets the initial profile.
  if (!key.GetKey() || !key.ValueExists("EmailProfile")) email_.profile = InitialMailProfile();
  // The cache size belongs to the user and not to the printer, so changing the printer doesn't
  // alter it. A missing key or value gives the default.
  CProductRegistryKey product(0, HKEY_CURRENT_USER);
  SetImageCacheBudget(product.GetKey() ? product.GetDword("ImageCacheSize", kDefaultImageCacheBudget)
                                       : kDefaultImageCacheBudget);
}

void CSettingsTab::SaveSettings(int force) {
  // The base may return early when its exchange fails; the e-mail settings are saved all the same,
  // since they don't come from this page's controls.
  CQfsSettingsTab::SaveSettings(force);
  SaveEmailSettings();
}

int CSettingsTab::RunEmailSettings(HWND parent) {
  // The :: is needed because the member of the same name hides the free function. A null parent,
  // as HandleEmail passes, means this tab's own window.
  return ::RunEmailSettings(parent ? parent : m_hWnd, &email_);
}

int CSettingsTab::SaveEmailSettings() { return ::SaveEmailSettings(Printer(), email_); }

BOOL CSettingsTab::OnInitDialog() {
  // The list is filled before the base call, since that runs the data exchange, and an entry can't
  // be selected in an empty list.
  HWND combo = GetDlgItem(IDC_QF_PDF_LEVEL);
  for (int i = 0; i < kLevelCount; ++i) {
    char text[128] = {};
    // The texts have consecutive ids, so entry i of the list is pdf_level_index i.
    LoadStringArgs(text, sizeof text, IDS_PDF_LEVEL_AUTO + i);
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  CQfsSettingsTab::OnInitDialog();
  restart_.Attach(window_.m_hWnd, m_hWnd, [this] { return window_.GetMode(); });
  UpdateControls();
  ApplyPendingResize();
  return TRUE;
}

void CSettingsTab::DoDataExchange(CDataExchange* dx) {
  CQfsSettingsTab::DoDataExchange(dx);
  ExchangeCheck(dx, IDC_QF_SHOW_OWNER, settings_.show_owner_password);
  HWND combo = ::GetDlgItem(dx->m_hDlg, IDC_QF_PDF_LEVEL);
  // A stored index beyond the list shows entry 0, without changing the stored value.
  if (!dx->m_bSaveAndValidate) {
    ::SendMessageA(combo, CB_SETCURSEL, settings_.pdf_level_index < kLevelCount ? settings_.pdf_level_index : 0, 0);
  } else if (!dx->m_bFailed) {
    const LRESULT index = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // With nothing selected CB_GETCURSEL gives -1, and the stored index stays.
    if (index >= 0 && index < kLevelCount) settings_.pdf_level_index = static_cast<DWORD>(index);
  }
}

void CSettingsTab::UpdateControls() {
  CQfsSettingsTab::UpdateControls();
  if (!m_hWnd) return;
  // The new-printer and e-mail buttons line up with each other.
  HWND new_printer = GetDlgItem(IDC_QF_NEW_PRINTER), email = GetDlgItem(IDC_QF_EMAIL);
  RECT a = RectInParent(m_hWnd, IDC_QF_NEW_PRINTER), b = RectInParent(m_hWnd, IDC_QF_EMAIL);
  const int left = std::min(a.left, b.left), right = std::max(a.right, b.right);
  SetWindowPos(new_printer, nullptr, left, a.top, right - left, a.bottom - a.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(email, nullptr, left, b.top, right - left, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The owner password switch makes sense only beside a security page, so it is hidden in a sheet
  // without one.
  ShowDlgItem(m_hWnd, IDC_QF_SHOW_OWNER, FindPage(window_, "CSecurityTab") != nullptr, 1);
  ShowDlgItem(m_hWnd, IDC_QF_PDF_LEVEL_LABEL, 1, 1);
  ShowDlgItem(m_hWnd, IDC_QF_PDF_LEVEL, 1, 1);
  const int admin = IsUserAdmin() > 0;
  ShowDlgItem(m_hWnd, IDC_QF_NEW_PRINTER, admin, 1);
  ShowDlgItem(m_hWnd, IDC_QF_PDF_GROUP, admin, 1);

  // The visible controls of the group move up under its caption; the group ends below them.
  HWND group = GetDlgItem(IDC_QF_PDF_GROUP);
  const RECT g = RectInParent(m_hWnd, IDC_QF_PDF_GROUP);
  RECT bound = {};
  bool any = false;
  HWND last = GetDlgItem(IDC_QF_EMAIL);
  // The walk follows the order of the dialog, so the controls of the group have to stand between
  // the owner check and the e-mail button in the template.
  for (HWND w = GetDlgItem(IDC_QF_SHOW_OWNER); w; w = GetWindow(w, GW_HWNDNEXT)) {
    // The style bit is tested because IsWindowVisible would also say no while the page itself is
    // still hidden, as it is during OnInitDialog.
    if (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) {
      RECT r = {};
      GetWindowRectInParent(w, &r);
      if (!any) bound = r;
      UnionRect(&bound, &bound, &r);
      any = true;
    }
    if (w == last) break;
  }
  if (!any) return;
  SIZE caption = {};
  GetWindowTextExtent(group, &caption);
  const int scroll = GetSystemMetrics(SM_CYHSCROLL);
  // With the group at 100, a caption 13 high and scroll at 16, the controls should start at 117;
  // if they start at 140, dy is -23. The next call finds them at 117 and gets 0, so repeated calls
  // don't make them drift.
  const int dy = g.top + caption.cy + scroll / 4 - bound.top;
  // Hidden controls move as well, which keeps their distance to the others for when they are shown
  // again.
  for (HWND w = GetDlgItem(IDC_QF_SHOW_OWNER); w; w = GetWindow(w, GW_HWNDNEXT)) {
    RECT r = {};
    GetWindowRectInParent(w, &r);
    SetWindowPos(w, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (w == last) break;
  }
  // Continuing the example, a lowest edge of 200 gives a height of 200 - 23 + 8 - 100 = 85.
  SetWindowPos(group, nullptr, 0, 0, g.right - g.left, bound.bottom + dy + scroll / 2 - g.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSettingsTab::RefreshAndRestart() {
  restart_.Schedule(-1);
  RefreshAutoSaveButton();
  restart_.Schedule(0);
}

void CSettingsTab::RefreshAutoSaveButton() {
  if (!m_hWnd) return;
  char folder[MAX_PATH] = {};
  // Without a folder the button keeps its present text and state.
  if (!GetPrinterAutoSaveDir(Printer(), 0, folder, 1) || !folder[0]) return;
  // A size of 0 disables the button, but its text is still brought up to date.
  const DWORD size = AutoSavedFilesSize(folder);
  HWND button = GetDlgItem(IDC_QF_DELETE_AUTOSAVED);
  ::EnableWindow(button, size != 0);
  char size_text[80] = {}, text[256] = {};
  FormatByteSize(size, size_text);
  LoadStringArgs(text, sizeof text, IDS_DELETE_AUTOSAVED, size_text);
  ::SetWindowTextA(button, text);
}

bool CSettingsTab::HandleShowOwner(Message& m) {
  m.result = 0;
  UpdateData(TRUE);
  // A hidden owner password is a fresh random one for every conversion: the typed one goes.
  if (!settings_.show_owner_password && FindPage(window_, "CSecurityTab")) {
    window_.SecurityTab().owner_password.clear();
    window_.SecurityTab().owner_password2.clear();
  }
  restart_.Schedule(0);
  return true;
}

bool CSettingsTab::HandleLevelChange(Message& m) {
  m.result = 0;
  // Kept before UpdateData overwrites the index, so that a refusal can bring it back.
  const DWORD previous = settings_.pdf_level_index;
  UpdateData(TRUE);
  const WORD level = settings_.GetPdfLevel();
  // A lower level cannot hold what the other tabs chose for the PDF: each such choice is given up
  // only after the user agreed, otherwise the level stays as it was.
  auto keep_previous = [&] {
    // Both the setting and the list go back. CB_SETCURSEL sends no CBN_SELCHANGE, so this handler
    // isn't entered again, and returning here skips the restart.
    settings_.pdf_level_index = previous;
    ::SendDlgItemMessageA(m_hWnd, IDC_QF_PDF_LEVEL, CB_SETCURSEL, previous, 0);
    return true;
  };
  // Level 0 sets no version to respect, so no question is asked.
  if (level) {
    char version[16];
    // For example, level 0x0103 is shown as 1.3.
    std::snprintf(version, sizeof version, "%d.%d", level >> 8, level & 0xFF);
    SecuritySettings& security = window_.SecurityTab();
    // Index 1 is the 128-bit key, which the Security tab offers only from 1.4; a yes lowers it to
    // 40 bits.
    if (level < 0x104 && security.secure && security.key_length_index == 1) {
      if (MsgBoxYesNoId(IDS_LEVEL_NEEDS_40_BIT, version) != IDYES) return keep_previous();
      security.key_length_index = 0;
    }
    DocInfoSettings& docinfo = window_.DocInfoTab();
    char item[128] = {}, tab[128] = {};
    LoadStringArgs(tab, sizeof tab, IDS_DOCINFO_TAB);
    // This test includes 1.4 while the one for the caption doesn't: at 0x0104 a panel of 3 has to
    // go, but a caption of 1 may stay.
    if (level <= 0x104 && docinfo.panel > 2) {
      // The panel names have consecutive ids, so the value itself picks the text for the question.
      // The captions below work the same way.
      LoadStringArgs(item, sizeof item, IDS_PANEL_NONE + docinfo.panel);
      if (MsgBoxYesNoId(IDS_LEVEL_DROPS_PANEL, version, item, tab) != IDYES) return keep_previous();
      docinfo.panel = 0;
    }
    if (level < 0x104 && docinfo.caption > 0) {
      LoadStringArgs(item, sizeof item, IDS_CAPTION_FILE_NAME + docinfo.caption);
      if (MsgBoxYesNoId(IDS_LEVEL_DROPS_CAPTION, version, item, tab) != IDYES) return keep_previous();
      docinfo.caption = 0;
    }
  }
  restart_.Schedule(-1);
  // The new level may need a higher version again: the next conversion may ask about it.
  ForgetQfQuestionAsked(QfQuestion::kPdfLevel);
  restart_.Schedule(0);
  return true;
}

bool CSettingsTab::HandleDeleteAutoSaved(Message& m) {
  m.result = 0;
  if (InTestWindow()) return true;
  char folder[MAX_PATH] = {};
  // An empty path ends here too and never reaches DeleteAutoSavedFiles.
  if (!GetPrinterAutoSaveDir(Printer(), 0, folder, 1) || !folder[0]) return true;
  restart_.Schedule(-1);
  // Only the PDFs that windows kept there go: a folder chosen by the user keeps files of its own.
  DeleteAutoSavedFiles(folder);
  // The folder is measured again instead of assuming 0, since files may remain in it.
  RefreshAutoSaveButton();
  return true;
}

bool CSettingsTab::HandleEmail(Message& m) {
  m.result = 0;
  if (InTestWindow()) return true;
  RunEmailSettings(nullptr);
  return true;
}

bool CSettingsTab::HandleTimer(Message& m) {
  // Other timers are left to other handlers. The tab's own one ends here, whereas the Security tab
  // passes it on.
  if (m.wparam != CConversionRestart::kTimerId) return false;
  restart_.Flush();
  m.result = 0;
  return true;
}

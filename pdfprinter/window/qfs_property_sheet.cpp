/*
 * Turns the resizable sheet into a printer's window that remembers its place, runs a timed command
 * and closes through IDCANCEL. The constructor settles mode and flags, WM_CREATE trims the frame,
 * registers the window as owner and starts a timer set earlier, and WM_NCDESTROY undoes the
 * registration. SaveWindowState writes rectangle and rebar bands under the key of printer_;
 * RestoreWindowState reads the rectangle and RecalcLayout the bands. OnInitDialog calls neither of
 * the last two, so a derived class does this after the base's. Page display and rebar are reached
 * through virtual functions that do nothing here.
 */
#include "window/qfs_property_sheet.h"

#include <cstring>
#include <string>

#include "common/globals.h"
#include "common/identity.h"
#include "common/msgbox.h"
#include "common/packageprinters.h"
#include "common/registry.h"
#include "common/wndplace.h"
#include "qfx_ids.h"

CLASSLIB_IMPLEMENT_RUNTIME(CQfsPropertySheet, CPropertySheetExt)

CLASSLIB_BEGIN_MESSAGE_MAP(CQfsPropertySheet, CPropertySheetExt)
  OnMessage(WM_CREATE, &CQfsPropertySheet::HandleCreate),
  OnMessage(WM_MOVE, &CQfsPropertySheet::HandleMove),
  OnMessage(WM_NCDESTROY, &CQfsPropertySheet::HandleNcDestroy),
  OnMessage(WM_SYSCOMMAND, &CQfsPropertySheet::HandleSysCommand),
  OnMessage(WM_TIMER, &CQfsPropertySheet::HandleTimer),
  OnMessage(WM_ENTERMENULOOP, &CQfsPropertySheet::HandleMenuLoop),
  OnMessage(WM_EXITMENULOOP, &CQfsPropertySheet::HandleMenuLoop),
  OnMessage(WM_ENTERSIZEMOVE, &CQfsPropertySheet::HandleSizeMove),
  OnMessage(WM_EXITSIZEMOVE, &CQfsPropertySheet::HandleSizeMove),
CLASSLIB_END_MESSAGE_MAP()

namespace {

// The timer of the automatic command.
constexpr UINT_PTR kAutoCommandTimer = 1;
constexpr UINT kApplyButton = 12321;
constexpr char kWindowRectValue[] = "WindowRect";
constexpr char kRebarBandsValue[] = "RebarBands";

HandlerCallbackProc g_sheet_notify = nullptr;

bool IsAllZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// The text without its mnemonic marks; a doubled mark stands for the character itself.
std::string WithoutMnemonic(const std::string& text) {
  // "&Apply" becomes "Apply" and "A && B" becomes "A & B"; a single mark at the end is dropped.
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      plain += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      plain += '&';
      ++i;
    }
  }
  return plain;
}

// The sheet's icon in one size from the resource library.
void SetSheetIcon(HWND window, WPARAM kind, int width, int height) {
  HMODULE module = CommonGlobals.ResourceModule;
  if (!module) return;
  // Shared: the system keeps one copy per module and size and frees it with the module.
  auto icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(IDI_QF_11), IMAGE_ICON, width, height, LR_SHARED));
  if (icon) ::SendMessageA(window, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon));
}

}  // namespace

// With a work area of 1000 by 700 and a caption of 20, no stored rectangle gives 20, 20, 980, 680.
RECT RestoredWindowRect(const RECT& work_area, int caption_height, const RECT* stored) {
  RECT r = work_area;
  InflateRect(&r, -caption_height, -caption_height);
  if (!stored) return r;
  if (IsAllZero(*stored)) return RECT{0, 0, 0, 0};
  r = *stored;
  // A rectangle wholly beside or beyond the work area (a screen that is gone) comes back to its
  // edge; its size is kept as far as the work area allows.
  if (r.right <= work_area.left || r.left >= work_area.right) OffsetRect(&r, -r.left, 0);
  if (r.bottom <= work_area.top || r.top >= work_area.bottom) OffsetRect(&r, 0, -r.top);
  // Cut after the shift: a rectangle 1500 wide brought back to 0 ends at 1000 in a work area of
  // that width.
  if (r.right > work_area.right) r.right = work_area.right;
  if (r.bottom > work_area.bottom) r.bottom = work_area.bottom;
  return r;
}

CQfsPropertySheet::CQfsPropertySheet(const char* printer, const char* caption, HWND parent, int mode, int)
    : CPropertySheetExt(caption, parent), printer_(printer) {
  mode_ = mode;
  if (mode == kSheetTestWindow) {
    test_window_ = TRUE;
    notify_on_close_ = TRUE;
    mode_ = kSheetWindow;
  }
  EnableStackedTabs(FALSE);
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  if (show_customize_ == -1) {
    show_customize_ = 0;
    // Of the modes kSheetDocument alone can give 1, on Windows 9x or when IsUserAdmin answers
    // exactly 1.
    if (!test_window_ && mode_ == kSheetDocument && (Is9x() || IsUserAdmin() == 1)) show_customize_ = 1;
  }
}

CQfsPropertySheet::~CQfsPropertySheet() = default;

void CQfsPropertySheet::SetNotifyCallback(HandlerCallbackProc callback) { g_sheet_notify = callback; }
HandlerCallbackProc CQfsPropertySheet::GetNotifyCallback() { return g_sheet_notify; }

void CQfsPropertySheet::PostNcDestroy() {
  // The sheet's address goes along as the value, so one callback can tell several windows apart.
  if (notify_on_close_ && g_sheet_notify) g_sheet_notify(kCallbackDeleteHandler, reinterpret_cast<INT_PTR>(this));
}

BOOL CQfsPropertySheet::OnInitDialog() {
  const BOOL result = CPropertySheetExt::OnInitDialog();
  if (notify_on_close_) FitTestWindow();
  // The Apply button is not used; its mnemonic must not reach it while hidden.
  if (HWND apply = GetDlgItem(kApplyButton)) {
    char text[128] = {};
    ::GetWindowTextA(apply, text, sizeof text);
    ::SetWindowTextA(apply, WithoutMnemonic(text).c_str());
  }
  if (HWND help = GetDlgItem(IDHELP)) {
    char text[128] = {};
    LoadStringArgs(text, sizeof text, IDS_HELP_BUTTON);
    if (text[0]) ::SetWindowTextA(help, text);
    ::ShowWindow(help, SW_SHOW);
  }
  SetSheetIcon(m_hWnd, ICON_BIG, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  SetSheetIcon(m_hWnd, ICON_SMALL, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  UpdateStatus();
  return result;
}

void CQfsPropertySheet::FitTestWindow() {
  HWND tabs = GetTabControl();
  HWND ok = GetDlgItem(IDOK);
  if (!tabs || !ok) return;
  RECT tab_rect, ok_rect;
  GetChildRect(m_hWnd, tabs, &tab_rect);
  GetChildRect(m_hWnd, ok, &ok_rect);
  // The margin left of the tabs is kept on the right and below the button as well.
  const int margin = tab_rect.left;
  // Tabs from x = 10 to 410 and an OK button ending at 400, 360 give a client area of 420 by 370,
  // to which the frame is then added.
  const int right = tab_rect.right > ok_rect.right ? tab_rect.right : ok_rect.right;
  RECT frame = {0, 0, right + margin, ok_rect.bottom + margin};
  AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Only the window changes: the tabs and pages keep their size.
  last_size_ = SIZE{width, height};
  // With the old minimum in place, WM_GETMINMAXINFO would hold the window at it when the fitted
  // size is smaller. RememberMinimumSize below sets the new one.
  min_track_ = SIZE{0, 0};
  // last_size_ already holds the target, so the WM_SIZE sent from here finds no difference to hand
  // on.
  SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RememberMinimumSize();
}

void CQfsPropertySheet::OnDeactivateSheet() {
  // Runs first so that an override of UpdateStatus reads the new state from IsSheetActive.
  CPropertySheetExt::OnDeactivateSheet();
  HideHomeDisplayTip();
  UpdateStatus();
}

void CQfsPropertySheet::OnActivateSheet() {
  CPropertySheetExt::OnActivateSheet();
  UpdateStatus();
}

void CQfsPropertySheet::RecalcLayout() {
  CPropertySheetExt::RecalcLayout();
  if (mode_ != kSheetWindow) return;
  CPrinterKey key(printer_, 0);
  BYTE* data = nullptr;
  DWORD size = 0;
  // A value whose length is not a multiple of 4 is ignored whole, and the rebar keeps its own
  // bands.
  if (!key.GetKey() || !key.GetBinary(kRebarBandsValue, &data, &size) || !data || size == 0 || size % 4) return;
  std::vector<DWORD> bands(size / 4);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const BYTE* p = data + i * 4;
    // Lowest byte first, as SaveWindowState's DWORDs lie in memory: 07 00 00 00 gives 7.
    bands[i] = static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
               static_cast<DWORD>(p[3]) << 24;
  }
  SetHomeRebarBands(bands);
}

void CQfsPropertySheet::UpdateStatus() {}
void CQfsPropertySheet::SaveAllPages(int, int) {}
void CQfsPropertySheet::SetHomeDisplayPrinter(const char*) {}
void CQfsPropertySheet::HideHomeDisplayTip() {}
// False makes SaveWindowState leave stored bands alone; true with an empty list deletes them.
bool CQfsPropertySheet::GetHomeRebarBands(std::vector<DWORD>*) { return false; }
void CQfsPropertySheet::SetHomeRebarBands(const std::vector<DWORD>&) {}
CQfsPropertyPage* CQfsPropertySheet::GetCustomizeTab() { return nullptr; }
int CQfsPropertySheet::OnCopySettings() { return 0; }

// Posted, not sent, so the timer's handler returns before a command runs. Ids 3001 and 3002 post
// both, 3003 twice posts one, and 0 posts none.
void CQfsPropertySheet::PostPendingCommands() {
  if (!m_hWnd) return;
  if (auto_first_) PostMessage(WM_COMMAND, auto_first_);
  if (auto_second_ && auto_second_ != auto_first_) PostMessage(WM_COMMAND, auto_second_);
}

void CQfsPropertySheet::SetPrinter(const char* printer) {
  printer_ = printer;
  SetHomeDisplayPrinter(printer_);
}

void CQfsPropertySheet::SetAutoCommand(DWORD minutes, UINT first, UINT second, const char* text) {
  auto_minutes_ = minutes;
  auto_first_ = first;
  auto_second_ = second;
  auto_text_ = text;
  if (m_hWnd) {
    // Needed even for 0 minutes: StartAutoCommandTimer sets nothing then, and the earlier timer
    // would go on.
    KillTimer(kAutoCommandTimer);
    StartAutoCommandTimer();
  }
}

void CQfsPropertySheet::StartAutoCommandTimer() {
  if (m_hWnd && auto_minutes_ > 0) SetTimer(kAutoCommandTimer, auto_minutes_ * 60000u);
}

int CQfsPropertySheet::GetPackagePrinterCount(int refresh) {
  // Below 0 means not counted yet, so a count of 0 is kept like another.
  if (refresh || package_printers_ < 0) package_printers_ = CountPackagePrinters();
  return package_printers_;
}

char CQfsPropertySheet::GetServerPrinter(CString* out) const {
  char server[MAX_PATH] = {};
  const char first = GetServerPrinterForClient(printer_, server, MAX_PATH);
  if (out) *out = first ? server : ".";
  return first;
}

void CQfsPropertySheet::SaveWindowState() {
  // A test window passes, as its mode_ is kSheetWindow too. Moves before the window is shown save
  // nothing.
  if (!m_hWnd || !::IsWindowVisible(m_hWnd) || mode_ != kSheetWindow) return;
  CPrinterKey key(printer_, 1);
  if (!key.GetKey()) return;
  // A maximised window keeps no rectangle: it opens maximised again.
  const RECT r = IsZoomed(m_hWnd) ? RECT{0, 0, 0, 0} : GetWindowRect();
  key.SetBinary(kWindowRectValue, &r, sizeof r);
  std::vector<DWORD> bands;
  if (GetHomeRebarBands(&bands)) {
    // A rebar without bands: the old value must go, or RecalcLayout would bring its bands back.
    if (bands.empty()) {
      key.DeleteValue(kRebarBandsValue);
    } else {
      key.SetBinary(kRebarBandsValue, bands.data(), static_cast<DWORD>(bands.size() * sizeof(DWORD)));
    }
  }
}

void CQfsPropertySheet::RestoreWindowState() {
  if (!m_hWnd) return;
  RECT stored = {};
  bool has_stored = false;
  {
    CPrinterKey key(printer_, 0);
    BYTE* data = nullptr;
    DWORD size = 0;
    // A value of another length counts as none stored.
    if (key.GetKey() && key.GetBinary(kWindowRectValue, &data, &size) && data && size == sizeof stored) {
      std::memcpy(&stored, data, sizeof stored);
      has_stored = true;
    }
  }
  // Keeps the size that FitTestWindow gave it.
  if (test_window_ && !has_stored) return;
  RECT work;
  GetWorkArea(&work);
  const RECT r = RestoredWindowRect(work, GetSystemMetrics(SM_CYCAPTION), has_stored ? &stored : nullptr);
  if (IsAllZero(r) || EqualRect(&r, &work)) {
    // A window not shown yet is shown maximised once it is laid out.
    if (::IsWindowVisible(m_hWnd)) {
      ::ShowWindow(m_hWnd, SW_MAXIMIZE);
    } else {
      SetShowCommand(SW_SHOWMAXIMIZED);
    }
  } else {
    SetShowCommand(SW_SHOWNORMAL);
    SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

bool CQfsPropertySheet::HandleCreate(Message& m) {
  m.result = Default();
  // A failed creation pushes no owner, and owner_pushed_ stays 0.
  if (m.result == -1) return true;
  // A derived class that wants a sizing frame must add the styles after this handler has run.
  ModifyStyle(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0);
  ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
  COwnerWindowStack::Push(m_hWnd);
  owner_pushed_ = 1;
  StartAutoCommandTimer();
  return true;
}

bool CQfsPropertySheet::HandleMove(Message& m) {
  m.result = Default();
  if (notify_on_close_) SaveWindowState();
  return true;
}

bool CQfsPropertySheet::HandleNcDestroy(Message& m) {
  // The flag keeps a window that was not pushed from removing another's entry.
  if (owner_pushed_) COwnerWindowStack::Pop();
  owner_pushed_ = 0;
  m.result = Default();
  return true;
}

bool CQfsPropertySheet::HandleSysCommand(Message& m) {
  // The system uses the low four bits itself: 0xF063 still counts as SC_CLOSE, 0xF060. Other
  // commands go on to their usual handling.
  if ((m.wparam & 0xFFF0) != SC_CLOSE) return false;
  // Closing goes the way of the Close button, so that the window can save and ask first.
  PostMessage(WM_COMMAND, IDCANCEL);
  m.result = 0;
  return true;
}

bool CQfsPropertySheet::HandleTimer(Message& m) {
  if (m.wparam != kAutoCommandTimer) return false;
  // A timer repeats until killed, so this makes it run once.
  KillTimer(kAutoCommandTimer);
  PostPendingCommands();
  m.result = Default();
  return true;
}

bool CQfsPropertySheet::HandleMenuLoop(Message& m) {
  if (HWND page = PropSheet_GetCurrentPageHwnd(m_hWnd)) ::SendMessageA(page, m.message, m.wparam, m.lparam);
  if (m.message == WM_ENTERMENULOOP) {
    ++menu_loop_depth_;
  } else if (menu_loop_depth_ > 0) {
    // The depth stays at 0 when an exit comes without its entry.
    --menu_loop_depth_;
  }
  m.result = Default();
  return true;
}

bool CQfsPropertySheet::HandleSizeMove(Message& m) {
  if (HWND page = PropSheet_GetCurrentPageHwnd(m_hWnd)) ::SendMessageA(page, m.message, m.wparam, m.lparam);
  m.result = Default();
  return true;
}

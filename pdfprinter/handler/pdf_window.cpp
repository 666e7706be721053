// The conversion window of CPdfPropSheet: its tabs, status bar, button bar, title and the closing.
// The conversion it controls is in pdf_conversion.cpp, the button bar's commands in
// pdf_commands.cpp.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "common/dispatcherclient.h"
#include "base/gdi.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/packagehelp.h"
#include "common/titles.h"
#include "handler/mapi_mail.h"
#include "handler/pdf_propsheet.h"
#include "handler/pdf_thread.h"
#include "handler/settings_export.h"
#include "window/message_hook.h"
#include "qfx_ids.h"

// Lets the user follow a conversion and act on its PDF. AddTabs chooses the pages,
// ShowWindowForJobs opens the window, and OnInitDialog adds the status and button bars, then posts
// the message that starts converting. From there registered messages reach OnWndMsg, which starts,
// pauses or stops the conversion and refreshes what is shown. A ConversionStatus flows through
// UpdateStatusFrom into the title and through SetStatusTexts into the status bar. Policy values
// and Compatibility bits decide which tabs and buttons appear, and HandleClose saves settings
// before the window goes.
CLASSLIB_IMPLEMENT_RUNTIME(CPdfPropSheet, CQfsPropertySheet)

CLASSLIB_BEGIN_MESSAGE_MAP(CPdfPropSheet, CQfsPropertySheet)
  OnMessage(WM_CREATE, &CPdfPropSheet::HandleCreate),
  OnMessage(WM_SIZE, &CPdfPropSheet::HandleSize),
  OnMessage(WM_TIMER, &CPdfPropSheet::HandleTimer),
  OnMessage(WM_EXITMENULOOP, &CPdfPropSheet::HandleExitMenuLoop),
  OnCommand(CPdfPropSheet::kViewButton, &CPdfPropSheet::HandleView, BN_CLICKED),
  OnCommand(CPdfPropSheet::kSaveButton, &CPdfPropSheet::HandleSave, BN_CLICKED),
  OnCommand(CPdfPropSheet::kSendButton, &CPdfPropSheet::HandleSend, BN_CLICKED),
  OnCommand(IDCANCEL, &CPdfPropSheet::HandleClose, BN_CLICKED),
  OnCommand(IDOK, &CPdfPropSheet::HandleOk, BN_CLICKED),
  OnCommand(CPdfPropSheet::kPrintButton, &CPdfPropSheet::HandlePrint, BN_CLICKED),
  OnCommand(CPdfPropSheet::kExecCommand, &CPdfPropSheet::HandleExec, BN_CLICKED),
CLASSLIB_END_MESSAGE_MAP()

namespace {

constexpr UINT kApplyButton = 12321;
// The system-menu items the window keeps.
constexpr UINT kKeptSystemCommands[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};
// Parts by index: 0 page, 1 paper, 2 zoom, 3 progress or file size, 4 PDF version, 5 the icon of
// an encrypted PDF. SetStatusTexts and UpdateStatusBar both rely on this order.
constexpr int kStatusParts = 6;
// Counted in bytes of the name and applied only when there is a single job: "Ein sehr langer
// Dokumentname mit mehr als..." is cut after "mit".
constexpr int kTitleJobChars = 32;

// The position in this table is the number that MessageId takes, so the order must match the
// class's message constants. The system gives the same id for the same string to each process that
// registers it, so changing a name cuts off senders that still use the old one.
const char* const kMessageNames[CPdfPropSheet::kRegisteredMessageCount] = {
    "Vo2Ruz_WM_ADDBOOKMARK",   "Vo2Ruz_WM_CANCELCONVERSION", "Vo2Ruz_WM_PAUSECONVERSION",
    "Vo2Ruz_WM_SCANFONTS",     "Vo2Ruz_WM_SCROLLCHANGED",    "Vo2Ruz_WM_STARTCONVERSION",
    "Vo2Ruz_WM_PRIVATE",       "CPageDisplayEx_WM_PAGEDISPCHANGED"};
// Filled by MessageId on its first use. Entry 0 doubles as the sign that the registration has been
// done.
UINT g_messages[CPdfPropSheet::kRegisteredMessageCount] = {};

// One button of the bar: its command, caption, and what hides it.
struct BarButton {
  UINT id;
  UINT caption;
  // Name of the printer's policy value; anything but 0 hides the button.
  const char* policy;
  // Bit in CommonGlobals.Compatibility that hides the button as well; 0 means that no bit does.
  DWORD compatibility_bit;
};
// The order is the order on screen. Print has to stay sixth: CreateButtonBar measures it apart as
// captions[5] and leaves its loop there, and CreateButtonBar and CenterButtonRow size their arrays
// for six entries.
const BarButton kBarButtons[] = {
    {CPdfPropSheet::kViewButton, IDS_VIEW_BUTTON, "NoViewButton", 0x400},
    {CPdfPropSheet::kSaveButton, IDS_SAVE_BUTTON, "NoSaveButton", 0x1000},
    {CPdfPropSheet::kSendButton, IDS_SEND_BUTTON, "NoSendButton", 0x1},
    {IDHELP, IDS_HELP_BUTTON, "NoHelpButton", 0x1000000},
    {IDCANCEL, IDS_CLOSE_BUTTON, "NoCloseButton", 0x2000},
    {CPdfPropSheet::kPrintButton, IDS_PRINT_BUTTON, "NoPrintButton", 0},
};

// Null arguments become empty strings before LoadStringArgs sees them, so callers pass only what
// the text needs. The result has to fit the 512-byte buffer, terminator included.
std::string Text(UINT id, const char* a = nullptr, const char* b = nullptr, const char* c = nullptr,
                 const char* d = nullptr) {
  char buffer[512] = {};
  LoadStringArgs(buffer, sizeof buffer, id, a ? a : "", b ? b : "", c ? c : "", d ? d : "");
  return buffer;
}

std::string Number(unsigned long n) { return std::to_string(n); }

// Measures with the font selected into dc at that moment, so the caller must select the control's
// font first.
int TextWidth(HDC dc, const std::string& text) {
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// A child meant to be seen, also while its window is still hidden.
bool IsShown(HWND child) { return child && (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE); }

// Gives the child's rectangle in the parent's client coordinates, which SetWindowPos expects for a
// child. Both corners are mapped in one call, hence the count of 2.
RECT ChildRect(HWND parent, HWND child) {
  RECT r = {};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Ctrl+C while the window's first page is shown puts the PDF on the clipboard (posted, so that
// the copy runs from the window's own loop).
class CopyShortcut : public CGetMessageHook {
 public:
  explicit CopyShortcut(CPdfPropSheet* sheet) : sheet_(sheet) {}
  ~CopyShortcut() override;
  // Returns 1 for the messages it leaves alone and 0 once it has acted on one. wParam holds the
  // virtual key code, so 'C' matches whatever the state of Shift, and the 0x8000 bit says that
  // Ctrl is down.
  int OnMessage(HWND, MSG* message) override {
    if (message->message != WM_KEYDOWN || message->wParam != 'C' || !(GetKeyState(VK_CONTROL) & 0x8000)) return 1;
    // Without a Preview tab there is no first page, and the shortcut does nothing.
    CPropertyPageExt* home = sheet_->GetHomePage();
    if (!home || sheet_->GetActivePage() != home) return 1;
    ::PostMessageA(sheet_->m_hWnd, CPdfPropSheet::MessageId(CPdfPropSheet::kPrivate), 0, 1);
    return 0;
  }

 private:
  // Not owned; the sheet must outlive the hook.
  CPdfPropSheet* sheet_;
};
CopyShortcut::~CopyShortcut() = default;

}  // namespace

// ---- tabs and registered messages ----

UINT CPdfPropSheet::MessageId(int which) {
  // Registers the whole table at once. If the first registration fails, entry 0 stays 0 and the
  // next call tries again.
  if (!g_messages[0]) {
    for (int i = 0; i < kRegisteredMessageCount; ++i) g_messages[i] = RegisterWindowMessageA(kMessageNames[i]);
  }
  // An unknown number gives 0, which OnWndMsg can't mistake for a message, as it compares only ids
  // from 0xC000 up.
  return which >= 0 && which < kRegisteredMessageCount ? g_messages[which] : 0;
}

void CPdfPropSheet::AddTabs() {
  MessageId(0);  // registered with the first window of the process
  // The Preview tab first, then the settings tabs and the About tab in the window's order. The
  // policy values do not count in an administrator's sheet.
  const bool policies = !ShowsCustomize();
  // Only the policy value can remove the Preview tab; no Compatibility bit is tested for it.
  if (GetMode() == kSheetWindow && !(policies && GetPolicyDword(printer_.c_str(), "NoPreviewTab", 0))) {
    // The display gets its document before the page joins the sheet; without a job list it is left
    // as it is.
    if (list_) preview_tab_.Display().SetSpoolDocument(list_.get());
    AddPage(&preview_tab_);
  }
  // A tab goes when its Compatibility bit is set, or (outside an administrator's sheet) its
  // policy value is not 0.
  auto removed = [&](DWORD bit, const char* policy) {
    // With Compatibility 0x208, for example, the Links tab (0x8) and the Document Info tab (0x200)
    // go. The bits count in an administrator's sheet too; just the policy half is skipped there.
    return (CommonGlobals.Compatibility & bit) || (policies && GetPolicyDword(printer_.c_str(), policy, 0));
  };
  // An about-only sheet gets none of the tabs added through here. The About tab below is added
  // outside this helper for that reason.
  auto add = [&](CPropertyPage* page, DWORD bit, const char* policy) {
    if (GetMode() != kSheetAboutOnly && !removed(bit, policy)) AddPage(page);
  };
  add(&fonts_page_, 0x2, "NoFontsTab");
  add(&docinfo_page_, 0x200, "NoDocInfoTab");
  add(&security_page_, 0x100, "NoSecurityTab");
  add(&links_page_, 0x8, "NoLinksTab");
  add(&bookmarks_page_, 0x10, "NoBookmarksTab");
  add(&settings_page_, 0x20000, "NoSettingsTab");
  // Only the value 1 brings the Customize tab, while any value other than 0 already switches the
  // policy values off.
  if (ShowsCustomize() == 1) AddPage(&customize_page_);
  if (!removed(0x100000, "NoAboutTab")) AddPage(&about_page_);
}

// Null when AddTabs left the Preview tab out, so callers must test the result before using it.
CPropertyPageExt* CPdfPropSheet::GetHomePage() { return HasPage(&preview_tab_) ? &preview_tab_ : nullptr; }

void CPdfPropSheet::SetHomeDisplayPrinter(const char* printer) {
  preview_tab_.Display().SetSourcePrinter(printer ? printer : "");
}

void CPdfPropSheet::HideHomeDisplayTip() {
  // The thread has one tip for all its windows: the display's goes with it.
  if (preview_tab_.Display().m_hWnd) CWnd::CancelToolTips();
}

bool CPdfPropSheet::GetHomeRebarBands(std::vector<DWORD>* bands) {
  // Emptied first, so a caller that gets false is left with no bands rather than with old ones.
  bands->clear();
  // The band widths exist only while the tab has a window with a rebar in it; before the tab is
  // first shown there is nothing to read.
  CWnd* rebar = GetHomePage() && preview_tab_.m_hWnd ? preview_tab_.GetRebar(FALSE) : nullptr;
  if (!rebar || !rebar->m_hWnd) return false;
  preview_tab_.GetBandWidths(bands);
  return true;
}

void CPdfPropSheet::SetHomeRebarBands(const std::vector<DWORD>& bands) {
  // Does nothing while the tab has no window. The widths are not kept for later, so the caller has
  // to come again once the tab exists.
  if (GetHomePage() && preview_tab_.m_hWnd) preview_tab_.SetBandWidths(bands.data(), static_cast<int>(bands.size()));
}

// ---- the Preview tab's bookmark half ----

int CPdfPropSheet::AddBookmarksTab(CMiniPropertySheet* sheet) {
  // Calling this twice is harmless: a tab that is already in the mini sheet is found and its index
  // returned, so the page is never added a second time.
  for (int i = 0; i < sheet->GetPageCount(); ++i) {
    if (sheet->GetPage(i) == &bookmarks_mini_tab_) return i;
  }
  const int index = sheet->AddPage(&bookmarks_mini_tab_, CBookmarksMiniTab::kTemplate, IDS_BOOKMARKS_CAPTION);
  // The tree is connected only after the page was added; a negative index tells the caller that
  // there is no bookmarks tab.
  if (index >= 0) preview_bookmarks_.SetTree(&bookmarks_mini_tab_.GetTree());
  return index;
}

int CPdfPropSheet::AddBookmark(const CBookmarkItem& item, int mode) { return preview_bookmarks_.AddBookmark(item, mode); }
void CPdfPropSheet::ShiftPageRefs(int position) { preview_bookmarks_.ShiftPageRefs(position); }
void CPdfPropSheet::ClearBookmarkTree(BOOL keep_tree) { preview_bookmarks_.ClearBookmarkTree(keep_tree); }
// Leaving the Preview tab ends bookmark editing; the conversion starts again.
void CPdfPropSheet::OnTabKillActive() { preview_bookmarks_.SetBookmarkEditing(0, 1); }

void CPdfPropSheet::ShowBookmarksMiniTab(int) {
  const int index = preview_tab_.ShowBookmarksTab();
  CMiniPropertySheet& sheet = preview_tab_.MiniSheet();
  // The tab is selected unless the user is already working inside the mini sheet.
  if (index >= 0 && sheet.m_hWnd && !::IsChild(sheet.m_hWnd, ::GetFocus())) sheet.SetActivePage(index);
}

// Unlike ShowBookmarksMiniTab this selects the tab even while the focus is inside the mini sheet,
// and leaves it alone when it is already the current one.
void CPdfPropSheet::BringBookmarksMiniTabForward() {
  const int index = preview_tab_.ShowBookmarksTab();
  CMiniPropertySheet& sheet = preview_tab_.MiniSheet();
  if (index >= 0 && sheet.m_hWnd && sheet.GetCurrentPage() != &bookmarks_mini_tab_) sheet.SetActivePage(index);
}

void CPdfPropSheet::ScrollPageIntoView(int page_index) {
  if (preview_tab_.Display().m_hWnd) preview_tab_.Display().ScrollPageIntoView(page_index, nullptr, FALSE);
}

void CPdfPropSheet::OfferBookmark(const CBookmarkItem* item) {
  // The lock guards the pointer alone, not the bookmark behind it. Passing null withdraws the
  // offer, after which a late message carrying the old address is refused.
  EnterCriticalSection(&offer_lock_);
  offered_ = item;
  LeaveCriticalSection(&offer_lock_);
}

bool CPdfPropSheet::OnWndMsg(Message& m) {
  const UINT id = m.message;
  // Registered messages have ids from 0xC000 to 0xFFFF. Everything below goes straight to the base
  // class, which spares frequent messages the comparisons.
  if (id < 0xC000) return CQfsPropertySheet::OnWndMsg(m);
  if (id == MessageId(kAddBookmark)) {
    // The address is read only when it is the bookmark this process's worker offered; the
    // worker learns the bookmark's index in the tree (-1 when it is not shown).
    EnterCriticalSection(&offer_lock_);
    // The message's address is compared as a number and never followed. The bookmark itself is
    // read after the lock has been left, so it must stay alive until the message has been handled.
    const CBookmarkItem* offered = offered_ && reinterpret_cast<LPARAM>(offered_) == m.lparam ? offered_ : nullptr;
    LeaveCriticalSection(&offer_lock_);
    // Mode bits outside these three are dropped, since wparam comes from whoever sent the message.
    constexpr WPARAM kModes = CPreviewBookmarks::kEdit | CPreviewBookmarks::kPageOrder | CPreviewBookmarks::kWaitToEdit;
    // A refused bookmark answers 0, which is also a possible tree index; only -1 tells the worker
    // that the bookmark is not shown.
    m.result = offered ? preview_bookmarks_.AddBookmark(*offered, static_cast<int>(m.wparam & kModes)) : 0;
  } else if (id == MessageId(kCancelConversion)) {
    StopConversion(1);
    m.result = 1;
  } else if (id == MessageId(kPauseConversion)) {
    PauseConversion();
    RefreshStatus();
    m.result = 1;
  } else if (id == MessageId(kScanFonts)) {
    fonts_page_.RefreshFontLists(0);
    m.result = 1;
  } else if (id == MessageId(kScrollChanged)) {
    SetStatusTexts(nullptr);
    m.result = 1;
  } else if (id == MessageId(kStartConversion)) {
    StartConversion();
    m.result = 1;
  } else if (id == MessageId(kPrivate)) {
    // Only wparam 0 is a known request, to copy the PDF. CopyShortcut posts it with lparam 1; with
    // any other wparam nothing happens and the answer is 0.
    m.result = m.wparam == 0 ? CopyOutputToClipboard(m.lparam != 0 ? 1 : 0) : 0;
  } else if (id == MessageId(kPageDisplayChanged)) {
    RefreshStatus();
    SetStatusTexts(nullptr);
    m.result = 0;
  } else {
    return CQfsPropertySheet::OnWndMsg(m);
  }
  return true;
}

// ---- creation, start-up, layout ----

void CPdfPropSheet::ShowWindowForJobs() {
  // A window that is already open is kept; jobs that come later join it.
  if (m_hWnd) return;
  window_shown_ = 1;
  // A sheet that reports its closing is opened modeless and this call returns at once. Otherwise
  // DoModal runs the window's own loop, and the call returns only after the window has closed.
  if (NotifiesOnClose()) {
    Create(m_psh.hwndParent);
  } else {
    DoModal();
  }
}

bool CPdfPropSheet::HandleSize(Message&) {
  // The display's worker reads the layout that the resizing changes.
  preview_tab_.Display().CancelRedraw();
  return false;  // the sheet's own resizing follows
}

bool CPdfPropSheet::HandleCreate(Message& m) {
  // A result of -1 makes the system give up the creation, so the styles and menu of such a window
  // are not touched.
  if (!CQfsPropertySheet::HandleCreate(m) || m.result == -1) return true;
  if (GetMode() == kSheetWindow) {
    ModifyStyle(0, WS_MINIMIZEBOX | WS_THICKFRAME | WS_MAXIMIZEBOX);
  } else {
    // Settings dialogs have a fixed size, so the sizing frame and the maximize box are taken away.
    ModifyStyle(WS_THICKFRAME | WS_MAXIMIZEBOX, WS_MINIMIZEBOX);
  }
  if (HMENU menu = GetSystemMenu(m_hWnd, FALSE)) {
    // Runs from the end because deleting by position moves the later items up; a forward loop
    // would skip the item after each deletion.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
      // The system uses the low four bits of a system command for itself, so they are masked off
      // before comparing. Separators have the id 0, match nothing in the list and are deleted too.
      const UINT command = GetMenuItemID(menu, i) & 0xFFF0;
      bool kept = false;
      for (UINT k : kKeptSystemCommands) kept = kept || command == k;
      if (!kept) DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
  }
  return true;
}

BOOL CPdfPropSheet::OnInitDialog() {
  // Above 0 while the window is being built, which is when jobs are refused. It has to be lowered
  // again below, or the timer that fetches them is not triggered.
  ++startup_counter_;
  const BOOL result = CQfsPropertySheet::OnInitDialog();
  if (GetMode() != kSheetWindow) {
    // A settings dialog: OK and Cancel centred under the tabs, no Apply.
    if (HWND apply = GetDlgItem(kApplyButton)) ::ShowWindow(apply, SW_HIDE);
    HWND ok = GetDlgItem(IDOK), cancel = GetDlgItem(IDCANCEL), tabs = GetTabControl();
    if (ok && cancel && tabs) {
      const RECT t = ChildRect(m_hWnd, tabs), o = ChildRect(m_hWnd, ok), c = ChildRect(m_hWnd, cancel);
      // Both buttons and the gap between them are centred as one block. With tabs from 10 to 410,
      // buttons 75 wide and a gap of 6, the block is 156 wide, OK starts at (420 - 156) / 2 = 132
      // and Cancel at 213.
      const int gap = c.left - o.right, width = (o.right - o.left) + gap + (c.right - c.left);
      const int left = (t.left + t.right - width) / 2;
      SetWindowPos(ok, nullptr, left, o.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(cancel, nullptr, left + (o.right - o.left) + gap, c.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } else {
    // Created without a size: a status bar places itself at the bottom of its parent whenever it
    // gets WM_SIZE.
    status_bar_ = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | CCS_BOTTOM | SBARS_SIZEGRIP, 0, 0,
                                  0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kStatusBarId)),
                                  GetModuleHandleA(nullptr), nullptr);
    // Forced, as the bar has no parts yet. All six are laid out first; SetStatusTexts later
    // reduces them to what the conversion's state needs.
    UpdateStatusBar(kStatusParts - 1, 1);
    if (status_bar_) {
      // The window grows by the bar; the tabs keep their size.
      const RECT bar = ChildRect(m_hWnd, status_bar_);
      const RECT r = GetWindowRect();
      // Stored before the resize because SetWindowPos delivers WM_SIZE during the call, and the
      // code that handles it then already finds the new size.
      last_size_ = SIZE{r.right - r.left, r.bottom - r.top + (bar.bottom - bar.top)};
      SetWindowPos(m_hWnd, nullptr, 0, 0, last_size_.cx, last_size_.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      ::SendMessageA(status_bar_, WM_SIZE, 0, 0);
      RememberMinimumSize();
    }
    SetStatusTexts(nullptr);
    CreateButtonBar();
    // Comes after the bars exist and the minimum size is recorded, so the restored size is applied
    // to the complete window.
    RestoreWindowState();
    UpdateStatusFrom(nullptr);
    // The title and status bar follow the display: its copies, scrolling and selection, its
    // recounts, its sheet's height and each finished redraw.
    if (GetHomePage()) preview_tab_.Display().AddNotifyWindow(m_hWnd, kDisplayChanges);
  }
  if (--startup_counter_ == 0) TriggerDispatcherTimer();  // jobs refused meanwhile come now
  RecalcLayout();
  if (GetMode() == kSheetWindow && !IsTestWindow()) {
    // The hook goes with the window.
    if (auto* hook = new (std::nothrow) CopyShortcut(this)) {
      // A hook that could not be installed has no window to go with and is deleted here.
      if (!hook->HookMessages(m_hWnd, 1, 1)) delete hook;
    }
  }
  // Posted rather than called, so that the initialization finishes before the conversion starts.
  PostMessage(MessageId(kStartConversion));
  return result;
}

void CPdfPropSheet::CreateButtonBar() {
  if (GetMode() != kSheetWindow) return;
  HWND ok = GetDlgItem(IDOK);
  // The whole row takes its place, height and font from the OK button; without it there is nothing
  // to lay out by. Hiding OK does not change its rectangle, so it can still be measured below.
  if (!ok) return;
  if (HWND apply = GetDlgItem(kApplyButton)) ::ShowWindow(apply, SW_HIDE);
  // A hidden button is never pressed: as the sheet's default button OK would take every Enter
  // that no control of the window wants for itself.
  ::ShowWindow(ok, SW_HIDE);
  ::EnableWindow(ok, FALSE);
  const RECT ok_rect = ChildRect(m_hWnd, ok);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(ok, WM_GETFONT, 0, 0));
  // A sheet with the Customize tab's rights shows all the buttons: neither policy values nor
  // Compatibility bits nor a missing mail client hide one.
  const bool all_shown = ShowsCustomize() != 0;
  int send_possible = 1;
  if (!all_shown) {
    CMapiLib mail(1);
    send_possible = mail.CanSend();
  }
  gdi::WindowDC dc_owner(m_hWnd);
  HDC dc = dc_owner.get();
  HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  int width = ok_rect.right - ok_rect.left;
  std::string captions[6];
  for (int i = 0; i < 6; ++i) {
    captions[i] = Text(kBarButtons[i].caption);
    if (kBarButtons[i].id == kPrintButton) captions[i] += "...";
    // The first five buttons share one width, that of the widest caption and at least OK's. Print
    // is left out, as its picture and longer text would widen all the others.
    if (i < 5) width = std::max(width, TextWidth(dc, captions[i]));
  }
  // A tenth more leaves air around the text: a widest caption of 80 pixels gives buttons of 88.
  width = width * 11 / 10;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX) > 0 ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  const int print_text = TextWidth(dc, captions[5]);
  // The old font goes back before the device context is released; the widths needed from it are
  // all taken by now.
  if (old_font) SelectObject(dc, old_font);
  // The gap follows the screen's resolution: at 96 dpi it is 6 pixels, so buttons 88 wide start 94
  // apart.
  const int step = width + dpi / 16;
  const int height = ok_rect.bottom - ok_rect.top;
  int x = ok_rect.left;
  for (int i = 0; i < 6; ++i) {
    const BarButton& b = kBarButtons[i];
    bool hidden = false;
    if (!all_shown) {
      hidden = GetPolicyDword(printer_.c_str(), b.policy, 0) != 0 ||
               (b.compatibility_bit && (CommonGlobals.Compatibility & b.compatibility_bit));
      if (b.id == kSendButton && !send_possible) hidden = true;
    }
    HWND button = GetDlgItem(static_cast<int>(b.id));
    if (b.id == kPrintButton) {
      // Sets Print apart from the rest. At 96 dpi this adds 12 - 6 = 6 pixels to the usual gap of
      // 6.
      x += dpi / 8 - dpi / 16;
      // Leaving the loop is enough, as Print is the last entry; the centring after the loop still
      // runs.
      if (hidden) break;
      print_button_ = new (std::nothrow) CBitmapButtonEx(TRUE);
      if (!print_button_) break;
      BITMAP bm = {};
      int image = 0;
      button = CreateWindowExA(0, "BUTTON", captions[i].c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                               x, ok_rect.top, width, height, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.id)), GetModuleHandleA(nullptr),
                               nullptr);
      // When the button can't be attached to its object, both are removed and the pointer is
      // cleared, so the window simply has no Print button.
      if (!button || !print_button_->SubclassWindow(button)) {
        if (button) ::DestroyWindow(button);
        delete print_button_;
        print_button_ = nullptr;
        break;
      }
      // If the bitmap can't be loaded, image stays 0 and the button is sized for its text alone.
      if (print_button_->SetBitmap(IDB_QF_PRINT) && GetObjectA(print_button_->GetBitmap(), sizeof bm, &bm))
        image = bm.bmWidth + CBitmapButtonEx::Gap();
      const int print_width = image + print_text + 4 * GetSystemMetrics(SM_CXEDGE) + 2 * GetSystemMetrics(SM_CXBORDER);
      if (font) ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      // Print is created with the common width and grows here only if its picture and text need
      // more.
      SetWindowPos(button, nullptr, x, ok_rect.top, std::max(width, print_width), height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      // A test window has no pages to print.
      ::EnableWindow(button, !IsTestWindow());
      break;
    }
    // Help and Close may already exist as the sheet's own buttons and are then moved and renamed;
    // the others are created here. A hidden button that does not exist is not created at all.
    if (!button && !hidden) {
      button = CreateWindowExA(0, "BUTTON", captions[i].c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                               x, ok_rect.top, width, height, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.id)), GetModuleHandleA(nullptr),
                               nullptr);
      if (button && font) ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    }
    if (!button) continue;
    // x is not advanced for a hidden button, so the next one takes its place and no hole remains.
    if (hidden) {
      ::ShowWindow(button, SW_HIDE);
      continue;
    }
    ::SetWindowTextA(button, captions[i].c_str());
    SetWindowPos(button, nullptr, x, ok_rect.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    x += step;
  }
  CenterButtonRow();
}

void CPdfPropSheet::CenterButtonRow() {
  HWND buttons[6] = {};
  int count = 0;
  for (const BarButton& b : kBarButtons) {
    HWND w = GetDlgItem(static_cast<int>(b.id));
    if (IsShown(w)) buttons[count++] = w;
  }
  if (!count) return;
  const RECT first = ChildRect(m_hWnd, buttons[0]), last = ChildRect(m_hWnd, buttons[count - 1]);
  RECT client = GetClientRect();
  // One shift for all the buttons keeps their distances. With a client width of 600 and a row from
  // 10 to 410 it is (600 - 400) / 2 - 10 = 90.
  const int shift = (client.right - (last.right - first.left)) / 2 - first.left;
  for (int i = 0; i < count; ++i) {
    const RECT r = ChildRect(m_hWnd, buttons[i]);
    SetWindowPos(buttons[i], nullptr, r.left + shift, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CPdfPropSheet::ResizeBy(int dx, int dy) {
  CQfsPropertySheet::ResizeBy(dx, dy);
  if (GetMode() != kSheetWindow || !m_hWnd) return;
  if (dy) {
    // Only the vertical move is made here; dx is taken up by CenterButtonRow, which centres the
    // row in the new width.
    for (const BarButton& b : kBarButtons) {
      HWND w = GetDlgItem(static_cast<int>(b.id));
      if (!IsShown(w)) continue;
      const RECT r = ChildRect(m_hWnd, w);
      SetWindowPos(w, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  CenterButtonRow();
  if (status_bar_) {
    ::SendMessageA(status_bar_, WM_SIZE, 0, 0);
    // Forced because the number of parts is the same while the bar's width has changed. With no
    // widths recorded yet the argument is -1 and the call does nothing.
    UpdateStatusBar(static_cast<int>(status_widths_.size()) - 1, 1);
    SetStatusTexts(nullptr);
  }
}

// ---- title and status bar ----

int CPdfPropSheet::LiveJobPages(int* jobs, std::string* summary) const {
  int pages = 0;
  *jobs = 0;
  summary->clear();
  // Adds up the pages of the jobs and writes one line for each into the summary, such as "Bericht,
  // 3 pages". Without jobs the outputs are 0 and empty.
  for (const LiveJob& job : LiveJobs()) {
    const int n = job.pages;
    ++*jobs;
    pages += n;
    *summary += job.name + ", " +
                (n == 1 ? Text(IDS_TITLE_ONE_PAGE) : Text(IDS_TITLE_PAGES, Number(n).c_str())) + "\r\n";
  }
  return pages;
}

std::string CPdfPropSheet::WindowName() const {
  // The cast is needed because GetPackagePrinterCount is not const. The printer's name replaces
  // the application's title only when there are several printers to tell apart.
  if (const_cast<CPdfPropSheet*>(this)->GetPackagePrinterCount(0) > 1 && !IsTestWindow()) return printer_;
  return CommonGlobals.AppTitle;
}

void CPdfPropSheet::UpdateStatus() { UpdateStatusFrom(nullptr); }

// Works from the given facts alone and touches no window, so each form of the title can be checked
// by itself. size_text is used only for a finished conversion, and a null status means that no
// state is known.
std::string ComposeWindowTitle(const WindowTitleFacts& f) {
  if (f.jobs <= 0) return f.name;
  std::string jobs_text = f.jobs == 1 ? f.first_job.substr(0, kTitleJobChars) : Text(IDS_TITLE_JOBS, Number(f.jobs).c_str());
  const std::string pages_text =
      f.pages == 1 ? Text(IDS_TITLE_ONE_PAGE) : Text(IDS_TITLE_PAGES, Number(static_cast<unsigned long>(f.pages)).c_str());
  std::string title;
  const ConversionStatus* status = f.status;
  // While the total is still 0 no percentage can be formed; the title then falls through to the
  // forms without a status.
  if (status && status->State == ConversionRunning && status->BytesTotal > 0) {
    // Multiplied in 64 bits, because the product with 100 no longer fits 32 bits once BytesDone
    // passes about 42.9 million. 45 of 100 bytes gives 45.
    const unsigned long percent =
        static_cast<unsigned long>(static_cast<unsigned long long>(status->BytesDone) * 100 / status->BytesTotal);
    title = Text(IDS_TITLE_CONVERTING, Number(percent).c_str());
  } else if (status && status->State == ConversionDone) {
    if (f.active) {
      title = Text(IDS_TITLE_DONE_ACTIVE, f.name.c_str(), jobs_text.c_str(), pages_text.c_str(), f.size_text.c_str());
    } else if (f.jobs == 1) {
      title = Text(IDS_TITLE_DONE_ONE_JOB, pages_text.c_str(), f.size_text.c_str());
    } else {
      title = Text(IDS_TITLE_DONE_JOBS, jobs_text.c_str(), pages_text.c_str(), f.size_text.c_str());
    }
  } else if (f.active) {
    title = Text(IDS_TITLE_ACTIVE, f.name.c_str(), jobs_text.c_str(), pages_text.c_str());
  } else if (f.jobs == 1) {
    title = pages_text;
  } else {
    title = Text(IDS_TITLE_INACTIVE, jobs_text.c_str(), pages_text.c_str());
  }
  // The active forms already contain the name; an inactive title has to say which printer it
  // belongs to, as in "2 jobs, 5 pages - Buero".
  if (!f.active && f.several_printers) title += " - " + f.printer;
  return title;
}

std::string CPdfPropSheet::OutputSizeText() const {
  char size[80] = {};
  DWORD bytes = 0;
  GetFileSizeChecked(output_file_.c_str(), &bytes);
  return FormatByteSize(bytes, size);
}

void CPdfPropSheet::UpdateStatusFrom(const ConversionStatus* status) {
  if (!m_hWnd) return;
  WindowTitleFacts facts;
  facts.name = WindowName();
  std::string summary;
  facts.pages = LiveJobPages(&facts.jobs, &summary);
  facts.first_job = FirstJobName();
  facts.active = IsSheetActive() != FALSE;
  facts.status = status;
  facts.printer = printer_;
  facts.several_printers = GetPackagePrinterCount(0) > 1;
  // Declared outside the branch because facts.status may point to it until the title has been
  // composed.
  ConversionStatus finished;
  if (status) {
    SetStatusTexts(status);
  } else if (thread_ && thread_->IsStatusMapped() && !output_file_.empty()) {
    // A refresh without a record (the window is entered or left, a job joins) keeps the finished
    // PDF's size in the title, as the status bar keeps it.
    finished = thread_->ReadStatus();
    // Only a finished state is taken over; progress is shown just from the records that the caller
    // passes in.
    if (finished.State == ConversionDone) facts.status = &finished;
  }
  if (facts.status && facts.status->State == ConversionDone) facts.size_text = OutputSizeText();
  ::SetWindowTextA(m_hWnd, ComposeWindowTitle(facts).c_str());
}

void CPdfPropSheet::UpdateStatusBar(int last_part, int force) {
  if (!status_bar_ || last_part < 0) return;
  if (last_part >= kStatusParts) last_part = kStatusParts - 1;
  // The layout is kept while the number of parts stays the same, which spares the measuring on
  // each progress record. After a change of the bar's width the caller has to force it.
  if (!force && static_cast<int>(status_widths_.size()) == last_part + 1) return;
  gdi::WindowDC dc_owner(status_bar_);
  HDC dc = dc_owner.get();
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(status_bar_, WM_GETFONT, 0, 0));
  HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  int borders[3] = {};
  ::SendMessageA(status_bar_, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  // Room for the two blanks around a text, the gap between parts and the bar's borders on both
  // sides.
  const int extra = 2 * TextWidth(dc, " ") + 2 * borders[2] + 2 * borders[0];
  char size_sample[80] = {};
  FormatByteSize(999900000, size_sample);
  // Each part is made wide enough for a long sample of its text, so the layout does not jump as
  // the numbers change.
  const std::string samples[kStatusParts - 1] = {
      Text(IDS_STATUS_PAGE_OF, "9999", "9999"), "Executive Landscape", Text(IDS_STATUS_ZOOM, "999"),
      std::string(" ") + size_sample, " PDF 9.9"};
  std::vector<int> widths;
  for (int i = 0; i <= last_part && i < kStatusParts - 1; ++i) widths.push_back(TextWidth(dc, samples[i]) + extra);
  // The last part holds an icon instead of text and is measured by the small icon's width.
  if (last_part == kStatusParts - 1) widths.push_back(GetSystemMetrics(SM_CXSMICON) * 7 / 4);
  if (old_font) SelectObject(dc, old_font);
  RECT client = {};
  ::GetClientRect(status_bar_, &client);
  // An unzoomed window has the size grip in the corner, for which a scroll bar's width is kept
  // free.
  int right = client.right - (IsZoomed(m_hWnd) ? 0 : GetSystemMetrics(SM_CXVSCROLL));
  // Placed from the right edge: the first part takes what is left of the bar.
  std::vector<int> edges(widths.size());
  // For widths of 100, 120 and 60 and a right edge at 483 the edges are 483, 423 and 303, so the
  // first part reaches from 0 to 303 whatever its own width.
  for (int i = static_cast<int>(widths.size()) - 1; i >= 0; --i) {
    edges[static_cast<std::size_t>(i)] = right;
    right -= widths[static_cast<std::size_t>(i)];
  }
  // -1 extends the last part to the right end of the bar.
  if (!edges.empty()) edges.back() = -1;
  status_widths_ = widths;
  ::SendMessageA(status_bar_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void CPdfPropSheet::SetStatusTexts(const ConversionStatus* status) {
  if (!status_bar_ || IsTestWindow()) return;
  int last = -1;
  if (status) {
    // Without output there is nothing to say about size or version, so only the first three parts
    // stay. A running or finished conversion has five, and an encrypted PDF a sixth. Without a
    // record the present parts are kept.
    if (status->State == ConversionIdle || status->State == ConversionFailed) last = 2;
    else if (status->State <= ConversionDone) last = status->Encrypted ? 5 : 4;
  }
  if (last >= 0) UpdateStatusBar(last, 0);
  // The page, paper and zoom texts come from the page display.
  std::string texts[3];
  // While the display has no window the three texts are set to empty.
  if (preview_tab_.Display().m_hWnd) {
    preview_tab_.Display().GetStatusTexts(&texts[0], &texts[1]);
    texts[2] = preview_tab_.Display().GetZoomText();
  }
  for (int i = 0; i < 3; ++i) {
    const std::string text = texts[i].empty() ? std::string() : " " + texts[i];
    ::SendMessageA(status_bar_, SB_SETTEXTA, i, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // A call without a record refreshes the display's texts only and leaves size and version as they
  // were.
  if (!status || last < 4) return;
  // Stays empty while a running conversion does not know its total, which clears the part instead
  // of leaving an old size in it.
  char text[96] = {};
  if (status->State == ConversionRunning) {
    if (status->BytesTotal > 0) {
      std::snprintf(text, sizeof text, " %lu%%",
                    static_cast<unsigned long>(static_cast<unsigned long long>(status->BytesDone) * 100 /
                                               status->BytesTotal));
    }
  } else {
    std::snprintf(text, sizeof text, " %s", OutputSizeText().c_str());
  }
  ::SendMessageA(status_bar_, SB_SETTEXTA, 3, reinterpret_cast<LPARAM>(text));
  // The major version is in the upper byte and the minor one in the lower: 0x0104 is shown as "PDF
  // 1.4".
  std::snprintf(text, sizeof text, " PDF %d.%d", status->PdfVersion >> 8, status->PdfVersion & 0xFF);
  ::SendMessageA(status_bar_, SB_SETTEXTA, 4, reinterpret_cast<LPARAM>(text));
  if (last == 5) ::SendMessageA(status_bar_, SB_SETICON, 5, reinterpret_cast<LPARAM>(small_icon_.get()));
}

// ---- closing ----

bool CPdfPropSheet::HandleClose(Message& m) {
  // A Close pressed again while the window waits for its PDF at close is the same Close.
  m.result = 0;
  // The steps below can run messages, so a second Close may arrive before the first is done; it is
  // swallowed here.
  if (closing_) return true;
  closing_ = 1;
  if (!IsTestWindow()) {
    // Test windows skip this whole block: they keep no PDF and write no settings.
    AutoSaveOnClose();
    preview_tab_.Display().CancelRedraw();
    ClosePackageHelp();
    if (settings_tab_.save_settings_on_close) {
      // This saves the pages and the window's state; in the other case only the Settings tab is
      // saved, so that at least the choice made there is kept.
      SaveAllPages(0, 0);
    } else if (HasPage(&settings_page_)) {
      settings_page_.SaveSettings(0);
    }
  }
  // Bookmark editing ends with the window: conversions are allowed process-wide again, for the
  // windows that come after this one.
  preview_bookmarks_.SetBookmarkEditing(0, 0);
  // Mirrors ShowWindowForJobs: a modeless window is destroyed directly, a modal one has to end
  // through the sheet's own handling so that DoModal returns.
  if (NotifiesOnClose()) {
    DestroyWindow();
  } else {
    m.result = Default();  // the sheet ends its dialog with Cancel's result
  }
  closing_ = 0;
  return true;
}

bool CPdfPropSheet::HandleOk(Message& m) {
  // Returning false passes OK on to the sheet, which ends a settings dialog in the usual way.
  if (GetMode() != kSheetWindow) return false;
  // The window has no OK: only Close ends it, so that the PDF is kept or deleted by its rules.
  // An OK that reaches it anyway (a key that the dialog manager turns into the default command)
  // does nothing, rather than end the sheet past those rules.
  m.result = 0;
  return true;
}

void CPdfPropSheet::SaveAllPages(int flag, int export_settings) {
  // The Fonts tab writes each change at once.
  if (HasPage(&settings_page_)) settings_page_.SaveSettings(flag);
  if (HasPage(&docinfo_page_)) docinfo_page_.SaveSettings(flag);
  if (HasPage(&security_page_)) security_page_.SaveSettings(flag);
  if (HasPage(&links_page_)) links_page_.SaveSettings();
  if (HasPage(&bookmarks_page_)) bookmarks_page_.SaveSettings(flag);
  if (HasPage(&customize_page_)) customize_page_.SaveSettings();
  SaveWindowState();
  // Last, so that the export finds the values that the pages have just written.
  if (export_settings) ExportSettingsToJobsFolder(0);
}

bool CPdfPropSheet::HandlePrint(Message& m) {
  OnPrint();
  m.result = 0;
  return true;
}

/*
 * Carries a property page through activation, resizing and painting, and routes thread messages to
 * pages that sit in test windows. Activation only arms a notice, and the next frame paint delivers
 * it through OnPageShown. Size changes pile up while there is no window, and ApplyPendingResize
 * later replays them through OnSizeDelta. Pages that qualify in OnInitDialog enter a shared list
 * served by one message hook, and they leave it in HandleNcDestroy, the last one removing the
 * hook. The menu and size-move counters decide whether that hook may offer a message to a page.
 */
#include "window/property_page_ext.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/packagehelp.h"
#include "common/wndplace.h"
#include "window/qfs_property_sheet.h"

CLASSLIB_IMPLEMENT_RUNTIME(CPropertyPageExt, CPropertyPage)
CLASSLIB_IMPLEMENT_RUNTIME(CQfsPropertyPage, CPropertyPageExt)

CLASSLIB_BEGIN_MESSAGE_MAP(CPropertyPageExt, CPropertyPage)
  OnMessage(WM_NCPAINT, &CPropertyPageExt::HandleNcPaint),
  OnNotify(static_cast<UINT>(TTN_NEEDTEXTA), &CPropertyPageExt::HandleNeedTextA),
  OnNotify(static_cast<UINT>(TTN_NEEDTEXTW), &CPropertyPageExt::HandleNeedTextW),
CLASSLIB_END_MESSAGE_MAP()

CLASSLIB_BEGIN_MESSAGE_MAP(CQfsPropertyPage, CPropertyPageExt)
  OnMessage(WM_NCDESTROY, &CQfsPropertyPage::HandleNcDestroy),
  OnCommand(IDHELP, &CQfsPropertyPage::HandleHelpCommand),
  OnCommand(ID_HELP, &CQfsPropertyPage::HandleHelpCommand),
  OnMessage(WM_HELP, &CQfsPropertyPage::HandleHelp),
  OnMessage(WM_ENTERMENULOOP, &CQfsPropertyPage::HandleEnterMenuLoop),
  OnMessage(WM_EXITMENULOOP, &CQfsPropertyPage::HandleExitMenuLoop),
  OnMessage(WM_ENTERSIZEMOVE, &CQfsPropertyPage::HandleEnterSizeMove),
  OnMessage(WM_EXITSIZEMOVE, &CQfsPropertyPage::HandleExitSizeMove),
CLASSLIB_END_MESSAGE_MAP()

// ---- CPropertyPageExt ----

CPropertyPageExt::CPropertyPageExt(UINT template_id, UINT caption_id) : CPropertyPage(template_id, caption_id) {}
CPropertyPageExt::~CPropertyPageExt() = default;

INT_PTR CPropertyPageExt::OnToolHitTest(POINT point, TOOLINFOA* info) const { return tool_tips_.HitTest(point, info); }

BOOL CPropertyPageExt::OnSetActive() {
  const BOOL result = CPropertyPage::OnSetActive();
  // A pending notice is left alone: the initial value has its high word set, and overwriting it
  // with 1 here would lose the first-time mark before the first paint.
  if (show_notice_ == 0) show_notice_ = 1;
  return result;
}

SIZE CPropertyPageExt::OnSizeDelta(int dx, int dy) {
  // The answer here is a running total, not the single change: growing by (10, 0) and then by (5,
  // 8) answers (10, 0) and then (15, 8).
  if (!m_hWnd) {
    pending_dx_ += dx;
    pending_dy_ += dy;
    return SIZE{pending_dx_, pending_dy_};
  }
  const SIZE sum = {dx + pending_dx_, dy + pending_dy_};
  pending_dx_ = pending_dy_ = 0;
  return sum;
}

void CPropertyPageExt::OnPageShown(int) {}

// The kept change is copied and cleared before OnSizeDelta, which adds whatever is still kept.
// With (20, 10) kept, the window grows by that and OnSizeDelta answers (20, 10); without the
// clearing it would answer (40, 20).
void CPropertyPageExt::ApplyPendingResize() {
  if (m_hWnd && (pending_dx_ || pending_dy_)) {
    const int dx = pending_dx_, dy = pending_dy_;
    GrowWindow(m_hWnd, dx, dy);
    pending_dx_ = pending_dy_ = 0;
    OnSizeDelta(dx, dy);
  } else {
    // Overrides are called even with nothing to apply, so a page's layout code runs in either
    // case.
    OnSizeDelta(0, 0);
  }
}

bool CPropertyPageExt::HandleNcPaint(Message& m) {
  m.result = Default();
  if (show_notice_) {
    const int first_time = HIWORD(show_notice_) != 0;
    // Cleared before the call, so a frame paint caused by OnPageShown itself does not report
    // again.
    show_notice_ = 0;
    OnPageShown(first_time);
  }
  return true;
}

bool CPropertyPageExt::HandleNeedTextA(Message& m) {
  m.result = tool_tips_.OnNeedTextA(reinterpret_cast<NMHDR*>(m.lparam));
  return true;
}

bool CPropertyPageExt::HandleNeedTextW(Message& m) {
  m.result = tool_tips_.OnNeedTextW(reinterpret_cast<NMHDR*>(m.lparam));
  return true;
}

// ---- CQfsPropertyPage and the keyboard hook of test windows ----

namespace {

// The pages of test windows and the one hook that serves them. Only the thread that runs the
// test windows uses them.
std::vector<HWND>& TestPages() {
  static std::vector<HWND>* pages = new std::vector<HWND>;  // windows may outlive statics
  return *pages;
}
HHOOK g_test_hook = nullptr;

bool IsPageSwitchKey(const MSG& msg) {
  return msg.message == WM_KEYDOWN && (msg.wParam == VK_TAB || msg.wParam == VK_PRIOR || msg.wParam == VK_NEXT) &&
         GetKeyState(VK_CONTROL) < 0;
}

// Gives the message to the page's windows first; true when one of them took it.
bool OfferToTestPage(CQfsPropertyPage* page, MSG* msg) {
  // While a menu or a size-move is running, keys belong to that modal loop, so the page's windows
  // are not asked.
  if (page->GetMenuLoopDepth() || page->GetSizeMoveDepth()) return false;
  CPropertySheetExt* sheet = page->GetOwnerSheet();
  if (!sheet || !sheet->m_hWnd) {
    // Hosted by another program's sheet: only our own windows up to the page.
    return CWnd::WalkPreTranslateTree(page->m_hWnd, msg) != FALSE;
  }
  // Ctrl+Tab, Ctrl+Page Up and Ctrl+Page Down go to the sheet first, since it is the sheet that
  // switches pages; if it declines, the normal pre-translation follows.
  if (IsPageSwitchKey(*msg) &&
      ::SendMessageA(sheet->m_hWnd, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(msg))) {
    return true;
  }
  return PreTranslateThreadMessage(msg) != FALSE;
}

}  // namespace

LRESULT CALLBACK TestWindowKeyHook(int code, WPARAM wparam, LPARAM lparam) {
  // Only messages being removed from the queue count; one merely peeked at comes through the hook
  // again and would be handled twice.
  if (code >= 0 && wparam == PM_REMOVE && lparam) {
    MSG* msg = reinterpret_cast<MSG*>(lparam);
    // No exception may escape into the system code that called the hook.
    try {
      const std::vector<HWND> pages = TestPages();  // a page may leave the list meanwhile
      for (HWND window : pages) {
        if (!IsWindowEnabled(window) || !IsWindowAncestor(window, msg->hwnd)) continue;
        CWnd* object = CWnd::FromHandle(window);
        if (!object || !object->IsKindOf(RUNTIME_CLASS(CQfsPropertyPage))) continue;
        // A message the page's windows took has been handled: the loop that got it must not
        // hand it on as well.
        if (OfferToTestPage(static_cast<CQfsPropertyPage*>(object), msg)) std::memset(msg, 0, sizeof *msg);
        break;
      }
    } catch (...) {
    }
  }
  return CallNextHookEx(g_test_hook, code, wparam, lparam);
}

CQfsPropertyPage::CQfsPropertyPage(UINT template_id, UINT caption_id) : CPropertyPageExt(template_id, caption_id) {
  m_psp.dwFlags |= PSP_HASHELP;
}

CQfsPropertyPage::~CQfsPropertyPage() = default;

// The kind check must precede the cast, because a page can be owned by a sheet of another class,
// or by none.
bool CQfsPropertyPage::InTestWindow() const {
  return sheet_ && sheet_->IsKindOf(RUNTIME_CLASS(CQfsPropertySheet)) &&
         static_cast<const CQfsPropertySheet*>(sheet_)->IsTestWindow();
}

BOOL CQfsPropertyPage::OnInitDialog() {
  const BOOL result = CPropertyPageExt::OnInitDialog();
  if (sheet_ && sheet_->IsKindOf(RUNTIME_CLASS(CQfsPropertySheet)) &&
      static_cast<const CQfsPropertySheet*>(sheet_)->NotifiesOnClose()) {
    try {
      std::vector<HWND>& pages = TestPages();
      // The list holds a window once, so the single erase in HandleNcDestroy is enough to remove
      // it.
      if (std::find(pages.begin(), pages.end(), m_hWnd) == pages.end()) pages.push_back(m_hWnd);
      if (!g_test_hook) {
        g_test_hook = SetWindowsHookExA(WH_GETMESSAGE, TestWindowKeyHook, nullptr, GetCurrentThreadId());
      }
    } catch (...) {
    }
  }
  return result;
}

bool CQfsPropertyPage::HandleNcDestroy(Message& m) {
  std::vector<HWND>& pages = TestPages();
  const auto found = std::find(pages.begin(), pages.end(), m_hWnd);
  if (found != pages.end()) {
    pages.erase(found);
    if (pages.empty() && g_test_hook) {
      UnhookWindowsHookEx(g_test_hook);
      g_test_hook = nullptr;
    }
  }
  m.result = Default();
  return true;
}

bool CQfsPropertyPage::HandleHelpCommand(Message& m) {
  if (!InTestWindow()) ShowPackageHelp(m_hWnd);
  m.result = 0;
  return true;
}

bool CQfsPropertyPage::HandleHelp(Message& m) {
  if (!InTestWindow()) ShowPackageHelp(m_hWnd);
  m.result = 1;
  return true;
}

bool CQfsPropertyPage::HandleEnterMenuLoop(Message& m) {
  ++menu_loop_depth_;
  m.result = Default();
  return true;
}

bool CQfsPropertyPage::HandleExitMenuLoop(Message& m) {
  // Stops at zero when an exit comes without its enter; a negative depth would count as nonzero in
  // OfferToTestPage and shut the page off from its keys.
  if (menu_loop_depth_ > 0) --menu_loop_depth_;
  m.result = Default();
  return true;
}

bool CQfsPropertyPage::HandleEnterSizeMove(Message& m) {
  ++size_move_depth_;
  m.result = Default();
  return true;
}

bool CQfsPropertyPage::HandleExitSizeMove(Message& m) {
  if (size_move_depth_ > 0) --size_move_depth_;
  m.result = Default();
  return true;
}

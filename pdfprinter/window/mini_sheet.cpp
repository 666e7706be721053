/*
 * Keeps a tab control and a list of page dialogs in step by index. A change of tab has two steps:
 * the current page's OnKillActive may refuse it, then SelectionChanged swaps the page windows;
 * previous_page_ carries the index being left from one to the other. A click reaches them as the
 * two tab notifications, while SetActivePage runs both itself. Layout starts from size_, which is
 * 0 x 0 until the first page sets it, and goes through GetMargins and PositionPage to the pages'
 * own WM_SIZE handler.
 */
#include "window/mini_sheet.h"

#include <algorithm>
#include <new>

#include "common/msgbox.h"

CLASSLIB_IMPLEMENT_RUNTIME(CMiniPropertyPage, CDialog)
CLASSLIB_IMPLEMENT_RUNTIME(CMiniPropertySheet, CWnd)

CLASSLIB_BEGIN_MESSAGE_MAP(CMiniPropertyPage, CDialog)
  OnMessage(WM_CREATE, &CMiniPropertyPage::HandleCreate),
  OnMessage(WM_SIZE, &CMiniPropertyPage::HandleSize),
  OnNotify(static_cast<UINT>(TTN_NEEDTEXTA), &CMiniPropertyPage::HandleNeedTextA),
  OnNotify(static_cast<UINT>(TTN_NEEDTEXTW), &CMiniPropertyPage::HandleNeedTextW),
CLASSLIB_END_MESSAGE_MAP()

CLASSLIB_BEGIN_MESSAGE_MAP(CMiniPropertySheet, CWnd)
  OnMessage(WM_CREATE, &CMiniPropertySheet::OnCreateMsg),
  OnMessage(WM_SIZE, &CMiniPropertySheet::HandleSize),
  OnReflect(WM_NOTIFY, &CMiniPropertySheet::HandleSelChanging, static_cast<UINT>(TCN_SELCHANGING)),
  OnReflect(WM_NOTIFY, &CMiniPropertySheet::HandleSelChange, static_cast<UINT>(TCN_SELCHANGE)),
CLASSLIB_END_MESSAGE_MAP()

namespace {

SIZE MiniWindowSize(HWND window) {
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(window, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

// ---- the page ----

CMiniPropertyPage::CMiniPropertyPage() = default;
CMiniPropertyPage::~CMiniPropertyPage() = default;

BOOL CMiniPropertyPage::OnKillActive(BOOL) { return TRUE; }
void CMiniPropertyPage::OnSizeChanged(int, int) {}
BOOL CMiniPropertyPage::OnSetActive(BOOL) { return TRUE; }

bool CMiniPropertyPage::HandleCreate(Message& m) {
  m.result = Default();
  // Tab and the arrow keys move into the page's controls from the windows around it.
  ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  return true;
}

BOOL CMiniPropertyPage::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  // MapDialogRect converts the rectangle in place and rounds to whole pixels: a dialog font with
  // base units of 6 x 13 gives 2 x 2, from 6/4 and 13/8.
  RECT units = {0, 0, 1, 1};
  MapDialogRect(m_hWnd, &units);
  base_units_ = {units.right, units.bottom};
  size_ = MiniWindowSize(m_hWnd);
  return result;
}

bool CMiniPropertyPage::HandleSize(Message& m) {
  m.result = Default();
  // Sizes that arrive while the dialog is still being made are no change to report; OnInitDialog
  // takes the starting size.
  if (size_.cx == 0 && size_.cy == 0) return true;
  const SIZE now = MiniWindowSize(m_hWnd);
  // A window shrunk to nothing is skipped and size_ kept, as 0 x 0 there means not initialised.
  // Going from 200 x 100 through 0 x 0 to 240 x 130 reports 40, 30 once.
  if (now.cx == 0 && now.cy == 0) return true;
  const int dx = now.cx - size_.cx, dy = now.cy - size_.cy;
  // Stored before the call, so that a resize made inside OnSizeChanged is measured from the new
  // size.
  size_ = now;
  OnSizeChanged(dx, dy);
  return true;
}

INT_PTR CMiniPropertyPage::OnToolHitTest(POINT point, TOOLINFOA* info) const {
  return tool_tips_.HitTest(point, info);
}

bool CMiniPropertyPage::HandleNeedTextA(Message& m) {
  m.result = tool_tips_.OnNeedTextA(reinterpret_cast<NMHDR*>(m.lparam));
  return true;
}

bool CMiniPropertyPage::HandleNeedTextW(Message& m) {
  m.result = tool_tips_.OnNeedTextW(reinterpret_cast<NMHDR*>(m.lparam));
  return true;
}

// ---- the sheet ----

CMiniPropertySheet::CMiniPropertySheet(int initial_page) : initial_page_(initial_page) {}
CMiniPropertySheet::~CMiniPropertySheet() = default;

int CMiniPropertySheet::Create(HWND parent, UINT id, BOOL bottom_tabs, HFONT font) {
  const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (bottom_tabs ? TCS_BOTTOM : 0);
  // WM_CREATE is handled inside this call, so pages added there are in place when it returns. The
  // 50 x 50 is provisional, as the first page sets the real size.
  if (!CreateEx(0, WC_TABCONTROLA, "", style, RECT{0, 0, 50, 50}, parent, id)) return 0;
  if (font) SetFont(font, TRUE);
  return GetTabCount();
}

bool CMiniPropertySheet::OnCreateMsg(Message& m) {
  m.result = Default();
  ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  return true;
}

int CMiniPropertySheet::GetTabCount() const {
  return m_hWnd ? static_cast<int>(SendMessage(TCM_GETITEMCOUNT)) : 0;
}

// The order is caption, tab, list entry, page window. A failing step takes back those before it,
// so tabs and list entries keep the same indices.
int CMiniPropertySheet::AddPage(CMiniPropertyPage* page, UINT template_id, UINT caption_id) {
  if (!page || !m_hWnd) return -1;
  CString caption;
  if (!caption.LoadString(caption_id)) return -1;
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(caption.c_str());
  const int index = static_cast<int>(SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(GetTabCount()),
                                                 reinterpret_cast<LPARAM>(&item)));
  if (index < 0) return -1;
  try {
    pages_.push_back(page);
  } catch (const std::bad_alloc&) {
    SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index));
    MsgBoxInternalError("CMiniPropertySheet::AddPage");
    return -1;
  }
  if (!page->m_hWnd) {
    if (!page->Create(template_id, m_hWnd)) {
      // Tab i shows page i: a tab without its page does not stay.
      pages_.pop_back();
      SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index));
      return -1;
    }
    page->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  }
  // The tab must exist already, since GetMargins measures it. With 2-pixel edges, tabs at the top
  // and a tab ending at 20, the margins are 6, 24, 6, 6, and a 300 x 200 page makes a 312 x 230
  // sheet.
  if (GetTabCount() == 1) {
    // The first page decides the sheet's size: it fits exactly between the margins.
    const RECT margins = GetMargins();
    const SIZE page_size = MiniWindowSize(page->m_hWnd);
    const SIZE sheet = {page_size.cx + margins.left + margins.right, page_size.cy + margins.top + margins.bottom};
    // For the very first page size_ is still 0 x 0 during this call, so HandleSize leaves the
    // layout to the PositionPage call below.
    SetWindowPos(m_hWnd, nullptr, 0, 0, sheet.cx, sheet.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    size_ = sheet;
    SetActivePage(initial_page_);
  }
  PositionPage(page);
  return index;
}

BOOL CMiniPropertySheet::RemovePage(int index) {
  const int count = GetTabCount();
  if (index < 0 || index >= count) return FALSE;
  // With three tabs, removing 1 selects 2 and removing 2 selects 1. For a single tab the result is
  // 0, the tab itself, and no change is attempted.
  const int next = index + 1 < count ? index + 1 : std::max(index - 1, 0);
  if (next != index) SetActivePage(next);
  if (!SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index))) return FALSE;
  if (index < GetPageCount()) {
    CMiniPropertyPage* removed = pages_[static_cast<std::size_t>(index)];
    pages_.erase(pages_.begin() + index);
    // Tab and list entry are both gone by now, so GetCurrentPage pairs the shifted indices
    // correctly again.
    if (removed && removed != GetCurrentPage() && removed->m_hWnd) removed->ShowWindow(SW_HIDE);
  }
  return TRUE;
}

int CMiniPropertySheet::SetActivePage(int index) {
  if (!m_hWnd) return -1;
  CMiniPropertyPage* current = GetCurrentPage();
  previous_page_ = static_cast<int>(SendMessage(TCM_GETCURSEL));
  if (current && !current->OnKillActive(TRUE)) {
    previous_page_ = -1;
    return -1;
  }
  // TCM_SETCURSEL sends the parent neither TCN_SELCHANGING nor TCN_SELCHANGE, so the page was
  // asked above and SelectionChanged is called below.
  const int previous = static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index)));
  // The message's result cannot tell success, being -1 also when no tab was selected before; the
  // selection is read back instead.
  if (index >= 0 && SendMessage(TCM_GETCURSEL) == index) {
    SelectionChanged();
  } else {
    previous_page_ = -1;
  }
  return previous;
}

CMiniPropertyPage* CMiniPropertySheet::GetCurrentPage() const {
  return m_hWnd ? GetPage(static_cast<int>(SendMessage(TCM_GETCURSEL))) : nullptr;
}

CMiniPropertyPage* CMiniPropertySheet::GetPage(int index) const {
  // The -1 of a tab control without a selection ends here as null too.
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

BOOL CMiniPropertySheet::IsDialogMessage(MSG* msg) {
  // IsWindowVisible also looks at the parents, so a sheet on a hidden host page takes no keys from
  // the page in front.
  if (!m_hWnd || !IsWindowVisible(m_hWnd)) return FALSE;
  CMiniPropertyPage* page = GetCurrentPage();
  return page && page->m_hWnd ? ::IsDialogMessageA(page->m_hWnd, msg) : FALSE;
}

BOOL CMiniPropertySheet::OnKillActive() {
  CMiniPropertyPage* page = GetCurrentPage();
  return page ? page->OnKillActive(FALSE) : TRUE;
}

BOOL CMiniPropertySheet::OnSetActive() {
  CMiniPropertyPage* page = GetCurrentPage();
  return page ? page->OnSetActive(FALSE) : TRUE;
}

bool CMiniPropertySheet::HandleSelChanging(Message& m) {
  // The control still reports the tab being left. By TCN_SELCHANGE it reports the new one, so the
  // index has to be remembered here.
  previous_page_ = static_cast<int>(SendMessage(TCM_GETCURSEL));
  CMiniPropertyPage* page = GetPage(previous_page_);
  const BOOL refuse = page && !page->OnKillActive(TRUE);
  if (refuse) previous_page_ = -1;
  // A nonzero answer makes the control keep its tab, and no TCN_SELCHANGE follows.
  m.result = refuse;
  return true;
}

bool CMiniPropertySheet::HandleSelChange(Message& m) {
  SelectionChanged();
  m.result = 0;
  return true;
}

void CMiniPropertySheet::SelectionChanged() {
  CMiniPropertyPage* previous = GetPage(previous_page_);
  // Cleared before any page is called, because OnSetActive may itself start another tab change
  // that uses this field.
  previous_page_ = -1;
  CMiniPropertyPage* current = GetCurrentPage();
  // Selecting the tab that is already current must not hide its page, hence the comparison.
  if (previous && previous != current && previous->m_hWnd) previous->ShowWindow(SW_HIDE);
  if (!current) return;
  if (current->m_hWnd) current->ShowWindow(SW_SHOW);
  current->OnSetActive(TRUE);
}

bool CMiniPropertySheet::HandleSize(Message& m) {
  m.result = Default();
  if (size_.cx == 0 && size_.cy == 0) return true;
  const SIZE now = MiniWindowSize(m_hWnd);
  if (now.cx == 0 && now.cy == 0) return true;
  size_ = now;
  // Hidden pages are laid out as well, so a later tab change only has to show and hide windows.
  for (CMiniPropertyPage* page : pages_) PositionPage(page);
  return true;
}

void CMiniPropertySheet::PositionPage(CMiniPropertyPage* page) {
  if (!page || !page->m_hWnd) return;
  const RECT margins = GetMargins();
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (size_.cx == 0 && size_.cy == 0) {
    SetWindowPos(page->m_hWnd, nullptr, margins.left, margins.top, 0, 0, flags | SWP_NOSIZE);
    return;
  }
  const RECT client = GetClientRect();
  // A client area of 312 x 230 with margins 6, 24, 6, 6 puts a 300 x 200 page at 6, 24.
  SetWindowPos(page->m_hWnd, nullptr, client.left + margins.left, client.top + margins.top,
               client.right - client.left - margins.left - margins.right,
               client.bottom - client.top - margins.top - margins.bottom, flags);
}

RECT CMiniPropertySheet::GetMargins() const {
  const int cx = GetSystemMetrics(SM_CXEDGE), cy = GetSystemMetrics(SM_CYEDGE);
  RECT margins = {3 * cx, 3 * cy, 3 * cx, 3 * cy};
  RECT tab = {0, 0, 0, 0};
  // Without a tab to measure, only the plain border of three edge widths per side is left.
  if (GetTabCount() < 1 || !SendMessage(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab))) return margins;
  if (GetStyle() & TCS_BOTTOM) {
    // The window's bottom in its own client coordinates: the tabs' row and the edge below it.
    RECT window = GetWindowRect();
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&window), 2);
    // With the window's bottom at 230, the tab's top at 210 and 2-pixel edges this is 230 + 4 -
    // 210 = 24. The tabs sit at the bottom, so the value does not depend on the sheet's height.
    margins.bottom = window.bottom + 2 * cy - tab.top;
  } else {
    margins.top = tab.bottom + 2 * cy;
  }
  return margins;
}

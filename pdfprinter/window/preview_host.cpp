/*
 * Runs a property page that shows a mini property sheet and a page display side by side, either as
 * two bands of a rebar or directly on the page. Sheet, display and rebar are fetched through
 * getters at each use, and a null means the page goes without that part. OnInitDialog creates the
 * windows, then UpdateLayout chooses their parent and places them; later size changes arrive in
 * OnSizeDelta and go to LayoutArea. Both layout methods read the current state from the windows'
 * visible style, so showing and hiding decides which layout applies.
 */
#include "window/preview_host.h"

#include <cstddef>
#include <new>

CLASSLIB_IMPLEMENT_RUNTIME(CQfsPreviewTab, CQfsPropertyPage)

CLASSLIB_BEGIN_MESSAGE_MAP(CQfsPreviewTab, CQfsPropertyPage)
  OnMessage(WM_SETFOCUS, &CQfsPreviewTab::HandleSetFocus),
CLASSLIB_END_MESSAGE_MAP()

namespace {

// Band records go out in the size every rebar since the one of Internet Explorer 6 reads: up to
// the header width. Today's headers describe a larger record, which older rebars refuse.
constexpr UINT kHostBandInfoSize = 80;
// With handles and pointers of 4 bytes, cxHeader starts at 76 and 76 + 4 = 80. With wider handles
// the sum differs and the build stops here.
static_assert(offsetof(REBARBANDINFOA, cxHeader) + sizeof(UINT) == kHostBandInfoSize,
              "the 80-byte band record ends after the header width");

// The mask names the fields that a message reads or fills in. All others stay zero and are
// ignored.
REBARBANDINFOA HostBand(UINT mask) {
  REBARBANDINFOA band = {};
  band.cbSize = kHostBandInfoSize;
  band.fMask = mask;
  return band;
}

// Reads the window's own style bit. IsWindowVisible would also be false while a parent is hidden,
// and the layout would then seem changed whenever the page is not showing. A null window counts as
// hidden.
bool HostVisibleStyle(HWND window) { return window && (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE); }

// A child's rectangle in its parent's client coordinates.
RECT HostChildRect(HWND child) {
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(child, &rect);
  // The two corners are mapped as two points. The parent is looked up each time, since it may be
  // the page or the rebar.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int HostWidth(HWND window) {
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(window, &rect);
  return rect.right - rect.left;
}

int HostClientWidth(HWND window) {
  RECT rect = {0, 0, 0, 0};
  GetClientRect(window, &rect);
  return rect.right - rect.left;
}

}  // namespace

CHostedPageDisplay::~CHostedPageDisplay() = default;

CQfsPreviewTab::CQfsPreviewTab(UINT template_id, UINT caption_id) : CQfsPropertyPage(template_id, caption_id) {}
CQfsPreviewTab::~CQfsPreviewTab() = default;

// A null here selects the layout without bands throughout: RebarWindow returns null and BandCount
// returns 0.
CWnd* CQfsPreviewTab::GetRebar(BOOL) { return nullptr; }

void CQfsPreviewTab::GetClientArea(RECT* rect) { *rect = GetClientRect(); }

// Asks with FALSE, unlike OnInitDialog, and returns a handle only when the window exists, so
// callers need a single null check.
HWND CQfsPreviewTab::RebarWindow() {
  CWnd* rebar = GetRebar(FALSE);
  return rebar && rebar->IsWindow() ? rebar->m_hWnd : nullptr;
}

int CQfsPreviewTab::BandCount() {
  HWND rebar = RebarWindow();
  return rebar ? static_cast<int>(::SendMessageA(rebar, RB_GETBANDCOUNT, 0, 0)) : 0;
}

// The display sees a key before the dialog can use it for navigation, but only while it has the
// focus. The low word of lParam is the repeat count, the high word the scan code and flags. A key
// that OnKey does not take goes on to the base class.
BOOL CQfsPreviewTab::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    CHostedPageDisplay* display = GetPageDisplay();
    HWND window = display ? display->GetDisplayWindow() : nullptr;
    if (window && GetFocus() == window &&
        display->OnKey(static_cast<UINT>(msg->wParam), LOWORD(msg->lParam), HIWORD(msg->lParam))) {
      return TRUE;
    }
  }
  return CQfsPropertyPage::PreTranslateMessage(msg);
}

BOOL CQfsPreviewTab::OnInitDialog() {
  const BOOL result = CQfsPropertyPage::OnInitDialog();
  CMiniPropertySheet* sheet = GetMiniSheet();
  CHostedPageDisplay* display = GetPageDisplay();
  CWnd* rebar = GetRebar(TRUE);
  RECT area;
  GetClientArea(&area);
  if (rebar && !rebar->m_hWnd) {
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | RBS_DBLCLKTOGGLE |
                        RBS_FIXEDORDER | CCS_NODIVIDER | CCS_NOPARENTALIGN;
    if (rebar->CreateEx(0, REBARCLASSNAMEA, "", style, area, m_hWnd, kRebarId)) {
      // This style lets the Tab key reach the windows inside the rebar.
      rebar->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    }
  }
  if (sheet && sheet->Create(m_hWnd, kMiniSheetId, FALSE, GetFont()) == 0 && rebar && rebar->m_hWnd) {
    // No mini tab: the area belongs to the display alone.
    if (!sheet->m_hWnd) {
      // Once destroyed, the rebar is no longer found by RebarWindow. Where the sheet does have a
      // window, the rebar is just hidden, so UpdateLayout can show it when the sheet gains a tab.
      rebar->DestroyWindow();
    } else {
      rebar->ShowWindow(SW_HIDE);
    }
  }
  // The rectangle of one pixel is a placeholder, as the layout sets the real size.
  if (display) display->Create(m_hWnd, RECT{0, 0, 1, 1}, kPageDisplayId, kPageDisplayStyle);
  HWND display_window = display ? display->GetDisplayWindow() : nullptr;
  if (sheet && sheet->m_hWnd && display_window) {
    // The display follows the mini sheet in the tab order.
    SetWindowPos(display_window, sheet->m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // Needs the windows created above, because it gives them their parent and their first places.
  UpdateLayout();
  // The size changes the sheet made before the page existed, and the first layout.
  ApplyPendingResize();
  return result;
}

BOOL CQfsPreviewTab::OnSetActive() {
  const BOOL base = CQfsPropertyPage::OnSetActive();
  CMiniPropertySheet* sheet = GetMiniSheet();
  // The sheet is told even if the base class has refused. A page without a sheet counts as
  // agreeing.
  const BOOL mini = sheet ? sheet->OnSetActive() : TRUE;
  CHostedPageDisplay* display = GetPageDisplay();
  if (display) {
    if (display->GetDisplayWindow()) SetFocus(display->GetDisplayWindow());
    display->ResetLayoutState();
  }
  return base && mini;
}

void CQfsPreviewTab::HideJobsTip() {}

// The redraw is cancelled before anyone can object. If the sheet refuses, the page stays active
// and neither the tip nor the base class is touched.
BOOL CQfsPreviewTab::OnKillActive() {
  CHostedPageDisplay* display = GetPageDisplay();
  if (display) display->CancelRedraw();
  CMiniPropertySheet* sheet = GetMiniSheet();
  if (sheet && sheet->m_hWnd) {
    if (!sheet->OnKillActive()) return FALSE;
    HideJobsTip();
  }
  return CQfsPropertyPage::OnKillActive();
}

void CQfsPreviewTab::UpdateLayout() {
  CMiniPropertySheet* sheet = GetMiniSheet();
  HWND sheet_window = sheet ? sheet->m_hWnd : nullptr;
  HWND rebar = RebarWindow();
  const bool show_sheet = sheet_window && sheet->GetTabCount() > 0;
  const bool show_rebar = show_sheet && rebar;
  // Nothing is moved unless the sheet or the rebar has to appear or vanish, so repeated calls are
  // harmless. A missing window counts as hidden on both sides of the comparison.
  if (HostVisibleStyle(sheet_window) == show_sheet && HostVisibleStyle(rebar) == show_rebar) return;
  CHostedPageDisplay* display = GetPageDisplay();
  HWND display_window = display ? display->GetDisplayWindow() : nullptr;
  HWND parent = show_rebar ? rebar : m_hWnd;
  if (sheet_window) ::SetParent(sheet_window, parent);
  if (display_window) ::SetParent(display_window, parent);
  RECT area;
  GetClientArea(&area);
  if (show_rebar) {
    // Bands go into an empty rebar only; showing it a second time must not add the same two
    // windows again.
    if (BandCount() == 0) {
      REBARBANDINFOA band = HostBand(RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE);
      band.cxMinChild = 1;
      band.cyMinChild = static_cast<UINT>(area.bottom - area.top - 2 * GetSystemMetrics(SM_CYEDGE));
      band.hwndChild = sheet_window;
      band.cx = static_cast<UINT>(HostWidth(sheet_window) + 2 * GetSystemMetrics(SM_CXEDGE));
      ::SendMessageA(rebar, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
      // The record is used again for the second band, so the first width is kept. With a sheet 200
      // wide and edges of 2 it is 204, which leaves 596 of a client width of 800 for the display.
      const int first = static_cast<int>(band.cx);
      band.hwndChild = display_window;
      band.cx = static_cast<UINT>(HostClientWidth(rebar) - first);
      ::SendMessageA(rebar, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    }
  } else {
    // Without a rebar the display starts where the sheet ends, or at the area's left edge if no
    // sheet is shown.
    int left = area.left;
    if (show_sheet) {
      SetWindowPos(sheet_window, nullptr, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      left += HostWidth(sheet_window);
    }
    if (display_window) {
      SetWindowPos(display_window, nullptr, left, area.top, area.right - left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // Showing comes last, when parents and places are settled. It also sets the style bits that the
  // next call compares.
  if (rebar) ::ShowWindow(rebar, show_rebar ? SW_SHOW : SW_HIDE);
  if (sheet_window) ::ShowWindow(sheet_window, show_sheet ? SW_SHOW : SW_HIDE);
}

void CQfsPreviewTab::LayoutArea() {
  if (!m_hWnd) return;
  RECT area;
  GetClientArea(&area);
  // A rebar kept hidden (no mini tab) holds no band: the area is laid out as without one.
  HWND rebar = RebarWindow();
  if (!HostVisibleStyle(rebar)) rebar = nullptr;
  CMiniPropertySheet* sheet = GetMiniSheet();
  HWND sheet_window = sheet ? sheet->m_hWnd : nullptr;
  CHostedPageDisplay* display = GetPageDisplay();
  HWND display_window = display ? display->GetDisplayWindow() : nullptr;
  if (rebar) {
    SetWindowPos(rebar, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    const int bands = BandCount();
    // Adds up the widths of the bands before the last one, which then takes the rest: 800 - 204 =
    // 596. A band that cannot be read is skipped and not counted.
    int others = 0;
    for (int i = 0; i < bands; ++i) {
      REBARBANDINFOA band = HostBand(RBBIM_CHILDSIZE | RBBIM_SIZE);
      if (!::SendMessageA(rebar, RB_GETBANDINFOA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&band))) continue;
      // The mask is narrowed before writing back, so the earlier bands keep their width and only
      // the last one has it set.
      band.fMask = RBBIM_CHILDSIZE;
      band.cxMinChild = 1;
      band.cyMinChild = static_cast<UINT>(area.bottom - area.top - 2 * GetSystemMetrics(SM_CYEDGE));
      if (i == bands - 1) {
        band.fMask |= RBBIM_SIZE;
        band.cx = static_cast<UINT>(HostClientWidth(rebar) - others);
      } else {
        others += static_cast<int>(band.cx);
      }
      ::SendMessageA(rebar, RB_SETBANDINFOA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&band));
    }
    if (display_window) {
      // Band 1 is the display's, as UpdateLayout inserts it second. Its left border, where the
      // gripper sits, is kept free.
      RECT rect = {0, 0, 0, 0}, borders = {0, 0, 0, 0};
      ::SendMessageA(rebar, RB_GETRECT, 1, reinterpret_cast<LPARAM>(&rect));
      ::SendMessageA(rebar, RB_GETBANDBORDERS, 1, reinterpret_cast<LPARAM>(&borders));
      rect.left += borders.left;
      SetWindowPos(display_window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return;
  }
  if (sheet_window) {
    // The top left corner stays where UpdateLayout put it. The sheet follows the area in height
    // only, the display in width and height.
    const RECT rect = HostChildRect(sheet_window);
    SetWindowPos(sheet_window, nullptr, rect.left, rect.top, rect.right - rect.left, area.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (display_window) {
    const RECT rect = HostChildRect(display_window);
    SetWindowPos(display_window, nullptr, rect.left, rect.top, area.right - rect.left, area.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// All or nothing: if a band cannot be read or memory runs out, the list is emptied and 0 returned,
// so a caller never gets part of the widths.
int CQfsPreviewTab::GetBandWidths(std::vector<DWORD>* widths) {
  widths->clear();
  HWND rebar = RebarWindow();
  if (!rebar) return 0;
  const int bands = BandCount();
  try {
    for (int i = 0; i < bands; ++i) {
      REBARBANDINFOA band = HostBand(RBBIM_SIZE);
      if (!::SendMessageA(rebar, RB_GETBANDINFOA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&band))) {
        widths->clear();
        return 0;
      }
      widths->push_back(band.cx);
    }
  } catch (const std::bad_alloc&) {
    widths->clear();
    return 0;
  }
  return static_cast<int>(widths->size());
}

void CQfsPreviewTab::SetBandWidths(const DWORD* widths, int count) {
  HWND rebar = RebarWindow();
  if (!rebar || !widths || count <= 0) return;
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += static_cast<int>(widths[i]);
  // Saved widths that are all zero tell no proportion (and would divide by zero): the bands
  // keep theirs.
  if (sum == 0) return;
  const int client = HostClientWidth(rebar);
  for (int i = 0; i < count; ++i) {
    REBARBANDINFOA band = HostBand(RBBIM_SIZE);
    // The saved widths serve as proportions: 100 and 300 in a client width of 800 become 200 and
    // 600. MulDiv keeps the product in 64 bits and rounds.
    band.cx = static_cast<UINT>(MulDiv(static_cast<int>(widths[i]), client, sum));
    ::SendMessageA(rebar, RB_SETBANDINFOA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&band));
  }
}

BOOL CQfsPreviewTab::IsMiniSheetMessage(MSG* msg) {
  CMiniPropertySheet* sheet = GetMiniSheet();
  return sheet ? sheet->IsDialogMessage(msg) : FALSE;
}

SIZE CQfsPreviewTab::OnSizeDelta(int dx, int dy) {
  const SIZE delta = CQfsPropertyPage::OnSizeDelta(dx, dy);
  // Measures the area afresh and does not use dx or dy, so it follows the base class's handling of
  // the change.
  LayoutArea();
  return delta;
}

bool CQfsPreviewTab::HandleSetFocus(Message& m) {
  CHostedPageDisplay* display = GetPageDisplay();
  HWND window = display ? display->GetDisplayWindow() : nullptr;
  // A window that is hidden, or whose parent is, cannot usefully take the focus. Returning false
  // leaves the message unhandled here.
  if (!window || !IsWindowVisible(window)) return false;
  SetFocus(window);
  m.result = 0;
  return true;
}

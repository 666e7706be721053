/*
 * Turns the list view's notifications and input messages into a small set of virtual operations:
 * the handlers find out which rows are meant, and the operations rename, delete, move or list
 * them. A click on a header changes the sort keys and refills the list through ResetContents and
 * FillItems. A drag runs from OnBeginDrag through DragTo to OnLButtonUp; meanwhile the marker is a
 * real row, so it counts in the indices and has to go before the move. The hover tip runs on
 * timers, with tip_item_ as the row it belongs to.
 */
#include "window/list_ctrl.h"

#include <algorithm>
#include <functional>
#include <string>

#include "base/handle.h"

ListTipWindow::~ListTipWindow() = default;

InfoTipWindow::~InfoTipWindow() = default;

// The point is used only when the window is made; a call while it exists passes on the text alone.
void InfoTipWindow::Show(int x, int y, const char* text) {
  if (!control_.m_hWnd) control_.Create(x, y, 0);
  control_.SetText(text);
}

void InfoTipWindow::Hide() {
  if (control_.m_hWnd) control_.DestroyWindow();
}

CLASSLIB_IMPLEMENT_RUNTIME(CListCtrlEx, CWnd)

CLASSLIB_BEGIN_MESSAGE_MAP(CListCtrlEx, CWnd)
  OnReflect(WM_NOTIFY, &CListCtrlEx::OnBeginDrag, LVN_BEGINDRAG),
  OnReflect(WM_NOTIFY, &CListCtrlEx::OnBeginLabelEdit, LVN_BEGINLABELEDITA),
  OnReflect(WM_NOTIFY, &CListCtrlEx::OnColumnClick, LVN_COLUMNCLICK),
  OnReflect(WM_NOTIFY, &CListCtrlEx::OnEndLabelEdit, LVN_ENDLABELEDITA),
  OnReflect(WM_NOTIFY, &CListCtrlEx::OnItemChanged, LVN_ITEMCHANGED),
  OnMessage(WM_CONTEXTMENU, &CListCtrlEx::OnContextMenu),
  OnMessage(WM_CREATE, &CListCtrlEx::OnCreate),
  OnMessage(WM_KEYDOWN, &CListCtrlEx::OnKeyDown),
  OnMessage(WM_LBUTTONDOWN, &CListCtrlEx::OnButtonDown),
  OnMessage(WM_LBUTTONUP, &CListCtrlEx::OnLButtonUp),
  OnMessage(WM_MBUTTONDOWN, &CListCtrlEx::OnButtonDown),
  OnMessage(WM_MOUSEMOVE, &CListCtrlEx::OnMouseMove),
  OnMessage(WM_RBUTTONDOWN, &CListCtrlEx::OnButtonDown),
  OnMessage(WM_TIMER, &CListCtrlEx::OnTimer),
  OnMessage(WM_MOUSELEAVE, &CListCtrlEx::OnMouseLeave),
  OnMessage(WM_DESTROY, &CListCtrlEx::OnDestroy),
CLASSLIB_END_MESSAGE_MAP()

namespace {

// A point of a mouse message (signed: left of or above the window on a second screen).
POINT ListMessagePoint(LPARAM lparam) {
  // A low word of 0xFFF6 becomes -10; read unsigned it would be 65526.
  return {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

bool ListLeftButtonHeld() {
  // GetAsyncKeyState asks for the physical button, and the swap setting decides which one acts as
  // the left.
  const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return (GetAsyncKeyState(button) & 0x8000) != 0;
}

// The part after the tab is text for the shortcut column and binds no key; OnKeyDown handles the
// keys.
const char kListMenuRename[] = "Rename\tF2";
const char kListMenuDelete[] = "Delete\tDel";
const char kListMenuMoveUp[] = "Move up\tCtrl-Up";
const char kListMenuMoveDown[] = "Move down\tCtrl-Down";

}  // namespace

CListCtrlEx::CListCtrlEx() = default;
CListCtrlEx::~CListCtrlEx() = default;

// ---- thin helpers ----

int CListCtrlEx::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }

// The search begins after `start`: -1 includes row 0, and passing the last hit finds the next one.
int CListCtrlEx::GetNextItem(int start, UINT flags) const {
  return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(flags, 0)));
}

CString CListCtrlEx::GetItemText(int index, int subitem) const {
  CString text;
  if (index < 0 || !m_hWnd) return text;
  // The control answers the length it copied; a buffer it filled up may have cut the text.
  for (std::size_t size = 256; size <= 65536; size *= 4) {
    std::string buffer(size, '\0');
    LVITEMA item = {};
    item.iSubItem = subitem;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(size);
    const int length =
        static_cast<int>(SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    // At size 256 a length of 255 may be a cut text, so the loop goes on with 1024; at 65536 the
    // text is taken as it is, cut or not.
    if (length < static_cast<int>(size) - 1 || size == 65536) {
      buffer.resize(static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(size) - 1)));
      text = buffer.c_str();
      break;
    }
  }
  return text;
}

BOOL CListCtrlEx::SetItemText(int index, int subitem, const char* text) {
  LVITEMA item = {};
  item.iSubItem = subitem;
  item.pszText = const_cast<char*>(text ? text : "");
  return SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) != 0;
}

void CListCtrlEx::SetItemState(int index, UINT state, UINT mask) {
  if (index < 0) return;  // -1 would mean every row
  LVITEMA item = {};
  item.stateMask = mask;
  item.state = state;
  SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

UINT CListCtrlEx::GetItemState(int index, UINT mask) const {
  if (index < 0) return 0;
  return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
}

HWND CListCtrlEx::GetHeaderCtrl() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)); }

RECT CListCtrlEx::ItemRect(int index) const {
  // LVM_GETITEMRECT reads the wanted part of the row from rect.left before it writes the
  // rectangle; on failure the zeros keep that code from passing as a coordinate.
  RECT rect = {LVIR_BOUNDS, 0, 0, 0};
  if (!SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect))) {
    rect = {0, 0, 0, 0};
  }
  return rect;
}

RECT CListCtrlEx::RectInParent() const {
  RECT rect = GetWindowRect();
  // For a window without WS_CHILD, GetParent could give the owner; with null the rectangle stays
  // in screen coordinates.
  HWND parent = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : nullptr;
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void CListCtrlEx::TakeInitialRect() {
  // A rectangle once taken is kept, so later resizing by FitHeight does not raise the least height
  // that CalcFitRect works from.
  if (m_hWnd && IsRectEmpty(&initial_rect_)) initial_rect_ = RectInParent();
}

// ---- base behaviour of the virtual operations ----

BOOL CListCtrlEx::DeleteItem(int index) {
  if (index < 0) return FALSE;
  const bool was_selected = GetItemState(index, LVIS_SELECTED) != 0;
  SetItemState(index, 0, LVIS_SELECTED | LVIS_FOCUSED);
  const BOOL deleted = SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index)) != 0;
  // The following row has moved up into the index: of five rows, deleting 2 selects the former 3,
  // and deleting 4 is clamped to 3. An unselected row, such as the drop marker, leaves the
  // selection alone.
  if (was_selected) SelectItem(ClampIndex(index));
  return deleted;
}

BOOL CListCtrlEx::DeleteItems(const ListIndices& indices) {
  const int focus = GetNextItem(-1, LVNI_FOCUSED);
  // Deleting a row moves every later row up by one: from the last to the first, each index still
  // names the row it named when the list was made, whether DeleteItem removes the row or not.
  ListIndices order;
  try {
    order = indices;
  } catch (...) {
    return FALSE;
  }
  std::sort(order.begin(), order.end(), std::greater<int>());
  // A repeated index would also take the row that moved up: with {5, 5} the second pass would
  // delete the former row 6.
  order.erase(std::unique(order.begin(), order.end()), order.end());
  for (int index : order) {
    // With its selection cleared first, the base DeleteItem does not select a neighbour after each
    // deletion.
    SetItemState(index, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (!DeleteItem(index)) return FALSE;
  }
  // `focus` is the index from before the deletions: with six rows, the focus on 4 and rows 4 and 5
  // deleted, it is clamped to 3.
  SelectItem(ClampIndex(focus));
  return TRUE;
}

HWND CListCtrlEx::EditLabel(int index) {
  // The list view edits only while it has the focus.
  ::SetFocus(m_hWnd);
  // The control sends LVN_BEGINLABELEDIT while this message runs, so label_before_ is already
  // filled when the handle comes back.
  edit_ = reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELA, static_cast<WPARAM>(index)));
  return edit_;
}

int CListCtrlEx::CreateColumns() { return 0; }

BOOL CListCtrlEx::InsertMoveMark(int dragged, int at) {
  CString text = GetMoveHereText(dragged);
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = at;
  item.pszText = const_cast<char*>(text.c_str());
  item.lParam = 0;
  // The answer is the new row's index, for which 0 is valid, or -1 on failure.
  return SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)) >= 0;
}

BOOL CListCtrlEx::OnItemCommand(int index, UINT command) {
  switch (command) {
    case kCmdRename:
      return EditLabel(index) != nullptr;
    case kCmdDelete:
      return DeleteItem(index);
    case kCmdMoveUp:
      return ExchangeItems(index, index - 1);
    case kCmdMoveDown:
      return ExchangeItems(index, index + 1);
    default:
      return FALSE;
  }
}

BOOL CListCtrlEx::OnItemsCommand(const ListIndices& indices, UINT command) {
  return command == kCmdDelete ? DeleteItems(indices) : FALSE;
}

CString CListCtrlEx::GetTipText(int) { return CString(); }

CString CListCtrlEx::GetMoveHereText(int index) {
  std::string text;
  try {
    text = std::string("---> move \"") + GetItemText(index, 0).c_str() + "\" here <---";
  } catch (...) {
    text.clear();
  }
  return CString(text.c_str());
}

// With these defaults a drag shows the marker, but the drop moves nothing and just selects the row
// at the target; a derived list overrides MoveItemTo, or refuses reordering here.
BOOL CListCtrlEx::CanReorder() { return TRUE; }
BOOL CListCtrlEx::MoveItemTo(int, int) { return FALSE; }
void CListCtrlEx::OnSelectionChanged() {}

int CListCtrlEx::BuildItemMenu(int index, HMENU menu) {
  if (index >= 0) {
    AppendMenuA(menu, MF_STRING, kCmdRename, kListMenuRename);
    AppendMenuA(menu, MF_STRING, kCmdDelete, kListMenuDelete);
    // The move entries appear only where a neighbour exists. OnKeyDown makes no such check, so
    // ExchangeItems can still be given -1 or the row count.
    if (index > 0) AppendMenuA(menu, MF_STRING, kCmdMoveUp, kListMenuMoveUp);
    if (index < GetItemCount() - 1) AppendMenuA(menu, MF_STRING, kCmdMoveDown, kListMenuMoveDown);
  }
  return std::max(0, GetMenuItemCount(menu));
}

int CListCtrlEx::BuildItemsMenu(const ListIndices& indices, HMENU menu) {
  if (!indices.empty()) AppendMenuA(menu, MF_STRING, kCmdDelete, kListMenuDelete);
  return std::max(0, GetMenuItemCount(menu));
}

void CListCtrlEx::FillItems() {}

BOOL CListCtrlEx::RenameItem(int index, int subitem, const char* text) { return SetItemText(index, subitem, text); }

BOOL CListCtrlEx::AllowKey(UINT, BOOL, BOOL) { return TRUE; }
BOOL CListCtrlEx::ExchangeItems(int, int) { return FALSE; }

// TPM_RETURNCMD makes the call return the chosen command instead of sending WM_COMMAND, so
// OnContextMenu can apply it to the rows it collected before the menu opened.
UINT CListCtrlEx::TrackItemMenu(HMENU menu, POINT point) {
  HWND owner = GetAncestor(m_hWnd, GA_ROOT);
  return static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, owner ? owner : m_hWnd, nullptr));
}

// ---- helpers ----

int CListCtrlEx::GetSelectedItems(ListIndices& indices) const {
  indices.clear();
  try {
    // Each search starts after the last hit, which gives the ascending order.
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) indices.push_back(i);
  } catch (...) {
    indices.clear();
  }
  return static_cast<int>(indices.size());
}

void CListCtrlEx::SelectItem(int index, BOOL keep) {
  if (!keep) {
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) {
      SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
  if (index >= 0) SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CListCtrlEx::ResetContents(BOOL drop_columns) {
  // The selection goes with the rows: it is taken before they are deleted.
  ListIndices selected;
  GetSelectedItems(selected);
  const int focus = GetNextItem(-1, LVNI_FOCUSED);
  SendMessage(LVM_DELETEALLITEMS);
  HWND header = GetHeaderCtrl();
  if (drop_columns) {
    // From the last column down, since deleting one renumbers those after it.
    for (int c = Header_GetItemCount(header) - 1; c >= 0; --c) SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(c));
  }
  // True after the columns were dropped, and also on a first filling, when the list has none yet.
  if (Header_GetItemCount(header) <= 0) CreateColumns();
  SendMessage(WM_SETREDRAW, FALSE);
  FillItems();
  SendMessage(WM_SETREDRAW, TRUE);
  InvalidateRect(m_hWnd, nullptr, TRUE);
  // The selection comes back by position, not by item: after a new sort order row 3 is selected
  // again, whatever it now shows. Positions past the new end fall on the last row.
  for (int index : selected) SelectItem(ClampIndex(index), TRUE);
  if (focus >= 0) {
    const int row = ClampIndex(focus);
    if (row >= 0) {
      // SelectItem moves the focus along with each row it selects, so the saved focus has to be
      // set after that loop.
      SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
      SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    }
  }
}

void CListCtrlEx::AutoSizeColumns() {
  const int columns = Header_GetItemCount(GetHeaderCtrl());
  const int rows = GetItemCount();
  // With a scroll bar 17 pixels wide the padding is 17 * 5 / 4 = 21.
  const int padding = GetSystemMetrics(SM_CXVSCROLL) * 5 / 4;
  auto string_width = [this](const char* text) {
    return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text)));
  };
  int sum = 0;
  for (int c = 0; c < columns; ++c) {
    int width = static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c)));
    if (width != 0) {  // a column of width 0 is hidden and stays so
      char heading[256] = "";
      LVCOLUMNA column = {};
      column.mask = LVCF_TEXT;
      column.pszText = heading;
      column.cchTextMax = sizeof heading;
      SendMessage(LVM_GETCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
      int widest = string_width(heading);
      for (int r = 0; r < rows; ++r) widest = std::max(widest, string_width(GetItemText(r, c)));
      width = widest + padding;
      SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), MAKELPARAM(width, 0));
    }
    sum += width;
  }
  const RECT rect = RectInParent();
  const int height = rect.bottom - rect.top;
  int width = sum + 2 * GetSystemMetrics(SM_CXEDGE);
  const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  // A horizontal scroll bar takes a row's room: without it more rows may fit, so the vertical bar
  // is judged at the width without one.
  if (NeedsScrollBar(0)) SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, flags);
  // Columns of 120 and 80 with edges of 2 make a width of 204; a vertical bar of 17 raises it to
  // 221, so that it does not cover the last column.
  if (NeedsScrollBar(1)) width += GetSystemMetrics(SM_CXVSCROLL);
  SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, flags);
}

RECT CListCtrlEx::CalcFitRect() const {
  RECT rect = RectInParent();
  int height = initial_rect_.bottom - initial_rect_.top;
  const int count = GetItemCount();
  // The row's bottom is a client coordinate, so the two edges are added for the outer height: a
  // last row ending at 180 with edges of 2 needs 184, which wins over an initial height of 100.
  if (count > 0) height = std::max(height, static_cast<int>(ItemRect(count - 1).bottom) + 2 * GetSystemMetrics(SM_CYEDGE));
  rect.bottom = rect.top + height;
  return rect;
}

void CListCtrlEx::FitHeight() {
  const RECT rect = CalcFitRect();
  SetWindowPos(m_hWnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CListCtrlEx::GetSortKeys(const int** columns, const int** directions) const {
  // The pointers lead into the list's own vectors and hold until the next header click changes
  // them. Before the first click the number is 0 and there is nothing to read.
  if (columns) *columns = sort_columns_.data();
  if (directions) *directions = sort_directions_.data();
  return static_cast<int>(sort_columns_.size());
}

int CListCtrlEx::ClampIndex(int index) const {
  const int count = GetItemCount();
  if (count <= 0) return -1;
  // Of five rows, 7 becomes 4 and -1 becomes 0. A caller for whom -1 means no row has to test for
  // it first, as ResetContents does with the focus.
  return std::clamp(index, 0, count - 1);
}

int CListCtrlEx::GetUsableWidth() const {
  const RECT client = GetClientRect();
  return client.right - client.left - (NeedsScrollBar(1) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
}

BOOL CListCtrlEx::NeedsScrollBar(int which) const {
  if (which == 0) {
    const int columns = Header_GetItemCount(GetHeaderCtrl());
    // The sum is compared with the outer window width, so the edges are counted in.
    int sum = 2 * GetSystemMetrics(SM_CXEDGE);
    for (int c = 0; c < columns; ++c) sum += static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c)));
    const RECT rect = GetWindowRect();
    return sum > rect.right - rect.left;
  }
  return GetItemCount() > static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE));
}

void CListCtrlEx::HideTip(BOOL forget) {
  if (m_hWnd) {
    KillTimer(kTimerShowTip);
    KillTimer(kTimerHideTip);
  }
  if (tip_) tip_->Hide();
  // While tip_item_ is kept, OnMouseMove sees no change of row and does not start the show timer
  // again.
  if (forget) tip_item_ = -1;
}

int CListCtrlEx::HitTest(POINT point, int* column) {
  if (column) *column = -1;
  const int count = GetItemCount();
  if (count <= 0) return -1;
  if (dragging_) {
    // Held above the first visible row or below the last, the list scrolls a row at a time, no
    // faster than a row per 100 ms, until the pointer is back among the rows or the button is up.
    bool scrolled = false;
    for (;;) {
      const DWORD start = GetTickCount();
      const int top = static_cast<int>(SendMessage(LVM_GETTOPINDEX));
      const int page = std::max(1, static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)));
      if (top < 0 || top >= count) break;
      // With the top row 10, a page of 8 and 15 rows, this is 14, not 17.
      const int last = std::min(top + page - 1, count - 1);
      const RECT first_row = ItemRect(top);
      const RECT last_row = ItemRect(last);
      const int step = first_row.bottom - first_row.top;
      int dy = 0;
      if (point.y < first_row.top && top > 0 && ListLeftButtonHeld()) {
        dy = -step;
      } else if (point.y >= last_row.bottom && last < count - 1 && ListLeftButtonHeld()) {
        dy = step;
      }
      if (dy == 0 || step <= 0) break;
      // In report view the distance is in pixels, hence a step of one row's height.
      SendMessage(LVM_SCROLL, 0, dy);
      UpdateWindow(m_hWnd);
      scrolled = true;
      const DWORD spent = GetTickCount() - start;
      if (spent < 100) Sleep(100 - spent);
      // No mouse message is handled while this loop runs, so the pointer is read directly; `point`
      // is the method's own copy.
      GetCursorPos(&point);
      ScreenToClient(m_hWnd, &point);
    }
    // The rows have moved under the pointer, so no target is named; the next mouse move finds one.
    if (scrolled) return -1;
  }
  const int top = std::max(0, static_cast<int>(SendMessage(LVM_GETTOPINDEX)));
  const int page = std::max(1, static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)));
  const int end = std::min(count, top + page + 1);  // a partly visible last row counts too
  int found = -1;
  for (int i = top; i < end && found < 0; ++i) {
    const RECT row = ItemRect(i);
    if (PtInRect(&row, point)) found = i;
  }
  if (found >= 0 && column) {
    // The cell: the last column whose left edge lies at or left of the point; the first column's
    // cell ends where the second begins.
    HWND header = GetHeaderCtrl();
    *column = 0;
    for (int c = Header_GetItemCount(header) - 1; c > 0; --c) {
      RECT cell = {0, 0, 0, 0};
      if (!Header_GetItemRect(header, c, &cell)) continue;
      // Cells come in the header's coordinates; they are mapped to the list's so that they compare
      // with the point even when the list is scrolled sideways.
      MapWindowPoints(header, m_hWnd, reinterpret_cast<POINT*>(&cell), 2);
      if (point.x >= cell.left) {
        *column = c;
        break;
      }
    }
  }
  return found;
}

// ---- messages ----

LRESULT CListCtrlEx::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (!rect_checked_ && m_hWnd) {
    // Set before the call, so that a message arriving during it does not start the check again.
    // OnDestroy clears the flag for the next window.
    rect_checked_ = TRUE;
    TakeInitialRect();
  }
  return CWnd::WindowProc(message, wparam, lparam);
}

bool CListCtrlEx::OnCreate(Message& m) {
  m.result = Default();
  TakeInitialRect();
  return true;
}

bool CListCtrlEx::OnDestroy(Message&) {
  // Timers belong to the window handle, which is still valid during WM_DESTROY; HideTip stops the
  // other two.
  KillTimer(kTimerLeave);
  HideTip(TRUE);
  rect_checked_ = FALSE;
  return false;
}

bool CListCtrlEx::OnItemChanged(Message& m) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(m.lparam);
  // The exclusive or leaves the bits that changed: from focused (1) to focused and selected (3)
  // gives 2, the selected bit. A change of focus alone does not count.
  if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) {
    OnSelectionChanged();
  }
  return false;  // the parent hears of it too
}

bool CListCtrlEx::OnBeginLabelEdit(Message& m) {
  const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(m.lparam);
  label_before_ = GetItemText(info->item.iItem, info->item.iSubItem);
  m.result = FALSE;  // the edit may start
  return true;
}

bool CListCtrlEx::OnEndLabelEdit(Message& m) {
  const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(m.lparam);
  // No text: the edit was cancelled. The control never takes the text itself; RenameItem decides.
  if (info->item.pszText && label_before_.Compare(info->item.pszText) != 0) {
    RenameItem(info->item.iItem, info->item.iSubItem, info->item.pszText);
  }
  // Cleared after RenameItem, so an override can still read the old text and the edit control.
  label_before_.Empty();
  edit_ = nullptr;
  m.result = FALSE;
  return true;
}

bool CListCtrlEx::OnColumnClick(Message& m) {
  const int c = reinterpret_cast<const NMLISTVIEW*>(m.lparam)->iSubItem;
  // The first column starts as ascending, so a first click on it turns it to descending; a click
  // on another column starts ascending.
  if (c == sort_column_) {
    sort_direction_ = sort_direction_ ? 0 : 1;
  } else {
    sort_column_ = c;
    sort_direction_ = 1;
  }
  // A column already among the keys starts the list afresh. Clicking 2 and then 1 gives the keys
  // {1, 2}, with 1 as primary; clicking 2 again leaves just {2}.
  if (std::find(sort_columns_.begin(), sort_columns_.end(), c) != sort_columns_.end()) {
    sort_columns_.clear();
    sort_directions_.clear();
  }
  try {
    sort_columns_.insert(sort_columns_.begin(), c);
    sort_directions_.insert(sort_directions_.begin(), sort_direction_);
  } catch (...) {
    // If the second insertion fails, the first vector is one longer; emptying both keeps them
    // paired for GetSortKeys.
    sort_columns_.clear();
    sort_directions_.clear();
  }
  ResetContents(FALSE);
  m.result = 0;
  return true;
}

bool CListCtrlEx::OnBeginDrag(Message& m) {
  m.result = 0;
  // Answered as handled although no drag begins; dragging_ stays 0, so mouse moves keep serving
  // the tip.
  if (!CanReorder() || GetItemCount() <= 1) return true;
  dragging_ = TRUE;
  dragged_ = reinterpret_cast<const NMLISTVIEW*>(m.lparam)->iItem;
  SetItemState(dragged_, 0, LVIS_SELECTED | LVIS_FOCUSED);
  drop_target_ = -1;
  // The capture keeps the moves and the button release coming when the pointer leaves the list,
  // which scrolling in HitTest depends on.
  SetCapture(m_hWnd);
  return true;
}

void CListCtrlEx::DragTo(POINT point) {
  int target = HitTest(point);
  if (target == dragged_) {
    target = -1;
  } else if (target >= 0 && target == dragged_ + 1) {
    ++target;  // just below the dragged row it would land where it is: the place after that row
  }
  // This also covers a pointer resting on the marker itself, which would otherwise be removed and
  // inserted at every move.
  if (target == drop_target_) return;
  if (drop_target_ >= 0) SetItemState(drop_target_, 0, LVIS_DROPHILITED);
  if (target >= 0) SetItemState(dragged_, 0, LVIS_DROPHILITED);
  // The old marker goes before the new one comes, so there is at most one, and the target then
  // puts it under the pointer: from 3 to 5, row 5 is the marker again. An override of DeleteItem
  // is called for the marker too and can tell it by its item data of 0.
  if (drop_target_ >= 0) DeleteItem(drop_target_);
  drop_target_ = -1;
  // When the insertion fails drop_target_ stays -1, and a release of the button then moves
  // nothing.
  if (target >= 0 && InsertMoveMark(dragged_, target)) drop_target_ = target;
  SetItemState(drop_target_ >= 0 ? drop_target_ : dragged_, LVIS_DROPHILITED, LVIS_DROPHILITED);
  UpdateWindow(m_hWnd);
}

bool CListCtrlEx::OnMouseMove(Message& m) {
  const POINT point = ListMessagePoint(m.lparam);
  if (dragging_) {
    DragTo(point);
    m.result = 0;
    return true;
  }
  // No tip is prepared while another window is active, for example a dialog over this one.
  if (tips_enabled_ && GetActiveWindow() == GetAncestor(m_hWnd, GA_ROOT)) {
    const int item = HitTest(point);
    if (item != tip_item_) {
      HideTip(TRUE);
      if (item >= 0) SetTimer(kTimerShowTip, 1000);
    }
    // Stored after HideTip, which sets it to -1; the other way round the new row would be
    // forgotten.
    tip_item_ = item;
    // Each move restarts this timer; once the pointer rests or is gone, OnTimer checks every 100
    // ms whether it is still over the list.
    SetTimer(kTimerLeave, 100);
  }
  return false;
}

bool CListCtrlEx::OnLButtonUp(Message& m) {
  if (!dragging_) return false;
  dragging_ = FALSE;
  ReleaseCapture();
  int target = drop_target_;
  drop_target_ = -1;
  // The marker has to go before the move, or MoveItemTo would work on a list with one row too
  // many.
  if (target >= 0) DeleteItem(target);
  // The dragged row may still wear the drop highlight of a drag that found no place.
  LVITEMA clear = {};
  clear.stateMask = LVIS_DROPHILITED;
  // -1 addresses all rows; SetItemState refuses it, so the message is sent directly.
  SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
  // In A B C D E, dragging B (1) to a marker at 4, between D and E, gives 3: A C D B E. Upwards
  // nothing changes: from 3 to a marker at 1 the target stays 1.
  if (target > dragged_) --target;  // counted without the dragged row
  const int dragged = dragged_;
  // The drag state is reset before the virtual call, so an override of MoveItemTo gets the row
  // from its argument, not from GetDraggedItem.
  dragged_ = -1;
  if (target >= 0) {
    MoveItemTo(dragged, target);
    SelectItem(target);
  }
  m.result = 0;
  return true;
}

bool CListCtrlEx::OnButtonDown(Message&) {
  HideTip(TRUE);
  return false;
}

bool CListCtrlEx::OnKeyDown(Message& m) {
  HideTip(TRUE);
  const UINT key = static_cast<UINT>(m.wparam);
  const BOOL ctrl = GetKeyState(VK_CONTROL) < 0;
  const BOOL shift = GetKeyState(VK_SHIFT) < 0;
  const int first = GetNextItem(-1, LVNI_SELECTED);
  if (first < 0 || !AllowKey(key, ctrl, shift)) return false;
  if (ctrl && (key == VK_UP || key == VK_DOWN) && CanReorder()) {
    ExchangeItems(first, key == VK_UP ? first - 1 : first + 1);
    // Answered as handled, so the list view does not move its own focus with the same arrow key.
    m.result = 0;
    return true;
  }
  if (key == VK_DELETE) {
    // In a list with multiple selection even one selected row goes through DeleteItems, so a
    // derived list meets a deletion there first.
    if (GetStyle() & LVS_SINGLESEL) {
      DeleteItem(first);
    } else {
      ListIndices selected;
      GetSelectedItems(selected);
      DeleteItems(selected);
    }
  } else if (key == VK_F2 && (GetStyle() & LVS_EDITLABELS)) {
    EditLabel(first);
  }
  return false;
}

bool CListCtrlEx::OnContextMenu(Message& m) {
  m.result = 0;
  POINT point = ListMessagePoint(m.lparam);
  const bool single = (GetStyle() & LVS_SINGLESEL) != 0;
  ListIndices selected;
  int item = -1;
  if (single) {
    item = GetNextItem(-1, LVNI_SELECTED);
  } else {
    GetSelectedItems(selected);
    // The first selected row serves just to place a menu opened from the keyboard; the commands go
    // to the whole selection.
    if (!selected.empty()) item = selected.front();
  }
  if (point.x == -1 && point.y == -1) {  // from the keyboard
    if (item < 0) {
      RECT header = {0, 0, 0, 0};
      ::GetWindowRect(GetHeaderCtrl(), &header);
      point = {header.left, header.bottom};
    } else {
      // Scrolled into view before its rectangle is read, or the menu could open at a place outside
      // the list.
      SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), FALSE);
      ::SetFocus(m_hWnd);
      const RECT row = ItemRect(item);
      const int h = row.bottom - row.top;
      // Half a row height in from the row's corner: a row at (0, 36) that is 18 high gives (9,
      // 45), still in client coordinates.
      point = {row.left + h / 2, row.top + h / 2};
      ClientToScreen(m_hWnd, &point);
    }
  }
  base::Menu menu(CreatePopupMenu());
  if (!menu.get()) return true;
  if (single) {
    BuildItemMenu(item, menu.get());
  } else {
    BuildItemsMenu(selected, menu.get());
  }
  // An override may add no entries, as the base does for no row; then no menu is shown.
  if (GetMenuItemCount(menu.get()) <= 0) return true;
  const UINT command = TrackItemMenu(menu.get(), point);
  if (command) {
    if (single) {
      OnItemCommand(item, command);
    } else {
      OnItemsCommand(selected, command);
    }
  }
  return true;
}

bool CListCtrlEx::OnTimer(Message& m) {
  switch (m.wparam) {
    case kTimerLeave: {
      POINT pointer;
      GetCursorPos(&pointer);
      const RECT rect = GetWindowRect();
      // The second test catches a window lying over the list at that point. The posted message
      // leads to OnMouseLeave, which takes the tip away.
      if (!PtInRect(&rect, pointer) || WindowFromPoint(pointer) != m_hWnd) {
        KillTimer(kTimerLeave);
        PostMessage(WM_MOUSELEAVE);
      }
      break;
    }
    case kTimerShowTip: {
      // A window timer repeats until it is stopped, and this one is to fire once.
      KillTimer(kTimerShowTip);
      POINT pointer;
      GetCursorPos(&pointer);
      // The offset keeps the tip clear of the pointer: at (300, 200) it opens at (316, 216).
      if (tip_) tip_->Show(pointer.x + 16, pointer.y + 16, GetTipText(tip_item_));
      SetTimer(kTimerHideTip, 10000);
      break;
    }
    case kTimerHideTip:
      KillTimer(kTimerHideTip);
      HideTip(FALSE);  // the item is kept: the tip comes back only over another row
      break;
    default:
      // Timers with other ids are not the tip's and are passed on.
      return false;
  }
  m.result = 0;
  return true;
}

bool CListCtrlEx::OnMouseLeave(Message&) {
  HideTip(TRUE);
  return false;
}

/*
 * Runs a list box whose check marks live in states_, a vector kept index for index with the
 * control's own items. The handlers for adding, deleting and resetting let the control act through
 * Default() first and then repeat the change in states_. Clicks and the space key meet in Toggle,
 * which stores the new value through SetCheck and then notifies the parent. Drawing arrives as a
 * reflected WM_DRAWITEM and is split between DrawCheckBox for the left margin and the virtual
 * DrawItem for the text.
 */
#include "window/check_list_box_ex.h"

#include <string>

CLASSLIB_BEGIN_MESSAGE_MAP(CCheckListBoxEx, CWnd)
  OnReflect(WM_DRAWITEM, &CCheckListBoxEx::OnDrawItem),
  OnMessage(LB_ADDSTRING, &CCheckListBoxEx::OnItemAdded),
  OnMessage(LB_INSERTSTRING, &CCheckListBoxEx::OnItemAdded),
  OnMessage(LB_DELETESTRING, &CCheckListBoxEx::OnItemDeleted),
  OnMessage(LB_RESETCONTENT, &CCheckListBoxEx::OnReset),
  OnMessage(WM_LBUTTONDOWN, &CCheckListBoxEx::OnButtonDown),
  OnMessage(WM_LBUTTONDBLCLK, &CCheckListBoxEx::OnButtonDown),
  OnMessage(WM_KEYDOWN, &CCheckListBoxEx::OnKeyDown),
CLASSLIB_END_MESSAGE_MAP()

CCheckListBoxEx::CCheckListBoxEx() = default;
CCheckListBoxEx::~CCheckListBoxEx() = default;

// Stores the value and repaints, but sends no kCheckChange; that comes from Toggle alone, so
// setting states from code does not trigger the parent's handler.
void CCheckListBoxEx::SetCheck(int index, int check) {
  if (index < 0 || index >= static_cast<int>(states_.size())) return;
  states_[static_cast<std::size_t>(index)].check = check;
  RECT item = {};
  if (m_hWnd && SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) != LB_ERR) {
    const RECT box = CheckBoxRect(item);
    ::InvalidateRect(m_hWnd, &box, FALSE);
  }
}

int CCheckListBoxEx::GetCheck(int index) const {
  if (index < 0 || index >= static_cast<int>(states_.size())) return 0;
  return states_[static_cast<std::size_t>(index)].check;
}

void CCheckListBoxEx::Enable(int index, BOOL enable) {
  if (index < 0 || index >= static_cast<int>(states_.size())) return;
  states_[static_cast<std::size_t>(index)].enabled = enable != FALSE;
  RECT item = {};
  // The entire row is invalidated, not just the box, because the text colour depends on the
  // enabled state too.
  if (m_hWnd && SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) != LB_ERR) {
    ::InvalidateRect(m_hWnd, &item, FALSE);
  }
}

BOOL CCheckListBoxEx::IsEnabled(int index) const {
  if (index < 0 || index >= static_cast<int>(states_.size())) return TRUE;
  return states_[static_cast<std::size_t>(index)].enabled ? TRUE : FALSE;
}

RECT CCheckListBoxEx::CheckBoxRect(const RECT& item) {
  const int height = item.bottom - item.top;
  int side = GetSystemMetrics(SM_CYMENUCHECK);
  // Leaves at least a pixel above and below: in a row 16 high a metric of 15 becomes 14, so the
  // box covers left + 1 to left + 15 and the text starts at left + 17.
  if (side > height - 2) side = height - 2;
  if (side < 0) side = 0;
  const int top = item.top + (height - side) / 2;
  return RECT{item.left + 1, top, item.left + 1 + side, top + side};
}

RECT CCheckListBoxEx::TextRect(const RECT& item) {
  RECT text = item;
  text.left = CheckBoxRect(item).right + 2;
  return text;
}

bool CCheckListBoxEx::OnItemAdded(Message& m) {
  const LRESULT index = Default();
  // The index comes from the control's answer, since a sorted list picks the position itself.
  // Error results are negative and add nothing; an index equal to the size appends, and a smaller
  // one shifts the later states along with their items.
  if (index >= 0 && static_cast<std::size_t>(index) <= states_.size()) {
    states_.insert(states_.begin() + index, ItemState());
  }
  m.result = index;
  return true;
}

bool CCheckListBoxEx::OnItemDeleted(Message& m) {
  const LRESULT left = Default();
  const std::size_t index = static_cast<std::size_t>(m.wparam);
  if (left != LB_ERR && index < states_.size()) states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(index));
  m.result = left;
  return true;
}

bool CCheckListBoxEx::OnReset(Message& m) {
  m.result = Default();
  states_.clear();
  return true;
}

void CCheckListBoxEx::Toggle(int index) {
  if (!IsEnabled(index) || !::IsWindowEnabled(m_hWnd)) return;
  int check = GetCheck(index);
  switch (check_style_) {
    case BS_AUTOCHECKBOX:
      // Any value other than 1 becomes 1, so an indeterminate 2 turns into checked.
      check = check == 1 ? 0 : 1;
      break;
    case BS_AUTO3STATE:
      // Cycles 0, 1, 2 and back to 0.
      check = (check + 1) % 3;
      break;
    default:
      // The non-automatic styles end here: user input neither changes the state nor notifies the
      // parent.
      return;
  }
  // Stored before the synchronous WM_COMMAND, so a parent calling GetCheck in its handler reads
  // the new value.
  SetCheck(index, check);
  ::SendMessageA(GetParent(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_hWnd), kCheckChange),
                 reinterpret_cast<LPARAM>(m_hWnd));
}

bool CCheckListBoxEx::OnButtonDown(Message& m) {
  // The casts to short keep negative coordinates negative; a bare LOWORD would turn -1 into 65535.
  const POINT point = {static_cast<short>(LOWORD(m.lparam)), static_cast<short>(HIWORD(m.lparam))};
  const LRESULT hit = SendMessage(LB_ITEMFROMPOINT, 0, m.lparam);
  const int index = LOWORD(hit);
  RECT item = {};
  // The control names the nearest item even for a point in the blank area below the last one, so
  // the box test further down must still decide. The rectangle is taken before Default(), which
  // may scroll the list when it selects.
  const bool on_item = HIWORD(hit) == 0 &&
                       SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) != LB_ERR;
  m.result = Default();  // selection and focus first, as for any click
  const RECT box = CheckBoxRect(item);
  if (on_item && PtInRect(&box, point)) Toggle(index);
  return true;
}

bool CCheckListBoxEx::OnKeyDown(Message& m) {
  if (m.wparam == VK_SPACE) {
    const int index = static_cast<int>(SendMessage(LB_GETCARETINDEX));
    if (index >= 0) Toggle(index);
  }
  m.result = Default();
  return true;
}

bool CCheckListBoxEx::OnDrawItem(Message& m) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lparam);
  if (!item || item->CtlType != ODT_LISTBOX) return false;
  DRAWITEMSTRUCT text_part = *item;
  text_part.rcItem = TextRect(item->rcItem);
  // An item number of -1, as sent for an empty list, has no box. A pure focus change skips the box
  // as well, since its margin lies outside the focus frame.
  if (static_cast<int>(item->itemID) >= 0 && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    DrawCheckBox(*item);
  }
  // Passes a copy with the narrowed rectangle, so highlight and focus frame stay clear of the
  // check box, also in an override that keeps to rcItem.
  DrawItem(text_part);
  m.result = TRUE;
  return true;
}

void CCheckListBoxEx::DrawCheckBox(const DRAWITEMSTRUCT& item) {
  const int index = static_cast<int>(item.itemID);
  RECT margin = item.rcItem;
  margin.right = TextRect(item.rcItem).left;
  const COLORREF ground = SetBkColor(item.hDC, GetSysColor(COLOR_WINDOW));
  // With ETO_OPAQUE and no string this merely fills the margin with the background colour, wiping
  // the previous mark.
  ExtTextOutA(item.hDC, 0, 0, ETO_OPAQUE, &margin, nullptr, 0, nullptr);
  SetBkColor(item.hDC, ground);
  RECT box = CheckBoxRect(item.rcItem);
  const int check = GetCheck(index);
  UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
  // Under a two-state style a stored 2 is drawn as an ordinary checked box.
  if (check == 2 && (check_style_ == BS_3STATE || check_style_ == BS_AUTO3STATE)) state = DFCS_BUTTON3STATE | DFCS_FLAT;
  if (check) state |= DFCS_CHECKED;
  if (!IsEnabled(index) || !::IsWindowEnabled(m_hWnd)) state |= DFCS_INACTIVE;
  DrawFrameControl(item.hDC, &box, DFC_BUTTON, state);
}

void CCheckListBoxEx::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const int index = static_cast<int>(item.itemID);
  if (index >= 0 && (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    const bool enabled = ::IsWindowEnabled(m_hWnd) && IsEnabled(index);
    COLORREF text = enabled ? GetSysColor(COLOR_WINDOWTEXT) : kDisabledText;
    COLORREF ground = GetSysColor(COLOR_WINDOW);
    // Keeps text visible where the system's window colour equals the text colour, for example a
    // window of 0x808080 behind a disabled item. The highlight pair below replaces both colours,
    // and only for enabled items.
    if (text == ground) text = kTextOnEqualGround;
    if (enabled && (item.itemState & ODS_SELECTED)) {
      text = GetSysColor(COLOR_HIGHLIGHTTEXT);
      ground = GetSysColor(COLOR_HIGHLIGHT);
    }
    const COLORREF old_text = SetTextColor(dc, text);
    const COLORREF old_ground = SetBkColor(dc, ground);
    const int old_mode = SetBkMode(dc, OPAQUE);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &item.rcItem, nullptr, 0, nullptr);

    const LRESULT length = SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index));
    // LB_GETTEXT also writes a terminating null: a text of 6 characters needs 7 bytes, and the
    // resize then drops the extra one. An error length gives an empty label.
    std::string label(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    if (length > 0) SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(label.data()));
    label.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    int offset = (item.rcItem.bottom - item.rcItem.top - metrics.tmHeight) / 2;
    // A font taller than the row starts at the top edge and is clipped below.
    if (offset < 0) offset = 0;
    // The indent follows the screen resolution: at 96 dpi it rounds to 4 pixels, and the focus
    // frame's to 2.
    const int x = item.rcItem.left + MulDiv(GetDeviceCaps(dc, LOGPIXELSX), 4, 100);
    ExtTextOutA(dc, x, item.rcItem.top + offset, ETO_CLIPPED, &item.rcItem, label.c_str(),
                static_cast<UINT>(label.size()), nullptr);

    SetBkMode(dc, old_mode);
    SetBkColor(dc, old_ground);
    SetTextColor(dc, old_text);
  }
  // The focus frame is drawn inverted: it goes on and off with each focus change, and an item
  // drawn anew with the focus gets it again.
  if ((item.itemAction & ODA_FOCUS) ||
      ((item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && (item.itemState & ODS_FOCUS))) {
    RECT focus = item.rcItem;
    focus.left += MulDiv(GetDeviceCaps(dc, LOGPIXELSX), 2, 100);
    DrawFocusRect(dc, &focus);
  }
}

/*
 * Keeps columns, rows and the selected index in the control and mirrors each change to a native
 * report-style list view if its window exists. A list can therefore be filled before
 * create_window, which replays columns, rows and selection in that order. The selection flows both
 * ways: code sets it through SelectedIndex, and the user's picks return through notified.
 */
#include "forms/listview.h"

#include <windows.h>

#include <commctrl.h>

#include "runtime.h"

namespace forms {

ListView::ListView(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.width = 3000;
  p_.height = 1500;
  p_.fore = 0x80000008;
  p_.back = 0x80000005;
}

ListView::~ListView() = default;

// Drops the rows and the selection that refers to them, but leaves columns_ as it is.
void ListView::after_props_copied() {
  rows_.clear();
  selected_ = -1;
}

bool ListView::AddColumn(std::string caption, double width_twips) {
  if (!usable() || width_twips < 0) return false;
  columns_.push_back({std::move(caption), width_twips});
  if (hwnd_) {
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = columns_.back().caption.data();
    c.cx = detail::px(width_twips);
    SendMessageA(hwnd_, LVM_INSERTCOLUMNA, static_cast<WPARAM>(columns_.size() - 1), reinterpret_cast<LPARAM>(&c));
  }
  return true;
}

std::optional<std::string> ListView::ColumnCaption(int i) const {
  if (i < 0 || i >= ColumnCount()) return std::nullopt;
  return columns_[static_cast<size_t>(i)].caption;
}

void ListView::push_row(int index) {
  if (!hwnd_) return;
  auto& row = rows_[static_cast<size_t>(index)];
  LVITEMA it{};
  it.mask = LVIF_TEXT;
  it.iItem = index;
  // A row may hold fewer texts than there are columns, or none at all; the item is then inserted
  // with an empty first text.
  it.pszText = row.empty() ? const_cast<char*>("") : row[0].data();
  SendMessageA(hwnd_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  // Text 0 came with the item; the others can be set only now that the item exists.
  for (size_t s = 1; s < row.size(); ++s) {
    LVITEMA sub{};
    sub.iSubItem = static_cast<int>(s);
    sub.pszText = row[s].data();
    SendMessageA(hwnd_, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
  }
}

bool ListView::AddRow(std::vector<std::string> texts) {
  if (!usable() || texts.size() > columns_.size()) return false;
  rows_.push_back(std::move(texts));
  push_row(RowCount() - 1);
  return true;
}

bool ListView::RemoveRow(int i) {
  if (!usable() || i < 0 || i >= RowCount()) return false;
  rows_.erase(rows_.begin() + i);
  // With row 3 selected, removing row 1 makes the selection 2; removing row 3 itself leaves none.
  if (selected_ == i) selected_ = -1;
  else if (selected_ > i) --selected_;
  if (hwnd_) SendMessageA(hwnd_, LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
  return true;
}

bool ListView::Clear() {
  if (!usable()) return false;
  rows_.clear();
  selected_ = -1;
  if (hwnd_) SendMessageA(hwnd_, LVM_DELETEALLITEMS, 0, 0);
  return true;
}

int ListView::RowCount() const {
  touch();
  return static_cast<int>(rows_.size());
}

std::optional<std::string> ListView::Cell(int row, int col) const {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColumnCount()) return std::nullopt;
  const auto& r = rows_[static_cast<size_t>(row)];
  // A column that a short row doesn't fill reads as an empty string; no value means that the
  // position is outside the table.
  return static_cast<size_t>(col) < r.size() ? r[static_cast<size_t>(col)] : std::string();
}

int ListView::SelectedIndex() const {
  touch();
  return selected_;
}

bool ListView::SelectedIndex(int i) {
  if (!usable() || i < -1 || i >= RowCount()) return false;
  selected_ = i;
  if (hwnd_) {
    LVITEMA it{};
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    it.state = 0;
    // Item -1 addresses all items, so this clears selection and focus everywhere before one row
    // gets them.
    SendMessageA(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
    if (i >= 0) {
      it.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageA(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    }
    selected_ = i;  // the notifications of the change said the same
  }
  return true;
}

void ListView::create_window() {
  // The static initialiser registers the window class once, before the first list view window is
  // made.
  static const bool klasse = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)klasse;
  if (!make_window(WC_LISTVIEWA, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, ""))
    return;
  SendMessageA(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  // Columns go in before rows, because the texts after the first need their columns to appear in.
  for (size_t i = 0; i < columns_.size(); ++i) {
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = columns_[i].caption.data();
    c.cx = detail::px(columns_[i].width);
    SendMessageA(hwnd_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&c));
  }
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) push_row(i);
  if (selected_ >= 0) SelectedIndex(selected_);
}

bool ListView::notified(const NMHDR& n, LRESULT& r) {
  if (n.code == LVN_ITEMCHANGED) {
    const auto& c = reinterpret_cast<const NMLISTVIEW&>(n);
    r = 0;
    if (!(c.uChanged & LVIF_STATE)) return true;
    const bool now = (c.uNewState & LVIS_SELECTED) != 0, before = (c.uOldState & LVIS_SELECTED) != 0;
    // Moving from row 2 to row 5 reports a loss for 2 and a gain for 5. A loss counts only for the
    // stored row, so selected_ ends at 5 in whichever order they arrive.
    if (now && !before && c.iItem >= 0 && c.iItem < RowCount()) selected_ = c.iItem;
    else if (!now && before && c.iItem == selected_) selected_ = -1;
    return true;
  }
  return false;
}

}  // namespace forms

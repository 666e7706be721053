/*
 * Shows an open record set as a scrollable table and keeps its current row in step with the record
 * set's cursor. Clicks and keys that choose another row do not change the row here: they move the
 * cursor, and the notice that comes back through heard() leads to follow_cursor(), which updates
 * the view and reports the change. Rows are counted from 0 here and from 1 in the record set. top_
 * and left_ name the first row and column in view; code that changes them calls clamp_view()
 * before update_scroll_bars() and the repaint. Painting reads cell texts straight from the record
 * set, so no copy of the data is held.
 */
#include "forms/datagrid.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "forms/runtime.h"
#include "forms/units.h"

namespace forms {

namespace {

constexpr std::size_t kMaxCellChars = 255;  // a cell shows no more than this of a long value

// The brush belongs to the system and must not be deleted.
void fill(HDC dc, const RECT& rc, int sys_color) { FillRect(dc, &rc, GetSysColorBrush(sys_color)); }

// LineTo leaves out the end point, so x2 is exclusive like the right edge of a RECT.
void hline(HDC dc, int x1, int x2, int y) {
  MoveToEx(dc, x1, y, nullptr);
  LineTo(dc, x2, y);
}

void vline(HDC dc, int x, int y1, int y2) {
  MoveToEx(dc, x, y1, nullptr);
  LineTo(dc, x, y2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Columns

bool DataGrid::Column::Caption(std::string text) {
  // A column without a grid is the placeholder that Columns() returns for a bad index; its setters
  // fail and change nothing.
  if (!grid_) return false;
  caption_ = std::move(text);
  grid_->redraw();
  return true;
}

bool DataGrid::Column::Width(double twips) {
  // Written as a negated comparison so that a NaN is refused along with negative widths. Zero is
  // accepted and hides the column.
  if (!grid_ || !(twips >= 0)) return false;
  width_ = twips;
  grid_->column_changed();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Binding

DataGrid::DataGrid(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.width = 6000;
  p_.height = 3000;
  p_.back = 0x80000005;  // window background
  p_.fore = 0x80000008;  // window text
}

// The record set holds a callback that captures this grid, so it must be unlistened before the
// grid goes away.
DataGrid::~DataGrid() { unbind(); }

// Binds to rs, or leaves the grid empty when rs is null. The grid does not own the record set. The
// old binding is dropped first, so setting the same record set again does not listen twice.
bool DataGrid::DataSource(db::Recordset* rs) {
  if (!usable()) return false;
  unbind();
  if (!rs) {
    redraw();
    return true;
  }
  rs_ = rs;
  listen_id_ = rs_->Listen([this](db::Recordset::Notice notice, long) { heard(notice); });
  build_columns();
  follow_cursor(true);
  return true;
}

// Clears everything that described the old record set, including the told_ values, so that the
// first row of the next one counts as a change.
void DataGrid::unbind() {
  if (rs_) rs_->Unlisten(listen_id_);
  rs_ = nullptr;
  listen_id_ = 0;
  columns_.clear();
  current_ = -1;
  current_mark_ = told_mark_ = 0;
  col_ = told_col_ = 0;
  top_ = 0;
  left_ = 0;
  update_scroll_bars();
}

void DataGrid::heard(db::Recordset::Notice notice) {
  using N = db::Recordset::Notice;
  switch (notice) {
    case N::Opened:
      build_columns();
      follow_cursor(true);
      break;
    case N::Closed:
      columns_.clear();
      current_ = -1;
      current_mark_ = told_mark_ = 0;
      col_ = told_col_ = 0;
      top_ = left_ = 0;
      update_scroll_bars();
      redraw();
      break;
    case N::Moved:
    case N::RowAdded:    // the added row is the current one
    case N::RowDeleted:  // the cursor stands on the gap
      follow_cursor(true);
      break;
    case N::FieldChanged:
      redraw();
      break;
    case N::Gone:
      // Cleared before unbind(), which would otherwise call Unlisten on a record set that no
      // longer exists.
      rs_ = nullptr;  // nothing to unlisten from any more
      listen_id_ = 0;
      unbind();
      redraw();
      break;
  }
}

// Makes one column for each field, with the field's name as caption and the default width;
// captions and widths set earlier are lost. References got from Columns() do not outlive this
// call.
void DataGrid::build_columns() {
  columns_.clear();
  top_ = 0;
  left_ = 0;
  col_ = told_col_ = 0;
  if (!rs_ || !rs_->IsOpen()) return;
  columns_.resize(rs_->FieldCount());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    columns_[i].grid_ = this;
    columns_[i].caption_ = rs_->FieldAt(i).name;
    columns_[i].width_ = kDefaultColumnWidth;
  }
}

// Takes the record set's current row as the grid's; tells a change of the current cell.
void DataGrid::follow_cursor(bool scroll_into_view) {
  const long current_before = current_, top_before = top_;
  const int left_before = left_;
  long pos = rs_ && rs_->IsOpen() ? rs_->AbsolutePosition() : db::Recordset::kPosUnknown;
  // Record positions start at 1, so position 5 is row 4 here. Unknown or special positions below 1
  // become -1, no current row.
  current_ = pos >= 1 ? pos - 1 : -1;
  current_mark_ = 0;
  db::Recordset::Bookmark mark = 0;
  if (current_ >= 0 && rs_->GetBookmarkAt(pos, mark).ok()) current_mark_ = static_cast<long>(mark);
  if (current_ >= 0 && scroll_into_view) {
    // Moves the view no further than needed. With 10 rows visible and top_ at 0, a move to row 12
    // sets top_ to 3, which puts row 12 on the last full line.
    int vis = std::max(1, VisibleRows());
    if (current_ < top_) top_ = current_;
    else if (current_ >= top_ + vis) top_ = current_ - vis + 1;
  }
  clamp_view();
  update_scroll_bars();
  // A changed left_ shifts the columns, so the row-wise repaint would not be enough.
  if (left_ == left_before) redraw_rows(current_before, top_before);
  else redraw();
  tell_change();
}

// A move of the current row changes two rows of the grid, and a few rows scrolled into view:
// the rows that stay are moved on the screen as they are, and only the changed ones repaint.
void DataGrid::redraw_rows(long current_before, long top_before) {
  if (!hwnd_) return;
  RECT pending{};
  const long shift = top_ - top_before;
  // With an update still pending, scrolling would carry outdated pixels along, and a shift of a
  // whole view or more leaves no row to keep. Both cases repaint everything.
  if (GetUpdateRect(hwnd_, &pending, FALSE) || std::labs(shift) >= std::max(1, VisibleRows())) return redraw();
  if (shift != 0) {
    RECT rows{0, header_px(), client_w_px(), client_h_px()};
    // A larger top_ moves the rows up, hence the minus sign: going from 0 to 3 with rows of 17
    // pixels scrolls by -51. The header lies outside the rectangle and stays, and the strip
    // uncovered is invalidated.
    ScrollWindowEx(hwnd_, 0, static_cast<int>(-shift * row_px()), &rows, &rows, nullptr, nullptr, SW_INVALIDATE);
  }
  // The old and the new current row change their highlight. Both places are worked out from the
  // new top_, because the old row has already moved with the scroll. A row of -1 fails the first
  // test.
  for (long row : {current_before, current_}) {
    if (row < top_) continue;
    const long y = header_px() + (row - top_) * row_px();
    if (y >= client_h_px()) continue;
    RECT r{0, static_cast<int>(y), client_w_px(), static_cast<int>(y + row_px())};
    InvalidateRect(hwnd_, &r, FALSE);
  }
}

void DataGrid::tell_change() {
  if (current_mark_ == 0) {
    told_mark_ = 0;  // coming back to any row is a change
    return;
  }
  if (current_mark_ == told_mark_ && col_ == told_col_) return;
  // The event carries the cell being left, with mark 0 when there was none. The told_ values are
  // updated before firing, so a handler that moves the row again is compared with the new cell and
  // the same change is not told twice.
  RowColChange e{told_mark_, told_col_};
  told_mark_ = current_mark_;
  told_col_ = col_;
  fire(*this, e);
}

DataGrid::Column& DataGrid::Columns(int index) {
  if (index < 0 || index >= ColumnCount()) {
    // Reset on each call, so nothing left from an earlier use of the placeholder shows up.
    missing_ = Column{};
    return missing_;
  }
  return columns_[index];
}

// ---------------------------------------------------------------------------------------------
// Rows, the current cell and the view

long DataGrid::RowCount() const { return rs_ ? rs_->RecordCount() : 0; }

long DataGrid::CurrentRow() const { return current_; }

bool DataGrid::Col(int index) {
  if (!usable() || index < 0 || index >= ColumnCount()) return false;
  col_ = index;
  redraw();
  tell_change();
  return true;
}

long DataGrid::Bookmark() const { return current_mark_; }

bool DataGrid::Bookmark(long bookmark) {
  if (!usable() || !rs_ || bookmark <= 0) return false;
  // Only the record set's cursor is moved here; current_ and current_mark_ follow when the grid
  // hears of the move.
  return rs_->SetBookmark(static_cast<db::Recordset::Bookmark>(bookmark)).ok();
}

// Moves the view by whole columns and rows and leaves the current cell alone. A step past either
// end is cut back and still succeeds. The Scroll event is left to scrolling by the user.
bool DataGrid::Scroll(int cols, int rows) {
  if (!usable() || !rs_) return false;
  left_ += cols;
  top_ += rows;
  clamp_view();
  update_scroll_bars();
  redraw();
  return true;
}

std::string DataGrid::CellText(long row, int col) const {
  if (!rs_ || col < 0 || col >= ColumnCount()) return {};
  db::Value v;
  if (!rs_->GetAt(row + 1, static_cast<std::size_t>(col), v).ok()) return {};
  std::string text = v.ToText();
  if (v.kind() == db::Value::Kind::Binary) {
    // Raw bytes show up to their first NUL, as far as a cell goes.
    text = text.substr(0, std::min(text.find('\0'), kMaxCellChars));
  } else if (text.size() > kMaxCellChars) {
    text.resize(kMaxCellChars);
  }
  return text;
}

// The text height plus 4 pixels, at least 8: a height of 13 gives 17. Painting and hit testing ask
// for this constantly, so the result is kept until the font or the screen scale differs from those
// it was measured with.
int DataGrid::row_px() const {
  const Font& f = p_.font;
  RowMeasure& m = row_measure_;
  if (m.px > 0 && m.twips_per_pixel == TwipsPerPixel() && m.font.Name == f.Name && m.font.Size == f.Size &&
      m.font.Bold == f.Bold && m.font.Italic == f.Italic && m.font.Underline == f.Underline)
    return m.px;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, const_cast<DataGrid*>(this)->font_handle());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The old font goes back before the DC is released, as a shared DC must be returned with its
  // original objects.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  m = {f, TwipsPerPixel(), std::max(8, static_cast<int>(tm.tmHeight) + 4)};
  return m.px;
}

int DataGrid::header_px() const { return row_px(); }

int DataGrid::col_px(int col) const {
  double w = columns_[col].width_;
  // A narrow column keeps at least one pixel, so 0 means hidden and nothing else.
  return w > 0 ? std::max(1, detail::px(w)) : 0;
}

int DataGrid::client_w_px() const {
  RECT rc{};
  if (hwnd_ && GetClientRect(hwnd_, &rc)) return rc.right;
  // Before there is a window the size is estimated from the stored width: 6000 twips at 15 per
  // pixel is 400, giving 396.
  return std::max(0, detail::px(p_.width) - 4);
}

int DataGrid::client_h_px() const {
  RECT rc{};
  if (hwnd_ && GetClientRect(hwnd_, &rc)) return rc.bottom;
  return std::max(0, detail::px(p_.height) - 4);
}

// Counts full rows only: 200 pixels with a header and rows of 17 give 183 / 17 = 10, and the
// cut-off eleventh is left out. The result can be 0, so callers that page or scroll raise it to 1.
int DataGrid::VisibleRows() const { return std::max(0, (client_h_px() - header_px()) / row_px()); }

void DataGrid::clamp_view() {
  long rows = RowCount();
  // With 25 rows and 10 visible the last allowed top_ is 15, which fills the view exactly. If the
  // rows fit, it is 0. Columns may scroll until just the last one starts the view.
  long max_top = std::max(0L, rows - std::max(1, VisibleRows()));
  top_ = std::clamp(top_, 0L, max_top);
  left_ = std::clamp(left_, 0, std::max(0, ColumnCount() - 1));
}

void DataGrid::column_changed() {
  clamp_view();
  update_scroll_bars();
  redraw();
}

void DataGrid::update_scroll_bars() {
  if (!hwnd_ || updating_) return;
  updating_ = true;  // showing or hiding a bar resizes the client area and comes back here
  // A range of 0 to 0 with page 1 has nothing to scroll, and Windows hides such a bar. These
  // values stand unless the rows or columns do not fit.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 1, 0, 0};
  long rows = RowCount();
  int vis = VisibleRows();
  if (rows > vis) {
    // Windows limits the position to nMax - nPage + 1: for 25 rows and 10 visible that is 24 - 10
    // + 1 = 15, the same limit as in clamp_view().
    si.nMax = static_cast<int>(rows - 1);
    si.nPage = static_cast<UINT>(std::max(1, vis));
    si.nPos = static_cast<int>(top_);
  }
  show_bar(SB_VERT, si);
  SCROLLINFO sh{sizeof sh, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 1, 0, 0};
  long total = 0;
  // Sums the columns from the first, not from left_, so the bar does not vanish once the user has
  // scrolled right.
  for (int c = 0; c < ColumnCount(); ++c) total += col_px(c);
  if (total > client_w_px()) {
    sh.nMax = ColumnCount() - 1;
    sh.nPos = left_;
  }
  show_bar(SB_HORZ, sh);
  updating_ = false;
}

// Setting a bar redraws the window's frame, which costs more than the rest of a row change: a
// bar whose range, page and position stay is left alone, and a new position is drawn only when
// the thumb lands on other pixels (with a thousand rows it moves every few rows).
void DataGrid::show_bar(int bar, const SCROLLINFO& si) {
  Bar& shown = bars_[bar == SB_VERT ? 0 : 1];
  const Bar now{si.nMax, static_cast<int>(si.nPage), si.nPos};
  if (shown == now) return;
  const bool only_moved = shown.max == now.max && shown.page == now.page;
  shown = now;
  const LONG id = bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL;
  SCROLLBARINFO after{};
  after.cbSize = sizeof(SCROLLBARINFO);
  Thumb& thumb = thumbs_[bar == SB_VERT ? 0 : 1];
  if (only_moved && thumb.known) {
    // Sets the position without drawing, so that the thumb's new place can be read and compared
    // with the one on the screen.
    SetScrollInfo(hwnd_, bar, &si, FALSE);
    if (!GetScrollBarInfo(hwnd_, id, &after)) {
      thumb.known = false;
      RedrawWindow(hwnd_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      return;
    }
    if (after.xyThumbTop == thumb.top && after.xyThumbBottom == thumb.bottom) return;
    thumb = {true, after.xyThumbTop, after.xyThumbBottom};
    // Only this bar is drawn again (setting it once more, now with redrawing, draws the bar
    // alone): the rows, the frame and the other bar keep what they show.
    SetScrollInfo(hwnd_, bar, &si, TRUE);
    return;
  }
  SetScrollInfo(hwnd_, bar, &si, TRUE);
  // The thumb's place is remembered as drawn; if it cannot be read, the next move takes this full
  // path again.
  thumb.known = GetScrollBarInfo(hwnd_, id, &after) != 0;
  thumb.top = after.xyThumbTop;
  thumb.bottom = after.xyThumbBottom;
}

void DataGrid::redraw() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

// Gives nothing for a column that is scrolled out, hidden or out of range. The right edge may
// reach past the client area when the column is cut off.
std::optional<RECT> DataGrid::HeaderRect(int col) const {
  if (col < left_ || col >= ColumnCount() || col_px(col) == 0) return std::nullopt;
  int x = 0;
  for (int c = left_; c < col; ++c) x += col_px(c);
  if (x >= client_w_px()) return std::nullopt;
  return RECT{x, 0, x + col_px(col), header_px()};
}

std::optional<RECT> DataGrid::CellRect(long row, int col) const {
  auto head = HeaderRect(col);
  if (!head || row < top_ || row >= RowCount()) return std::nullopt;
  // With top_ 3 and rows of 17 pixels, row 5 starts at 17 + 2 * 17 = 51. A row cut off at the
  // bottom still gets its full rectangle.
  int y = header_px() + static_cast<int>(row - top_) * row_px();
  if (y >= client_h_px()) return std::nullopt;
  return RECT{head->left, y, head->right, y + row_px()};
}

// Finds the cell or header under a point, the reverse of CellRect(). False means right of the last
// column or below the last row, and in the latter case row and col are still filled in.
bool DataGrid::hit(int x, int y, long& row, int& col, bool& header) const {
  col = -1;
  for (int c = left_, left = 0; c < ColumnCount() && left <= x; ++c) {
    int w = col_px(c);
    // A hidden column has w = 0 and cannot satisfy this test.
    if (x >= left && x < left + w) col = c;
    left += w;
  }
  if (col < 0) return false;
  header = y < header_px();
  // With top_ 3 and rows of 17 pixels, y = 60 gives 3 + 43 / 17 = row 5.
  row = header ? -1 : top_ + (y - header_px()) / row_px();
  return header || row < RowCount();
}

// ---------------------------------------------------------------------------------------------
// Window

void DataGrid::create_window() {
  if (make_window(detail::kClass, WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, "")) {
    // Without the reset show_bar() could take the old window's values for what the new one shows
    // and skip setting it.
    bars_[0] = bars_[1] = Bar{};  // a new window shows its bars as created
    thumbs_[0] = thumbs_[1] = Thumb{};
    clamp_view();
    update_scroll_bars();
  }
}

void DataGrid::paint(HDC target) {
  const int w = client_w_px(), h = client_h_px();
  if (w <= 0 || h <= 0) return;
  // Only the rows across the place to be painted are drawn.
  const RECT all{0, 0, w, h};
  RECT box{};
  // If the clip box cannot be had or misses the client area, the whole client area is drawn.
  if (GetClipBox(target, &box) == ERROR || !IntersectRect(&box, &box, &all)) box = all;
  // Drawn off screen and put up at once, so scrolling does not flicker; the image is kept for the
  // next paint, which comes with every row change.
  if (!canvas_ || canvas_.width() < w || canvas_.height() < h)
    canvas_ = gdi::MemoryImage(std::max(w, canvas_.width()), std::max(h, canvas_.height()));
  if (!canvas_) return;
  HDC dc = canvas_.dc();
  gdi::Selection with_font(dc, font_handle());
  gdi::Pen grid_pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
  // Declared after the pen and so undone before it: a pen must not be deleted while it is selected
  // into a DC.
  gdi::Selection with_pen(dc, grid_pen.get());
  SetBkMode(dc, TRANSPARENT);

  gdi::Fill(dc, box, ResolveColor(p_.back));
  const int hh = header_px(), rh = row_px();
  const UINT text_flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  const bool with_header = box.top < hh;
  if (with_header) fill(dc, RECT{0, 0, w, hh}, COLOR_BTNFACE);
  const long rows = RowCount();
  // The first row reaching into the box, and where it lies.
  const long skip = box.top > hh ? (box.top - hh) / rh : 0;
  const long first = top_ + skip;
  const int first_y = hh + static_cast<int>(skip) * rh;
  int x = 0;
  for (int c = left_; c < ColumnCount() && x < w; ++c) {
    const int cw = col_px(c);
    if (cw == 0) continue;
    // Columns beside the box are not drawn, but x still has to advance past them.
    if (x + cw > box.left && x < box.right) {
      if (with_header) {
        RECT head{x, 0, x + cw, hh};
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT text{head.left + 3, head.top, head.right - 3, head.bottom};
        DrawTextA(dc, columns_[c].caption_.c_str(), -1, &text, text_flags);
      }
      int y = first_y;
      for (long r = first; r < rows && y < h && y < box.bottom; ++r, y += rh) {
        RECT cell{x, y, x + cw, y + rh};
        const bool current = r == current_;
        if (current) fill(dc, cell, COLOR_HIGHLIGHT);
        SetTextColor(dc, current ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ResolveColor(p_.fore));
        RECT t{cell.left + 3, cell.top, cell.right - 3, cell.bottom};
        DrawTextA(dc, CellText(r, c).c_str(), -1, &t, text_flags);
        hline(dc, x, x + cw, y + rh - 1);
      }
      // The column line ends with the last row, not at the window's bottom: 3 rows of 17 below the
      // header end at 68. The + 1 counts the row cut off at the bottom.
      int end = hh + static_cast<int>(std::max(0L, std::min<long>(rows - top_, (h - hh) / rh + 1))) * rh;
      vline(dc, x + cw - 1, 0, std::min(h, end));
    }
    x += cw;
  }
  if (with_header) hline(dc, 0, std::min(w, x), hh - 1);

  // Outside the box the kept image may still hold an earlier paint, so only the box is copied.
  BitBlt(target, box.left, box.top, box.right - box.left, box.bottom - box.top, dc, box.left, box.top, SRCCOPY);
}

// The horizontal codes have the same values as the vertical ones, so one switch serves both bars.
// Steps past an end are cut back by clamp_view(), which is why SB_BOTTOM can simply ask for
// INT_MAX.
void DataGrid::scrolled_by_user(int bar, int code) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd_, bar, &si);
  const long page = bar == SB_VERT ? std::max(1, VisibleRows()) : 1;
  const long before = bar == SB_VERT ? top_ : left_;
  long pos = before;
  switch (code) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    // nTrackPos has the full 32 bits, whereas the position in the message itself has 16 and would
    // wrap in a long record set.
    case SB_THUMBTRACK: case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = INT_MAX; break;
    default: return;
  }
  if (bar == SB_VERT) top_ = pos;
  else left_ = static_cast<int>(std::clamp(pos, 0L, static_cast<long>(INT_MAX)));
  clamp_view();
  update_scroll_bars();
  redraw();
  // Compared after clamping, so pushing on against an end fires nothing.
  if ((bar == SB_VERT ? top_ : left_) != before) fire(*this, forms::Scroll{});
}

bool DataGrid::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  switch (m) {
    case WM_ERASEBKGND:
      // Claims the background as erased, since paint() covers the whole area and erasing first
      // would flicker.
      r = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      paint(dc);
      EndPaint(hwnd_, &ps);
      r = 0;
      return true;
    }
    case WM_PRINTCLIENT:
      paint(reinterpret_cast<HDC>(w));
      r = 0;
      return true;
    case WM_SIZE:
      thumbs_[0] = thumbs_[1] = Thumb{};  // the bars' tracks changed their length
      clamp_view();
      update_scroll_bars();
      redraw();
      return false;
    case WM_VSCROLL:
    case WM_HSCROLL:
      // Messages from the window's own bars have l at 0; a separate scroll bar control would send
      // its handle.
      if (l == 0) {
        scrolled_by_user(m == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(w));
        r = 0;
        return true;
      }
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      long row = -1;
      int col = -1;
      bool header = false;
      // The cell is determined before the focus moves, because focus handlers run inside that call
      // and could change the view under the mouse.
      const bool on_cell = hit(GET_X_LPARAM(l), GET_Y_LPARAM(l), row, col, header);
      header_press_ = on_cell && header;
      if (GetFocus() != hwnd_) ::SetFocus(hwnd_);
      if (on_cell && header) {
        fire(*this, HeadClick{col});
      } else if (on_cell && rs_) {
        // Set before the row moves, so that a click changing both row and column is told as one
        // change.
        col_ = col;
        if (row != current_) rs_->SetAbsolutePosition(row + 1);  // the move comes back as Moved
        else follow_cursor(false);
      }
      // Handlers of the events above may have closed the control; the press then goes no further.
      if (!alive_ || !hwnd_) return true;
      return Control::message(m, w, l, r);
    }
    case WM_LBUTTONUP: {
      bool handled = Control::message(m, w, l, r);
      // Cleared after the release is handled, so that code run for it can still tell a header
      // press.
      header_press_ = false;
      return handled;
    }
    case WM_GETDLGCODE:
      // Otherwise dialog navigation would use the arrow keys to move the focus to another control.
      r = DLGC_WANTARROWS;
      return true;
    case WM_KEYDOWN: {
      if (Control::message(m, w, l, r)) return true;  // the handler took the key
      if (!rs_ || !alive_) return false;
      const long rows = RowCount(), page = std::max(1, VisibleRows());
      // Without a current row the keys count from the first one.
      long target = current_ < 0 ? 0 : current_;
      switch (w) {
        case VK_UP: target -= 1; break;
        case VK_DOWN: target += 1; break;
        case VK_PRIOR: target -= page; break;
        case VK_NEXT: target += page; break;
        case VK_HOME: target = 0; break;
        case VK_END: target = rows - 1; break;
        case VK_LEFT: if (col_ > 0) Col(col_ - 1); return false;
        case VK_RIGHT: if (col_ + 1 < ColumnCount()) Col(col_ + 1); return false;
        default: return false;
      }
      // Page Down from row 20 of 25 with a page of 10 asks for 30 and lands on 24, which is
      // position 25 in the record set.
      target = std::clamp(target, 0L, rows - 1);
      if (rows > 0 && target != current_) rs_->SetAbsolutePosition(target + 1);
      return false;
    }
    default:
      return Control::message(m, w, l, r);
  }
}

}  // namespace forms

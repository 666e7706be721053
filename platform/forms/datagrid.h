// A grid bound to a record set: one column per field, headed by the field's name, one row per
// record. The grid holds no copy of the data: it paints the rows in view straight from the record
// set, so thousands of rows and columns cost no windows and no memory of their own.
//
// The grid's current row is the record set's current row, both ways: a click on a row moves the
// record set there, and any move of the record set (by code, a delete, an added row) selects that
// row and scrolls it into view. RowColChange tells each change of the current row or column.
//
// The grid holds the record set by its address: the record set must stay where it is (not be
// destroyed or moved from) while bound. Unbind (DataSource(nullptr)) or destroy the grid first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/recordset.h"
#include "forms/forms.h"

namespace forms {

class DataGrid : public Control {
 public:
  // One column of the grid. A width of 0 hides the column.
  class Column {
   public:
    const std::string& Caption() const { return caption_; }
    bool Caption(std::string text);
    double Width() const { return width_; }  // twips
    bool Width(double twips);                // refused below 0
    bool Exists() const { return grid_ != nullptr; }

   private:
    friend class DataGrid;
    DataGrid* grid_ = nullptr;  // null: the stand-in for a missing column
    std::string caption_;
    double width_ = 0;
  };

  static constexpr double kDefaultColumnWidth = 1500;  // twips

  DataGrid(Form* form, Container* container = nullptr);
  ~DataGrid() override;

  // Binds to a record set, or unbinds with nullptr. The columns are rebuilt from the record set's
  // fields (captions and widths set before are dropped), and rebuilt again whenever it reopens.
  db::Recordset* DataSource() const { return rs_; }
  bool DataSource(db::Recordset* rs);

  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  // A missing column gives a stand-in: its sets fail, it reads as empty.
  Column& Columns(int index);

  long RowCount() const;      // rows of the bound record set
  long CurrentRow() const;    // 0-based, -1 when the record set stands on no row
  int Col() const { return col_; }
  bool Col(int index);        // the current column; RowColChange when it changes
  long TopRow() const { return top_; }   // first row in view, 0-based
  int LeftCol() const { return left_; }  // first column in view
  int VisibleRows() const;    // rows that fit wholly below the header
  // Scrolls the view by columns and rows without moving the current row; false when unbound.
  bool Scroll(int cols, int rows);

  // The record set's bookmark of the current row; 0 when there is none.
  long Bookmark() const;
  bool Bookmark(long bookmark);  // moves the record set to that row

  // The text a cell shows; empty outside the rows and columns.
  std::string CellText(long row, int col) const;
  // Where a cell or a header is drawn now, in client pixels; nothing when it is out of view or hidden.
  std::optional<RECT> CellRect(long row, int col) const;
  std::optional<RECT> HeaderRect(int col) const;

 protected:
  void create_window() override;
  bool message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  bool clicks_from_mouse() const override { return !header_press_; }

 private:
  void unbind();
  void heard(db::Recordset::Notice notice);
  void build_columns();
  void follow_cursor(bool scroll_into_view);
  void redraw_rows(long current_before, long top_before);
  void tell_change();
  void column_changed();
  void update_scroll_bars();
  void show_bar(int bar, const SCROLLINFO& si);
  void clamp_view();
  int row_px() const;
  int header_px() const;
  int col_px(int col) const;
  int client_w_px() const;
  int client_h_px() const;
  void paint(HDC dc);
  void redraw();
  bool hit(int x, int y, long& row, int& col, bool& header) const;
  void scrolled_by_user(int bar, int code);

  // The row height measured last and the font and scale it was measured for: a row change asks
  // for it many times, and measuring needs the screen's context.
  struct RowMeasure {
    Font font;
    double twips_per_pixel = 0;
    int px = 0;
  };
  mutable RowMeasure row_measure_;
  gdi::MemoryImage canvas_;  // where paint draws before putting the rows up
  db::Recordset* rs_ = nullptr;
  int listen_id_ = 0;
  std::vector<Column> columns_;
  Column missing_;
  long current_ = -1;       // row the grid shows as current
  long current_mark_ = 0;   // its bookmark, for RowColChange's LastRow
  int col_ = 0;
  long top_ = 0;
  int left_ = 0;
  long told_mark_ = 0;  // the cell RowColChange told last: bookmark (0 none) and column
  int told_col_ = 0;
  bool header_press_ = false;
  bool updating_ = false;
  // What each scroll bar (vertical, horizontal) was last set to; max -1: not set on this window.
  struct Bar {
    int max = -1, page = -1, pos = -1;
    bool operator==(const Bar&) const = default;
  };
  Bar bars_[2];
  // Where each bar's thumb was drawn last, in pixels, when known.
  struct Thumb {
    bool known = false;
    int top = 0, bottom = 0;
  };
  Thumb thumbs_[2];
};

}  // namespace forms

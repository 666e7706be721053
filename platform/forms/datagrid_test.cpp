// The data grid over record sets built in memory: columns, the current row in both directions,
// refresh on deletes and added rows, events from window messages, scrolling, rebinding, and the
// sizes the label queue reaches.
#include "forms/datagrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/globals.h"
#include "forms/test_bitmap.h"
#include "tests/screen.h"

namespace {

std::vector<std::string> journal;

class frmGrid : public forms::Form {
 public:
  forms::DataGrid grid{this};
  frmGrid() {
    Width(8000);
    Height(5000);
    grid.Move(0, 0, 7000, 3000);
    grid.on.RowColChange = [](long last_row, int last_col) {
      journal.push_back("RowColChange(" + std::to_string(last_row) + "," + std::to_string(last_col) + ")");
    };
    grid.on.HeadClick = [](int col) { journal.push_back("HeadClick(" + std::to_string(col) + ")"); };
    grid.on.MouseDown = [](int b, int, double, double) { journal.push_back("MouseDown:" + std::to_string(b)); };
    grid.on.MouseUp = [](int b, int, double, double) { journal.push_back("MouseUp:" + std::to_string(b)); };
    grid.on.MouseMove = [](int, int, double, double) { journal.push_back("MouseMove"); };
    grid.on.Click = [] { journal.push_back("Click"); };
    grid.on.DblClick = [] { journal.push_back("DblClick"); };
    grid.on.Scroll = [] { journal.push_back("Scroll"); };
  }
};

// Columns "Nr", "Name", "Ort"; rows Nr "1".."n", Name "Name i", Ort null; the cursor on row 1.
void Fill(db::Recordset& rs, int n) {
  std::vector<db::Recordset::Column> cols{{"Nr"}, {"Name"}, {"Ort"}};
  std::vector<db::Recordset::Row> rows;
  for (int i = 1; i <= n; ++i)
    rows.push_back({db::Value::Text(std::to_string(i)), db::Value::Text("Name " + std::to_string(i)), db::Value()});
  rs.Open(std::move(cols), std::move(rows));
}

long MarkOf(const db::Recordset& rs) {
  db::Recordset::Bookmark b = 0;
  return rs.GetBookmark(b).ok() ? static_cast<long>(b) : 0;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The grid as it paints itself, into a bitmap of its client size.
COLORREF PixelAt(forms::DataGrid& grid, POINT p) {
  return GetPixel(forms::test::PrintedClient(grid.window()).dc(), p.x, p.y);
}

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::set_error_sink([](const std::string& e) { ADD_FAILURE() << e; });
    ASSERT_TRUE(f.Load());
    Fill(rs, 40);
    ASSERT_TRUE(f.grid.DataSource(&rs));
    journal.clear();
  }
  void TearDown() override {
    f.grid.DataSource(nullptr);
    f.Unload();
    forms::set_error_sink(nullptr);
  }
  void Send(UINT m, POINT p) {
    SendMessageA(f.grid.window(), m, m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK ? MK_LBUTTON : 0,
                 MAKELPARAM(p.x, p.y));
  }
  frmGrid f;
  db::Recordset rs;
};

TEST_F(GridTest, ShowsEveryFieldAsAColumnHeadedByItsNameAndEveryRecordAsARow) {
  auto& g = f.grid;
  ASSERT_EQ(g.ColumnCount(), 3);
  EXPECT_EQ(g.Columns(0).Caption(), "Nr");
  EXPECT_EQ(g.Columns(2).Caption(), "Ort");
  EXPECT_EQ(g.RowCount(), 40);
  EXPECT_EQ(g.CellText(0, 1), "Name 1");
  EXPECT_EQ(g.CellText(39, 0), "40");
  EXPECT_EQ(g.CellText(40, 0), "");
  EXPECT_EQ(g.Columns(0).Width(), forms::DataGrid::kDefaultColumnWidth);

  EXPECT_TRUE(g.Columns(0).Caption("Nummer"));
  EXPECT_EQ(g.Columns(0).Caption(), "Nummer");
  // A missing column refuses everything, as the caller's "does the grid have that many columns" test needs.
  EXPECT_FALSE(g.Columns(3).Exists());
  EXPECT_FALSE(g.Columns(3).Caption("x"));
  EXPECT_FALSE(g.Columns(-1).Width(100));
  EXPECT_FALSE(g.Columns(1).Width(-1));

  // Width 0 hides a column: the next one takes its place on the screen.
  const RECT name = *g.HeaderRect(1);
  ASSERT_TRUE(g.Columns(1).Width(0));
  EXPECT_FALSE(g.HeaderRect(1));
  EXPECT_FALSE(g.CellRect(0, 1));
  EXPECT_EQ(g.HeaderRect(2)->left, name.left);
  ASSERT_TRUE(g.Columns(1).Width(750));
  EXPECT_EQ(g.HeaderRect(1)->right - g.HeaderRect(1)->left, 50);  // 15 twips a pixel
  EXPECT_EQ(g.HeaderRect(2)->left, name.left + 50);
}

TEST_F(GridTest, TheCurrentRowFollowsTheRecordSet) {
  auto& g = f.grid;
  const int vis = g.VisibleRows();
  ASSERT_GT(vis, 2);
  ASSERT_LT(vis, 40);
  struct Case {
    const char* what;
    std::function<void()> move;
    long row, top;
  } cases[] = {
      {"next", [&] { rs.MoveNext(); }, 1, 0},
      {"last: scrolled into view", [&] { rs.MoveLast(); }, 39, 40 - vis},
      {"first", [&] { rs.MoveFirst(); }, 0, 0},
      {"by position", [&] { rs.SetAbsolutePosition(vis + 1); }, vis, 1},
      {"before the first: no current row, the view stays", [&] { rs.MoveFirst(); rs.MovePrevious(); }, -1, 0},
      {"by the grid's bookmark", [&] { rs.MoveLast(); long m = MarkOf(rs); rs.MoveFirst(); g.Bookmark(m); }, 39, 40 - vis},
  };
  for (auto& c : cases) {
    c.move();
    EXPECT_EQ(g.CurrentRow(), c.row) << c.what;
    EXPECT_EQ(g.TopRow(), c.top) << c.what;
    EXPECT_EQ(g.Bookmark(), MarkOf(rs)) << c.what;
  }
  // Each move to another row is told once, with the row it left; staying on no row is not told.
  journal.clear();
  rs.MoveFirst();
  long first = MarkOf(rs);
  rs.MoveNext();
  rs.Move(0);
  rs.MoveFirst();
  rs.MovePrevious();
  EXPECT_EQ(journal, (std::vector<std::string>{"RowColChange(40,0)", "RowColChange(" + std::to_string(first) + ",0)",
                                               "RowColChange(" + std::to_string(first + 1) + ",0)"}));
  EXPECT_EQ(g.Bookmark(), 0);
}

// Messages as the mouse sends them: a click on a row moves the record set there, a click on a
// header tells the column and moves nothing.
TEST_F(GridTest, ClicksMoveTheRecordSetAndTellHeadersAndCells) {
  auto& g = f.grid;
  const long first = MarkOf(rs);
  const POINT row3_name = Centre(*g.CellRect(2, 1));
  const POINT row3_nr = Centre(*g.CellRect(2, 0));
  const POINT head_ort = Centre(*g.HeaderRect(2));
  struct Case {
    const char* what;
    std::vector<std::pair<UINT, POINT>> messages;
    std::vector<std::string> events;
    long position;
    int col;
  } cases[] = {
      {"click on a row",
       {{WM_LBUTTONDOWN, row3_name}, {WM_LBUTTONUP, row3_name}},
       {"RowColChange(" + std::to_string(first) + ",0)", "MouseDown:1", "MouseUp:1", "Click"}, 3, 1},
      {"click on another column of the same row",
       {{WM_LBUTTONDOWN, row3_nr}, {WM_LBUTTONUP, row3_nr}},
       {"RowColChange(" + std::to_string(first + 2) + ",1)", "MouseDown:1", "MouseUp:1", "Click"}, 3, 0},
      {"click on a header", {{WM_LBUTTONDOWN, head_ort}, {WM_LBUTTONUP, head_ort}},
       {"HeadClick(2)", "MouseDown:1", "MouseUp:1"}, 3, 0},
      {"double click on the current cell",
       {{WM_LBUTTONDOWN, row3_nr}, {WM_LBUTTONUP, row3_nr}, {WM_LBUTTONDBLCLK, row3_nr}, {WM_LBUTTONUP, row3_nr}},
       {"MouseDown:1", "MouseUp:1", "Click", "DblClick", "MouseUp:1"}, 3, 0},
      {"mouse moves", {{WM_MOUSEMOVE, {5, 5}}, {WM_MOUSEMOVE, {6, 5}}}, {"MouseMove", "MouseMove"}, 3, 0},
  };
  for (auto& c : cases) {
    journal.clear();
    for (auto& [m, p] : c.messages) Send(m, p);
    EXPECT_EQ(journal, c.events) << c.what;
    EXPECT_EQ(rs.AbsolutePosition(), c.position) << c.what;
    EXPECT_EQ(g.Col(), c.col) << c.what;
  }
  // Keys move the record set as well, within its rows.
  struct Key {
    WPARAM key;
    long position;
    int col;
  } keys[] = {{VK_DOWN, 4, 0}, {VK_UP, 3, 0}, {VK_RIGHT, 3, 1}, {VK_END, 40, 1}, {VK_DOWN, 40, 1}, {VK_HOME, 1, 1}};
  for (auto& k : keys) {
    SendMessageA(g.window(), WM_KEYDOWN, k.key, 0);
    EXPECT_EQ(rs.AbsolutePosition(), k.position) << k.key;
    EXPECT_EQ(g.Col(), k.col) << k.key;
  }
}

TEST_F(GridTest, DeletesAndAddedRowsShowAtOnce) {
  auto& g = f.grid;
  rs.SetAbsolutePosition(2);
  ASSERT_TRUE(rs.Delete().ok());
  EXPECT_EQ(g.RowCount(), 39);
  EXPECT_EQ(g.CellText(1, 0), "3");
  EXPECT_EQ(g.CurrentRow(), -1);  // the cursor stands on the gap until it moves
  rs.MoveNext();
  EXPECT_EQ(g.CurrentRow(), 1);
  EXPECT_EQ(g.CellText(1, 0), "3");

  ASSERT_TRUE(rs.AddNew().ok());
  ASSERT_TRUE(rs.Set("Nr", db::Value::Text("neu")).ok());
  ASSERT_TRUE(rs.Update().ok());
  EXPECT_EQ(g.RowCount(), 40);
  EXPECT_EQ(g.CurrentRow(), 39);
  EXPECT_EQ(g.TopRow(), 40 - g.VisibleRows());
  EXPECT_EQ(g.CellText(39, 0), "neu");
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(g.window(), SB_VERT, &si));
  EXPECT_EQ(si.nMax, 39);
  EXPECT_EQ(si.nPos, g.TopRow());
}

// The current row is painted in the highlight colour, other rows on the grid's background.
TEST_F(GridTest, PaintsTheCurrentRowHighlighted) {
  auto& g = f.grid;
  rs.SetAbsolutePosition(2);
  const POINT current = Centre(*g.CellRect(1, 2)), other = Centre(*g.CellRect(2, 2));  // "Ort" is null: no text
  EXPECT_EQ(PixelAt(g, current), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(PixelAt(g, other), forms::ResolveColor(g.BackColor()));
  rs.MoveNext();
  EXPECT_EQ(PixelAt(g, other), GetSysColor(COLOR_HIGHLIGHT));
}

// The grid draws its vertical bar again only when the thumb lands on other pixels: after following
// the record set row by row, the bar on the screen is what a full redraw shows, and its thumb
// has left the top.
TEST_F(GridTest, TheScrollBarOnTheScreenFollowsTheRows) {
  auto& g = f.grid;
  f.Show();
  test::pump(100);
  auto bar = [&] {
    SCROLLBARINFO sb{};
    sb.cbSize = sizeof sb;
    EXPECT_TRUE(GetScrollBarInfo(g.window(), OBJID_VSCROLL, &sb));
    RECT w{};
    GetWindowRect(g.window(), &w);
    std::vector<COLORREF> column;
    HDC dc = GetWindowDC(g.window());
    const int x = (sb.rcScrollBar.left + sb.rcScrollBar.right) / 2 - w.left;
    for (int y = sb.rcScrollBar.top - w.top; y < sb.rcScrollBar.bottom - w.top; ++y) column.push_back(GetPixel(dc, x, y));
    ReleaseDC(g.window(), dc);
    return column;
  };
  const auto oben = bar();
  for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) forms::DoEvents();
  test::pump(100);
  const auto gefolgt = bar();
  RedrawWindow(g.window(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  test::pump(100);
  EXPECT_EQ(gefolgt, bar());
  EXPECT_NE(gefolgt, oben);
}

// A move of the current row repaints the rows it changes, and moves the rows that stay on the
// screen when it scrolls: a move within the view asks for no more than the two rows, and after
// moving down and up through the rows the screen shows what a full repaint draws.
TEST_F(GridTest, AMoveRepaintsOnlyTheRowsItChanges) {
  auto& g = f.grid;
  f.Show();
  test::pump(100);
  auto screen = [&] {
    RECT r{};
    GetClientRect(g.window(), &r);
    std::vector<COLORREF> pixels;
    HDC dc = GetDCEx(g.window(), nullptr, DCX_CACHE | DCX_PARENTCLIP);
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(g.window(), dc);
    return pixels;
  };
  auto printed = [&] {
    RECT r{};
    GetClientRect(g.window(), &r);
    auto image = forms::test::PrintedClient(g.window());
    std::vector<COLORREF> pixels;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) pixels.push_back(GetPixel(image.dc(), x, y));
    return pixels;
  };
  rs.SetAbsolutePosition(2);
  test::pump(100);
  RECT pending{};
  ASSERT_FALSE(GetUpdateRect(g.window(), &pending, FALSE));
  rs.MoveNext();
  ASSERT_TRUE(GetUpdateRect(g.window(), &pending, FALSE));
  EXPECT_EQ(pending.top, g.CellRect(1, 0)->top);
  EXPECT_EQ(pending.bottom, g.CellRect(2, 0)->bottom) << "the row left and the row reached";
  test::pump(100);
  EXPECT_EQ(screen(), printed());

  const auto oben = screen();
  for (int i = 0; i < 30; ++i) {
    rs.MoveNext();
    forms::DoEvents();
  }
  ASSERT_GT(g.TopRow(), 20);
  test::pump(100);
  const auto unten = screen();
  EXPECT_EQ(unten, printed()) << "scrolled down row by row";
  EXPECT_NE(unten, oben);
  for (int i = 0; i < 25; ++i) {
    rs.MovePrevious();
    forms::DoEvents();
  }
  test::pump(100);
  EXPECT_EQ(screen(), printed()) << "scrolled up row by row";
}

TEST_F(GridTest, ScrollsByRowsWithoutMovingTheCurrentRow) {
  auto& g = f.grid;
  const long max_top = 40 - g.VisibleRows();
  struct Case {
    int rows;
    long top;
  } cases[] = {{1, 1}, {1, 2}, {-1, 1}, {-5, 0}, {1000, max_top}, {1, max_top}};
  for (auto& c : cases) {
    EXPECT_TRUE(g.Scroll(0, c.rows));
    EXPECT_EQ(g.TopRow(), c.top) << c.rows;
    EXPECT_EQ(rs.AbsolutePosition(), 1);
  }
  EXPECT_FALSE(g.CellRect(0, 0));  // scrolled out of view
  EXPECT_TRUE(journal.empty());    // scrolling by code tells nothing

  // The scroll bar scrolls the view and tells it.
  g.Scroll(0, -1000);
  SendMessageA(g.window(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(g.TopRow(), 1);
  EXPECT_EQ(journal, std::vector<std::string>{"Scroll"});

  // A taller grid shows more rows; the view never runs past the last row.
  ASSERT_TRUE(g.Scroll(0, 1000));
  const int vis = g.VisibleRows();
  ASSERT_TRUE(g.Height(g.Height() + 10 * 15 * 20));
  EXPECT_GT(g.VisibleRows(), vis);
  EXPECT_EQ(g.TopRow(), 40 - g.VisibleRows());

  g.DataSource(nullptr);
  EXPECT_FALSE(g.Scroll(0, 1));
}

TEST_F(GridTest, UnbindingAndRebindingAndReopening) {
  auto& g = f.grid;
  ASSERT_TRUE(g.Columns(0).Caption("Nummer"));
  ASSERT_TRUE(g.DataSource(nullptr));
  EXPECT_EQ(g.ColumnCount(), 0);
  EXPECT_EQ(g.RowCount(), 0);
  EXPECT_EQ(g.CurrentRow(), -1);
  rs.MoveNext();
  EXPECT_TRUE(journal.empty());

  // Binding again rebuilds the columns from the fields: the caption set before is gone. The
  // record set's current row becomes the grid's, and that is told.
  ASSERT_TRUE(g.DataSource(&rs));
  EXPECT_EQ(g.Columns(0).Caption(), "Nr");
  EXPECT_EQ(g.CurrentRow(), 1);
  EXPECT_EQ(journal, std::vector<std::string>{"RowColChange(0,0)"});

  db::Recordset other;
  ASSERT_TRUE(other.AppendColumn("-").ok());
  ASSERT_TRUE(other.Open().ok());
  ASSERT_TRUE(g.DataSource(&other));
  EXPECT_EQ(g.ColumnCount(), 1);
  EXPECT_EQ(g.RowCount(), 0);
  rs.MoveNext();  // the first record set is no longer heard
  EXPECT_EQ(g.CurrentRow(), -1);

  // A record set that closes and opens again with other fields brings its new columns.
  ASSERT_TRUE(g.DataSource(&rs));
  rs.Close();
  EXPECT_EQ(g.ColumnCount(), 0);
  rs.Open({{"A"}, {"B"}}, {{db::Value::Text("a1"), db::Value::Text("b1")}});
  EXPECT_EQ(g.ColumnCount(), 2);
  EXPECT_EQ(g.Columns(1).Caption(), "B");
  EXPECT_EQ(g.CurrentRow(), 0);
  g.DataSource(nullptr);
}

// The label queue may have 1999 columns (numbered ones of a CSV file) or many thousand rows.
TEST_F(GridTest, CopesWithTheWidestAndLongestQueues) {
  auto& g = f.grid;
  db::Recordset wide;
  std::vector<db::Recordset::Column> cols;
  for (int i = 1; i <= 1999; ++i) cols.push_back({std::to_string(i)});
  std::vector<db::Recordset::Row> rows(3, db::Recordset::Row(1999, db::Value::Text("x")));
  rows[2][1998] = db::Value::Text("letzte");
  wide.Open(std::move(cols), std::move(rows));
  ASSERT_TRUE(g.DataSource(&wide));
  EXPECT_EQ(g.ColumnCount(), 1999);
  EXPECT_EQ(g.Columns(1998).Caption(), "1999");
  EXPECT_FALSE(g.HeaderRect(1998));
  ASSERT_TRUE(g.Scroll(1998, 0));
  EXPECT_EQ(g.LeftCol(), 1998);
  ASSERT_TRUE(g.HeaderRect(1998));
  EXPECT_EQ(g.HeaderRect(1998)->left, 0);
  EXPECT_EQ(g.CellText(2, 1998), "letzte");
  EXPECT_EQ(PixelAt(g, {g.CellRect(0, 1998)->right - 2, g.CellRect(0, 1998)->top + 2}),
            GetSysColor(COLOR_HIGHLIGHT));

  db::Recordset longest;
  std::vector<db::Recordset::Row> many;
  for (int i = 1; i <= 10000; ++i) many.push_back({db::Value::Number(i)});
  longest.Open({{"Nr", db::Value::Kind::Number}}, std::move(many));
  ASSERT_TRUE(g.DataSource(&longest));
  ASSERT_TRUE(longest.MoveLast().ok());
  EXPECT_EQ(g.CurrentRow(), 9999);
  EXPECT_EQ(g.TopRow(), 10000 - g.VisibleRows());
  EXPECT_EQ(g.CellText(9999, 0), "10000");
  EXPECT_EQ(PixelAt(g, {g.CellRect(9999, 0)->right - 2, g.CellRect(9999, 0)->top + 2}),
            GetSysColor(COLOR_HIGHLIGHT));
  g.DataSource(nullptr);
}

}  // namespace

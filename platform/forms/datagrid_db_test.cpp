// The grid and bound controls over a query of the real label queue (MariaDB through ODBC under
// Wine; test.sh starts the server with tests/fixtures/label_queue.sql and exports its port).
#include <gtest/gtest.h>

#include <string>

#include "db/connection.h"
#include "forms/bound.h"
#include "forms/datagrid.h"
#include "forms/test_bitmap.h"
#include "tests/test_db.h"

namespace {

class frmQueue : public forms::Form {
 public:
  forms::DataGrid grid{this};
  forms::Bound<forms::Label> lblName{this};
  forms::Bound<forms::PictureBox> picBild{this};
  frmQueue() {
    Width(9000);
    Height(6000);
    grid.Move(0, 0, 8500, 3000);
    lblName.Move(0, 3200, 3000, 300);
    picBild.Move(0, 3600, 1000, 1000);
  }
};

// Pixels of a cell that are not its background: the text drawn in it.
int InkIn(forms::DataGrid& grid, const RECT& cell) {
  const gdi::MemoryImage image = forms::test::PrintedClient(grid.window());
  const COLORREF back = forms::ResolveColor(grid.BackColor());
  int ink = 0;
  for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
    for (int x = cell.left + 1; x < cell.right - 1; ++x) ink += GetPixel(image.dc(), x, y) != back;
  return ink;
}

class QueueGrid : public test::QueueDbTest {
 protected:
  void SetUp() override {
    forms::set_error_sink([](const std::string& e) { ADD_FAILURE() << e; });
    test::QueueDbTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(f.Load());
  }
  void TearDown() override {
    f.grid.DataSource(nullptr);
    f.lblName.DataSource(nullptr);
    f.picBild.DataSource(nullptr);
    f.Unload();
    forms::set_error_sink(nullptr);
  }
  db::Recordset rs;  // outlives the bindings, which TearDown ends
  frmQueue f;
};

TEST_F(QueueGrid, ShowsTheQueueWithItsUmlautsAndFollowsClicks) {
  ASSERT_TRUE(con.Query("select * from label_queue order by id", rs).ok());
  auto& g = f.grid;
  ASSERT_TRUE(g.DataSource(&rs));
  ASSERT_EQ(g.ColumnCount(), 30);
  EXPECT_EQ(g.Columns(29).Caption(), "aBild_Daten");
  const int name = static_cast<int>(rs.FieldIndex("Name"));
  const int vorname = static_cast<int>(rs.FieldIndex("Vorname"));
  EXPECT_EQ(g.CellText(1, name), "Müller");
  EXPECT_EQ(g.CellText(1, vorname), "Jürgen");
  EXPECT_EQ(g.CellText(2, name), "Öztürk");
  EXPECT_EQ(g.CellText(0, static_cast<int>(rs.FieldIndex("Menge"))), "12,5");
  EXPECT_EQ(g.CellText(0, 29), "");  // the picture's bytes begin with NUL

  // The name column brought into view: text is painted in its cells, none in an empty one.
  ASSERT_TRUE(g.Scroll(name, 0));
  EXPECT_GT(InkIn(g, *g.CellRect(1, name)), 0);
  EXPECT_EQ(InkIn(g, *g.CellRect(2, vorname)), 0);  // null

  ASSERT_TRUE(f.lblName.DataSource(&rs));
  ASSERT_TRUE(f.lblName.DataField("Name"));
  EXPECT_EQ(f.lblName.Caption(), "Meier");
  const RECT cell = *g.CellRect(1, name);
  const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  SendMessageA(g.window(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(g.window(), WM_LBUTTONUP, 0, at);
  EXPECT_EQ(rs.AbsolutePosition(), 2);
  EXPECT_EQ(f.lblName.Caption(), "Müller");
  EXPECT_FALSE(f.lblName.DataField("gibt_es_nicht"));
}

TEST_F(QueueGrid, PictureBoxShowsTheBlobOfTheCurrentRow) {
  ASSERT_TRUE(con.Execute("create temporary table bilder (id int primary key, Bild longblob)").ok());
  ASSERT_TRUE(con.Execute("insert into bilder values (2, ?)", {db::Value::Binary(forms::test::Bmp(5, 3, RGB(0, 128, 255)))}).ok());
  ASSERT_TRUE(
      con.Query("select q.id, q.Name, b.Bild from label_queue q left join bilder b on b.id = q.id order by q.id", rs)
          .ok());
  ASSERT_TRUE(f.picBild.DataSource(&rs));
  ASSERT_TRUE(f.picBild.DataField("Bild"));
  EXPECT_FALSE(f.picBild.Picture());
  rs.MoveNext();
  ASSERT_TRUE(f.picBild.Picture());
  EXPECT_EQ(f.picBild.Picture().Width(), 5);
  EXPECT_EQ(f.picBild.Picture().Pixel(1, 1), RGB(0, 128, 255));
  rs.MoveNext();
  EXPECT_FALSE(f.picBild.Picture());
}

}  // namespace

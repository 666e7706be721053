// Labels, text boxes and picture boxes bound to a field of a record set built in memory.
#include "forms/bound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/datagrid.h"
#include "forms/test_bitmap.h"

namespace {

class frmBound : public forms::Form {
 public:
  forms::Bound<forms::Label> lblName{this};
  forms::Bound<forms::TextBox> txtMenge{this};
  forms::Bound<forms::PictureBox> picBild{this};
  forms::ControlArray<forms::Bound<forms::Label>> lblFeld{this};
  int changes = 0;
  frmBound() {
    txtMenge.on.Change = [this] { ++changes; };
  }
};

class BoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::set_error_sink([](const std::string& e) { ADD_FAILURE() << e; });
    ASSERT_TRUE(f.Load());
    // Row 1 with a picture, row 2 without, row 3 with bytes that are no picture.
    rs.Open({{"Name"}, {"Menge", db::Value::Kind::Number}, {"Bild", db::Value::Kind::Binary}},
            {{db::Value::Text("Meier"), db::Value::Number(12.5), db::Value::Binary(forms::test::Bmp(6, 4, RGB(200, 30, 10)))},
             {db::Value::Text("Müller"), db::Value::Number(3), db::Value()},
             {db::Value::Text("Öztürk"), db::Value(), db::Value::Binary(std::string("\0\xFF\x0D\x0A\x1A\x7F\x80x", 8))}});
  }
  void TearDown() override {
    f.lblName.DataSource(nullptr);
    f.txtMenge.DataSource(nullptr);
    f.picBild.DataSource(nullptr);
    for (int i : f.lblFeld.indexes()) f.lblFeld[i].DataSource(nullptr);
    f.Unload();
    forms::set_error_sink(nullptr);
  }
  frmBound f;
  db::Recordset rs;
};

TEST_F(BoundTest, BoundControlsShowTheCurrentRowAndFollowEveryMove) {
  ASSERT_TRUE(f.lblName.DataSource(&rs));
  ASSERT_TRUE(f.lblName.DataField("name"));  // names without regard to case
  ASSERT_TRUE(f.txtMenge.DataField("Menge"));  // the field first, then the source
  ASSERT_TRUE(f.txtMenge.DataSource(&rs));
  ASSERT_TRUE(f.picBild.DataSource(&rs));
  ASSERT_TRUE(f.picBild.DataField("Bild"));
  ASSERT_TRUE(f.picBild.Picture());
  EXPECT_EQ(f.picBild.Picture().Height(), 4);
  EXPECT_EQ(f.picBild.Picture().Pixel(2, 2), RGB(200, 30, 10));
  struct Case {
    const char* what;
    std::function<void()> move;
    const char* name;
    const char* menge;
    int picture_w;  // 0: no picture
  } cases[] = {
      {"bound on row 1", [] {}, "Meier", "12,5", 6},
      {"next", [&] { rs.MoveNext(); }, "Müller", "3", 0},
      {"last: bytes that are no picture", [&] { rs.MoveLast(); }, "Öztürk", "", 0},
      {"after the last: nothing", [&] { rs.MoveNext(); }, "", "", 0},
      {"back to the first", [&] { rs.MoveFirst(); }, "Meier", "12,5", 6},
      {"field changed", [&] { rs.Set("Name", db::Value::Text("Maier")); }, "Maier", "12,5", 6},
      {"row deleted", [&] { rs.Delete(); }, "", "", 0},
      {"added row", [&] { rs.AddNew(); rs.Set("Menge", db::Value::Number(7)); }, "", "7", 0},
  };
  for (auto& c : cases) {
    c.move();
    EXPECT_EQ(f.lblName.Caption(), c.name) << c.what;
    EXPECT_EQ(f.txtMenge.Text(), c.menge) << c.what;
    EXPECT_EQ(f.picBild.Picture().Width(), c.picture_w) << c.what;
  }
  // The text box tells each new text once.
  rs.MoveFirst();
  f.changes = 0;
  rs.MoveNext();
  rs.MovePrevious();
  rs.Move(0);
  EXPECT_EQ(f.changes, 2);
}

TEST_F(BoundTest, BindingToAMissingFieldFailsAndKeepsTheBinding) {
  ASSERT_TRUE(f.lblName.DataSource(&rs));
  ASSERT_TRUE(f.lblName.DataField("Name"));
  EXPECT_FALSE(f.lblName.DataField("Etiketten_Layout"));
  EXPECT_EQ(f.lblName.DataField(), "Name");
  rs.MoveNext();
  EXPECT_EQ(f.lblName.Caption(), "Müller");

  // A source without the field is refused as a whole; the old one stays bound.
  db::Recordset other;
  ASSERT_TRUE(other.AppendColumn("Etiketten_Layout").ok());
  ASSERT_TRUE(other.Open().ok());
  EXPECT_FALSE(f.lblName.DataSource(&other));
  EXPECT_EQ(f.lblName.DataSource(), &rs);
  // So is any field of a closed record set.
  db::Recordset closed;
  EXPECT_FALSE(f.lblName.DataSource(&closed));
}

TEST_F(BoundTest, RebindingAndUnbinding) {
  ASSERT_TRUE(f.lblName.DataSource(&rs));
  ASSERT_TRUE(f.lblName.DataField("Name"));
  ASSERT_TRUE(f.lblName.DataField("Menge"));  // another field of the same source
  EXPECT_EQ(f.lblName.Caption(), "12,5");

  db::Recordset other;
  other.Open({{"Menge"}}, {{db::Value::Text("anders")}});
  ASSERT_TRUE(f.lblName.DataSource(&other));
  EXPECT_EQ(f.lblName.Caption(), "anders");
  rs.MoveNext();  // the old source is no longer heard
  EXPECT_EQ(f.lblName.Caption(), "anders");

  // Unbound, the label keeps its caption and ignores the moves.
  ASSERT_TRUE(f.lblName.DataSource(nullptr));
  other.MoveNext();
  EXPECT_EQ(f.lblName.Caption(), "anders");
  ASSERT_TRUE(f.lblName.DataSource(&rs));
  EXPECT_EQ(f.lblName.Caption(), "3");
  ASSERT_TRUE(f.lblName.DataField(""));
  rs.MoveNext();
  EXPECT_EQ(f.lblName.Caption(), "3");
}

// A record set destroyed before the controls bound to it (a window's members go before its
// bases): the controls forget it and keep what they show; nothing touches the freed record set.
TEST_F(BoundTest, ARecordSetDestroyedFirstIsForgotten) {
  forms::DataGrid grid{&f};
  {
    db::Recordset kurz;
    kurz.Open({{"Name"}}, {{db::Value::Text("Meier")}});
    ASSERT_TRUE(f.lblName.DataSource(&kurz));
    ASSERT_TRUE(f.lblName.DataField("Name"));
    ASSERT_TRUE(grid.DataSource(&kurz));
    ASSERT_EQ(grid.ColumnCount(), 1);
  }
  EXPECT_EQ(f.lblName.DataSource(), nullptr);
  EXPECT_EQ(f.lblName.Caption(), "Meier");
  EXPECT_EQ(grid.DataSource(), nullptr);
  EXPECT_EQ(grid.ColumnCount(), 0);
  // Binding anew still works.
  ASSERT_TRUE(f.lblName.DataSource(&rs));
  EXPECT_EQ(f.lblName.Caption(), "Meier");
  rs.MoveNext();
  EXPECT_EQ(f.lblName.Caption(), "Müller");
}

// Elements of a control array are bound one by one; a loaded element starts unbound.
TEST_F(BoundTest, ArrayElementsBindEachOnTheirOwn) {
  ASSERT_TRUE(f.lblFeld[0].DataSource(&rs));
  ASSERT_TRUE(f.lblFeld[0].DataField("Name"));
  ASSERT_TRUE(f.lblFeld.Load(1));
  EXPECT_EQ(f.lblFeld[1].DataSource(), nullptr);
  EXPECT_EQ(f.lblFeld[1].Caption(), "Meier");  // cloned from element 0
  ASSERT_TRUE(f.lblFeld[1].DataSource(&rs));
  ASSERT_TRUE(f.lblFeld[1].DataField("Menge"));
  EXPECT_FALSE(f.lblFeld[2].DataSource(&rs));  // no such element
  rs.MoveNext();
  EXPECT_EQ(f.lblFeld[0].Caption(), "Müller");
  EXPECT_EQ(f.lblFeld[1].Caption(), "3");
  ASSERT_TRUE(f.lblFeld.Unload(1));
  rs.MoveNext();  // the unloaded element no longer listens
  EXPECT_EQ(f.lblFeld[0].Caption(), "Öztürk");
}

}  // namespace

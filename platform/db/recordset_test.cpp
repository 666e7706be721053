// The cursor and the in-memory table of record sets, built without a connection.
#include "db/recordset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using db::Recordset;
using db::Value;

// A record set of text columns "Nr" and "Name" with rows "1".."n".
Recordset Numbers(int n) {
  // EXPECT is used instead of ASSERT because ASSERT returns without a value, which does not
  // compile in a function that returns a Recordset.
  Recordset rs;
  EXPECT_TRUE(rs.AppendColumn("Nr").ok());
  EXPECT_TRUE(rs.AppendColumn("Name").ok());
  EXPECT_TRUE(rs.Open().ok());
  for (int i = 1; i <= n; ++i) {
    EXPECT_TRUE(rs.AddNew().ok());
    EXPECT_TRUE(rs.Set("Nr", Value::Text(std::to_string(i))).ok());
    EXPECT_TRUE(rs.Set(1u, Value::Text("Name " + std::to_string(i))).ok());
    EXPECT_TRUE(rs.Update().ok());
  }
  // After the loop the cursor stands on row n, so tests rely on this step to start on row 1. With
  // no rows MoveFirst would fail, hence the condition.
  if (n > 0) {
    EXPECT_TRUE(rs.MoveFirst().ok());
  }
  return rs;
}

// Where the cursor stands: "BOF", "EOF", "deleted" or the row's Nr.
std::string Where(const Recordset& rs) {
  // Only a record set without rows is at BOF and EOF at once, so this test must come before the
  // two single ones.
  if (rs.Bof() && rs.Eof()) return "empty";
  if (rs.Bof()) return "BOF";
  if (rs.Eof()) return "EOF";
  Value v;
  // The lower-case name also exercises the lookup without regard to case. The place of a deleted
  // row is told apart only by the error number.
  db::Error e = rs.Get("nr", v);
  if (e.Number == db::err::kDeletedRow) return "deleted";
  return e.ok() ? v.bytes() : "error " + std::to_string(e.Number);
}

TEST(Recordset, Moves) {
  // Each case starts on row 1 of 4 and runs its moves; "!" marks a move that must fail.
  struct Case {
    const char* moves;  // F first, L last, N next, P previous, +k / -k Move(k)
    const char* where;
    long position;
  };
  const Case cases[] = {
      {"", "1", 1},
      {"N", "2", 2},
      {"NNN", "4", 4},
      {"NNNN", "EOF", Recordset::kPosEof},
      {"NNNN!N", "EOF", Recordset::kPosEof},
      {"NNNNP", "4", 4},
      {"P", "BOF", Recordset::kPosBof},
      {"P!P", "BOF", Recordset::kPosBof},
      {"PN", "1", 1},
      {"L", "4", 4},
      {"LF", "1", 1},
      {"+2", "3", 3},
      {"+3-1", "3", 3},
      {"+9", "EOF", Recordset::kPosEof},
      {"-5", "BOF", Recordset::kPosBof},
      {"L-3", "1", 1},
      {"+0", "1", 1},
      {"P!+0", "BOF", Recordset::kPosBof},
  };
  for (const Case& c : cases) {
    Recordset rs = Numbers(4);
    std::string m = c.moves;
    bool must_fail = false;
    for (std::size_t i = 0; i < m.size(); ++i) {
      db::Error e;
      switch (m[i]) {
        // The mark consumes no move: continue skips the check below and leaves must_fail set for
        // the next character alone.
        case '!':
          must_fail = true;
          continue;
        case 'F': e = rs.MoveFirst(); break;
        case 'L': e = rs.MoveLast(); break;
        case 'N': e = rs.MoveNext(); break;
        case 'P': e = rs.MovePrevious(); break;
        default: {
          // k is a single digit after its sign, and the extra ++i steps over it. "+3-1" gives k =
          // 3, from row 1 to row 4, then k = -1, back to row 3.
          long k = (m[i + 1] - '0') * (m[i] == '-' ? -1 : 1);
          ++i;
          e = rs.Move(k);
        }
      }
      // A move that overshoots, such as "+9" from row 1, succeeds and stops at EOF. Only a move
      // that starts there and goes further fails, and so does Move(0) without a current row
      // ("P!+0").
      EXPECT_EQ(e.Number, must_fail ? db::err::kNoCurrentRecord : 0) << c.moves << " at " << i;
      must_fail = false;
    }
    EXPECT_EQ(Where(rs), c.where) << c.moves;
    EXPECT_EQ(rs.AbsolutePosition(), c.position) << c.moves;
    EXPECT_EQ(rs.RecordCount(), 4);
  }
}

TEST(Recordset, EmptyRecordSetHasNoCurrentRow) {
  Recordset rs = Numbers(0);
  EXPECT_TRUE(rs.Bof());
  EXPECT_TRUE(rs.Eof());
  EXPECT_EQ(rs.RecordCount(), 0);
  // MoveFirst fails here too: without rows there is no first row to stand on, unlike a step past
  // the end of a filled set, which succeeds.
  EXPECT_EQ(rs.MoveFirst().Number, db::err::kNoCurrentRecord);
  EXPECT_EQ(rs.MoveNext().Number, db::err::kNoCurrentRecord);
  Value v;
  EXPECT_EQ(rs.Get("Nr", v).Number, db::err::kNoCurrentRecord);
  EXPECT_EQ(rs.Delete().Number, db::err::kNoCurrentRecord);
}

TEST(Recordset, FieldsByNameWithoutRegardToCaseAndUnknownNames) {
  Recordset rs;
  // The literal is split before "e" because a hex escape takes every hex digit that follows:
  // "\xDFe" would be read as one number. In Windows-1252 the bytes F6 and D6 are the small and
  // capital o umlaut, which must match each other.
  ASSERT_TRUE(rs.AppendColumn("Gr\xF6\xDF" "e").ok());
  ASSERT_TRUE(rs.AppendColumn("aMedikation").ok());
  EXPECT_EQ(rs.AppendColumn("AMEDIKATION").Number, db::err::kInvalidArgument);  // names are unique
  ASSERT_TRUE(rs.Open().ok());
  EXPECT_EQ(rs.AppendColumn("late").Number, db::err::kObjectOpen);
  EXPECT_EQ(rs.FieldIndex("GR\xD6\xDF" "E"), 0);
  EXPECT_EQ(rs.FieldIndex("amedikation"), 1);
  // The whole name has to match; being the tail of "aMedikation" is not enough.
  EXPECT_EQ(rs.FieldIndex("Medikation"), -1);
  ASSERT_TRUE(rs.AddNew().ok());
  EXPECT_EQ(rs.Set("bMedikation", Value::Text("x")).Number, db::err::kItemNotFound);
  Value v;
  // The valid indices are 0 and 1, so 2 is the first one past the end. It is reported as an error
  // value and does not throw.
  EXPECT_EQ(rs.Get(2u, v).Number, db::err::kItemNotFound);
  ASSERT_TRUE(rs.Get("AMEDIKATION", v).ok());
  EXPECT_TRUE(v.IsNull());  // a new row starts with nulls
}

TEST(Recordset, DeleteKeepsTheCursorOnThePlaceOfTheRow) {
  Recordset rs = Numbers(3);
  ASSERT_TRUE(rs.Move(1).ok());
  ASSERT_TRUE(rs.Delete().ok());
  EXPECT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(Where(rs), "deleted");
  EXPECT_EQ(rs.AbsolutePosition(), Recordset::kPosUnknown);
  EXPECT_EQ(rs.Delete().Number, db::err::kDeletedRow);
  // Row "3" has already moved up into the gap, so the next row is the one now at position 2.
  // Advancing the index as well would skip it.
  ASSERT_TRUE(rs.MoveNext().ok());
  EXPECT_EQ(Where(rs), "3");
  EXPECT_EQ(rs.AbsolutePosition(), 2);

  // From the place of a deleted row, a move back goes to the row before it.
  ASSERT_TRUE(rs.Delete().ok());
  ASSERT_TRUE(rs.MovePrevious().ok());
  EXPECT_EQ(Where(rs), "1");
  ASSERT_TRUE(rs.Delete().ok());
  EXPECT_EQ(rs.RecordCount(), 0);
  // This move succeeds although no row is left, because it leaves the place of a deleted row. In a
  // set that was empty from the start the same call fails.
  ASSERT_TRUE(rs.MoveNext().ok());
  EXPECT_EQ(Where(rs), "empty");
}

TEST(Recordset, BookmarksFindTheirRowAfterOtherRowsAreDeleted) {
  Recordset rs = Numbers(4);
  ASSERT_TRUE(rs.MoveLast().ok());
  Recordset::Bookmark fourth = 0, first = 0;
  ASSERT_TRUE(rs.GetBookmark(fourth).ok());
  ASSERT_TRUE(rs.MoveFirst().ok());
  ASSERT_TRUE(rs.GetBookmark(first).ok());
  ASSERT_TRUE(rs.Move(1).ok());
  ASSERT_TRUE(rs.Delete().ok());
  // Deleting "2" moved row "4" from position 4 to 3. The bookmark still finds it, so it identifies
  // the row and not its position.
  ASSERT_TRUE(rs.SetBookmark(fourth).ok());
  EXPECT_EQ(Where(rs), "4");
  EXPECT_EQ(rs.AbsolutePosition(), 3);
  ASSERT_TRUE(rs.SetBookmark(first).ok());
  EXPECT_EQ(Where(rs), "1");
  ASSERT_TRUE(rs.Delete().ok());
  // The bookmark of a deleted row is refused rather than leading to the row that took its place.
  EXPECT_EQ(rs.SetBookmark(first).Number, db::err::kInvalidArgument);
  Recordset::Bookmark none = 0;
  EXPECT_EQ(rs.GetBookmark(none).Number, db::err::kDeletedRow);
}

TEST(Recordset, AbsolutePositionMovesTheCursor) {
  Recordset rs = Numbers(3);
  ASSERT_TRUE(rs.SetAbsolutePosition(3).ok());
  EXPECT_EQ(Where(rs), "3");
  // Positions outside 1 to 3 are refused, not clamped as Move does with long steps, and the cursor
  // stays where it was.
  EXPECT_EQ(rs.SetAbsolutePosition(0).Number, db::err::kInvalidArgument);
  EXPECT_EQ(rs.SetAbsolutePosition(4).Number, db::err::kInvalidArgument);
  EXPECT_EQ(Where(rs), "3");
}

// Reading rows by position, as a grid paints them, leaves the cursor and tells nobody.
TEST(Recordset, RowsByPositionWithoutMovingTheCursor) {
  Recordset rs = Numbers(3);
  ASSERT_TRUE(rs.MoveNext().ok());
  ASSERT_TRUE(rs.Delete().ok());  // rows "1", "3"; the cursor on the gap
  int heard = 0;
  int id = rs.Listen([&](Recordset::Notice, long) { ++heard; });
  Value v;
  // Positions count only the rows that remain: the gap under the cursor has none, so position 2 is
  // row "3".
  ASSERT_TRUE(rs.GetAt(2, 1, v).ok());
  EXPECT_EQ(v, Value::Text("Name 3"));
  Recordset::Bookmark at = 0, first = 0;
  ASSERT_TRUE(rs.GetBookmarkAt(1, at).ok());
  EXPECT_EQ(rs.GetAt(0, 0, v).Number, db::err::kNoCurrentRecord);
  EXPECT_EQ(rs.GetAt(3, 0, v).Number, db::err::kNoCurrentRecord);
  EXPECT_EQ(rs.GetAt(1, 2, v).Number, db::err::kItemNotFound);
  EXPECT_EQ(Where(rs), "deleted");
  // This has to be checked before MoveFirst below, which does notify the listener.
  EXPECT_EQ(heard, 0);
  ASSERT_TRUE(rs.MoveFirst().ok());
  ASSERT_TRUE(rs.GetBookmark(first).ok());
  EXPECT_EQ(at, first);
  // heard is declared after rs and so is destroyed first. If the listener stayed registered, the
  // Gone notice from the destructor of rs would increment a dead variable.
  rs.Unlisten(id);
}

TEST(Recordset, AddNewAppendsAndCancelUpdateDrops) {
  Recordset rs = Numbers(2);
  ASSERT_TRUE(rs.AddNew().ok());
  EXPECT_EQ(rs.AbsolutePosition(), 3);
  ASSERT_TRUE(rs.Set("Nr", Value::Text("x")).ok());
  ASSERT_TRUE(rs.CancelUpdate().ok());
  EXPECT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(Where(rs), "1");  // back where the cursor stood before

  // A move keeps an added row as Update would.
  ASSERT_TRUE(rs.AddNew().ok());
  ASSERT_TRUE(rs.Set("Nr", Value::Text("3")).ok());
  ASSERT_TRUE(rs.MoveFirst().ok());
  // MoveFirst has ended the pending AddNew, so this call succeeds with nothing to drop and the
  // count stays at 3.
  EXPECT_TRUE(rs.CancelUpdate().ok());
  EXPECT_EQ(rs.RecordCount(), 3);
  ASSERT_TRUE(rs.MoveLast().ok());
  EXPECT_EQ(Where(rs), "3");
}

TEST(Recordset, ClosedRecordSetRefusesWork) {
  Recordset rs = Numbers(2);
  rs.Close();
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_EQ(rs.FieldCount(), 0u);
  Value v;
  // The columns are gone as well, yet the closed state is what gets reported, not an unknown name.
  EXPECT_EQ(rs.Get("Nr", v).Number, db::err::kObjectClosed);
  EXPECT_EQ(rs.MoveFirst().Number, db::err::kObjectClosed);
  EXPECT_EQ(rs.AddNew().Number, db::err::kObjectClosed);
  EXPECT_EQ(rs.Delete().Number, db::err::kObjectClosed);
  EXPECT_FALSE(rs.Get("Nr", v).Description.empty());
}

TEST(Recordset, ListenersFollowTheCurrentRow) {
  Recordset rs = Numbers(3);
  std::vector<std::string> heard;
  int id = rs.Listen([&](Recordset::Notice n, long field) {
    switch (n) {
      // Where reads the record set from inside the notice, so the cursor must already stand on its
      // new row when listeners are told.
      case Recordset::Notice::Moved: heard.push_back("moved to " + Where(rs)); break;
      case Recordset::Notice::FieldChanged: heard.push_back("field " + std::to_string(field)); break;
      case Recordset::Notice::RowAdded: heard.push_back("added"); break;
      case Recordset::Notice::RowDeleted: heard.push_back("deleted"); break;
      case Recordset::Notice::Opened: heard.push_back("opened"); break;
      case Recordset::Notice::Closed: heard.push_back("closed"); break;
      case Recordset::Notice::Gone: heard.push_back("gone"); break;
    }
  });
  ASSERT_TRUE(rs.MoveNext().ok());
  ASSERT_TRUE(rs.Set("Name", Value::Text("y")).ok());
  ASSERT_TRUE(rs.Delete().ok());
  ASSERT_TRUE(rs.AddNew().ok());
  // The rows are now "1", "3" and the added one at position 3, so one step back lands on "3".
  // Delete and AddNew each send their own notice without an additional Moved.
  EXPECT_EQ(rs.MovePrevious().ok(), true);
  EXPECT_EQ(rs.Move(-5).ok(), true);
  EXPECT_FALSE(rs.MovePrevious().ok());  // a failed move tells nobody
  rs.Close();
  // The append and open that follow must go unheard, which is why the expected list ends with
  // "closed".
  rs.Unlisten(id);
  ASSERT_TRUE(rs.AppendColumn("Nr").ok());
  ASSERT_TRUE(rs.Open().ok());
  const std::vector<std::string> expected = {"moved to 2", "field 1", "deleted", "added",
                                             "moved to 3", "moved to BOF", "closed"};
  EXPECT_EQ(heard, expected);
}

// A source that fills the queue anew assigns a fresh record set to the one the grid and the bound
// controls listen to: they keep listening, hear it close and open, and follow its moves.
TEST(Recordset, ListenersStayWithTheObjectThatTakesNewRows) {
  Recordset rs = Numbers(2);
  std::vector<std::string> heard;
  int id = rs.Listen([&](Recordset::Notice n, long) {
    if (n == Recordset::Notice::Opened) heard.push_back("opened " + Where(rs));
    if (n == Recordset::Notice::Closed) heard.push_back("closed");
    if (n == Recordset::Notice::Moved) heard.push_back("moved to " + Where(rs));
  });
  // The assigned set brings its cursor along: Numbers left it on row 1, so the Opened notice
  // already finds "1" there.
  rs = Numbers(3);
  ASSERT_TRUE(rs.MoveLast().ok());
  Recordset moved(std::move(rs));  // a new object: nobody listens to it
  ASSERT_TRUE(moved.MoveFirst().ok());
  // Being moved from leaves rs closed but usable, and sends no second Closed notice. Its listener
  // is still registered, so it is removed from rs below.
  EXPECT_FALSE(rs.IsOpen());
  const std::vector<std::string> expected = {"closed", "opened 1", "moved to 3"};
  EXPECT_EQ(heard, expected);
  rs.Unlisten(id);
}

TEST(Recordset, TextColumnsTakeNumbersAsText) {
  Recordset rs = Numbers(1);
  // The value is converted when it enters the text column, so Get returns Text and not the Number
  // that was set.
  ASSERT_TRUE(rs.Set("Nr", Value::Number(2.5)).ok());
  Value v;
  ASSERT_TRUE(rs.Get("Nr", v).ok());
  EXPECT_EQ(v, Value::Text("2,5"));  // German user locale
  ASSERT_TRUE(rs.Set("Nr", Value::Date(2026, 12, 24, 8, 30, 0)).ok());
  ASSERT_TRUE(rs.Get("Nr", v).ok());
  EXPECT_EQ(v, Value::Text("24.12.2026 08:30:00"));
  // Null is exempt from the conversion: it stays null and does not become an empty text.
  ASSERT_TRUE(rs.Set("Nr", Value()).ok());
  ASSERT_TRUE(rs.Get("Nr", v).ok());
  EXPECT_TRUE(v.IsNull());
}

}  // namespace

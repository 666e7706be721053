// A record set with all its rows in memory: a client-side static cursor over the result of a query,
// or a table built without a connection (columns appended, rows added).
//
// Cursor rules of the forms runtime the label program was written for:
// - positions run from 1 to RecordCount; before the first row BOF is true, after the last EOF;
// - moving forward at EOF or backward at BOF fails (no current record), and so does every field
//   access without a current row;
// - Delete removes the current row from memory only, never from the database. The cursor stays on
//   the place of the deleted row (fields fail) until the next move, which goes on from there;
// - AddNew appends a row of nulls and makes it current; Update keeps it, CancelUpdate drops it, a
//   move keeps it as well. Field changes stay in memory; nothing is written back to any database.
// Failures are returned as db::Error values; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/value.h"

namespace db {

class Recordset {
 public:
  struct Column {
    std::string name;
    Value::Kind kind = Value::Kind::Text;
    short sql_type = 0;                    // ODBC type of the source column; 0 for appended columns
  };
  using Row = std::vector<Value>;
  using Bookmark = unsigned long;

  // AbsolutePosition when the cursor stands on no row.
  static constexpr long kPosUnknown = -1;
  static constexpr long kPosBof = -2;
  static constexpr long kPosEof = -3;

  // What listeners (bound controls, a grid) hear. `field` is the column of FieldChanged, else -1.
  // Gone comes from the destructor: a listener drops its pointer and must not call Unlisten.
  enum class Notice { Opened, Closed, Moved, FieldChanged, RowAdded, RowDeleted, Gone };
  using Listener = std::function<void(Notice notice, long field)>;

  Recordset();
  ~Recordset();
  Recordset(Recordset&&) noexcept;
  Recordset& operator=(Recordset&&) noexcept;
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  // Without a connection: append columns while closed, then open it empty.
  Error AppendColumn(std::string name, Value::Kind kind = Value::Kind::Text);
  Error Open();
  // Takes the columns and all rows of a query result and opens on the first row (Connection uses it).
  void Open(std::vector<Column> columns, std::vector<Row> rows);
  void Close();  // keeps the listeners, forgets columns and rows
  bool IsOpen() const { return open_; }

  // Columns, in the order of the source.
  std::size_t FieldCount() const { return columns_.size(); }
  const Column& FieldAt(std::size_t index) const { return columns_.at(index); }
  // Index of the column of that name, compared without regard to case; -1 when there is none.
  long FieldIndex(std::string_view name) const;

  // Field of the current row.
  Error Get(std::string_view name, Value& out) const;
  Error Get(std::size_t index, Value& out) const;
  Error Set(std::string_view name, Value value);
  Error Set(std::size_t index, Value value);

  // Cursor.
  bool Bof() const;
  bool Eof() const;
  long RecordCount() const;
  long AbsolutePosition() const;  // 1-based, or one of kPos...
  Error SetAbsolutePosition(long position);
  Error GetBookmark(Bookmark& out) const;
  Error SetBookmark(Bookmark bookmark);
  Error MoveFirst();
  Error MoveLast();
  Error MoveNext();
  Error MovePrevious();
  Error Move(long rows);  // relative to the current row

  // Any row by its position (1-based), without moving the cursor: for views that show every row,
  // such as a grid.
  Error GetAt(long position, std::size_t index, Value& out) const;
  Error GetBookmarkAt(long position, Bookmark& out) const;

  Error Delete();
  Error AddNew();
  Error Update();
  Error CancelUpdate();

  // Listeners stay registered until removed or until the record set is destroyed (they hear
  // Gone then); the id returned is the key to remove one.
  int Listen(Listener listener);
  void Unlisten(int id);

 private:
  // A row keeps only its values that are not null, in the order of their columns: a row of a
  // source with many columns, most of them empty, costs only what it holds.
  using Cell = std::pair<std::uint32_t, Value>;
  struct Entry {
    Bookmark bookmark;
    std::vector<Cell> cells;
    const Value& Get(std::size_t column) const;  // null when the row holds nothing there
    void Set(std::size_t column, Value value);
  };
  Error CurrentIndex(std::size_t& index) const;
  Error CheckOpen() const;
  Error MoveTo(long index);  // -1 is BOF, rows_.size() is EOF; ends a pending AddNew
  void Tell(Notice notice, long field = -1);
  void take(Recordset&& o) noexcept;  // everything but the listeners
  static std::wstring Fold(std::string_view name);  // the key of a name without regard to case
  void IndexColumns();

  bool open_ = false;
  std::vector<Column> columns_;
  std::unordered_map<std::wstring, std::size_t> index_;  // folded name -> column
  std::vector<Entry> rows_;
  long pos_ = -1;            // index into rows_; -1 BOF, rows_.size() EOF
  bool on_deleted_ = false;  // the row that stood at pos_ was deleted; pos_ holds its successor
  bool adding_ = false;      // the last row came from AddNew and waits for Update
  long before_add_ = -1;     // position to return to when the added row is cancelled
  Bookmark next_bookmark_ = 1;
  std::vector<std::pair<int, Listener>> listeners_;
  int next_listener_ = 1;
};

}  // namespace db

/*
 * Keeps a table of rows in memory with a cursor over it, and tells registered listeners about
 * changes. Columns come first, through AppendColumn or the Open that takes finished rows, and
 * reading or writing needs an open record set. The cursor pos_ runs from -1 (before the first row)
 * to the row count (past the last), and on_deleted_ marks that it stands in the gap a deleted row
 * left. Access to the current row goes through CurrentIndex, and cursor moves end in MoveTo.
 * Listeners are called after the state has changed, so they can read the new one.
 */
#include "db/recordset.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "db/text.h"

namespace db {

namespace {

const char kRecordsetSource[] = "Recordset";

// An Error tests true when it holds a failure, which is why callers can write "if (Error e = ...)
// return e;", and an empty one means success.
Error Fail(long number, const char* description) { return Error{number, description, kRecordsetSource}; }

Error NoCurrentRecord() {
  return Fail(err::kNoCurrentRecord,
              "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
              "requires a current record.");
}

Error NotFound() {
  return Fail(err::kItemNotFound,
              "Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

// Entry::Get returns a reference, so a cell that is not stored needs an object that outlives the
// call.
const Value kNull;

}  // namespace

// A row stores only its non-null cells, sorted by column, and finds them by binary search. With
// cells for columns 0 and 3, asking for 2 lands on 3, which does not match, so the answer is null.
const Value& Recordset::Entry::Get(std::size_t column) const {
  auto it = std::lower_bound(cells.begin(), cells.end(), column,
                             [](const Cell& cell, std::size_t c) { return cell.first < c; });
  return it != cells.end() && it->first == column ? it->second : kNull;
}

// Keeps the cells sorted and free of nulls, as Get expects: a null removes the cell, and a new
// column goes in at the place the search found.
void Recordset::Entry::Set(std::size_t column, Value value) {
  auto it = std::lower_bound(cells.begin(), cells.end(), column,
                             [](const Cell& cell, std::size_t c) { return cell.first < c; });
  const bool present = it != cells.end() && it->first == column;
  if (value.IsNull()) {
    if (present) cells.erase(it);
  } else if (present) {
    it->second = std::move(value);
  } else {
    cells.insert(it, Cell{static_cast<std::uint32_t>(column), std::move(value)});
  }
}

Recordset::Recordset() = default;
// Controls bound to a record set may outlive it (a window's members go before its bases); telling
// them lets them forget it instead of unlistening on freed memory later.
Recordset::~Recordset() { Tell(Notice::Gone); }
// Listeners hold the record set's address, so they stay with the object they listen to: a new
// object starts without any, and one that takes another's rows keeps its own and tells them, as a
// close and an open would, so bound controls and grids follow the new rows.
Recordset::Recordset(Recordset&& o) noexcept { take(std::move(o)); }

Recordset& Recordset::operator=(Recordset&& o) noexcept {
  if (this == &o) return *this;
  // Must be read before take overwrites open_, or the listeners would miss that the old rows are
  // gone.
  const bool was_open = open_;
  take(std::move(o));
  if (was_open) Tell(Notice::Closed);
  if (open_) Tell(Notice::Opened);
  return *this;
}

// Moves everything but the listeners and tells nobody; that is left to the caller. The bookmark
// counter comes along, so rows added later cannot repeat a bookmark of the rows taken over. The
// source ends closed and is cleared explicitly, because a moved-from container has no guaranteed
// content.
void Recordset::take(Recordset&& o) noexcept {
  open_ = std::exchange(o.open_, false);
  columns_ = std::move(o.columns_);
  index_ = std::move(o.index_);
  rows_ = std::move(o.rows_);
  pos_ = std::exchange(o.pos_, -1);
  on_deleted_ = std::exchange(o.on_deleted_, false);
  adding_ = std::exchange(o.adding_, false);
  before_add_ = std::exchange(o.before_add_, -1);
  next_bookmark_ = o.next_bookmark_;
  o.columns_.clear();
  o.index_.clear();
  o.rows_.clear();
}

// Works only while closed. Names are compared folded, so "Name" and "NAME" count as the same
// column and the second is refused.
Error Recordset::AppendColumn(std::string name, Value::Kind kind) {
  if (open_) return Fail(err::kObjectOpen, "Operation is not allowed when the object is open.");
  if (name.empty() || FieldIndex(name) >= 0) {
    return Fail(err::kInvalidArgument,
                "Arguments are of the wrong type, are out of acceptable range, or are in conflict with "
                "one another.");
  }
  // Has to come before the push: the size is still the new column's index, and the name has not
  // been moved away yet.
  index_.emplace(Fold(name), columns_.size());
  columns_.push_back(Column{std::move(name), kind, 0});
  return {};
}

Error Recordset::Open() {
  if (open_) return Fail(err::kObjectOpen, "Operation is not allowed when the object is open.");
  rows_.clear();
  open_ = true;
  pos_ = 0;  // no rows: BOF and EOF at once
  on_deleted_ = adding_ = false;
  Tell(Notice::Opened);
  return {};
}

// Values beyond the last column are dropped, and a row that is too short reads as null in the
// rest. Bookmarks count on from the earlier contents, so one kept from before does not match a new
// row by accident.
void Recordset::Open(std::vector<Column> columns, std::vector<Row> rows) {
  columns_ = std::move(columns);
  IndexColumns();
  rows_.clear();
  rows_.reserve(rows.size());
  for (Row& r : rows) {
    Entry entry{next_bookmark_++, {}};
    for (std::size_t c = 0; c < r.size() && c < columns_.size(); ++c) entry.Set(c, std::move(r[c]));
    rows_.push_back(std::move(entry));
  }
  open_ = true;
  pos_ = 0;
  on_deleted_ = adding_ = false;
  Tell(Notice::Opened);
}

// Drops the columns too, so they must be given again before the next use. Listeners stay
// registered, and closing a closed record set tells them nothing.
void Recordset::Close() {
  bool was_open = open_;
  open_ = false;
  columns_.clear();
  index_.clear();
  rows_.clear();
  pos_ = -1;
  on_deleted_ = adding_ = false;
  if (was_open) Tell(Notice::Closed);
}

// Makes the key for column lookup. IndexColumns, AppendColumn and FieldIndex must all use it, or
// names would no longer meet.
std::wstring Recordset::Fold(std::string_view name) {
  std::wstring wide = AnsiToWide(name);
  if (!wide.empty()) CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return wide;
}

void Recordset::IndexColumns() {
  index_.clear();
  // With two columns of one name (a join), the name finds the first.
  for (std::size_t i = 0; i < columns_.size(); ++i) index_.emplace(Fold(columns_[i].name), i);
}

long Recordset::FieldIndex(std::string_view name) const {
  auto it = index_.find(Fold(name));
  return it == index_.end() ? -1 : static_cast<long>(it->second);
}

Error Recordset::CheckOpen() const {
  if (!open_) return Fail(err::kObjectClosed, "Operation is not allowed when the object is closed.");
  return {};
}

Error Recordset::CurrentIndex(std::size_t& index) const {
  if (Error e = CheckOpen()) return e;
  // Checked before the position, since after a delete pos_ may already be the index of the
  // following row, which must not be taken for the current one.
  if (on_deleted_) {
    return Fail(err::kDeletedRow, "Row handle referred to a deleted row or a row marked for deletion.");
  }
  if (pos_ < 0 || pos_ >= static_cast<long>(rows_.size())) return NoCurrentRecord();
  index = static_cast<std::size_t>(pos_);
  return {};
}

// An unknown field is reported before a missing current row, here and in Set.
Error Recordset::Get(std::string_view name, Value& out) const {
  if (Error e = CheckOpen()) return e;
  long i = FieldIndex(name);
  if (i < 0) return NotFound();
  return Get(static_cast<std::size_t>(i), out);
}

Error Recordset::Get(std::size_t index, Value& out) const {
  if (Error e = CheckOpen()) return e;
  if (index >= columns_.size()) return NotFound();
  std::size_t row = 0;
  if (Error e = CurrentIndex(row)) return e;
  out = rows_[row].Get(index);
  return {};
}

Error Recordset::Set(std::string_view name, Value value) {
  if (Error e = CheckOpen()) return e;
  long i = FieldIndex(name);
  if (i < 0) return NotFound();
  return Set(static_cast<std::size_t>(i), std::move(value));
}

Error Recordset::Set(std::size_t index, Value value) {
  if (Error e = CheckOpen()) return e;
  if (index >= columns_.size()) return NotFound();
  std::size_t row = 0;
  if (Error e = CurrentIndex(row)) return e;
  // Text columns hold text: numbers and dates are written as the user locale shows them.
  if (columns_[index].kind == Value::Kind::Text &&
      (value.kind() == Value::Kind::Number || value.kind() == Value::Kind::Date)) {
    value = Value::Text(value.ToText());
  }
  rows_[row].Set(index, std::move(value));
  Tell(Notice::FieldChanged, static_cast<long>(index));
  return {};
}

// With no rows, pos_ is 0 and both Bof and Eof are true; in the gap of a deleted row both are
// false.
bool Recordset::Bof() const {
  if (!open_ || on_deleted_) return false;
  return pos_ < 0 || rows_.empty();
}

bool Recordset::Eof() const {
  if (!open_ || on_deleted_) return false;
  return pos_ >= static_cast<long>(rows_.size());
}

long Recordset::RecordCount() const { return open_ ? static_cast<long>(rows_.size()) : 0; }

// Counts from 1, unlike pos_. An empty record set answers kPosBof, because Bof is asked first.
long Recordset::AbsolutePosition() const {
  if (!open_ || on_deleted_) return kPosUnknown;
  if (Bof()) return kPosBof;
  if (Eof()) return kPosEof;
  return pos_ + 1;
}

Error Recordset::SetAbsolutePosition(long position) {
  if (Error e = CheckOpen()) return e;
  if (position < 1 || position > static_cast<long>(rows_.size())) {
    return Fail(err::kInvalidArgument,
                "Arguments are of the wrong type, are out of acceptable range, or are in conflict with "
                "one another.");
  }
  return MoveTo(position - 1);
}

Error Recordset::GetBookmark(Bookmark& out) const {
  std::size_t row = 0;
  if (Error e = CurrentIndex(row)) return e;
  out = rows_[row].bookmark;
  return {};
}

// Searches by bookmark because positions shift when rows are deleted. The bookmark of a deleted
// row is refused and the cursor stays.
Error Recordset::SetBookmark(Bookmark bookmark) {
  if (Error e = CheckOpen()) return e;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].bookmark == bookmark) return MoveTo(static_cast<long>(i));
  }
  return Fail(err::kInvalidArgument,
              "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
              "another.");
}

// Reads a row by its position, counted from 1, without moving the cursor or telling listeners, so
// it also works while the cursor stands on a deleted row.
Error Recordset::GetAt(long position, std::size_t index, Value& out) const {
  if (Error e = CheckOpen()) return e;
  if (position < 1 || position > static_cast<long>(rows_.size())) return NoCurrentRecord();
  if (index >= columns_.size()) return NotFound();
  out = rows_[position - 1].Get(index);
  return {};
}

Error Recordset::GetBookmarkAt(long position, Bookmark& out) const {
  if (Error e = CheckOpen()) return e;
  if (position < 1 || position > static_cast<long>(rows_.size())) return NoCurrentRecord();
  out = rows_[position - 1].bookmark;
  return {};
}

// Clamps to the two ends: with 3 rows, 5 becomes 3 (EOF) and -4 becomes -1 (BOF). Callers check
// beforehand that the record set is open.
Error Recordset::MoveTo(long index) {
  long size = static_cast<long>(rows_.size());
  if (index < -1) index = -1;
  if (index > size) index = size;
  adding_ = false;  // a move keeps the added row
  on_deleted_ = false;
  pos_ = index;
  Tell(Notice::Moved);
  return {};
}

Error Recordset::MoveFirst() {
  if (Error e = CheckOpen()) return e;
  if (rows_.empty()) return NoCurrentRecord();
  return MoveTo(0);
}

Error Recordset::MoveLast() {
  if (Error e = CheckOpen()) return e;
  if (rows_.empty()) return NoCurrentRecord();
  return MoveTo(static_cast<long>(rows_.size()) - 1);
}

Error Recordset::MoveNext() { return Move(1); }
Error Recordset::MovePrevious() { return Move(-1); }

Error Recordset::Move(long rows) {
  if (Error e = CheckOpen()) return e;
  if (on_deleted_) {
    // The deleted row stood between pos_ - 1 and pos_.
    if (rows == 0) {
      std::size_t row = 0;
      return CurrentIndex(row);
    }
    // After deleting B from A, B, C, pos_ is 1 and C has moved there. Move(1) gives 1 - 1 + 1 = 1,
    // which is C, and Move(-1) gives 0, which is A.
    return MoveTo(rows > 0 ? pos_ - 1 + rows : pos_ + rows);
  }
  // A step from the last row onto EOF is allowed; only a further step in that direction is an
  // error.
  if ((Eof() && rows > 0) || (Bof() && rows < 0) || (rows_.empty())) return NoCurrentRecord();
  if (rows == 0 && (Bof() || Eof())) return NoCurrentRecord();
  return MoveTo(pos_ + rows);
}

// pos_ stays as it is, and on_deleted_ blocks access until a move, a bookmark or AddNew sets a new
// position.
Error Recordset::Delete() {
  std::size_t row = 0;
  if (Error e = CurrentIndex(row)) return e;
  rows_.erase(rows_.begin() + static_cast<long>(row));
  adding_ = false;
  on_deleted_ = true;
  Tell(Notice::RowDeleted);
  return {};
}

// The new row starts without cells, so its fields read as null until Set fills them. An addition
// still pending is kept first.
Error Recordset::AddNew() {
  if (Error e = CheckOpen()) return e;
  if (adding_) Update();
  before_add_ = pos_;
  rows_.push_back(Entry{next_bookmark_++, {}});
  pos_ = static_cast<long>(rows_.size()) - 1;
  on_deleted_ = false;
  adding_ = true;
  Tell(Notice::RowAdded);
  return {};
}

// Set writes straight into the row, so nothing is copied here; the call only ends the addition,
// after which CancelUpdate no longer removes the row.
Error Recordset::Update() {
  if (Error e = CheckOpen()) return e;
  if (!adding_) {
    if (on_deleted_) return {};  // a delete needs no saving
    std::size_t row = 0;
    return CurrentIndex(row);
  }
  adding_ = false;
  return {};
}

Error Recordset::CancelUpdate() {
  if (Error e = CheckOpen()) return e;
  if (!adding_) return {};
  // The added row is still the last one, because a move or a delete would have cleared adding_.
  rows_.pop_back();
  adding_ = false;
  long size = static_cast<long>(rows_.size());
  // Returns to where AddNew started: from the first of 2 rows the cursor went to index 2 and now
  // goes back to 0.
  pos_ = before_add_ > size ? size : before_add_;
  Tell(Notice::RowDeleted);
  Tell(Notice::Moved);
  return {};
}

// The returned id is the only handle for Unlisten. Ids count up and are not reused, so an old one
// cannot remove a later listener.
int Recordset::Listen(Listener listener) {
  int id = next_listener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Recordset::Unlisten(int id) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->first == id) {
      listeners_.erase(it);
      return;
    }
  }
}

// Because the round runs over the copy, a listener removed during it still gets this notice, and
// one added during it waits for the next.
void Recordset::Tell(Notice notice, long field) {
  // A copy, so a listener may remove itself or others while it is told.
  auto listeners = listeners_;
  for (auto& [id, listener] : listeners) listener(notice, field);
}

}  // namespace db

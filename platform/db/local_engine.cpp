/*
 * Keeps a SQLite database file behind the behaviour of the Access engine: its SQL dialect, its
 * error numbers and its Like. A statement goes through TranslateJet, then Prepare compiles it and
 * binds the values, and the rows are read in full into a record set that needs the database no
 * more. Text is ANSI outside and UTF-8 inside, converted on each way. Open has to succeed before
 * Execute or Query, and it keeps the handle only after a first read has worked. The number of key
 * rounds is shared by the whole process.
 */
#include "db/local_engine.h"

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cmath>
#include <cstring>

#include "db/jet_sql.h"
#include "db/text.h"
#include <sqlite3.h>

namespace db {

namespace {

const char kEngineSource[] = "Microsoft JET Database Engine";
constexpr long kNotValidPassword = -2147217843;  // 0x80040E4D
constexpr long kDatabaseExists = -2147217897;    // 0x80040E17
// A locked database or a statement that waits for another connection gives up after this long,
// the usual command timeout of a record set.
constexpr int kBusyTimeoutMs = 30000;

// Shared by all databases of the process and read whenever a file is opened with a password. A
// file opens only with the number of rounds it was created with.
int key_rounds = LocalDatabase::kFileKeyRounds;

Error Failure(long number, std::string text) { return Error{number, std::move(text), kEngineSource}; }

std::wstring WidePath(const std::string& path) { return AnsiToWide(path); }

// A folder of that name does not count as a file.
bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesW(WidePath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Files of the Access engines begin with the engine's name at byte 4.
bool IsAccessFile(const std::string& path) {
  HANDLE f = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char head[32] = {};
  DWORD got = 0;
  ReadFile(f, head, sizeof head, &got, nullptr);
  CloseHandle(f);
  // 19 is 4 bytes to skip plus the 15 of the name, so a shorter file is not compared.
  return got >= 19 && (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 ||
                       std::memcmp(head + 4, "Standard ACE DB", 15) == 0);
}

// Call it directly after the failed call, as SQLite keeps the message of the latest call on the
// connection only.
Error StatementFailure(sqlite3* db) {
  std::string message = Utf8ToAnsi(sqlite3_errmsg(db));
  // The low byte is the basic code and the rest is detail: a unique constraint is 2067, and 2067 &
  // 0xff is 19, SQLITE_CONSTRAINT.
  int code = sqlite3_errcode(db) & 0xff;
  long number = err::kErrorsInCommand;
  // SQLite has no code of its own for a missing table, so the start of its message has to tell.
  if (message.rfind("no such table", 0) == 0) {
    number = err::kNoSuchTable;
  } else if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_CONSTRAINT || code == SQLITE_FULL ||
             code == SQLITE_IOERR || code == SQLITE_READONLY || code == SQLITE_CORRUPT || code == SQLITE_NOTADB ||
             code == SQLITE_CANTOPEN) {
    number = err::kUnspecified;
  }
  return Failure(number, message);
}

// Owns the compiled statement and frees it at the end of the scope, which does nothing for a null
// handle. Pass it by reference: a copy would free the same handle twice.
struct EngineStatement {
  sqlite3_stmt* h = nullptr;
  ~EngineStatement() { sqlite3_finalize(h); }
};

// Compiles one statement and binds the values in order. On an error the handle may already be set;
// the caller's EngineStatement frees it.
Error Prepare(sqlite3* db, const std::string& sql, const std::vector<Value>& params, EngineStatement& stmt) {
  std::string utf8 = AnsiToUtf8(sql);
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, utf8.c_str(), static_cast<int>(utf8.size()), &stmt.h, &tail) != SQLITE_OK)
    return StatementFailure(db);
  // Text of nothing but blanks compiles without an error and gives no statement.
  if (!stmt.h) return Failure(err::kErrorsInCommand, "Invalid SQL statement.");
  int count = sqlite3_bind_parameter_count(stmt.h);
  // Too many values are refused just like too few.
  if (static_cast<std::size_t>(count) != params.size())
    return Failure(err::kErrorsInCommand, "No value given for one or more required parameters.");
  for (int i = 0; i < count; ++i) {
    const Value& v = params[static_cast<std::size_t>(i)];
    int rc = SQLITE_OK;
    switch (v.kind()) {
      case Value::Kind::Null:
        rc = sqlite3_bind_null(stmt.h, i + 1);
        break;
      case Value::Kind::Number: {
        double n = v.number();
        // A whole number is bound as an integer, so that 3 does not become "3.0" in a text column.
        // Below 9.0e15 a double holds whole numbers exactly, so the cast loses nothing.
        if (std::floor(n) == n && std::fabs(n) < 9.0e15) {
          rc = sqlite3_bind_int64(stmt.h, i + 1, static_cast<sqlite3_int64>(n));
        } else {
          rc = sqlite3_bind_double(stmt.h, i + 1, n);
        }
        break;
      }
      case Value::Kind::Date:
        // SQLITE_TRANSIENT makes SQLite take its own copy; the temporary string is gone after this
        // line, long before the statement runs.
        rc = sqlite3_bind_text(stmt.h, i + 1, IsoDateText(v.number()).c_str(), -1, SQLITE_TRANSIENT);
        break;
      case Value::Kind::Text: {
        std::string text = AnsiToUtf8(v.bytes());
        rc = sqlite3_bind_text(stmt.h, i + 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
      case Value::Kind::Binary:
        rc = sqlite3_bind_blob(stmt.h, i + 1, v.bytes().data(), static_cast<int>(v.bytes().size()),
                               SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) return StatementFailure(db);
  }
  return {};
}

// What a column holds by its declared type, in the words of the Access dialect and SQLite alike.
bool DeclaredKind(const char* declared, Value::Kind& kind) {
  if (!declared || !*declared) return false;
  std::string d;
  for (const char* p = declared; *p; ++p) d += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  auto has = [&](const char* word) { return d.find(word) != std::string::npos; };
  if (has("DATE") || has("TIME")) {
    kind = Value::Kind::Date;
  } else if (has("BLOB") || has("BINARY") || has("OLE")) {
    kind = Value::Kind::Binary;
  } else if (has("CHAR") || has("TEXT") || has("MEMO") || has("CLOB")) {
    kind = Value::Kind::Text;
  } else if (has("INT") || has("REAL") || has("FLOA") || has("DOUB") || has("NUM") || has("DEC") || has("CURRENCY") ||
             has("BIT") || has("YESNO") || has("BYTE") || has("LONG") || has("SINGLE") || has("COUNTER")) {
    kind = Value::Kind::Number;
  } else {
    kind = Value::Kind::Text;
  }
  return true;
}

short SqlTypeOf(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Number:
      return SQL_DOUBLE;
    case Value::Kind::Date:
      return SQL_TYPE_TIMESTAMP;
    case Value::Kind::Binary:
      return SQL_LONGVARBINARY;
    default:
      return SQL_WVARCHAR;
  }
}

// SQLite keeps a type with each value and not with the column, so the stored type decides first:
// nulls and blobs come back as such whatever the column was declared as.
Value ReadValue(sqlite3_stmt* stmt, int c, Value::Kind kind, bool declared) {
  int type = sqlite3_column_type(stmt, c);
  if (type == SQLITE_NULL) return Value();
  if (type == SQLITE_BLOB) {
    const void* p = sqlite3_column_blob(stmt, c);
    int n = sqlite3_column_bytes(stmt, c);
    return Value::Binary(std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)));
  }
  // A MEMO column has numeric affinity in SQLite, so the text '12' is stored there as the number
  // 12. It has to come back as text.
  const bool text_column = declared && kind == Value::Kind::Text;
  if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && !text_column) return Value::Number(sqlite3_column_double(stmt, c));
  std::string text = Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
  if (kind == Value::Kind::Date) return ParseDateText(text);
  return Value::Text(std::move(text));
}

// Runs the translated statements of one statement; several run as one transaction.
Error RunAll(sqlite3* db, const std::vector<std::string>& statements, const std::vector<Value>& params,
             long* rows_affected) {
  const bool several = statements.size() > 1;
  // A savepoint and not BEGIN, because it also works inside a transaction that is already open.
  if (several && sqlite3_exec(db, "SAVEPOINT jet_statement", nullptr, nullptr, nullptr) != SQLITE_OK)
    return StatementFailure(db);
  Error result;
  long changes = -1;
  for (std::size_t i = 0; i < statements.size() && !result; ++i) {
    EngineStatement stmt;
    // The values belong to the first statement; the ones added by the translation have no
    // parameters.
    result = Prepare(db, statements[i], i == 0 ? params : std::vector<Value>{}, stmt);
    if (result) break;
    int rc;
    while ((rc = sqlite3_step(stmt.h)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
      // The message is fetched here, before the rollback below replaces it.
      result = StatementFailure(db);
      break;
    }
    if (i == 0) changes = sqlite3_stmt_readonly(stmt.h) ? -1 : static_cast<long>(sqlite3_changes(db));
  }
  if (several) {
    // ROLLBACK TO undoes the changes but leaves the savepoint in place, so the RELEASE is needed
    // after a failure too.
    if (result) sqlite3_exec(db, "ROLLBACK TO jet_statement", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "RELEASE jet_statement", nullptr, nullptr, nullptr);
  }
  if (!result && rows_affected) *rows_affected = changes;
  return result;
}

std::wstring UpperWide(const unsigned char* utf8) {
  if (!utf8 || !*utf8) return {};
  const char* text = reinterpret_cast<const char*>(utf8);
  // The length includes the closing zero, which is cut off again after the conversion.
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
  wide.resize(wide.size() - 1);
  if (!wide.empty()) {
    // The invariant locale makes the result the same for every user's settings.
    LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()), wide.data(),
                 static_cast<int>(wide.size()));
  }
  return wide;
}

// % stands for any run of characters, _ for one; the escape character makes the next one plain.
bool LikeMatch(const std::wstring& p, const std::wstring& s, wchar_t escape) {
  std::size_t pi = 0, si = 0, star = std::wstring::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size()) {
      // Tested before the wildcards, so that an escaped % or _ matches only itself. On a mismatch
      // it goes on to the step back below.
      if (escape && p[pi] == escape && pi + 1 < p.size()) {
        if (p[pi + 1] == s[si]) {
          pi += 2;
          ++si;
          continue;
        }
      } else if (p[pi] == L'%') {
        star = pi++;
        mark = si;
        continue;
      } else if (p[pi] == L'_' || p[pi] == s[si]) {
        ++pi;
        ++si;
        continue;
      }
    }
    if (star == std::wstring::npos) return false;
    pi = star + 1;
    si = ++mark;
  }
  while (pi < p.size() && p[pi] == L'%') ++pi;
  // What is left of the pattern after trailing % signs would need more text.
  return pi == p.size();
}

// Like as the Access engine compares: without regard to case, umlauts included (SQLite's own
// folds only ASCII letters).
void Like(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return;  // the result stays null
  }
  // SQLite hands over the pattern first: "x LIKE y" calls like(y, x).
  std::wstring pattern = UpperWide(sqlite3_value_text(argv[0]));
  std::wstring text = UpperWide(sqlite3_value_text(argv[1]));
  wchar_t escape = 0;
  if (argc == 3) {
    // Raised to capitals like the pattern, so that a letter works as the escape character too.
    std::wstring e = UpperWide(sqlite3_value_text(argv[2]));
    if (e.size() != 1) {
      sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
      return;
    }
    escape = e[0];
  }
  sqlite3_result_int(context, LikeMatch(pattern, text, escape) ? 1 : 0);
}

// Opens the file, sets the key and the settings each connection needs. The handle goes to the
// caller only on success, who then has to close it. A wrong password is not noticed here, as the
// key is not tried until the file is read.
Error OpenFile(const std::string& path, const std::string& password, int flags, sqlite3*& out) {
  out = nullptr;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(AnsiToUtf8(path).c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually gives a handle even when opening fails, and it has to be closed all the same.
    sqlite3_close(db);
    return Failure(err::kUnspecified, "Could not find file '" + path + "'.");
  }
  // An empty password means a file without encryption. The rounds have to be set before the key,
  // and the key before anything reads the file.
  if (!password.empty()) {
    std::string key = AnsiToUtf8(password);
    // The call returns the value now in force, so any other number means that the rounds were not
    // accepted.
    const bool rounds_set = key_rounds == LocalDatabase::kFileKeyRounds ||
                            sqlite3mc_config_cipher(db, "sqlcipher", "kdf_iter", key_rounds) == key_rounds;
    if (!rounds_set || sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
      sqlite3_close(db);
      return Failure(kNotValidPassword, "Not a valid password.");
    }
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // The LIKE operator calls the function of this name, so registering it replaces the built-in one
  // for this connection. The form with three arguments serves LIKE with ESCAPE.
  sqlite3_create_function(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Like, nullptr, nullptr);
  sqlite3_create_function(db, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Like, nullptr, nullptr);
  out = db;
  return {};
}

}  // namespace

LocalDatabase::~LocalDatabase() { Close(); }

// Takes effect for files opened or created afterwards; databases already open keep their key.
void LocalDatabase::SetKeyRounds(int rounds) { key_rounds = rounds; }

void LocalDatabase::Close() {
  // The v2 form also accepts a connection with statements still unfinished and frees it once they
  // are gone.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Makes a new file and closes it again; use Open to work with it. An existing file is refused and
// stays as it is.
Error LocalDatabase::Create(const std::string& path, const std::string& password) {
  if (path.empty()) return Failure(err::kUnspecified, "Not a valid file name.");
  if (FileExists(path)) return Failure(kDatabaseExists, "Database already exists.");
  sqlite3* db = nullptr;
  if (Error e = OpenFile(path, password, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, db)) return e;
  // The first page is written now, so that the file exists with its encryption from the start.
  int rc = sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
  Error e = rc == SQLITE_OK ? Error{} : Failure(err::kUnspecified, Utf8ToAnsi(sqlite3_errmsg(db)));
  sqlite3_close(db);
  return e;
}

// The database open before is closed first, so after a failure the object is closed and does not
// fall back to the old file.
Error LocalDatabase::Open(const std::string& path, const std::string& password) {
  Close();
  if (!FileExists(path)) return Failure(err::kUnspecified, "Could not find file '" + path + "'.");
  // No Access engine exists on this platform: such files are refused as a format of their own.
  if (IsAccessFile(path)) return Failure(err::kUnspecified, "Unrecognized database format '" + path + "'.");
  sqlite3* db = nullptr;
  // Without the CREATE flag, so a file that vanishes after the check above is not made anew as an
  // empty database.
  if (Error e = OpenFile(path, password, SQLITE_OPEN_READWRITE, db)) return e;
  // The first read shows whether the key fits the file.
  int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // Taken before the close, after which the handle may not be used.
    int code = sqlite3_errcode(db) & 0xff;
    sqlite3_close(db);
    // An encrypted file read without its key looks like no database at all.
    if (code == SQLITE_NOTADB) return Failure(kNotValidPassword, "Not a valid password.");
    return Failure(err::kUnspecified, "Unrecognized database format '" + path + "'.");
  }
  db_ = db;
  return {};
}

Error LocalDatabase::Execute(std::string_view sql, const std::vector<Value>& params, long* rows_affected) {
  if (!db_) return Failure(err::kObjectClosed, "Operation is not allowed when the object is closed.");
  std::vector<std::string> statements;
  if (Error e = TranslateJet(sql, statements)) return e;
  return RunAll(db_, statements, params, rows_affected);
}

// The record set is closed first and opened at the very end, so it stays closed after any error,
// also one in the middle of the rows.
Error LocalDatabase::Query(std::string_view sql, const std::vector<Value>& params, Recordset& out) {
  out.Close();
  if (!db_) return Failure(err::kObjectClosed, "Operation is not allowed when the object is closed.");
  std::vector<std::string> statements;
  if (Error e = TranslateJet(sql, statements)) return e;
  // More than one statement comes from an ALTER TABLE with its trigger, which has no rows to
  // return.
  if (statements.size() != 1) return RunAll(db_, statements, params, nullptr);
  EngineStatement stmt;
  if (Error e = Prepare(db_, statements[0], params, stmt)) return e;
  const int count = sqlite3_column_count(stmt.h);
  std::vector<Recordset::Column> columns(static_cast<std::size_t>(count));
  std::vector<bool> declared(static_cast<std::size_t>(count), false);
  for (int c = 0; c < count; ++c) {
    Recordset::Column& col = columns[static_cast<std::size_t>(c)];
    col.name = Utf8ToAnsi(sqlite3_column_name(stmt.h, c));
    declared[static_cast<std::size_t>(c)] = DeclaredKind(sqlite3_column_decltype(stmt.h, c), col.kind);
  }
  std::vector<Recordset::Row> rows;
  int rc;
  while ((rc = sqlite3_step(stmt.h)) == SQLITE_ROW) {
    Recordset::Row row(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
      std::size_t i = static_cast<std::size_t>(c);
      // A null in the first row makes the column text. Later rows do not change the column's kind,
      // but ReadValue still returns a number or a blob as what it is.
      if (!declared[i] && rows.empty()) {
        // An expression: its kind is that of its first value.
        int type = sqlite3_column_type(stmt.h, c);
        columns[i].kind = type == SQLITE_INTEGER || type == SQLITE_FLOAT ? Value::Kind::Number
                          : type == SQLITE_BLOB                          ? Value::Kind::Binary
                                                                          : Value::Kind::Text;
      }
      row[i] = ReadValue(stmt.h, c, columns[i].kind, declared[i]);
    }
    rows.push_back(std::move(row));
  }
  // The loop also ends on an error, such as a lock that outlasts the timeout; the rows read so far
  // are then thrown away.
  if (rc != SQLITE_DONE) return StatementFailure(db_);
  // A statement without a result (an update) leaves the record set closed.
  if (count == 0) return {};
  // Set after the rows are read, because an expression gets its kind from the first one.
  for (Recordset::Column& col : columns) col.sql_type = SqlTypeOf(col.kind);
  out.Open(std::move(columns), std::move(rows));
  return {};
}

}  // namespace db

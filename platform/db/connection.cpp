/*
 * Opens a database through ODBC or in the local engine and runs statements against whichever is
 * open. Open splits the provider off the connection text and fills either h_ or local_; Execute
 * and Query forward to local_ when it is set and otherwise go through Run, which binds the values
 * and executes. Query then describes the columns, fetches each row through ReadColumn and hands
 * the finished rows to the record set. Failures travel upward as Error values that test true when
 * set. The functions at the end build connection texts and split server addresses without needing
 * a connection.
 */
#include "db/connection.h"

#include <windows.h>
#include <oleauto.h>
#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <climits>

#include "db/local_engine.h"
#include "db/text.h"
#include "base/vb_convert.h"

namespace db {

namespace {

const char kOdbcSource[] = "ODBC";
constexpr SQLULEN kLoginTimeoutSeconds = 15;
// Statements get the usual command timeout of a record set: a server that stops answering ends the
// statement with an error instead of blocking the window for good.
constexpr SQLULEN kCommandTimeoutSeconds = 30;

struct Diagnostic {
  std::string state;
  std::string message;
};

// The first diagnostic record of a handle; its message already names driver and server.
Diagnostic Diagnose(SQLSMALLINT type, SQLHANDLE handle) {
  Diagnostic d;
  if (!handle) return d;
  SQLWCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLWCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  // The next ODBC call on the same handle clears its diagnostics, so this has to come straight
  // after the failed call. A message longer than the buffer arrives cut, which still counts as
  // success.
  SQLRETURN rc = SQLGetDiagRecW(type, handle, 1, state, &native, message,
                                static_cast<SQLSMALLINT>(sizeof message / sizeof message[0]), &length);
  if (!SQL_SUCCEEDED(rc)) return d;
  d.state = WideToAnsi(reinterpret_cast<const wchar_t*>(state));
  d.message = WideToAnsi(reinterpret_cast<const wchar_t*>(message));
  return d;
}

Error ConnectFailure(SQLSMALLINT type, SQLHANDLE handle) {
  Diagnostic d = Diagnose(type, handle);
  if (d.message.empty()) d.message = "Unspecified error";
  return Error{err::kUnspecified, d.message, kOdbcSource};
}

// Statement failures by the class of their SQLSTATE.
Error StatementFailure(SQLHANDLE stmt) {
  Diagnostic d = Diagnose(SQL_HANDLE_STMT, stmt);
  // The exact state is tested before its class, as 42S02 also starts with 42. For example 42S02
  // gives kNoSuchTable, 42000 gives kErrorsInCommand, and HYT00 for a timeout keeps kUnspecified.
  // Class 37 is the older ODBC 2 form of a syntax error.
  long number = err::kUnspecified;
  if (d.state == "42S02") {
    number = err::kNoSuchTable;
  } else if (d.state.rfind("42", 0) == 0 || d.state.rfind("37", 0) == 0) {
    number = err::kErrorsInCommand;
  }
  if (d.message.empty()) d.message = "Unspecified error";
  return Error{number, d.message, kOdbcSource};
}

Error ClosedConnection() {
  return Error{err::kObjectClosed, "Operation is not allowed when the object is closed.", "Connection"};
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

enum class Provider { Odbc, Jet };

// Reads a leading provider attribute and returns the rest of the text. Without one the text goes to
// ODBC; the provider that forwards to ODBC and the Access provider are known, others refused.
Error SplitProvider(std::string_view text, Provider& provider, std::string& rest_out) {
  provider = Provider::Odbc;
  std::string_view t = Trim(text);
  if (!StartsWithNoCase(t, "provider")) {
    rest_out = std::string(t);
    return {};
  }
  // Behind the word there must be "="; a key that merely begins with it, such as "ProviderX=1", is
  // no provider attribute, and the trimmed text goes on to ODBC whole.
  std::string_view rest = Trim(t.substr(8));
  if (rest.empty() || rest.front() != '=') {
    rest_out = std::string(t);
    return {};
  }
  rest.remove_prefix(1);
  std::size_t end = rest.find(';');
  std::string_view name = Trim(rest.substr(0, end));
  // The prefix has 19 characters and must be the whole name or be followed by a dot:
  // "Microsoft.Jet.OLEDB.4.0" has its dot at index 19 and is taken, "Microsoft.Jet.OLEDBX" falls
  // through and is refused. The same rule holds for the 7 characters of MSDASQL.
  if (StartsWithNoCase(name, "microsoft.jet.oledb") && (name.size() == 19 || name[19] == '.')) {
    provider = Provider::Jet;
  } else if (!StartsWithNoCase(name, "msdasql") || (name.size() > 7 && name[7] != '.')) {
    return Error{err::kProviderNotFound, "Provider cannot be found. It may not be properly installed.",
                 "Connection"};
  }
  rest_out = end == std::string_view::npos ? std::string() : std::string(rest.substr(end + 1));
  return {};
}

// The file and the password of an Access connection text, "Data Source=...;Jet OLEDB:Database
// Password=...". Values may stand in braces ("}}" for a brace) or double quotes; blanks around a
// value do not belong to it. A text without "=" is the file itself.
void JetAttributes(std::string_view text, std::string& path, std::string& password) {
  path.clear();
  password.clear();
  if (text.find('=') == std::string_view::npos) {
    path = std::string(Trim(text));
    return;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) break;
    std::string_view key = Trim(text.substr(i, eq - i));
    std::size_t j = eq + 1;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    std::string value;
    if (j < text.size() && (text[j] == '{' || text[j] == '"')) {
      const char close = text[j] == '{' ? '}' : '"';
      ++j;
      while (j < text.size()) {
        // A doubled closing mark stands for one: in {a}}b} the pair adds a single brace and the
        // next lone one ends the value, giving a}b. Without a closing mark the value runs to the
        // end of the text.
        if (text[j] == close) {
          if (j + 1 < text.size() && text[j + 1] == close) {
            value += close;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += text[j++];
      }
      // The search starts behind the closing mark, so a semicolon inside the value does not split
      // it. Whatever stands between the mark and the next semicolon is skipped.
      std::size_t semi = text.find(';', j);
      i = semi == std::string_view::npos ? text.size() : semi + 1;
    } else {
      std::size_t semi = text.find(';', j);
      std::size_t stop = semi == std::string_view::npos ? text.size() : semi;
      value = std::string(Trim(text.substr(j, stop - j)));
      i = semi == std::string_view::npos ? text.size() : semi + 1;
    }
    // Prefix test and length together compare the whole key without regard to case. Other keys are
    // passed over, and a repeated key overwrites the earlier value.
    if (StartsWithNoCase(key, "data source") && key.size() == 11) {
      path = value;
    } else if (StartsWithNoCase(key, "jet oledb:database password") && key.size() == 27) {
      password = value;
    }
  }
}

Value::Kind KindOf(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return Value::Kind::Binary;
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return Value::Kind::Number;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_TIME:
      return Value::Kind::Date;
    default:
      return Value::Kind::Text;
  }
}

// Reads one column of the current row in chunks, as long as the driver says there is more.
Error ReadColumn(SQLHSTMT stmt, SQLUSMALLINT column, Value::Kind kind, Value& out) {
  const bool binary = kind == Value::Kind::Binary;
  std::string bytes;
  std::wstring wide;
  char buffer[8192];
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt, column, binary ? SQL_C_BINARY : SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return StatementFailure(stmt);
    // Tested before the indicator is cast to an unsigned size below, because the null mark is
    // negative.
    if (indicator == SQL_NULL_DATA) {
      out = Value();
      return {};
    }
    // A full buffer holds, for text, one wide character less than its size: the terminator.
    const std::size_t room = binary ? sizeof buffer : sizeof buffer - sizeof(SQLWCHAR);
    // The indicator gives the bytes that were left before this call, not those delivered. 20000
    // bytes of wide text come as 8190, 8190 and 3620, with indicators 20000, 11810 and 3620. When
    // the driver cannot tell the total, the buffer is taken as full.
    std::size_t got = (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room)
                          ? room
                          : static_cast<std::size_t>(indicator);
    if (binary) {
      bytes.append(buffer, got);
    } else {
      wide.append(reinterpret_cast<const wchar_t*>(buffer), got / sizeof(SQLWCHAR));
    }
    if (rc == SQL_SUCCESS) break;
  }
  // Conversion waits until the pieces are joined, so a character made of two wide units is whole
  // even when the buffer ended between them.
  if (binary) {
    out = Value::Binary(std::move(bytes));
  } else if (kind == Value::Kind::Date) {
    out = ParseDateText(WideToAnsi(wide));
  } else if (kind == Value::Kind::Number) {
    // The driver writes numbers with a decimal point, whatever the user's locale.
    out = Value::Number(vb::Val(WideToAnsi(wide)));
  } else {
    out = Value::Text(WideToAnsi(wide));
  }
  return {};
}

// Frees the handle on each return path of the function that holds it. It is passed by reference: a
// copy would free the same handle twice.
struct Statement {
  SQLHSTMT h = SQL_NULL_HSTMT;
  ~Statement() {
    if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};

// Buffers of bound parameters; they must live until the statement has run.
struct Parameters {
  std::vector<std::wstring> texts;
  std::vector<double> numbers;
  std::vector<SQLLEN> indicators;
};

Error Run(SQLHDBC dbc, std::string_view sql, const std::vector<Value>& params, Statement& stmt) {
  if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt.h) != SQL_SUCCESS) return ConnectFailure(SQL_HANDLE_DBC, dbc);
  SQLSetStmtAttrW(stmt.h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(kCommandTimeoutSeconds), 0);
  std::wstring text = AnsiToWide(sql);
  if (text.size() > INT_MAX) return Error{err::kInvalidArgument, "Statement too long.", kOdbcSource};
  SQLRETURN rc;
  if (params.empty()) {
    rc = SQLExecDirectW(stmt.h, reinterpret_cast<SQLWCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
  } else {
    rc = SQLPrepareW(stmt.h, reinterpret_cast<SQLWCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    if (!SQL_SUCCEEDED(rc)) return StatementFailure(stmt.h);
    // The driver keeps the addresses given at binding and reads them in SQLExecute. The vectors
    // therefore get their full size before the first binding, since growing would move the
    // elements, and p lives until the block ends after the execution.
    Parameters p;
    p.texts.resize(params.size());
    p.numbers.resize(params.size());
    p.indicators.resize(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
      switch (v.kind()) {
        case Value::Kind::Number:
          p.numbers[i] = v.number();
          p.indicators[i] = 0;
          rc = SQLBindParameter(stmt.h, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &p.numbers[i], 0,
                                &p.indicators[i]);
          break;
        // The bytes are bound where they lie in params, without a copy. An empty value is
        // announced with column size 1, while the indicator carries its real length 0.
        case Value::Kind::Binary:
          p.indicators[i] = static_cast<SQLLEN>(v.bytes().size());
          rc = SQLBindParameter(stmt.h, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                v.bytes().empty() ? 1 : v.bytes().size(), 0,
                                const_cast<char*>(v.bytes().data()), p.indicators[i], &p.indicators[i]);
          break;
        case Value::Kind::Text:
        case Value::Kind::Null:
        case Value::Kind::Date:
          // Dates travel as ISO text, and nulls share this branch with SQL_NULL_DATA in the
          // indicator in place of a length. Lengths count bytes, not characters: "abc" is 6.
          p.texts[i] = v.kind() == Value::Kind::Date ? AnsiToWide(IsoDateText(v.number())) : AnsiToWide(v.bytes());
          p.indicators[i] =
              v.IsNull() ? SQL_NULL_DATA : static_cast<SQLLEN>(p.texts[i].size() * sizeof(SQLWCHAR));
          rc = SQLBindParameter(stmt.h, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                p.texts[i].empty() ? 1 : p.texts[i].size(), 0, p.texts[i].data(),
                                static_cast<SQLLEN>(p.texts[i].size() * sizeof(SQLWCHAR)), &p.indicators[i]);
          break;
      }
      if (!SQL_SUCCEEDED(rc)) return StatementFailure(stmt.h);
    }
    rc = SQLExecute(stmt.h);
  }
  // SQL_NO_DATA is what an update or delete that touched no row returns, so it is not a failure.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return StatementFailure(stmt.h);
  return {};
}

}  // namespace

// Has no destructor that frees the handles: Open frees them when it fails, Close afterwards. A
// struct dropped in another way would leak them.
struct Connection::Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
};

Connection::Connection() = default;
Connection::~Connection() { Close(); }
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&& other) noexcept {
  // Without this test an assignment to itself would close its own connection. Close comes first
  // because assigning h_ alone would drop the ODBC handles unfreed.
  if (this != &other) {
    Close();
    h_ = std::move(other.h_);
    local_ = std::move(other.local_);
  }
  return *this;
}

// For ODBC this is the flag set by Open; the server is not asked, so a connection lost on the way
// still counts as open until Close.
bool Connection::IsOpen() const { return (h_ && h_->connected) || (local_ && local_->IsOpen()); }

Error Connection::Open(std::string_view connection_text) {
  // Closing first means that a failed Open leaves the object closed, not on its former connection,
  // and that h_ and local_ are not both set.
  Close();
  std::string odbc_text;
  Provider provider = Provider::Odbc;
  if (Error e = SplitProvider(connection_text, provider, odbc_text)) return e;
  if (provider == Provider::Jet) {
    std::string path, password;
    JetAttributes(odbc_text, path, password);
    auto local = std::make_unique<LocalDatabase>();
    if (Error e = local->Open(path, password)) return e;
    local_ = std::move(local);
    return {};
  }
  auto h = std::make_unique<Handles>();
  if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h->env) != SQL_SUCCESS) {
    return Error{err::kUnspecified, "The ODBC driver manager cannot be loaded.", kOdbcSource};
  }
  // The version must be set before a connection handle can be allocated from this environment.
  SQLSetEnvAttr(h->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (SQLAllocHandle(SQL_HANDLE_DBC, h->env, &h->dbc) != SQL_SUCCESS) {
    Error e = ConnectFailure(SQL_HANDLE_ENV, h->env);
    SQLFreeHandle(SQL_HANDLE_ENV, h->env);
    return e;
  }
  // A server that does not answer fails the open after this many seconds instead of hanging.
  SQLSetConnectAttrW(h->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
  // The query timeout of each statement is enforced by the server; against a server that stops
  // answering altogether only the driver's own socket timeouts help. These are the MySQL and MariaDB
  // drivers' keywords, which other drivers ignore.
  if (!odbc_text.empty() && odbc_text.back() != ';') odbc_text += ';';
  odbc_text += "READ_TIMEOUT=" + std::to_string(kCommandTimeoutSeconds) +
               ";WRITE_TIMEOUT=" + std::to_string(kCommandTimeoutSeconds) + ";";
  std::wstring wide = AnsiToWide(odbc_text);
  SQLWCHAR completed[1024];
  SQLSMALLINT completed_length = 0;
  SQLRETURN rc = SQLDriverConnectW(h->dbc, nullptr, reinterpret_cast<SQLWCHAR*>(wide.data()),
                                   static_cast<SQLSMALLINT>(wide.size() > SHRT_MAX ? SHRT_MAX : wide.size()),
                                   completed, static_cast<SQLSMALLINT>(sizeof completed / sizeof completed[0]),
                                   &completed_length, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    // The message is read before the handles are freed, as it goes with them. There is nothing to
    // disconnect yet.
    Error e = ConnectFailure(SQL_HANDLE_DBC, h->dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, h->dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, h->env);
    return e;
  }
  h->connected = true;
  h_ = std::move(h);
  return {};
}

// The order is fixed by ODBC: disconnect, then free the connection, then its environment. Calling
// this on a closed object does nothing.
void Connection::Close() {
  local_.reset();
  if (!h_) return;
  if (h_->connected) SQLDisconnect(h_->dbc);
  if (h_->dbc) SQLFreeHandle(SQL_HANDLE_DBC, h_->dbc);
  if (h_->env) SQLFreeHandle(SQL_HANDLE_ENV, h_->env);
  h_.reset();
}

Error Connection::Execute(std::string_view sql, const std::vector<Value>& params, long* rows_affected) {
  if (!IsOpen()) return ClosedConnection();
  if (local_) return local_->Execute(sql, params, rows_affected);
  Statement stmt;
  if (Error e = Run(h_->dbc, sql, params, stmt)) return e;
  if (rows_affected) {
    SQLLEN n = 0;
    *rows_affected = SQL_SUCCEEDED(SQLRowCount(stmt.h, &n)) ? static_cast<long>(n) : -1;
  }
  return {};
}

Error Connection::Query(std::string_view sql, Recordset& out) { return Query(sql, {}, out); }

Error Connection::Query(std::string_view sql, const std::vector<Value>& params, Recordset& out) {
  // Closed before anything can fail, so the error returns below leave no old rows behind.
  out.Close();
  if (!IsOpen()) return ClosedConnection();
  if (local_) return local_->Query(sql, params, out);
  Statement stmt;
  if (Error e = Run(h_->dbc, sql, params, stmt)) return e;

  SQLSMALLINT count = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(stmt.h, &count))) return StatementFailure(stmt.h);
  std::vector<Recordset::Column> columns;
  for (SQLUSMALLINT c = 1; c <= count; ++c) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLRETURN rc = SQLDescribeColW(stmt.h, c, name, static_cast<SQLSMALLINT>(sizeof name / sizeof name[0]),
                                   &name_length, &type, &size, &digits, &nullable);
    if (!SQL_SUCCEEDED(rc)) return StatementFailure(stmt.h);
    columns.push_back(Recordset::Column{WideToAnsi(reinterpret_cast<const wchar_t*>(name)), KindOf(type), type});
  }
  // A statement without a result (an update) leaves the record set closed.
  if (count == 0) return {};
  std::vector<Recordset::Row> rows;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt.h);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return StatementFailure(stmt.h);
    Recordset::Row row(columns.size());
    // Read from left to right, since many drivers give the columns of a row through SQLGetData in
    // ascending order only.
    for (SQLUSMALLINT c = 1; c <= count; ++c) {
      if (Error e = ReadColumn(stmt.h, c, columns[c - 1].kind, row[c - 1])) return e;
    }
    rows.push_back(std::move(row));
  }
  // Reached after the last row has been read: an error in a later row discards the rows before it,
  // and out stays closed.
  out.Open(std::move(columns), std::move(rows));
  return {};
}

Error Catalog::Create(std::string_view connection_text) {
  std::string rest;
  Provider provider = Provider::Odbc;
  if (Error e = SplitProvider(connection_text, provider, rest)) return e;
  if (provider != Provider::Jet) {
    return Error{err::kProviderNotFound, "Provider cannot be found. It may not be properly installed.", "Catalog"};
  }
  std::string path, password;
  JetAttributes(rest, path, password);
  return LocalDatabase::Create(path, password);
}

// The value a}b;c under PWD becomes PWD={a}}b;c}; and the brace rule in JetAttributes would read
// it back as a}b;c. The key is written as given and must be a plain keyword.
std::string ConnectionAttribute(std::string_view key, std::string_view value) {
  std::string out(key);
  out += "={";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  out += "};";
  return out;
}

// Takes host, host:port, a bare IPv6 address, [IPv6] and [IPv6]:port; the port stays empty when
// none is given. The characters are checked, not whether such a host exists.
std::optional<ServerAddress> ParseServerAddress(std::string_view s) {
  auto all_of = [](std::string_view t, auto pred) {
    for (unsigned char c : t)
      if (!pred(c)) return false;
    return true;
  };
  auto host_char = [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; };
  auto v6_char = [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; };
  // At most five digits keep strtol within range before the limits are tested: 65535 passes, 65536
  // and 0 do not.
  auto port_ok = [&](std::string_view p) {
    if (p.empty() || p.size() > 5 || !all_of(p, [](unsigned char c) { return c >= '0' && c <= '9'; })) return false;
    const long n = std::strtol(std::string(p).c_str(), nullptr, 10);
    return n >= 1 && n <= 65535;
  };
  ServerAddress a;
  if (!s.empty() && s.front() == '[') {  // [IPv6] or [IPv6]:port
    const auto close = s.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // In [::1]:3306 the bracket closes at index 4, so 3 characters from index 1 give ::1 and the
    // rest is :3306. A host without a colon, as in [db], is refused.
    a.host = std::string(s.substr(1, close - 1));
    const std::string_view rest = s.substr(close + 1);
    if (a.host.find(':') == std::string::npos || !all_of(a.host, v6_char)) return std::nullopt;
    if (!rest.empty()) {
      if (rest.front() != ':' || !port_ok(rest.substr(1))) return std::nullopt;
      a.port = std::string(rest.substr(1));
    }
    return a;
  }
  const auto first = s.find(':');
  if (first != std::string_view::npos && s.find(':', first + 1) != std::string_view::npos) {
    // More than one colon: a bare IPv6 address, which cannot carry a port.
    if (!all_of(s, v6_char)) return std::nullopt;
    a.host = std::string(s);
    return a;
  }
  // Without a colon, first is npos and the whole text is the host. db:3306 gives db and 3306; db:
  // is refused for its empty port.
  const std::string_view host = s.substr(0, first);
  if (host.empty() || !all_of(host, host_char)) return std::nullopt;
  a.host = std::string(host);
  if (first != std::string_view::npos) {
    if (!port_ok(s.substr(first + 1))) return std::nullopt;
    a.port = std::string(s.substr(first + 1));
  }
  return a;
}

std::string ConnectionText(const std::vector<std::pair<std::string, std::string>>& attributes) {
  std::string out;
  for (const auto& [key, value] : attributes) out += ConnectionAttribute(key, value);
  return out;
}

}  // namespace db

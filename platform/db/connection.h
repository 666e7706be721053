// A connection to a database through ODBC, and the queries that fill record sets.
//
// Open takes a connection text as the label program writes it. A leading "PROVIDER=MSDASQL;" (the
// provider that forwards to ODBC) is dropped and the rest goes to the ODBC driver manager. The Access
// provider, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;Jet OLEDB:Database Password=<word>",
// opens the file in the local database engine (db/local_engine.h), which takes the statements of the
// Access dialect. Any other provider is refused. Text goes to the driver and comes back through the wide ODBC calls and is
// converted from and to the ANSI code page, so umlauts arrive as the program's 8-bit text whatever
// character set the driver talks to the server.
//
// Failures come back as db::Error values: a connection that cannot be opened as -2147467259 with the
// driver's message, a statement the server refuses as -2147217900 (-2147217865 for an unknown table).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/recordset.h"
#include "db/value.h"

namespace db {

class LocalDatabase;

class Connection {
 public:
  Connection();
  ~Connection();  // closes
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Error Open(std::string_view connection_text);
  void Close();
  bool IsOpen() const;

  // Statements with "?" markers take their values from `params`, bound rather than pasted into the
  // text, so quotes and per cent signs in a search text stay data.
  Error Execute(std::string_view sql, const std::vector<Value>& params = {}, long* rows_affected = nullptr);
  // Runs a query and reads all of its rows into `out`, which is opened on the first row. On failure
  // `out` is left closed.
  Error Query(std::string_view sql, Recordset& out);
  Error Query(std::string_view sql, const std::vector<Value>& params, Recordset& out);

 private:
  struct Handles;
  std::unique_ptr<Handles> h_;
  std::unique_ptr<LocalDatabase> local_;
};

// The catalog of the Access provider: Create makes a new, empty database file from a connection text
// as Open takes it ("Jet OLEDB:Engine Type" is accepted and has no effect). An existing file is
// refused.
class Catalog {
 public:
  Error Create(std::string_view connection_text);
};

// One attribute of a connection text with its value in braces, "KEY={value};", a "}" in the value
// doubled: a ";" or "}" in a password cannot end the value and add attributes of its own.
std::string ConnectionAttribute(std::string_view key, std::string_view value);
// The attributes in the given order.
std::string ConnectionText(const std::vector<std::pair<std::string, std::string>>& attributes);

}  // namespace db

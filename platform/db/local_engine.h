// The local database engine that stands in for the Access (Jet 4.0) provider: a SQLite database file,
// encrypted with the database password in the SQLCipher 4 scheme, so that the sqlcipher tools open
// it with the same password. Files keep the names the programs give them (".mdb"); genuine Access
// files are not read.
//
// Statements come in the Access dialect (db/jet_sql.h). Text goes in and comes out in the program's
// ANSI code page; dates are stored as "yyyy-mm-dd hh:nn:ss" and come back as dates from columns
// declared as dates or times. Failures are the provider's error values:
// - a missing file or one that is no database of this engine: -2147467259 (Could not find file,
//   Unrecognized database format);
// - a wrong or missing password: -2147217843 (Not a valid password.);
// - a statement the engine refuses: -2147217900 (-2147217865 for an unknown table).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/recordset.h"
#include "db/value.h"

struct sqlite3;

namespace db {

class LocalDatabase {
 public:
  LocalDatabase() = default;
  ~LocalDatabase();
  LocalDatabase(const LocalDatabase&) = delete;
  LocalDatabase& operator=(const LocalDatabase&) = delete;

  // A new, empty database file protected by the password (none when empty). An existing file is
  // left alone and refused.
  static Error Create(const std::string& path, const std::string& password);

  Error Open(const std::string& path, const std::string& password);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  Error Execute(std::string_view sql, const std::vector<Value>& params, long* rows_affected);
  Error Query(std::string_view sql, const std::vector<Value>& params, Recordset& out);

  // The rounds of the password's key derivation for every file this process creates or opens from
  // now on: kFileKeyRounds, as the SQLCipher 4 scheme asks, unless changed. A file opens only with
  // the rounds it was made with. Every open derives the key anew, seconds on a slow machine, so
  // tests whose subject is not the file itself lower them; the programs never do.
  static constexpr int kFileKeyRounds = 256000;
  static void SetKeyRounds(int rounds);

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace db

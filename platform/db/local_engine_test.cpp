// The local database engine behind the Access provider: files made by the catalog, opened with their
// password, and the statements the programs send in the Access dialect.
#include "db/local_engine.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/connection.h"
#include "tests/cheap_keys.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"

namespace {

const auto* const kFreshFiles = test::EmptiedBeforeTheTests("localdb_files");

constexpr long kNotValidPassword = -2147217843;

std::string JetText(const std::string& path, const std::string& password) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Jet OLEDB:Database Password=" + password;
}

std::vector<std::string> Column(db::Recordset& rs, const char* field) {
  std::vector<std::string> out;
  if (rs.RecordCount() == 0) return out;
  EXPECT_TRUE(rs.MoveFirst().ok());
  while (!rs.Eof()) {
    db::Value v;
    EXPECT_TRUE(rs.Get(field, v).ok()) << field;
    out.push_back(v.ToText());
    rs.MoveNext();
  }
  return out;
}

// The statements and connections, on files opened with few rounds of key derivation; the file the
// host check reads is made with the real rounds.
class LocalEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseCheapKeyRounds();
    path = folder.path() + "\\varo_connect.mdb";
    db::Catalog catalog;
    // The catalog's text as the patient card writes it, blanks after the equals signs included.
    db::Error e = catalog.Create("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Engine Type=5;Jet OLEDB:Database Password= qv8"
                                 ";Data Source= " + path);
    ASSERT_TRUE(e.ok()) << e.Description;
    ASSERT_TRUE(con.Open(JetText(path, "qv8")).ok());
  }
  void TearDown() override { db::LocalDatabase::SetKeyRounds(db::LocalDatabase::kFileKeyRounds); }
  void Run(const std::string& sql) {
    db::Error e = con.Execute(sql);
    ASSERT_TRUE(e.ok()) << sql << ": " << e.Number << " " << e.Description;
  }
  void Query(const std::string& sql, db::Recordset& rs, const std::vector<db::Value>& params = {}) {
    db::Error e = con.Query(sql, params, rs);
    ASSERT_TRUE(e.ok()) << sql << ": " << e.Number << " " << e.Description;
  }

  test::TempFolder folder;
  std::string path;
  db::Connection con;
};

TEST_F(LocalEngine, QueueQueriesOfTheAccessSourceWithConditionSearchAndSort) {
  Run("CREATE TABLE Etiketten (ID AUTOINCREMENT, Name Text(50), Vorname Text(50), Geburtsdatum DATETIME, "
      "Etiketten_Layout Text(50))");
  Run("insert into Etiketten (Name, Vorname, Geburtsdatum, Etiketten_Layout) values ('Müller', 'Jörg', #1950-03-07#, 'a.lay')");
  Run("insert into Etiketten (Name, Vorname, Geburtsdatum, Etiketten_Layout) values ('Öztürk', 'Zoë', #1961-12-24 08:30#, '')");
  Run("insert into Etiketten (Name, Vorname, Geburtsdatum, Etiketten_Layout) values ('Meier', 'Anna', #1970-01-02#, 'b.lay')");

  db::Recordset rs;
  // The query with empty select list and condition, and the probe with three blanks more.
  Query("select    *  from Etiketten  ", rs);
  ASSERT_EQ(rs.FieldCount(), 5u);
  EXPECT_EQ(rs.FieldAt(3).kind, db::Value::Kind::Date);
  EXPECT_EQ(Column(rs, "Name"), (std::vector<std::string>{"Müller", "Öztürk", "Meier"}));
  Query("select    *  from Etiketten     ", rs);
  EXPECT_EQ(rs.RecordCount(), 3);
  EXPECT_EQ(Column(rs, "Geburtsdatum")[1], "24.12.1961 08:30:00");

  // A condition of the administrator together with a search whose "where " became " and ", sorted.
  Query("select   Name, Vorname, Etiketten_Layout from Etiketten  where Geburtsdatum < #1965-01-01#  and [Name] Like ? "
        "Order by [Vorname] desc",
        rs, {db::Value::Text("%ü%")});
  EXPECT_EQ(Column(rs, "Vorname"), (std::vector<std::string>{"Zoë", "Jörg"}));
  Query("select   *  from Etiketten  Order by [Name]", rs);
  EXPECT_EQ(Column(rs, "Name"), (std::vector<std::string>{"Meier", "Müller", "Öztürk"}));
  Query("SELECT TOP 1 Name FROM Etiketten ORDER BY ID DESC", rs);
  EXPECT_EQ(Column(rs, "Name"), std::vector<std::string>{"Meier"});
  Query("select  max(ID)  from Etiketten", rs);
  EXPECT_EQ(rs.FieldAt(0).kind, db::Value::Kind::Number);

  // A missing table, a bad condition.
  db::Error e = con.Query("select   *  from Fehlt  ", rs);
  EXPECT_EQ(e.Number, db::err::kNoSuchTable);
  e = con.Query("select   *  from Etiketten  where Name ==== 1", rs);
  EXPECT_EQ(e.Number, db::err::kErrorsInCommand);
  EXPECT_FALSE(rs.IsOpen());
}

TEST_F(LocalEngine, FilesOpenOnlyWithTheirPasswordAndAccessFilesAreRefused) {
  Run("CREATE TABLE t (ID AUTOINCREMENT)");
  con.Close();
  struct Case {
    std::string text;
    long number;
  };
  test::write_file(folder.path() + "\\echt.mdb",
                   std::string("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24) + std::string(4000, '\0'));
  const Case cases[] = {
      {JetText(path, "qv8"), 0},
      {JetText(path, "QV8"), kNotValidPassword},
      {JetText(path, ""), kNotValidPassword},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path, kNotValidPassword},
      {JetText(folder.path() + "\\fehlt.mdb", "qv8"), db::err::kUnspecified},
      {JetText(folder.path() + "\\echt.mdb", ""), db::err::kUnspecified},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source={" + path + "};Jet OLEDB:Database Password={qv8}", 0},
  };
  for (const Case& c : cases) {
    db::Connection other;
    db::Error e = other.Open(c.text);
    EXPECT_EQ(e.Number, c.number) << c.text << ": " << e.Description;
    EXPECT_EQ(other.IsOpen(), c.number == 0) << c.text;
  }
  db::Connection missing;
  EXPECT_NE(missing.Open(JetText(folder.path() + "\\fehlt.mdb", "qv8")).Description.find("fehlt.mdb"), std::string::npos);
  // The catalog makes no file over an existing one.
  db::Catalog catalog;
  EXPECT_EQ(catalog.Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path).Number, -2147217897);
  // The file holds no readable text: it is encrypted.
  EXPECT_EQ(test::read_file(path).find("SQLite format"), std::string::npos);
}

TEST_F(LocalEngine, SeveralConnectionsOfOneProcessShareTheFile) {
  Run("CREATE TABLE t (ID AUTOINCREMENT, Name Text(50))");
  db::Connection second;
  ASSERT_TRUE(second.Open(JetText(path, "qv8")).ok());
  Run("insert into t (Name) values ('eins')");
  db::Recordset rs;
  ASSERT_TRUE(second.Query("select Name from t", rs).ok());
  EXPECT_EQ(Column(rs, "Name"), std::vector<std::string>{"eins"});
}

// Leaves a file for the host check, which opens it with the sqlcipher tool.
TEST(LocalEngineFile, WrittenForTheHostCheck) {
  const std::string path = "localdb_files\\varo_connect.mdb";
  db::Catalog catalog;
  ASSERT_TRUE(catalog.Create(JetText(path, "qv8")).ok());
  db::Connection con;
  ASSERT_TRUE(con.Open(JetText(path, "qv8")).ok());
  ASSERT_TRUE(con.Execute("CREATE TABLE Kunden (ID AUTOINCREMENT, Nachname Text(50))").ok());
  ASSERT_TRUE(con.Execute("insert into  Kunden (Nachname) VALUES ('Müller')").ok());
}

}  // namespace

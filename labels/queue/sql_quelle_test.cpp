// Against the test run's own MariaDB server (./test.sh starts it).
#include "queue/sql_quelle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "tests/temp_folder.h"
#include "tests/test_db.h"

namespace {

using namespace sql_quelle;

// Filled by hand, so no config.ini takes part; password and condition stay empty.
Einstellungen defaults() {
  Einstellungen e;
  e.server = test::DbServer();
  e.user = "mqczcxhbn";
  e.datenbank = "bz";
  e.tabelle = "label_queue";
  e.treiber = "MySQL ODBC 5.1 Driver";
  return e;
}

// A closed set and an empty one both give an empty vector. Tests that expect no names therefore
// check Abfrage_fehlgeschlagen too.
std::vector<std::string> column(db::Recordset& rs, const char* name) {
  std::vector<std::string> out;
  if (!rs.IsOpen() || rs.RecordCount() == 0) return out;
  for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
    db::Value v;
    rs.Get(name, v);
    out.push_back(v.ToText());
  }
  return out;
}

TEST(SqlText, ConnectionNamesAndFieldList) {
  // The values follow the order of the struct's fields: server, user, password, database, table,
  // condition, driver.
  Einstellungen e{"db.apotheke:3307", "u;x", "p}w;d", "bz", "label_queue", "", "MySQL ODBC 5.1 Driver"};
  // A "}" inside a value is doubled, so "p}w;d" becomes {p}}w;d} and its semicolon stays part of
  // the password.
  EXPECT_EQ(Verbindungstext(e),
            "PROVIDER=MSDASQL;driver={MySQL ODBC 5.1 Driver};server={db.apotheke};port={3307};uid={u;x};pwd={p}}w;d};"
            "database={bz};");
  e.server = "db.apotheke";
  EXPECT_EQ(Verbindungstext(e).find("port"), std::string::npos);

  // "Größe" passes because "ö" and "ß" are single bytes from 0xC0 up in the Windows code page;
  // this file's strings have to be in it.
  struct Name { const char* in; std::optional<std::string> want; } names[] = {
      {"label_queue", "`label_queue`"}, {" Größe ", "`Größe`"}, {"a`b", std::nullopt},
      {"x; drop table y", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& n : names) EXPECT_EQ(Name_quoten(n.in), n.want) << n.in;

  EXPECT_EQ(Spaltenliste_aus({}), " * ");
  EXPECT_EQ(Spaltenliste_aus({"  ", ""}), " * ");
  EXPECT_EQ(Spaltenliste_aus({"Name,", "Vorname"}), " `Name`, `Vorname` ");
  EXPECT_EQ(Spaltenliste_aus({"*"}), " * ");
  // One item that is no column name refuses the list, even beside a valid one.
  EXPECT_EQ(Spaltenliste_aus({"Name, (select 1)"}), std::nullopt);
}

// Connection and record set are shared by the loads within one test, as a window that reloads its
// queue would use them.
class SqlSource : public ::testing::Test {
 protected:
  // The field-list file does not exist until a test writes it; until then each load selects every
  // column.
  Ergebnis load(const Einstellungen& e, std::optional<Suche> s = {}, std::optional<Sortierung> o = {}) {
    return Laden(e, "Etiketten_Layout", dir.path() + "\\txt_spalte_SQL", s, o, con, rs);
  }
  test::TempFolder dir;
  db::Connection con;
  db::Recordset rs;
};

TEST_F(SqlSource, LoadsEveryRowOnceWithColumnsVersionAndHighestId) {
  auto r = load(defaults());
  ASSERT_EQ(r.ausgang, Ausgang::Weiter) << r.fehler.Description;
  EXPECT_FALSE(r.Abfrage_fehlgeschlagen) << r.SQL_string;
  EXPECT_EQ(r.Schrittmarke, "A4");
  EXPECT_EQ(column(rs, "Name"), (std::vector<std::string>{"Meier", "Müller", "Öztürk"}));
  // Stops the test before the two index accesses below could run past the end.
  ASSERT_GE(r.Spaltenliste.size(), 4u);
  EXPECT_EQ(r.Spaltenliste[0], "id");
  EXPECT_EQ(r.Spaltenliste[1], "Orvessa_Version");
  EXPECT_TRUE(r.Layoutspalte);
  EXPECT_TRUE(r.Versionsspalte);
  EXPECT_EQ(r.Version, "1.27");
  EXPECT_EQ(r.max_id, 3.0);
  EXPECT_TRUE(con.IsOpen()) << "the timer's check runs on the connection later";
}

TEST_F(SqlSource, SearchSortConditionAndFieldList) {
  // Each case gives the names expected in order. The apostrophe in O'Brien needs no escaping
  // because the text is bound. "id > 1" with "z" shows condition and search together: rows 2 and 3
  // pass the first, and of these Öztürk alone has a "z".
  struct Case {
    const char* bedingung;
    std::optional<Suche> suche;
    std::optional<Sortierung> sort;
    std::vector<std::string> names;
  } cases[] = {
      {"", Suche{"Name", "ü"}, {}, {"Müller", "Öztürk"}},
      {"", Suche{"Name", "Mü"}, {}, {"Müller"}},
      {"", Suche{"bMedikation", "O'Brien"}, {}, {"Müller"}},
      {"", Suche{"aMedikation", "10%"}, {}, {"Müller"}},
      {"", Suche{"Name", "'; delete from label_queue; --"}, {}, {}},
      {"id > 1", {}, {}, {"Müller", "Öztürk"}},
      {"id > 1", Suche{"Name", "z"}, {}, {"Öztürk"}},
      {"", {}, Sortierung{"id", true}, {"Öztürk", "Müller", "Meier"}},
  };
  for (const auto& c : cases) {
    Einstellungen e = defaults();
    e.bedingung = c.bedingung;
    auto r = load(e, c.suche, c.sort);
    EXPECT_FALSE(r.Abfrage_fehlgeschlagen) << r.SQL_string;
    EXPECT_EQ(column(rs, "Name"), c.names) << r.SQL_string;
  }
  // The search above did not delete anything.
  load(defaults());
  EXPECT_EQ(rs.RecordCount(), 3);

  // The file is read again on each load, so writing it between two loads is enough.
  test::write_file(dir.path() + "\\txt_spalte_SQL", "id,\r\nName\r\n");
  auto r = load(defaults());
  EXPECT_EQ(rs.FieldCount(), 2u);
  // The double blanks come from joining the pieces: the list brings a blank at either end, and "
  // from  " adds its own.
  EXPECT_EQ(r.SQL_string, "select  `id`, `Name`  from  `label_queue` ");

  // "Unbekannt" is a well-formed name and passes the list check, so here it is the server that
  // refuses the query.
  test::write_file(dir.path() + "\\txt_spalte_SQL", "id, Unbekannt\r\n");
  r = load(defaults());
  EXPECT_EQ(r.ausgang, Ausgang::Weiter);
  EXPECT_TRUE(r.Abfrage_fehlgeschlagen) << "a missing column: query message, empty grid, no error report";
  EXPECT_FALSE(rs.IsOpen());

  // Removes the field list, so the unknown search column is the sole reason for the next failure.
  // It is missing from the probed columns and the query is not sent.
  DeleteFileA((dir.path() + "\\txt_spalte_SQL").c_str());
  r = load(defaults(), Suche{"gibtsnicht", "x"});
  EXPECT_TRUE(r.Abfrage_fehlgeschlagen);
}

TEST_F(SqlSource, EndsAndFailuresAsTheLoaderReportsThem) {
  Einstellungen e = defaults();
  e.server = "";
  EXPECT_EQ(load(e).ausgang, Ausgang::Server_fehlt);

  // A server setting that would carry options into the driver's connection never reaches it.
  for (const std::string& bad : {test::DbServer() + ";init-command=create table eingeschleust (x int)",
                                "x};port={" + test::DbPort(), std::string("127.0.0.1 ") + test::DbPort()}) {
    e.server = bad;
    EXPECT_EQ(load(e).ausgang, Ausgang::Server_fehlt) << bad;
  }
  // A connection of its own, because none of the loads above got as far as opening `con`.
  db::Connection pruef;
  ASSERT_FALSE(pruef.Open(test::QueueConnectionText()));
  db::Recordset rest;
  EXPECT_EQ(pruef.Query("select * from eingeschleust", rest).Number, -2147217865L) << "no statement ran on connect";

  e = defaults();
  // A well-formed address, so it passes the check and fails at Open, one step later than an empty
  // server.
  e.server = "127.0.0.1:1";
  auto r = load(e);
  EXPECT_EQ(r.ausgang, Ausgang::Fehler);
  EXPECT_EQ(r.Schrittmarke, "SQL -A3");
  EXPECT_EQ(r.fehler.Number, -2147467259L);

  e = defaults();
  e.tabelle = "gibt_es_nicht";
  // The query for the highest id hits the missing table first, but its error is ignored; the probe
  // is what reports it.
  r = load(e);
  EXPECT_EQ(r.ausgang, Ausgang::Fehler);
  EXPECT_EQ(r.Schrittmarke, "SQL -A4");

  // An empty table with a version column ends the load; one without goes on without a version.
  ASSERT_FALSE(con.Execute("create table if not exists leer_queue (id int, Orvessa_Version varchar(9))"));
  ASSERT_FALSE(con.Execute("create table if not exists ohne_version (id int, Name varchar(9))"));
  // The server may still hold this table from an earlier run, so the row count is set afresh.
  ASSERT_FALSE(con.Execute("delete from ohne_version"));
  ASSERT_FALSE(con.Execute("insert into ohne_version values (1, 'A')"));
  e = defaults();
  e.tabelle = "leer_queue";
  EXPECT_EQ(load(e).ausgang, Ausgang::Leere_Tabelle);
  e.tabelle = "ohne_version";
  r = load(e);
  EXPECT_EQ(r.ausgang, Ausgang::Weiter);
  // Neither special column exists: the version step is skipped, and the load goes through with one
  // row.
  EXPECT_FALSE(r.Version);
  EXPECT_FALSE(r.Layoutspalte);
  EXPECT_EQ(rs.RecordCount(), 1);
}

}  // namespace

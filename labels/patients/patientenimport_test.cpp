// The card's view of the patients on the test run's MariaDB server (database patienten, table
// bewohner of tests/fixtures/label_queue.sql), read as the card's own default user.
#include "patients/patientenimport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "forms/app.h"
#include "foundation/config.h"
#include "tests/temp_folder.h"
#include "tests/test_db.h"

namespace {

using patientendatenbank::Suche;
using patientenimport::Ausgang;

// Day number as a double for the range bounds of a Suche.
double tag(int j, int m, int t) { return db::Value::Date(j, m, t).number(); }
std::string kurz(int j, int m, int t) { return db::Value::Date(j, m, t).ToText(); }  // the locale's short date

// Each test gets its own settings, field list and connection. laden reads the settings again on
// every call, so a value changed with ini takes effect at the next load.
class Patientenimport : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes gtest skip the test body, so a run without the server reports
    // this one cause.
    ASSERT_FALSE(test::DbPort().empty()) << "VARO_TEST_DB_PORT is not set; run the tests through ./test.sh";
    forms::App_Path_umlenken(dir.path());
    ini("txt_server", test::DbServer());
    // Despite its name txt_tabelle holds the database; the table is in txt_tabelle_der_DB.
    ini("txt_tabelle", "patienten");
    ini("txt_tabelle_der_DB", "bewohner");
    // The line break after a comma is deliberate: the list may span lines and must still give six
    // names.
    test::write_file(felder, "ID,Nachname,\r\nVorname,Geburtstag,Einrichtung,Sektion\r\n");
  }
  void TearDown() override { forms::App_Path_umlenken(""); }
  static void ini(const char* key, const std::string& value) { config::INI_schreiben("Einstellungen", key, value); }
  patientenimport::Ergebnis laden(const std::optional<Suche>& suche = std::nullopt) {
    // The queue's server is only checked for being filled; the connection goes to the server of
    // the settings.
    return patientenimport::Laden(patientenimport::Einstellungen_lesen(), "127.0.0.1", felder, suche, verbindung, rs);
  }
  // Columns are taken by position from 0, as the field list orders them: 1 is the surname, 3 the
  // birthday, 5 the section.
  std::vector<std::string> spalte(std::size_t i) {
    std::vector<std::string> out;
    for (rs.MoveFirst(); rs.RecordCount() > 0 && !rs.Eof(); rs.MoveNext()) {
      db::Value v;
      EXPECT_TRUE(rs.Get(i, v).ok());
      out.push_back(v.ToText());
    }
    return out;
  }
  test::TempFolder dir;
  // Built from dir, which must therefore stay declared above it.
  std::string felder = dir.path() + "\\txt_spalte_SQL";
  db::Connection verbindung;
  db::Recordset rs;
};

TEST_F(Patientenimport, EmptySettingsTakeTheCardsDefaultsAndTheQueueKeepsItsOwn) {
  config::INI_schreiben("Einstellungen", "txt_tabelle", "");
  config::INI_schreiben("Einstellungen", "txt_tabelle_der_DB", "");
  auto e = patientenimport::Einstellungen_lesen();
  EXPECT_EQ(e.user, "duvevozor");
  EXPECT_EQ(e.tabelle, "label_queue");
  EXPECT_EQ(e.treiber, "MySQL ODBC 5.1 Driver");
  EXPECT_EQ(e.datenbank, "") << "no database: the import is refused";
  EXPECT_EQ(sql_quelle::Einstellungen_lesen().user, "mqczcxhbn");
  // Refused before any connection is tried, because a database has no default.
  EXPECT_EQ(patientenimport::Laden(e, "127.0.0.1", felder, std::nullopt, verbindung, rs).ausgang,
            Ausgang::Einstellungen_fehlen);
  // With the database filled in, the empty queue server is the only reason left for the next
  // refusal.
  e.datenbank = "patienten";
  EXPECT_EQ(patientenimport::Laden(e, "", felder, std::nullopt, verbindung, rs).ausgang, Ausgang::Einstellungen_fehlen)
      << "refused while the queue has no server";
  EXPECT_FALSE(rs.IsOpen());
}

TEST_F(Patientenimport, ReadsThePatientsAsTheCardsDefaultUser) {
  auto r = laden();
  ASSERT_EQ(r.ausgang, Ausgang::Geladen) << r.fehler.Description;
  ASSERT_EQ(rs.FieldCount(), 6u);
  EXPECT_EQ(spalte(1), (std::vector<std::string>{"Müller", "O'Mei", "Meier", "Weiß"}));
  EXPECT_EQ(spalte(2), (std::vector<std::string>{"Jörg", "Zoë", "Hans", "Anna"}));
  EXPECT_EQ(spalte(3), (std::vector<std::string>{kurz(1950, 3, 7), kurz(1961, 12, 24), "", kurz(1940, 3, 1)}));
  EXPECT_EQ(spalte(5), (std::vector<std::string>{"Station 1", "", "Station 2", "Station 2"}));

  // Without a field list every column of the table.
  DeleteFileA(felder.c_str());
  r = laden();
  ASSERT_EQ(r.ausgang, Ausgang::Geladen) << r.fehler.Description;
  // The table has one column more than the field list names: Station, which the fixed conditions
  // below use.
  EXPECT_EQ(rs.FieldCount(), 7u);
  EXPECT_EQ(r.Abfrage_SQL, "select   *  from  `bewohner`  ");
}

TEST_F(Patientenimport, FixedConditionAndSearchMeetWithBoundValues) {
  // Müller and O'Mei are at station 1, Meier and Weiß at station 2. The search text "where " must
  // stay a bound value and not disturb the joining of the two conditions. Weiß, born on
  // 1940-03-01, shows that the lower bound counts; Meier has no birthday and drops out of every
  // range.
  struct Fall {
    const char* bedingung;
    Suche suche;
    std::vector<std::string> namen;
  } faelle[] = {
      {"", {"Nachname", "mei"}, {"O'Mei", "Meier"}},
      {"Station=1", {"Nachname", "mei"}, {"O'Mei"}},
      {"Station=2", {"Nachname", "'"}, {}},
      {"", {"Nachname", "'"}, {"O'Mei"}},
      {"Station=1", {"Nachname", "where "}, {}},
      {"", {"Nachname", "", "Geburtstag", tag(1940, 3, 1), tag(1950, 12, 31)}, {"Müller", "Weiß"}},
      {"Station=2", {"Einrichtung", "mond", "Geburtstag", tag(1930, 1, 1), tag(1999, 1, 1)}, {"Weiß"}},
  };
  for (const auto& f : faelle) {
    ini("txt_Bedingung", f.bedingung);
    auto r = laden(f.suche);
    // A search without hits is still Geladen, with an empty recordset.
    ASSERT_EQ(r.ausgang, Ausgang::Geladen) << f.bedingung << " " << r.fehler.Description;
    EXPECT_EQ(spalte(1), f.namen) << r.Abfrage_SQL;
  }
  ini("txt_Bedingung", "Station=1");
  // The search's own " where" is replaced by " and". The brackets hold the fixed condition
  // together, so an "or" inside it could not bypass the search.
  EXPECT_EQ(laden(Suche{"Nachname", "x"}).Abfrage_SQL,
            "select   `ID`, `Nachname`, `Vorname`, `Geburtstag`, `Einrichtung`, `Sektion`  from  `bewohner`   "
            "where (Station=1) and `Nachname` like ? ");
}

TEST_F(Patientenimport, FailuresLeaveTheShownRecords) {
  ASSERT_EQ(laden().ausgang, Ausgang::Geladen);
  ini("txt_tabelle_der_DB", "fehlt");
  auto r = laden();
  EXPECT_EQ(r.ausgang, Ausgang::Abfrage_fehlgeschlagen);
  // Laden fills a recordset of its own and moves it into rs only after success.
  EXPECT_EQ(rs.RecordCount(), 4) << "the grid keeps what it showed";
  EXPECT_EQ(patientenimport::Meldung_Abfrage(r.Abfrage_SQL),
            "SQL Abfrage: select   `ID`, `Nachname`, `Vorname`, `Geburtstag`, `Einrichtung`, `Sektion`  from  "
            "`fehlt`   konnte nicht ausgeführt werden. Entweder Verbindungsproblem oder Fehler in der Abfrage.");
  // The table is put right again so that the unknown user is the only fault.
  ini("txt_tabelle_der_DB", "bewohner");
  ini("txt_user", "niemand");
  r = laden();
  EXPECT_EQ(r.ausgang, Ausgang::Keine_Verbindung);
  EXPECT_EQ(r.fehler.Description.find("pwd"), std::string::npos) << "the connection text is not shown";
  // Laden has already closed the old connection by now, so the rows shown must not depend on it.
  EXPECT_EQ(rs.RecordCount(), 4);
}

}  // namespace

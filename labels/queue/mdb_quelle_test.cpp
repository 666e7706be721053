// The Access-file source against a file of the local database engine, and the empty source.
#include "queue/mdb_quelle.h"

#include <gtest/gtest.h>

#include "base/protected_text.h"
#include "forms/app.h"
#include "foundation/config.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/passwort.h"
#include "tests/cheap_keys.h"
#include "tests/temp_folder.h"

namespace {

// Every operation opens the file again; the file format is not this program's subject.
const bool cheap_keys = test::UseCheapKeyRounds();

// Walks the record set with its own cursor, so the cursor stands behind the last row afterwards.
// The row count is checked before MoveFirst because a set without rows has no first record. A
// closed or empty set gives an empty vector. A failing Get is reported under the column's name,
// yet the walk goes on and the vector still gets one entry per row.
std::vector<std::string> spalte(db::Recordset& rs, const char* name) {
  std::vector<std::string> out;
  if (!rs.IsOpen() || rs.RecordCount() == 0) return out;
  rs.MoveFirst();
  while (!rs.Eof()) {
    db::Value v;
    EXPECT_TRUE(rs.Get(name, v).ok()) << name;
    out.push_back(v.ToText());
    rs.MoveNext();
  }
  return out;
}

// GoogleTest builds this fixture anew for each TEST_F, so a test may change `e` or `rs` without
// touching the next one.
class MdbSource : public ::testing::Test {
 protected:
  // The file is created and filled through the connection text that the module itself builds from
  // `e`, so path and password are the ones the loads use later.
  void SetUp() override {
    e.datei = dir.path() + "\\Etiketten.mdb";
    e.passwort = "Tova";
    e.tabelle = "Etiketten";
    e.spalten = " * ";
    db::Catalog katalog;
    // The file has to exist before the connection below can open it.
    ASSERT_TRUE(katalog.Create(mdb_quelle::Verbindungstext(e)).ok());
    db::Connection c;
    ASSERT_TRUE(c.Open(mdb_quelle::Verbindungstext(e)).ok());
    // The table comes first, then the rows in the order the tests expect back. Müller (1950) and
    // Öztürk (1961) contain an "ü" and were born before 1965; Meier (1970) fails both tests.
    for (const char* sql : {
             "CREATE TABLE Etiketten (ID AUTOINCREMENT, Name Text(50), Vorname Text(50), Geburtsdatum DATETIME, "
             "Etiketten_Layout Text(50))",
             "insert into Etiketten (Name, Vorname, Geburtsdatum, Etiketten_Layout) values ('Müller', 'Jörg', "
             "#1950-03-07#, 'a.lay')",
             "insert into Etiketten (Name, Vorname, Geburtsdatum, Etiketten_Layout) values ('Öztürk', 'Zoë', "
             "#1961-12-24#, '')",
             "insert into Etiketten (Name, Vorname, Geburtsdatum, Etiketten_Layout) values ('Meier', 'Anna', "
             "#1970-01-02#, 'b.lay')",
         }) {
      ASSERT_TRUE(c.Execute(sql).ok()) << sql;
    }
  }
  // Uses the fixture's current `e` and the one shared `rs`, so a test changes a setting and simply
  // loads again. The rows arrive in `rs`; the return value carries outcome, step and column list.
  mdb_quelle::Ergebnis laden(const std::optional<sql_quelle::Suche>& suche = std::nullopt,
                             const std::optional<sql_quelle::Sortierung>& sortierung = std::nullopt) {
    return mdb_quelle::Laden(e, "Etiketten_Layout", suche, sortierung, rs);
  }

  test::TempFolder dir;
  mdb_quelle::Einstellungen e;
  db::Recordset rs;
};

TEST_F(MdbSource, ReadsTheTableWithUmlautsDatesAndTheLayoutColumn) {
  auto r = laden();
  ASSERT_EQ(r.ausgang, mdb_quelle::Ausgang::Weiter) << r.fehler.Description;
  // Compared to the last blank: the star brings its own blanks along from the setting " * ".
  EXPECT_EQ(r.SQL_string, "select    *  from [Etiketten]  ");
  EXPECT_EQ(r.Spaltenliste,
            (std::vector<std::string>{"ID", "Name", "Vorname", "Geburtsdatum", "Etiketten_Layout"}));
  EXPECT_TRUE(r.Layoutspalte);
  EXPECT_EQ(spalte(rs, "Name"), (std::vector<std::string>{"Müller", "Öztürk", "Meier"}));
  // Index 1 is Öztürk's row; #1961-12-24# comes back as text in day, month, year order.
  EXPECT_EQ(spalte(rs, "Geburtsdatum")[1], "24.12.1961");

  // Case and blanks around the comma do not matter for a match. The layout column is not in this
  // list, so Layoutspalte turns false although the table still has it.
  e.spalten = "name , Vorname";
  r = laden();
  ASSERT_EQ(r.ausgang, mdb_quelle::Ausgang::Weiter) << r.fehler.Description;
  EXPECT_EQ(rs.FieldCount(), 2u);
  EXPECT_FALSE(r.Layoutspalte);
}

TEST_F(MdbSource, ConditionSearchAndSortMeet) {
  // Müller and Öztürk meet both the date condition and the search; descending by Vorname, Zoë
  // comes before Jörg.
  e.bedingung = "Geburtsdatum < #1965-01-01#";
  auto r = laden(sql_quelle::Suche{"Name", "ü"}, sql_quelle::Sortierung{"Vorname", true});
  ASSERT_EQ(r.ausgang, mdb_quelle::Ausgang::Weiter) << r.fehler.Description;
  EXPECT_EQ(spalte(rs, "Vorname"), (std::vector<std::string>{"Zoë", "Jörg"}));
  // A search text is data, whatever it holds.
  r = laden(sql_quelle::Suche{"Name", "' or ''='"});
  // Pasted into the statement, the quotes would have ended the literal and made the condition
  // true. As a value the text occurs in no name, and a search without hits is still a successful
  // load.
  ASSERT_EQ(r.ausgang, mdb_quelle::Ausgang::Weiter);
  EXPECT_EQ(rs.RecordCount(), 0);
  e.bedingung.clear();
  r = laden(std::nullopt, sql_quelle::Sortierung{"Name", false});
  EXPECT_EQ(spalte(rs, "Name"), (std::vector<std::string>{"Meier", "Müller", "Öztürk"}));
}

// Each failure reports its step and leaves the queue that was loaded before.
TEST_F(MdbSource, FailuresKeepThePreviousQueue) {
  // Fills `rs` with three rows; the loop below looks for exactly these after each failure.
  ASSERT_EQ(laden().ausgang, mdb_quelle::Ausgang::Weiter);
  // One expected failure: the settings, an optional search, and the outcome, step mark and error
  // number it must give.
  struct Fall {
    const char* was;
    mdb_quelle::Einstellungen e;
    std::optional<sql_quelle::Suche> suche;
    mdb_quelle::Ausgang ausgang;
    const char* schritt;
    long nummer;
  };
  // Works on a copy, so each case differs from the working settings in one point and `e` stays
  // valid for the load at the end.
  auto mit = [&](auto aendern) {
    mdb_quelle::Einstellungen x = e;
    aendern(x);
    return x;
  };
  // Ordered by the step that fails: A2 without a file, A3 when the file cannot be opened, A4 when
  // the query is refused. The password case differs from the right one only in capitals. A missing
  // file setting carries error number 0, because nothing was tried yet.
  const Fall faelle[] = {
      {"no file", mit([](auto& x) { x.datei.clear(); }), {}, mdb_quelle::Ausgang::Server_fehlt, "MDB -A2", 0},
      {"missing file", mit([&](auto& x) { x.datei = dir.path() + "\\fehlt.mdb"; }), {}, mdb_quelle::Ausgang::Fehler,
       "MDB -A3", -2147467259},
      {"wrong password", mit([](auto& x) { x.passwort = "tova"; }), {}, mdb_quelle::Ausgang::Fehler, "MDB -A3",
       -2147217843},
      {"missing table", mit([](auto& x) { x.tabelle = "Fehlt"; }), {}, mdb_quelle::Ausgang::Fehler, "MDB -A4",
       db::err::kNoSuchTable},
      {"empty table setting", mit([](auto& x) { x.tabelle.clear(); }), {}, mdb_quelle::Ausgang::Fehler, "MDB -A4",
       db::err::kErrorsInCommand},
      {"table name with SQL", mit([](auto& x) { x.tabelle = "Etiketten] where 1=0 --"; }), {},
       mdb_quelle::Ausgang::Fehler, "MDB -A4", db::err::kErrorsInCommand},
      {"unknown column in the list", mit([](auto& x) { x.spalten = "Name, (select 1)"; }), {},
       mdb_quelle::Ausgang::Fehler, "MDB -A4", db::err::kErrorsInCommand},
      {"bad condition", mit([](auto& x) { x.bedingung = "Name ==== 1"; }), {}, mdb_quelle::Ausgang::Fehler, "MDB -A4",
       db::err::kErrorsInCommand},
      {"second statement in the condition", mit([](auto& x) { x.bedingung = "1=1; drop table Etiketten"; }), {},
       mdb_quelle::Ausgang::Fehler, "MDB -A4", db::err::kErrorsInCommand},
      {"unknown search column", e, sql_quelle::Suche{"1=1 or Name", "x"}, mdb_quelle::Ausgang::Fehler, "MDB -A4",
       db::err::kErrorsInCommand},
  };
  for (const Fall& f : faelle) {
    auto r = mdb_quelle::Laden(f.e, "Etiketten_Layout", f.suche, std::nullopt, rs);
    EXPECT_EQ(r.ausgang, f.ausgang) << f.was;
    EXPECT_EQ(r.Schrittmarke, f.schritt) << f.was;
    EXPECT_EQ(r.fehler.Number, f.nummer) << f.was << ": " << r.fehler.Description;
    EXPECT_EQ(rs.RecordCount(), 3) << f.was;
  }
  // The same settings still load three rows, so the "drop table" in the condition did not run.
  EXPECT_EQ(laden().ausgang, mdb_quelle::Ausgang::Weiter);
  EXPECT_EQ(rs.RecordCount(), 3);
}

TEST(EmptySource, OneColumnAndTwoRowsOfDash) {
  db::Recordset rs;
  // Takes no settings, just the record set to fill.
  ASSERT_TRUE(mdb_quelle::Leer_laden(rs).ok());
  ASSERT_EQ(rs.FieldCount(), 1u);
  EXPECT_EQ(rs.FieldAt(0).name, "-");
  EXPECT_EQ(spalte(rs, "-"), (std::vector<std::string>{"-", "-"}));
}

// The alias word stands for the password of its own key, which starts with the value it always had
// and is stored protected; the word in small letters is a password of its own.
TEST(MdbSettings, AliasResolvesThroughItsOwnSetting) {
  test::TempFolder dir;
  // Points the program's folder at the temporary one before any setting is read; it is shared by
  // the whole process and therefore reset at the end.
  forms::App_Path_umlenken(dir.path());
  test::write_file(dir.path() + "\\config.ini",
                   "[Einstellungen]\r\ntxt_Imput_DateiMDB=C:\\daten\\queue.mdb\r\ntxt_passwortMDB=DEPOT_BESTELL_DB\r\n"
                   "txt_tabelleMDB=Etiketten\r\n");
  auto e = mdb_quelle::Einstellungen_lesen();
  EXPECT_EQ(e.datei, "C:\\daten\\queue.mdb");
  // The file holds the alias word, and the read returns the value of the alias's own key instead.
  EXPECT_EQ(e.passwort, "Tova");
  // config.ini has no column key here, so this is the default.
  EXPECT_EQ(e.spalten, " * ");
  EXPECT_TRUE(IsProtectedText(einstellungen::Einstellung_roh(einstellungen::txt_passwortMDB_DEPOT_BESTELL_DB)));
  // Changes the alias's key while txt_passwortMDB keeps the word, and the next read follows it.
  ASSERT_TRUE(einstellungen::Passwort_schreiben(einstellungen::txt_passwortMDB_DEPOT_BESTELL_DB, "Neu"));
  EXPECT_EQ(mdb_quelle::Einstellungen_lesen().passwort, "Neu");
  // The word is compared with its case, so the small-letter spelling is taken literally.
  ASSERT_TRUE(einstellungen::Passwort_schreiben(einstellungen::txt_passwortMDB, "depot_bestell_db"));
  EXPECT_EQ(mdb_quelle::Einstellungen_lesen().passwort, "depot_bestell_db");
  forms::App_Path_umlenken("");
}

}  // namespace

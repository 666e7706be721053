// The patient data card's database: the encrypted file, its schema, and the card's operations on it.
#include "patients/patientendatenbank.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "forms/app.h"
#include "foundation/config.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/passwort.h"
#include "tests/cheap_keys.h"
#include "tests/temp_folder.h"

namespace {

// Every operation opens the file again; the file format is not this program's subject.
const bool cheap_keys = test::UseCheapKeyRounds();

using namespace patientendatenbank;

// Day number as a double, the form in which Suche carries its range bounds. One day is 1.0, so
// tag(...) + 1 is the following midnight.
double tag(int j, int m, int t) { return db::Value::Date(j, m, t).number(); }
// Expected dates go through the same ToText as the values read back, so the comparisons hold under
// whatever date format the machine uses.
std::string kurz(int j, int m, int t) { return db::Value::Date(j, m, t).ToText(); }  // the locale's short date

// Reads one column from the first row to the last as text, in row order. An empty field gives "".
// Each call starts with MoveFirst, so several columns can be read from one recordset in turn, but
// the cursor stands at Eof afterwards.
std::vector<std::string> spalte(db::Recordset& rs, const char* name) {
  std::vector<std::string> out;
  // A closed or empty recordset gives an empty list before any cursor call, so a search without
  // hits can be compared with {}.
  if (!rs.IsOpen() || rs.RecordCount() == 0) return out;
  for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
    db::Value v;
    EXPECT_TRUE(rs.Get(name, v).ok()) << name;
    out.push_back(v.ToText());
  }
  return out;
}

class Patientendatenbank : public ::testing::Test {
 protected:
  // Must run before Datenbankpfad_setzen, which builds the database path from this folder.
  void SetUp() override { forms::App_Path_umlenken(dir.path()); }
  // The redirection is held outside the fixture and would carry over into the next test. It is
  // taken back while dir still exists.
  void TearDown() override { forms::App_Path_umlenken(""); }
  // A new file brought to its schema.
  Datei neue_Datei() {
    // The password is taken into d here, so a test that wants its own must write the setting
    // before calling this. The checks are EXPECT because gtest's ASSERT returns without a value
    // and cannot stand in a function that returns one.
    Datei d = Datenbankpfad_setzen();
    EXPECT_EQ(Datenbank_anlegen(d), Anlegen::Angelegt);
    EXPECT_TRUE(Datenbankschema_pruefen(d).ok());
    return d;
  }
  // Names of one lookup table in the order they were added. A load that fails marks the test as
  // failed and still returns the list.
  std::vector<std::string> liste(const Datei& d, std::string_view tabelle) {
    std::vector<std::string> namen;
    EXPECT_TRUE(Auswahlliste_laden(d, tabelle, namen).ok()) << tabelle;
    return namen;
  }
  // gtest builds a new fixture object for each test, so each one starts in its own folder without
  // a database from another.
  test::TempFolder dir;
};

TEST_F(Patientendatenbank, NewFileIsEncryptedWithThePasswordSettingAndTakesItsSchemaOnce) {
  Datei d = Datenbankpfad_setzen();
  EXPECT_EQ(d.pfad, dir.path() + "\\varo_connect.mdb");
  EXPECT_EQ(d.kennwort, "qv8") << "without a setting, the password of every earlier version";
  ASSERT_EQ(Datenbank_anlegen(d), Anlegen::Angelegt);
  EXPECT_EQ(config::INI_lesen("Programmeinstellungen", "DB_PFAD"), d.pfad);
  EXPECT_EQ(config::INI_lesen("Programmeinstellungen", "Arbeitspfad"), dir.path() + "\\");
  // The length 16 is needed: the header ends in a zero byte, and a std::string made from the
  // literal alone would stop at 15 characters and differ from any 16 bytes read.
  std::string kopf = test::read_file(d.pfad).substr(0, 16);
  EXPECT_NE(kopf, std::string("SQLite format 3\0", 16)) << "the file is encrypted";

  ASSERT_TRUE(Datenbankschema_pruefen(d).ok());
  ASSERT_TRUE(Datenbankschema_pruefen(d).ok()) << "a second check finds everything in place";
  db::Connection c;
  ASSERT_TRUE(c.Open(Verbindungstext(d)).ok());
  // The columns are named one by one because a select * would also succeed on a table that lacks
  // one of them, such as timestamp1 or Einrichtung_ID.
  for (const char* sql : {"select ID,Nachname,Vorname,Geburtstag,Einrichtung,Sektion,timestamp1 from Kunden",
                          "select ID,Name from Einrichtungen", "select ID,Name,Einrichtung_ID from Sektionen",
                          "select ID,Name from spaltezeit"}) {
    db::Recordset rs;
    EXPECT_TRUE(c.Query(sql, rs).ok()) << sql;
    EXPECT_EQ(rs.RecordCount(), 0) << sql;
  }
  c.Close();
  db::Connection falsch;
  // Same path, other password: the refusal comes from the key alone.
  EXPECT_FALSE(falsch.Open(Verbindungstext(Datei{d.pfad, "falsch"})).ok());

  // A file already there is left alone.
  const std::string vorher = test::read_file(d.pfad);
  // The return value says that nothing was created; comparing all bytes before and after shows
  // that nothing was rewritten either.
  EXPECT_EQ(Datenbank_anlegen(d), Anlegen::Vorhanden);
  EXPECT_EQ(test::read_file(d.pfad), vorher);
}

TEST_F(Patientendatenbank, PasswordSettingIsStoredProtectedAndOpensTheFile) {
  // Written before neue_Datei, because the password is read when the Datei is made and the file is
  // then encrypted with it.
  ASSERT_TRUE(einstellungen::Passwort_schreiben(einstellungen::Datenbank_Kennwort, "Apotheke#7"));
  // The stored entry must not contain the clear text, while d.kennwort below shows that it can
  // still be turned back into it.
  EXPECT_EQ(config::INI_lesen("Programmeinstellungen", "Datenbank_Kennwort").find("Apotheke"), std::string::npos);
  Datei d = neue_Datei();
  EXPECT_EQ(d.kennwort, "Apotheke#7");
  db::Connection alt;
  // Once a password is set, the one used without a setting no longer opens the file.
  EXPECT_FALSE(alt.Open(Verbindungstext(Datei{d.pfad, "qv8"})).ok());
  Patient p;
  p.Nachname = "Kern";
  ASSERT_TRUE(Datensatz_einfuegen(d, p).ok());
  db::Recordset rs;
  ASSERT_TRUE(Patienten_lesen(d, std::nullopt, rs).ok());
  EXPECT_EQ(spalte(rs, "Nachname"), (std::vector<std::string>{"Kern"}));
}

TEST_F(Patientendatenbank, DriveRootGetsOneBackslash) {
  forms::App_Path_umlenken("C:\\");
  Datei d = Datenbankpfad_setzen();
  forms::App_Path_umlenken(dir.path());
  // The path as the folder gives it; Arbeitspfad with exactly one backslash at its end.
  config::Umleitung u(dir.path() + "\\config.ini");
  // Only the working folder is to be the drive root. The database itself is created in the
  // temporary folder, so the test writes nothing to C:\.
  d.pfad = dir.path() + "\\root.mdb";
  forms::App_Path_umlenken("C:\\");
  EXPECT_EQ(Datenbank_anlegen(d), Anlegen::Angelegt);
  forms::App_Path_umlenken(dir.path());
  // "C:\" already ends in a backslash and stays as it is, whereas a plain folder gets one added,
  // as the first test checks with dir.path().
  EXPECT_EQ(config::INI_lesen("Programmeinstellungen", "Arbeitspfad"), "C:\\");
}

TEST_F(Patientendatenbank, OlderSchemaIsBroughtUpToDateWithItsRows) {
  Datei d = Datenbankpfad_setzen();
  // A db::Error is true when something failed, so ASSERT_FALSE means that the file was created. It
  // holds no tables yet; Datenbank_anlegen is passed over because the old schema is built by hand.
  ASSERT_FALSE(db::Catalog().Create(Verbindungstext(d)));
  {
    // The inner block ends this connection before Datenbankschema_pruefen opens the file itself.
    db::Connection c;
    ASSERT_TRUE(c.Open(Verbindungstext(d)).ok());
    // An earlier file: patients without the insertion time, no sections, no intake times.
    for (const char* sql : {
             "CREATE TABLE Kunden (ID AUTOINCREMENT, Nachname Text(50), Vorname Text(50), Geburtstag date, "
             "Einrichtung Text(50), Sektion Text(50))",
             "CREATE TABLE Einrichtungen (ID AUTOINCREMENT, Name Text(50))",
             "insert into Kunden (Nachname,Vorname,Geburtstag,Einrichtung,Sektion) values "
             "('Müller','Jörg',#1950-03-07#,'Haus Sonne','Station 1')",
             "insert into Kunden (Nachname,Vorname,Geburtstag,Einrichtung,Sektion) values "
             "('Weiß','Anna',#1961-12-24#,'Haus Sonne','Station 2')",
             "insert into Einrichtungen (Name) values ('Haus Sonne')",
         })
      ASSERT_TRUE(c.Execute(sql).ok()) << sql;
  }
  ASSERT_TRUE(Datenbankschema_pruefen(d).ok());
  db::Recordset rs;
  ASSERT_TRUE(Patienten_lesen(d, std::nullopt, rs).ok());
  EXPECT_EQ(spalte(rs, "Nachname"), (std::vector<std::string>{"Müller", "Weiß"}));
  EXPECT_EQ(spalte(rs, "Geburtstag"), (std::vector<std::string>{kurz(1950, 3, 7), kurz(1961, 12, 24)}));
  EXPECT_EQ(spalte(rs, "timestamp1"), (std::vector<std::string>{"", ""})) << "rows of before keep an empty time";
  // The facility entered before the update appears once: the check adds what is lacking and leaves
  // the rows of existing tables alone.
  EXPECT_EQ(liste(d, Einrichtungen), (std::vector<std::string>{"Haus Sonne"}));
  EXPECT_TRUE(liste(d, Sektionen).empty());

  // New rows get their insertion time from the column added now.
  Patient p;
  p.Nachname = "Neu";
  ASSERT_TRUE(Datensatz_einfuegen(d, p).ok());
  ASSERT_TRUE(Patienten_lesen(d, std::nullopt, rs).ok());
  // Index 2 is the row just inserted, after the two old ones. Patient has no field for this time,
  // so the value can only come from the column itself.
  EXPECT_FALSE(spalte(rs, "timestamp1")[2].empty());
}

TEST_F(Patientendatenbank, SchemaCheckStopsAtARealFaultAndOpeningFailuresGoToTheCaller) {
  Datei d = Datenbankpfad_setzen();
  ASSERT_EQ(Datenbank_anlegen(d), Anlegen::Angelegt);
  {
    db::Connection c;
    ASSERT_TRUE(c.Open(Verbindungstext(d)).ok());
    // A view takes the name Kunden, so creating the table meets an existing object, which the
    // check tolerates. Adding a column to a view then fails for another reason, and that must not
    // be tolerated.
    ASSERT_TRUE(c.Execute("CREATE VIEW Kunden AS select 1 as ID").ok());
  }
  // "Kunden" is there, but no columns can be added to it: that is no object already being there.
  db::Error e = Datenbankschema_pruefen(d);
  EXPECT_TRUE(e) << "the check reports the fault";
  db::Connection c;
  ASSERT_TRUE(c.Open(Verbindungstext(d)).ok());
  db::Recordset rs;
  // An error is the expected result here: the table Einrichtungen was never created because the
  // check had already stopped at Kunden.
  EXPECT_TRUE(c.Query("select * from Einrichtungen", rs)) << "the statements after the fault did not run";
  c.Close();

  // Overwrites the whole file with bytes that are no database. Both calls must return the error of
  // opening it, so that a caller can tell a broken file from an empty list.
  test::write_file(d.pfad, std::string(4096, 'x'));
  EXPECT_TRUE(Datenbankschema_pruefen(d));
  std::vector<std::string> namen;
  EXPECT_TRUE(Auswahlliste_laden(d, Sektionen, namen));
}

TEST_F(Patientendatenbank, InsertChangeDeleteAndTheLookupLists) {
  Datei d = neue_Datei();
  // The cases share one database and build on each other, so their order matters: the second finds
  // "Haus Sonne", "Station 1" and "Morgen" known only because the first stored them. ersetzt is
  // the number of the row to replace, 0 for a plain insert.
  struct Fall {
    const char* was;
    Patient p;
    long ersetzt;
    Neue_Namen neu;  // what the insert adds to the lookup tables
  } faelle[] = {
      {"all names new", {"O'Brien", "Seán", db::Value::Date(1948, 2, 29), "Haus Sonne", "Station 1",
                         {"Morgen", "Mittag", "", "Nacht", ""}},
       0, {true, true, {"Morgen", "Mittag", "Nacht"}}},
      {"facility in other case, known section, one new time", {"Müller", "Jörg", db::Value::Date(1950, 3, 7),
                                                               "HAUS SONNE", "Station 1", {"morgen", "", "Abend", "", ""}},
       0, {false, false, {"Abend"}}},
      {"nothing but the patient", {"Öztürk", "Zoë", db::Value(), "", "", {}}, 0, {false, false, {}}},
      {"a new section", {"Weiß", "Anna", db::Value::Date(1961, 12, 24), "Haus Sonne", "Station 2", {}}, 0,
       {false, true, {}}},
  };
  for (auto& f : faelle) {
    // Fresh for each case, so that names reported for one patient cannot pass for those of the
    // next.
    Neue_Namen neu;
    ASSERT_TRUE(Datensatz_einfuegen(d, f.p, &neu, f.ersetzt).ok()) << f.was;
    EXPECT_EQ(neu.Einrichtung, f.neu.Einrichtung) << f.was;
    EXPECT_EQ(neu.Sektion, f.neu.Sektion) << f.was;
    // Only filled times not yet known are reported, in the order of their slots. In the second
    // case "morgen" matches "Morgen" despite its case, the blanks are skipped, and "Abend"
    // remains.
    EXPECT_EQ(neu.Zeiten, f.neu.Zeiten) << f.was;
  }
  // "HAUS SONNE" added no second entry: the lookup tables ignore case and keep the first spelling.
  EXPECT_EQ(liste(d, Einrichtungen), (std::vector<std::string>{"Haus Sonne"}));
  EXPECT_EQ(liste(d, Sektionen), (std::vector<std::string>{"Station 1", "Station 2"}));
  EXPECT_EQ(liste(d, spaltezeit), (std::vector<std::string>{"Morgen", "Mittag", "Nacht", "Abend"}));

  db::Recordset rs;
  ASSERT_TRUE(Patienten_lesen(d, std::nullopt, rs).ok());
  EXPECT_EQ(spalte(rs, "Nachname"), (std::vector<std::string>{"O'Brien", "Müller", "Öztürk", "Weiß"}));
  EXPECT_EQ(spalte(rs, "Vorname"), (std::vector<std::string>{"Seán", "Jörg", "Zoë", "Anna"}));
  EXPECT_EQ(spalte(rs, "Geburtstag"), (std::vector<std::string>{kurz(1948, 2, 29), kurz(1950, 3, 7), "", kurz(1961, 12, 24)}));
  EXPECT_EQ(spalte(rs, "Einrichtung")[1], "HAUS SONNE") << "the patient keeps the text as typed";
  ASSERT_EQ(rs.FieldCount(), 7u);
  // Kept from before the change: ids[1] is Müller's number, ids[3] the highest one given so far.
  const std::vector<std::string> ids = spalte(rs, "ID");

  // A change stores a new row in place of the old one: new number, new values, the old row gone.
  Patient geaendert{"Müller", "Jörg", db::Value::Date(1950, 3, 8), "Haus Mond", "Station 1", {}};
  // Passes no Neue_Namen, since the caller may leave that out, and names Müller's old row as the
  // one to replace.
  ASSERT_TRUE(Datensatz_einfuegen(d, geaendert, nullptr, std::stol(ids[1])).ok());
  ASSERT_TRUE(Patienten_lesen(d, std::nullopt, rs).ok());
  // Müller moves from second place to last because the changed patient is a newly inserted row.
  EXPECT_EQ(spalte(rs, "Nachname"), (std::vector<std::string>{"O'Brien", "Öztürk", "Weiß", "Müller"}));
  EXPECT_EQ(spalte(rs, "Einrichtung")[3], "Haus Mond");
  EXPECT_GT(std::stol(spalte(rs, "ID")[3]), std::stol(ids[3]));

  // A change that cannot be stored keeps the old row.
  Patient zu_lang = geaendert;
  // One character more than a section may have. The call also names Müller's current row for
  // replacement, so the old row would be lost if it were removed without the new one being stored.
  zu_lang.Sektion = std::string(51, 'x');
  EXPECT_EQ(Datensatz_einfuegen(d, zu_lang, nullptr, std::stol(spalte(rs, "ID")[3])).Number, db::err::kInvalidArgument);
  // The limit itself is still accepted. The other surname makes this row recognisable beside
  // Müller, who must still be in the list below exactly once.
  zu_lang.Sektion = std::string(50, 'x');
  zu_lang.Nachname = "Fünfzig";
  ASSERT_TRUE(Datensatz_einfuegen(d, zu_lang).ok()) << "fifty characters fit";
  ASSERT_TRUE(Patienten_lesen(d, std::nullopt, rs).ok());
  EXPECT_EQ(spalte(rs, "Nachname"), (std::vector<std::string>{"O'Brien", "Öztürk", "Weiß", "Müller", "Fünfzig"}));

  // Deleting by the card's number: only a positive whole number deletes.
  const std::string obrien = spalte(rs, "ID")[0];
  // The id arrives as text from the card. "999" is a valid number without a row; the number
  // followed by " or 1=1" must be refused as a whole, since read as SQL it would match every
  // patient.
  struct Loeschen { std::string id; bool geloescht; } loeschen[] = {
      {"", false}, {"0", false}, {"-1", false}, {obrien + " or 1=1", false}, {"999", false}, {obrien, true},
  };
  for (const auto& l : loeschen) {
    // Starts as true so that a call which deletes nothing has to set it to false itself. Deleting
    // nothing is still no error.
    bool geloescht = true;
    EXPECT_TRUE(Kundensatz_entfernen(d, l.id, &geloescht).ok()) << l.id;
    EXPECT_EQ(geloescht, l.geloescht) << l.id;
  }
  ASSERT_TRUE(Patienten_lesen(d, std::nullopt, rs).ok());
  EXPECT_EQ(spalte(rs, "Nachname"), (std::vector<std::string>{"Öztürk", "Weiß", "Müller", "Fünfzig"}));
}

TEST_F(Patientendatenbank, SearchByColumnAndDateRange) {
  Datei d = neue_Datei();
  // The birthdays of O'Mei and Schmidt are one day apart, which puts them on either side of a
  // range's end. Kuhn has none and must not turn up in any birthday range.
  for (Patient p : {
           Patient{"Meier", "Hans", db::Value::Date(1940, 3, 1), "Haus Sonne", "Station 1", {}},
           Patient{"O'Mei", "Lisa", db::Value::Date(1950, 12, 31), "Haus Mond", "Station 2", {}},
           Patient{"Schmidt", "Meike", db::Value::Date(1951, 1, 1), "Haus Sonne", "Station 2", {}},
           Patient{"Kuhn", "Otto", db::Value(), "Haus Mond", "", {}},
       })
    ASSERT_TRUE(Datensatz_einfuegen(d, p).ok());

  // Both ends of a range count: 1940-03-01 to 1950-12-31 finds Meier and O'Mei, who were born on
  // exactly those days. A range whose start lies after its end finds nobody. An empty column name
  // searches Nachname, and an empty search text matches all four patients. ID is searched as text,
  // so "1" finds number 1 but none of 2 to 4.
  struct Fall {
    Suche s;
    const char* text;  // the condition as the card shows it
    std::vector<std::string> namen;
  } faelle[] = {
      {{"Nachname", "mei"}, " where Nachname like '%mei%' ", {"Meier", "O'Mei"}},
      {{"", "mei"}, " where Nachname like '%mei%' ", {"Meier", "O'Mei"}},
      {{"Nachname", "'"}, " where Nachname like '%'%' ", {"O'Mei"}},
      {{"Vorname", "mei"}, " where Vorname like '%mei%' ", {"Schmidt"}},
      {{"Sektion", ""}, " where Sektion like '%%' ", {"Meier", "O'Mei", "Schmidt", "Kuhn"}},
      {{"Nachname", "", "Geburtstag", tag(1940, 3, 1), tag(1950, 12, 31)},
       " where Nachname like '%%'  AND Geburtstag BETWEEN #1940-03-01# AND #1950-12-31# ", {"Meier", "O'Mei"}},
      {{"Einrichtung", "sonne", "Geburtstag", tag(1950, 12, 31), tag(1951, 1, 1)},
       " where Einrichtung like '%sonne%'  AND Geburtstag BETWEEN #1950-12-31# AND #1951-01-01# ", {"Schmidt"}},
      {{"Nachname", "", "Geburtstag", tag(1951, 1, 1), tag(1940, 1, 1)},
       " where Nachname like '%%'  AND Geburtstag BETWEEN #1951-01-01# AND #1940-01-01# ", {}},
      {{"ID", "1"}, " where ID like '%1%' ", {"Meier"}},
  };
  db::Recordset rs;
  for (const auto& f : faelle) {
    // This text is for display. Searching for a single quote shows '%'%', which could not run as
    // it stands, yet the search below finds O'Mei.
    EXPECT_EQ(Suchtext(f.s), f.text);
    std::string abfrage;
    ASSERT_TRUE(Patienten_lesen(d, f.s, rs, &abfrage).ok()) << f.text;
    EXPECT_EQ(spalte(rs, "Nachname"), f.namen) << f.text;
    // The select ends in a blank and the condition begins with one, so two blanks meet before
    // "where". The comparison is exact.
    EXPECT_EQ(abfrage, "Select ID,Nachname,Vorname,Geburtstag,Einrichtung,Sektion,timestamp1 from Kunden " +
                           std::string(f.text));
  }
  // Today's insertions by their time.
  SYSTEMTIME jetzt;
  // Local time, because the engine stamps timestamp1 with the local clock.
  GetLocalTime(&jetzt);
  double heute = tag(jetzt.wYear, jetzt.wMonth, jetzt.wDay);
  // timestamp1 carries a time of day, so the range has to reach from today's midnight to the next
  // to take in the whole day.
  ASSERT_TRUE(Patienten_lesen(d, Suche{"Nachname", "", "timestamp1", heute, heute + 1}, rs).ok());
  EXPECT_EQ(rs.RecordCount(), 4);

  // A column the local table lacks is refused by the engine; one outside the lists never runs.
  EXPECT_TRUE(Patienten_lesen(d, Suche{"facilities.name", "x"}, rs));
  EXPECT_TRUE(Patienten_lesen(d, Suche{"Nachname) or (1", "x"}, rs));
  std::vector<db::Value> werte;
  // The third field names the column of the date range. Nachname is not accepted there, and the
  // result is empty instead of a condition without the range.
  EXPECT_FALSE(Bedingung(Suche{"Nachname", "x", "Nachname"}, "[", "]", werte));
  // A name with a dot is quoted part by part; quoted as a whole it would be one column called
  // "facilities.name". The searched text goes into werte and leaves only the marker.
  EXPECT_EQ(*Bedingung(Suche{"facilities.name", "x"}, "`", "`", werte), " where `facilities`.`name` like ? ");
}

// The engine under the card's own statements: the product's schema run straight on a connection,
// and the inserts, lookups and deletes the card sends.
class Patientenschema : public Patientendatenbank {
 protected:
  void SetUp() override {
    // The base class must redirect the path first, or the database would be created in the real
    // program folder. The file is left without tables, so each test runs Schema itself.
    Patientendatenbank::SetUp();
    Datei d = Datenbankpfad_setzen();
    ASSERT_EQ(Datenbank_anlegen(d), Anlegen::Angelegt);
    ASSERT_TRUE(con.Open(Verbindungstext(d)).ok());
  }
  void Run(std::string_view sql) {
    // The ASSERT leaves only this helper. The calling test is marked as failed but goes on with
    // its next statement.
    db::Error e = con.Execute(sql);
    ASSERT_TRUE(e.ok()) << sql << ": " << e.Number << " " << e.Description;
  }
  void Query(std::string_view sql, db::Recordset& rs) {
    db::Error e = con.Query(sql, rs);
    ASSERT_TRUE(e.ok()) << sql << ": " << e.Number << " " << e.Description;
  }
  // As a member of the derived class it is destroyed before dir of the base class, so the
  // connection is gone when the temporary folder is removed.
  db::Connection con;
};

TEST_F(Patientenschema, SchemaCheckCreatesEverythingOnceAndAgainFailsOnlyWithTheToleratedNumbers) {
  for (std::string_view sql : Schema) Run(sql);
  for (std::string_view sql : Schema) {
    // Executed directly, since Run would count the expected error as a failure. A statement that
    // succeeds a second time fails the test too, because its number is none of the four.
    db::Error e = con.Execute(sql);
    EXPECT_TRUE(e.Number == -2147467259 || e.Number == -2147217900 || e.Number == -2147217897 ||
                e.Number == -2147217887)
        << sql << ": " << e.Number << " " << e.Description;
  }
  db::Recordset rs;
  Query("Select ID,Nachname,Vorname,Geburtstag,Einrichtung,Sektion,timestamp1 from Kunden ", rs);
  EXPECT_EQ(rs.FieldCount(), 7u);
  EXPECT_EQ(rs.RecordCount(), 0);
}

TEST_F(Patientenschema, PatientCardStatementsStoreFindAndDeleteRows) {
  for (std::string_view sql : Schema) Run(sql);
  Run("insert into  Kunden (Nachname,Vorname,Geburtstag,Einrichtung,Sektion) VALUES ('Müller','Jürgen',#1950-03-07#,"
      "'Haus Sonnenschein','Station Süd')");
  Run("insert into  Kunden (Nachname,Vorname,Geburtstag,Einrichtung,Sektion) VALUES ('Öztürk','Aylin',#1961-12-24#,"
      "'Haus Sonnenschein','')");
  db::Recordset rs;
  // Here the pattern uses *, while the card's own search uses %; the engine has to understand
  // both.
  Query("Select ID,Nachname,Vorname,Geburtstag,Einrichtung,Sektion,timestamp1 from Kunden  where Nachname like 'M*'", rs);
  ASSERT_EQ(rs.RecordCount(), 1);
  db::Value id, born, stamp;
  ASSERT_TRUE(rs.Get("ID", id).ok());
  ASSERT_TRUE(rs.Get("Geburtstag", born).ok());
  ASSERT_TRUE(rs.Get("timestamp1", stamp).ok());
  EXPECT_EQ(id.kind(), db::Value::Kind::Number);
  // The first row of a new table gets number 1, on which the fixed IDs in the deletes below rely.
  EXPECT_EQ(id.number(), 1);
  EXPECT_EQ(born, db::Value::Date(1950, 3, 7));
  // The engine fills the time of insertion from the clock.
  ASSERT_EQ(stamp.kind(), db::Value::Kind::Date);
  SYSTEMTIME st;
  GetLocalTime(&st);
  // Times are fractions of a day, so 2.0 / 24 / 60 allows two minutes between the insert and this
  // reading of the clock.
  EXPECT_NEAR(stamp.number(), db::Value::Date(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond).number(),
              2.0 / 24 / 60);
  EXPECT_EQ(spalte(rs, "Vorname"), std::vector<std::string>{"Jürgen"});

  // Lookups compare without regard to case, umlauts included; ? in the name is not a wildcard for Like
  // unless written so.
  Run("insert into  einrichtungen (Name) VALUES ('Haus Sonnenschein')");
  Run("insert into  Sektionen (Name) VALUES ('Station Süd')");
  Run("insert into  spaltezeit (Name) VALUES ('morgens')");
  // Without a wildcard Like compares the whole name, which lets the card use it to ask whether a
  // name is already known.
  Query("select DISTINCT Name,ID from  Einrichtungen where Name like 'haus sonnenschein'", rs);
  EXPECT_EQ(rs.RecordCount(), 1);
  Query("select DISTINCT Name,Einrichtung_ID from  Sektionen where Name like 'STATION SÜD'", rs);
  EXPECT_EQ(rs.RecordCount(), 1);
  Query("select DISTINCT id from  spaltezeit where Name like 'Mittags'", rs);
  EXPECT_EQ(rs.RecordCount(), 0);
  Query("select DISTINCT Name from Einrichtungen", rs);
  EXPECT_EQ(spalte(rs, "Name"), std::vector<std::string>{"Haus Sonnenschein"});

  long affected = 0;
  // The table is written kunden here and Kunden in the next delete; both must reach the same
  // table. The empty braces stand for no bound values.
  ASSERT_TRUE(con.Execute("DELETE FROM kunden WHERE ID=1", {}, &affected).ok());
  EXPECT_EQ(affected, 1);
  ASSERT_TRUE(con.Execute("DELETE FROM Kunden WHERE ID=2", {}, &affected).ok());
  EXPECT_EQ(affected, 1);
  Query("Select ID from Kunden ", rs);
  EXPECT_EQ(rs.RecordCount(), 0);
  // Numbers are not given again after a delete.
  Run("insert into  Kunden (Nachname) VALUES ('Neu')");
  Query("Select ID from Kunden ", rs);
  // Rows 1 and 2 are gone, yet the next number is 3, so a number kept from a deleted patient never
  // points to a new one.
  EXPECT_EQ(spalte(rs, "ID"), std::vector<std::string>{"3"});
}

TEST(Kundennummer, OnlyPositiveWholeNumbers) {
  // Blanks around the number are allowed, so " 7 " gives 7, but any other character refuses the
  // whole text: "4;DELETE" does not become 4, nor "1e3" 1000. "9999999999" does not fit the 32-bit
  // long of Windows and gives no number rather than a wrapped one.
  struct { const char* text; std::optional<long> nr; } faelle[] = {
      {"", std::nullopt}, {"0", std::nullopt}, {"12", 12}, {" 7 ", 7}, {"-3", std::nullopt},
      {"4;DELETE", std::nullopt}, {"1e3", std::nullopt}, {"9999999999", std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(Kundennummer(f.text), f.nr) << f.text;
}

}  // namespace

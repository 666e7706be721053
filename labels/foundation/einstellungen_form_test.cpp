// The settings window: it shows every stored setting, with the defaults for empty keys, and its
// save writes them back; the server profiles, the ODBC driver list and the buttons of the window.
#include "foundation/einstellungen_form.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <functional>

#include "base/protected_text.h"
#include "forms/globals.h"
#include "forms/printer_recording.h"
#include "foundation/config.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/hauptfenster.h"
#include "foundation/helfer.h"
#include "foundation/oberflaeche.h"
#include "foundation/Programm_Update.h"
#include "foundation/passwort.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"

namespace {

// Stands in for the main window, which belongs to the queue.
class TestHauptfenster : public forms::Form, public Hauptfenster_Dienste {
 public:
  // The form base is listed first and so is built before the services base, which is handed a
  // pointer to it here.
  TestHauptfenster() : Hauptfenster_Dienste(this) {}
};

// Runs each test against its own temporary program folder, so config.ini and the column file start
// out absent. The main window, the print system, the responder and the hook for opening files are
// replaced for the whole process, so whatever SetUp replaces, TearDown has to put back. The
// settings window is not loaded here: it reads its keys on loading, so a test first writes the
// keys it needs and loads afterwards.
class SettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Hauptfenster_anmelden(&haupt);
    forms::App_Path_umlenken(dir.path());
    forms::set_print_system(&drucker);
    // A prompt that the test did not announce fails it and is named in the message.
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    forms::set_responder(&script);
    // The replacement below captures this fixture, so the former function has to be kept and put
    // back before the fixture is destroyed.
    saved_open = oberflaeche::Oeffnen;
    // Nothing is really opened: the target is noted in opened, and open_works decides whether the
    // caller sees success or failure.
    oberflaeche::Oeffnen = [this](const std::string& ziel) {
      opened.push_back(ziel);
      return open_works;
    };
    // Saved without a replacement; the test of the update button sets its own answers, and
    // TearDown undoes them.
    saved_online = helfer::Verbindung_abfragen;
  }
  // The window is unloaded first, while the responder, the printers and the main window are still
  // registered. A window left loaded would carry its fields into the next test instead of reading
  // that test's keys.
  void TearDown() override {
    auto& f = forms::Instance<formen::einstellungen>();
    if (f.Loaded()) f.Unload();
    // Asked before the responder is taken away: an announced prompt that did not appear is as much
    // a failure as an unannounced one.
    EXPECT_TRUE(script.done()) << "a expected prompt did not come";
    forms::set_responder(nullptr);
    forms::set_print_system(nullptr);
    oberflaeche::Oeffnen = saved_open;
    helfer::Verbindung_abfragen = saved_online;
    forms::App_Path_umlenken("");
    Hauptfenster_anmelden(nullptr);
  }
  static void ini(const std::string& section, const std::string& key, const std::string& value) {
    config::INI_schreiben(section, key, value);
  }
  // Reads from the store and not from the window, so it shows what a save really wrote. The CSV
  // keys lie in the section Datenimport, which has to be named.
  static std::string stored(const std::string& key, const std::string& section = "Einstellungen") {
    return config::INI_lesen(section, key);
  }

  // Declared first and therefore destroyed last, so the folder outlives the other members.
  test::TempFolder dir;
  TestHauptfenster haupt;
  // These two names, in this order, are what the printer list of the window has to show.
  forms::RecordingPrintSystem drucker{{"Etiketten", "Büro"}, forms::SheetGeometry(210, 297, 300, 300, 5)};
  forms::ScriptedResponder script;
  std::function<bool(const std::string&)> saved_open;
  std::function<helfer::Verbindung()> saved_online;
  // The targets handed to Oeffnen, oldest first. A test that clicks twice clears the list in
  // between, so that its counts start again at zero.
  std::vector<std::string> opened;
  bool open_works = true;
};

// The stored source is CSV although server keys are set as well: the fields of a source that is
// not selected are loaded all the same. The user then changes to the database, and the save has to
// keep both the edits and the untouched values.
TEST_F(SettingsWindow, ShowsTheStoredConnectionAndSavesItBack) {
  ini("Einstellungen", "Option_Anbindung", "CSV");
  ini("Einstellungen", "txt_server", "db1:3307");
  ini("Einstellungen", "txt_passwort", "alt;pw");  // an older version's clear value
  ini("Einstellungen", "txt_tabelle_der_DB", "queue");
  ini("Datenimport", "txt_Imput_Datei", "C:\\daten\\export.csv");
  ini("Datenimport", "Check_erste_zeile_enthält_SpaltenName", "1");
  ini("Einstellungen", "DB_auto_reconnect", "5");
  test::write_file(dir.path() + "\\txt_spalte_SQL", "id,\r\nName\r\n");

  // Loading comes after the keys and the column file are written, because the window reads them at
  // this moment.
  auto& f = forms::Loaded<formen::einstellungen>();
  EXPECT_EQ(f.txt_server.Text(), "db1:3307");
  EXPECT_EQ(f.txt_passwort.Text(), "alt;pw");
  EXPECT_EQ(f.txt_user.Text(), "") << "no default in the field";
  EXPECT_EQ(f.txt_DBSQL_Driver.Text(), "MySQL ODBC 5.1 Driver");
  // The column list comes from its own file, not from config.ini. Its line breaks are dropped, so
  // "id,", a line break and "Name" become "id,Name".
  EXPECT_EQ(f.txt_spalte.Text(), "id,Name");
  EXPECT_EQ(f.txt_tabelle_der_DB.Text(), "queue");
  // The index stands for the source: 1 is the database, 2 the CSV file, 3 the Access file and 4
  // none; 0 is the XML file, whose button is hidden.
  EXPECT_TRUE(f.Option_Anbindung[2].Value());
  EXPECT_TRUE(f.Picture_csv.Visible());
  EXPECT_FALSE(f.pic_sql.Visible());
  EXPECT_EQ(f.txt_Imput_Datei.Text(), "C:\\daten\\export.csv");
  // No separator was stored, so this is the default.
  EXPECT_EQ(f.txt_csv_Trennzeichen.Text(), ";");
  EXPECT_EQ(f.Check_erste_zeile_enthaelt_SpaltenName.Value(), 1);
  EXPECT_EQ(f.Check_Leereichnen_filtern_csv.Value(), 0);
  // The test stores no state for this check box: the stored period of 5 ticks it and makes the
  // field visible.
  EXPECT_EQ(f.Check_DB_auto_reconnect.Value(), 1);
  EXPECT_TRUE(f.DB_auto_reconnect.Visible());
  EXPECT_NEAR(f.Height(), 8835, 15);

  // The user picks the database and enters a new server and password.
  f.Option_Anbindung[1].Value(true);
  // Choosing a source swaps the panels at once, without a save.
  EXPECT_TRUE(f.pic_sql.Visible());
  EXPECT_FALSE(f.Picture_csv.Visible());
  f.txt_server.Text("127.0.0.1");
  // The old password holds a semicolon and the new one a closing brace. Both have a meaning in
  // ODBC connection strings, and both have to come through loading, protecting and reading
  // unchanged.
  f.txt_passwort.Text("neu}pw");
  f.txt_spalte.Text("id, Name");
  // Set to 0 so that the 5 expected after the save can only have come from the save.
  haupt.AUTO_DB_CONNECT_TIME = 0;
  forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(stored("Option_Anbindung"), "SQL");
  EXPECT_EQ(stored("txt_server"), "127.0.0.1");
  EXPECT_EQ(stored("txt_tabelle_der_DB"), "queue");
  // This key was empty before. The window showed its default, and the save writes what the window
  // shows, so the default is now stored explicitly.
  EXPECT_EQ(stored("txt_DBSQL_Driver"), "MySQL ODBC 5.1 Driver");
  // The window has no control of this name; the save writes a 0 under the key all the same.
  EXPECT_EQ(stored("Option_Bilder_quelle"), "0");
  EXPECT_EQ(stored("Check_erste_zeile_enthält_SpaltenName", "Datenimport"), "1");
  // What was typed is kept, the blank after the comma included, and a line end is added.
  EXPECT_EQ(test::read_file(dir.path() + "\\txt_spalte_SQL"), "id, Name\r\n");
  EXPECT_EQ(haupt.AUTO_DB_CONNECT_TIME, 5);
  // The password is kept protected, never in the clear.
  EXPECT_TRUE(IsProtectedText(stored("txt_passwort")));
  // The search covers the whole file, so a clear copy under some other key would be found too.
  EXPECT_EQ(test::read_file(dir.path() + "\\config.ini").find("neu}pw"), std::string::npos);
  // The catalogue's reader has to give back the typed password from the protected text.
  EXPECT_EQ(einstellungen::Passwort_lesen(einstellungen::txt_passwort), "neu}pw");
}

// The text is stored as typed, while the main window gets a whole number of 16 bits. "2,5" counts
// as 2 and "abc" as 0; "99999" is above the limit of 32767, so the period in force stays. The
// check box follows whether there is text at all, not whether it is a number: "abc" leaves it
// ticked, an empty field clears it.
TEST_F(SettingsWindow, RefreshPeriodAsTyped) {
  // One value, checked, serves for both the tick and the visibility of the field, as the two have
  // to agree.
  struct Case { const char* typed; std::int16_t period; int checked; } cases[] = {
      {"2,5", 2, 1}, {"abc", 0, 1}, {"", 0, 0}, {"99999", 7, 1},
  };
  for (const auto& c : cases) {
    // None of the typed texts yields 7, so a 7 after the save means that the old period was left
    // alone.
    haupt.AUTO_DB_CONNECT_TIME = 7;
    auto& f = forms::Loaded<formen::einstellungen>();
    // The field is filled first, so that the typed text is a real change even when it is empty,
    // and the check box starts out ticked.
    f.DB_auto_reconnect.Text("9");
    f.DB_auto_reconnect.Text(c.typed);
    EXPECT_EQ(f.Check_DB_auto_reconnect.Value(), c.checked) << c.typed;
    EXPECT_EQ(f.DB_auto_reconnect.Visible(), c.checked == 1) << c.typed;
    forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
    // The store keeps the text and not the number: after "2,5" it holds "2,5" although the period
    // is 2.
    EXPECT_EQ(stored("DB_auto_reconnect"), c.typed);
    EXPECT_EQ(haupt.AUTO_DB_CONNECT_TIME, c.period) << c.typed;
  }
  // Clearing the check box turns the refresh off.
  auto& f = forms::Loaded<formen::einstellungen>();
  f.DB_auto_reconnect.Text("4");
  f.Check_DB_auto_reconnect.Value(0);
  // The check box and the field work in both directions: typing ticks the box, and clearing the
  // box empties and hides the field.
  EXPECT_EQ(f.DB_auto_reconnect.Text(), "");
  EXPECT_FALSE(f.DB_auto_reconnect.Visible());
}

// A stored XML source is shown as none, as its button is hidden. Merely opening the window leaves
// the key alone; a save then replaces XML by KEINE.
TEST_F(SettingsWindow, XmlShowsNoneAndTheClosePictureDiscardsEdits) {
  ini("Einstellungen", "Option_Anbindung", "XML");
  ini("Einstellungen", "txt_server", "db1");
  auto& f = forms::Loaded<formen::einstellungen>();
  EXPECT_TRUE(f.Option_Anbindung[4].Value());
  // The option for none leaves all three source panels hidden.
  EXPECT_FALSE(f.pic_sql.Visible() || f.Picture_csv.Visible() || f.Picture_mdb.Visible());
  f.txt_server.Text("anderer");
  forms::fire(f.Picture4, forms::Click{});
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(stored("txt_server"), "db1");
  EXPECT_EQ(stored("Option_Anbindung"), "XML");

  // The window is loaded afresh and reads the store again, so the discarded server name is gone
  // and the save below writes db1 back.
  forms::Loaded<formen::einstellungen>();
  forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
  EXPECT_EQ(stored("Option_Anbindung"), "KEINE");
  EXPECT_EQ(stored("txt_server"), "db1");
}

namespace katalog = ::einstellungen;
using F = formen::einstellungen;

// One control of the window and the key behind it.
struct Feld {
  // Held by reference, so the catalogue entry has to outlive the table.
  const katalog::Eintrag& eintrag;
  // These two functions hide the type of the control, which lets text boxes, check boxes and combo
  // boxes share one table. They take the window as an argument because it is loaded only after the
  // table is built.
  std::function<std::string(F&)> lesen;
  std::function<void(F&, const std::string&)> setzen;
  const char* leer;         // what the window shows for an empty key
  // Has to differ from leer, and neu has to differ from it in turn; otherwise a control that is
  // never loaded or saved would go unnoticed. neu may equal leer, as it does for the check boxes.
  const char* gespeichert;  // a stored value and what the window shows for it
  const char* neu;          // typed by the user, then saved
};

// Takes a pointer to the member and not to a control, so one row serves both loads of the window.
Feld text(const katalog::Eintrag& e, forms::TextBox F::*feld, const char* leer, const char* gespeichert, const char* neu) {
  return {e, [feld](F& f) { return (f.*feld).Text(); }, [feld](F& f, const std::string& v) { (f.*feld).Text(v); },
          leer, gespeichert, neu};
}
// The check box is treated as the text "0" or "1", the form in which its key is stored. It starts
// unticked, is loaded ticked and is saved unticked, so both directions are covered.
Feld haken(const katalog::Eintrag& e, forms::CheckBox F::*feld) {
  return {e, [feld](F& f) { return std::to_string((f.*feld).Value()); },
          [feld](F& f, const std::string& v) { (f.*feld).Value(std::stoi(v)); }, "0", "1", "0"};
}
// Works on the text of the combo box and not on a list index, because a stored value need not be
// in the list: the printer "Weg" is not among the installed ones and still has to be shown.
Feld liste(const katalog::Eintrag& e, forms::ComboBox F::*feld, const char* leer, const char* gespeichert, const char* neu) {
  return {e, [feld](F& f) { return (f.*feld).Text(); }, [feld](F& f, const std::string& v) { (f.*feld).Text(v); },
          leer, gespeichert, neu};
}

// Goes through one table three times: empty keys against the defaults, stored values against the
// fields, and edited fields against the store. The database password is tested elsewhere, since
// its stored text differs from the typed one, and so is the column list, which has its own file.
TEST_F(SettingsWindow, EveryControlShowsItsKeyWithTheDefaultsAndSavesIt) {
  const Feld felder[] = {
      text(katalog::txt_server, &F::txt_server, "", "db1", "db2"),
      text(katalog::txt_user, &F::txt_user, "", "anna", "bert"),
      text(katalog::txt_tabelle, &F::txt_tabelle, "", "bz", "bz2"),
      text(katalog::txt_tabelle_der_DB, &F::txt_tabelle_der_DB, "", "queue", "q2"),
      text(katalog::txt_Bedingung, &F::txt_Bedingung, "", "id > 3", "id < 9"),
      text(katalog::txt_DBSQL_Driver, &F::txt_DBSQL_Driver, "MySQL ODBC 5.1 Driver", "MariaDB", "MySQL"),
      liste(katalog::Combo_Schriftart, &F::Combo_Schriftart, "MS Sans Serif", "Arial", "Tahoma"),
      // A printer that is no longer installed is shown and saved as it was stored.
      liste(katalog::Combo_Drucker_Auswahl, &F::Combo_Drucker_Auswahl, "", "Weg", "Büro"),
      haken(katalog::DEBUG, &F::Check_debug),
      haken(katalog::NOT_auto_convert_layouts, &F::NOT_auto_convert_layouts),
      haken(katalog::Check_dasi, &F::Check_dasi),
      haken(katalog::Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen,
            &F::Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen),
      haken(katalog::Check_online_upd, &F::Check_online_upd),
      haken(katalog::Check_taskkill, &F::Check_taskkill),
      text(katalog::txt_dasi_ziel_verz, &F::txt_dasi_ziel_verz, "", "D:\\sicher", "E:\\neu"),
      text(katalog::txt_update_intervall, &F::txt_update_intervall, "", "20", "5"),
      text(katalog::txt_mozilla, &F::txt_mozilla, "", "C:\\ff.exe", "C:\\b.exe"),
      text(katalog::etiketten_benutzerDefiniertlayout_Spaltenname, &F::etiketten_benutzerDefiniertlayout_Spaltenname,
           "", "Layoutspalte", "Spalte2"),
      text(katalog::txt_Imput_Datei, &F::txt_Imput_Datei, "", "C:\\a.csv", "C:\\b.csv"),
      text(katalog::txt_csv_Trennzeichen, &F::txt_csv_Trennzeichen, ";", ",", "|"),
      haken(katalog::Check_erste_zeile_enthaelt_SpaltenName, &F::Check_erste_zeile_enthaelt_SpaltenName),
      haken(katalog::Check_Leereichnen_filtern_csv, &F::Check_Leereichnen_filtern_csv),
      haken(katalog::Check_Variablen_in_Grossbuchstaben_konvertieren, &F::Check_Variablen_in_Grossbuchstaben_konvertieren),
      text(katalog::txt_tabelleMDB, &F::txt_tabelleMDB, "", "t1", "t2"),
      text(katalog::txt_Imput_DateiMDB, &F::txt_Imput_DateiMDB, "", "C:\\a.mdb", "C:\\b.mdb"),
      text(katalog::txt_SpalteMDB, &F::txt_SpalteMDB, "", "a,b", "c"),
      text(katalog::txt_BedingungMDB, &F::txt_BedingungMDB, "", "a=1", "b=2"),
      text(katalog::DB_auto_reconnect, &F::DB_auto_reconnect, "", "5", "7"),
  };

  // Empty keys: the window's defaults.
  {
    auto& f = forms::Loaded<F>();
    for (const auto& feld : felder) EXPECT_EQ(feld.lesen(f), feld.leer) << feld.eintrag.Schluessel;
    // The hidden XML panel is filled as well and has a default file name of its own.
    EXPECT_EQ(f.txt_xml_pfad.Text(), "label_queue.xml");
    // Closed without saving, so the defaults do not reach the store, and the next load reads the
    // keys anew.
    f.Unload();
  }
  // Stored values are shown; the user's edits are saved, each under its own key.
  for (const auto& feld : felder) katalog::Einstellung_schreiben(feld.eintrag, feld.gespeichert);
  auto& f = forms::Loaded<F>();
  for (const auto& feld : felder) EXPECT_EQ(feld.lesen(f), feld.gespeichert) << feld.eintrag.Schluessel;
  // All edits are made before the single save, so an edit that disturbs another field, or a key
  // written over another, shows in the check below.
  for (const auto& feld : felder) feld.setzen(f, feld.neu);
  forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
  ASSERT_FALSE(f.Loaded());
  for (const auto& feld : felder) EXPECT_EQ(katalog::Einstellung_roh(feld.eintrag), feld.neu) << feld.eintrag.Schluessel;

  // A check box whose key holds no number stays unchecked.
  katalog::Einstellung_schreiben(katalog::DEBUG, "ja");
  EXPECT_EQ(forms::Loaded<F>().Check_debug.Value(), 0);
}

// The list comes from the print system, in its order. With no printer stored, the box stays empty
// although there are entries to choose from.
TEST_F(SettingsWindow, PrintersListedWithTheDefaultSelected) {
  auto& f = forms::Loaded<F>();
  // An assertion that ends the test, because the next lines dereference the entries 0 and 1.
  ASSERT_EQ(f.Combo_Drucker_Auswahl.ListCount(), 2);
  EXPECT_EQ(*f.Combo_Drucker_Auswahl.List(0), "Etiketten");
  EXPECT_EQ(*f.Combo_Drucker_Auswahl.List(1), "Büro");
  EXPECT_EQ(f.Combo_Drucker_Auswahl.Text(), "") << "no printer stored";
  // The fonts differ from one machine to the next, so the test asks for at least one and names
  // none.
  EXPECT_GT(f.Combo_Schriftart.ListCount(), 0) << "the screen's fonts";
}

TEST_F(SettingsWindow, ServerProfiles) {
  const std::string s = "Einstellungen";
  ini(s, "Combo_txt_server_profil_0", "<<alt>> db0");
  ini(s, "Combo_txt_server_profil_2", "<<10.0.0.7>> apo");
  // This entry and the next both lack a database, yet they act differently: "<<>> " empties both
  // fields, while "<<ohne>> " with its server name is passed over.
  ini(s, "Combo_txt_server_profil_3", "<<>> ");
  ini(s, "Combo_txt_server_profil_4", "<<ohne>> ");
  ini(s, "txt_server", "srv");
  ini(s, "txt_tabelle", "tab");
  auto& f = forms::Loaded<F>();
  // The slots without a key are listed too, as empty entries, so that the list index equals the
  // number at the end of the key.
  ASSERT_EQ(f.Combo_txt_server_profil.ListCount(), 8);
  EXPECT_EQ(f.Combo_txt_server_profil.ListIndex(), 0);
  EXPECT_EQ(*f.Combo_txt_server_profil.List(2), "<<10.0.0.7>> apo");

  // Selecting an entry fills both fields from it.
  f.Combo_txt_server_profil.ListIndex(2);
  EXPECT_EQ(f.txt_server.Text(), "10.0.0.7");
  EXPECT_EQ(f.txt_tabelle.Text(), "apo");
  // Typing writes the selected entry at every keystroke.
  f.txt_server.Text("10.0.0.8");
  // The entry is put together again from both fields: the new server and the database apo, which
  // was not touched.
  EXPECT_EQ(*f.Combo_txt_server_profil.List(2), "<<10.0.0.8>> apo");
  // An entry without a database and an empty entry change nothing; "<<>> " empties both fields.
  f.Combo_txt_server_profil.ListIndex(4);
  EXPECT_EQ(f.txt_server.Text(), "10.0.0.8");
  f.Combo_txt_server_profil.ListIndex(5);
  EXPECT_EQ(f.txt_tabelle.Text(), "apo");
  f.Combo_txt_server_profil.ListIndex(3);
  EXPECT_EQ(f.txt_server.Text(), "");
  EXPECT_EQ(f.txt_tabelle.Text(), "");

  // With no entry selected, typing selects the first entry first, whose values replace the fields.
  f.Combo_txt_server_profil.Text("frei getippt");
  // Text that is not in the list takes the selection away, which is the starting point for the
  // next steps.
  ASSERT_EQ(f.Combo_txt_server_profil.ListIndex(), -1);
  f.txt_tabelle.Text("x");
  EXPECT_EQ(f.Combo_txt_server_profil.ListIndex(), 0);
  EXPECT_EQ(f.txt_server.Text(), "alt");
  EXPECT_EQ(f.txt_tabelle.Text(), "db0");
  // The typed "x" is lost: the first entry is selected before anything is written, its values
  // replace the fields, and so the entry itself stays as it was.
  EXPECT_EQ(*f.Combo_txt_server_profil.List(0), "<<alt>> db0");

  // The clear button with no entry selected clears the first entry.
  f.Combo_txt_server_profil.Text("wieder getippt");
  forms::fire(f.cmd_loesche_server_und_tabelle, forms::Click{});
  // The cleared entry still has its brackets and the blank, so selecting it later empties the
  // fields; a fully empty entry would leave them as they are.
  EXPECT_EQ(*f.Combo_txt_server_profil.List(0), "<<>> ");
  EXPECT_EQ(f.txt_server.Text(), "");

  f.Combo_txt_server_profil.ListIndex(2);
  forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
  EXPECT_EQ(stored("Combo_txt_server_profil_0"), "<<>>") << "the store drops the trailing blank when it reads";
  EXPECT_EQ(stored("Combo_txt_server_profil_2"), "<<10.0.0.8>> apo");
  EXPECT_EQ(stored("txt_server"), "10.0.0.8");

  // Saving while no entry is selected leaves the stored profiles as they were.
  auto& g = forms::Loaded<F>();
  g.Combo_txt_server_profil.ListIndex(2);
  g.txt_server.Text("neu");
  g.Combo_txt_server_profil.Text("getippt");
  forms::fire(g.cmd_SPEICHERN_exit, forms::Click{});
  EXPECT_EQ(stored("Combo_txt_server_profil_2"), "<<10.0.0.8>> apo");
  EXPECT_EQ(stored("txt_server"), "neu");
}

// The driver list takes in names that contain a file pattern, such as "(*.tst)", and leaves out
// the others. The test registers one name of each kind for as long as the window takes to read
// them.
TEST_F(SettingsWindow, OdbcDriversThatNameFilesAreListed) {
  // Installed ODBC drivers have a subkey here that bears their name.
  const char* basis = "SOFTWARE\\ODBC\\ODBCINST.INI\\";
  const char* treiber[] = {"Testtreiber Tabellen (*.tst)", "Testtreiber ohne Endung"};
  for (const char* t : treiber) {
    HKEY k = nullptr;
    // Writing under HKEY_LOCAL_MACHINE normally needs administrator rights. If it is refused, the
    // test ends here, before the window is loaded.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(basis) + t).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  auto& f = forms::Loaded<F>();
  // The names are copied out of the window so that the registry can be cleaned up before the first
  // check runs.
  std::vector<std::string> gelistet;
  for (int i = 0; i < f.Combo1.ListCount(); ++i) gelistet.push_back(*f.Combo1.List(i));
  for (const char* t : treiber) RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(basis) + t).c_str());
  EXPECT_NE(std::find(gelistet.begin(), gelistet.end(), treiber[0]), gelistet.end());
  EXPECT_EQ(std::find(gelistet.begin(), gelistet.end(), treiber[1]), gelistet.end());
  // A driver without a file pattern in its name does not appear in the list; its name gets into
  // the field as the default, by typing or through the install button.
  EXPECT_EQ(std::find(gelistet.begin(), gelistet.end(), "MySQL ODBC 5.1 Driver"), gelistet.end());

  // The copy was made in list order from 0, so a position in it is also the list index.
  const int i = static_cast<int>(std::find(gelistet.begin(), gelistet.end(), treiber[0]) - gelistet.begin());
  f.Combo1.ListIndex(i);
  EXPECT_EQ(f.txt_DBSQL_Driver.Text(), treiber[0]);
}

// The installer lying beside the program decides which driver name goes into the field: with the
// older one it is "MySQL", without it the name of the 5.1 driver. If opening fails, the user is
// asked about a download, and a yes opens the address.
TEST_F(SettingsWindow, DriverInstallerOpensTheFileOrOffersTheDownload) {
  // The older installer beside the program.
  test::write_file(dir.path() + "\\myodbc_2_50_39_nt.exe", "MZ");
  // The file merely has to exist; its contents do not matter, as Oeffnen is replaced and starts
  // nothing.
  script.expect_msgbox("Starte nun MySQL Treiber Installation", forms::vbOK);
  auto& f = forms::Loaded<F>();
  forms::fire(f.cmd_inst_sql_driver, forms::Click{});
  EXPECT_EQ(f.txt_DBSQL_Driver.Text(), "MySQL");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], dir.path() + "\\myodbc_2_50_39_nt.exe");

  // The installer cannot be opened: the download is offered.
  opened.clear();
  // From here on opening fails for the installer and for the download address alike. Both attempts
  // are still noted, which gives the two entries expected below.
  open_works = false;
  script.expect_msgbox("Starte nun MySQL Treiber Installation", forms::vbOK)
      .expect_msgbox("Soll diese nun heruntergelaen werden?", forms::vbYes);
  DeleteFileA((dir.path() + "\\myodbc_2_50_39_nt.exe").c_str());
  forms::fire(f.cmd_inst_sql_driver, forms::Click{});
  EXPECT_EQ(f.txt_DBSQL_Driver.Text(), "MySQL ODBC 5.1 Driver");
  ASSERT_EQ(opened.size(), 2u);
  // Finding the text at position 0 means that the address begins with it. The host is left open;
  // the scheme and the end of the path are checked.
  EXPECT_EQ(opened[1].rfind("https://", 0), 0u) << opened[1];
  EXPECT_NE(opened[1].find("/orvessadrucker/mysql-connector-odbc-5.1.6-win32.msi"), std::string::npos);
}

// The default buttons only fill fields, so closing without saving discards what they entered. The
// backup test is the exception: it stores its check box and its target at once.
TEST_F(SettingsWindow, DefaultButtonsFillTheirFields) {
  auto& f = forms::Loaded<F>();
  forms::fire(f.Picture_Anbindung_SQL_Default, forms::Click{});
  EXPECT_EQ(f.txt_server.Text(), F::Standardserver);
  EXPECT_EQ(f.txt_tabelle.Text(), "bz");
  EXPECT_EQ(f.txt_user.Text(), "duvevozor");
  forms::fire(f.Picture_Anbindung_Bilder_quelle_Default, forms::Click{});
  EXPECT_EQ(f.etiketten_benutzerDefiniertlayout_Spaltenname.Text(), "Etiketten_Layout");
  forms::fire(f.Command1, forms::Click{});
  EXPECT_EQ(f.txt_mozilla.Text(), "C:\\Programme\\Mozilla Firefox\\firefox.exe");
  forms::fire(f.Picture3, forms::Click{});
  EXPECT_EQ(f.txt_dasi_ziel_verz.Text(), F::Standard_Sicherungsziel);

  // The backup test writes its two keys at once, before it asks.
  f.Check_dasi.Value(1);
  // Answered with no, so the two keys checked below were written without the user's consent to the
  // backup itself.
  script.expect_msgbox("Datensicherung der", forms::vbNo);
  forms::fire(f.cmd_dasi, forms::Click{});
  EXPECT_EQ(stored("Check_dasi"), "1");
  EXPECT_EQ(stored("txt_dasi_ziel_verz"), F::Standard_Sicherungsziel);
  forms::fire(f.Picture4, forms::Click{});
  // The server field was filled by its default button above, yet its key stays empty, while the
  // two backup keys survive the same closing.
  EXPECT_EQ(stored("txt_server"), "") << "the other edits are discarded";
}

// The update button has three ways to go, depending on the connection: without one it only shows a
// message, through a proxy it shows a message and opens the program file for download, and with a
// direct one it shows the update window.
TEST_F(SettingsWindow, UpdateButtonWithoutOrThroughAProxy) {
  auto& f = forms::Loaded<F>();
  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{false, 0}; };
  script.expect_msgbox("Bitte eine Internetverbindung herstellen!", forms::vbOK);
  forms::fire(f.cmd_update, forms::Click{});
  // Without a connection nothing may be opened, not even the download.
  EXPECT_TRUE(opened.empty());

  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{true, INTERNET_CONNECTION_PROXY}; };
  script.expect_msgbox("nur über eine direkte Internetverbindung", forms::vbOK);
  forms::fire(f.cmd_update, forms::Click{});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("varo.exe"), std::string::npos);
  // The responder keeps the prompts of the whole test, so index 1 is the one about the proxy and
  // index 0 the one about the missing connection.
  ASSERT_GE(script.seen().size(), 2u);
  EXPECT_EQ(script.seen()[1].title, "Online Verbindung");

  // A direct connection: the update window, modally.
  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{true, INTERNET_CONNECTION_LAN}; };
  int shown = 0;
  // The handler takes the user's place while the window is shown modally. It has to unload the
  // window, or the click below would not return.
  forms::on_modal<Programm_Update>([&](Programm_Update& u) {
    ++shown;
    EXPECT_EQ(u.Command1.Caption(), "auf neue Version prüfen und aktualisieren.");
    u.Unload();
  });
  forms::fire(f.cmd_update, forms::Click{});
  // Removed again because the handler refers to the local counter, which ends with this test.
  forms::on_modal<Programm_Update>(nullptr);
  EXPECT_EQ(shown, 1);
}

// What the window shows of a control: its live window text where it has a window, and whether the
// user can see it (the control and every container up to the form shown).
std::string gezeigt(const forms::Control& c) {
  // A control with a window is asked for its live text, so a caption that was set but never
  // reached the window shows up as a difference. The buffer holds 511 characters and the closing
  // zero; longer text would be cut off.
  if (HWND h = c.window()) {
    char text[512] = {};
    GetWindowTextA(h, text, sizeof text);
    return text;
  }
  // A control without a window of its own can only be asked for the caption it keeps.
  return c.props().caption;
}
bool sichtbar(const forms::Control& c) {
  // IsWindowVisible already takes the parent windows into account, so no walk is needed here.
  if (HWND h = c.window()) return IsWindowVisible(h) != FALSE;
  // Without a window the containers are asked one by one from the inside out. The form itself is
  // still checked before the loop stops at it, so nothing beyond the form counts.
  for (const forms::Control* x = &c; x; x = x->GetContainer()) {
    if (!x->Visible()) return false;
    if (x == x->GetForm()) break;
  }
  return true;
}

// Compares captions, tooltips and visibility with a table while the database is the chosen source.
// The panels of the other sources have to carry their texts too, although they are hidden.
TEST_F(SettingsWindow, CaptionsTooltipsAndVisibilityAsTheUserSeesThem) {
  ini("Einstellungen", "Option_Anbindung", "SQL");
  auto& f = forms::Loaded<F>();
  // The window has to be on the screen: while it is hidden, IsWindowVisible reports false for the
  // controls inside it as well.
  f.Show(forms::vbModeless);
  forms::DoEvents();
  // Kept once because the condition fields of the database panel and of the Access panel share
  // this tooltip.
  const std::string bedingung =
      "Eingabe optional (z.B.: Nachname like '%Musterman%' um nur Datensätze anzuzeigen welche irgend etwas von "
      "Musterman im Feld Nachname enthalten)";
  const std::string bilddaten = "Zeigt derzeit in der Liste ebenfalls Spalten mit den Bild Daten mit an.";
  const std::string auswaehlen = "Import Datei auswählen...";
  struct Zeile {
    // Used in the failure messages alone, to tell which row did not match.
    const char* name;
    // A reference to the live control, so the table has to be built after the window is loaded and
    // used before it is closed.
    const forms::Control& c;
    std::string caption;
    std::string tooltip;
    bool sichtbar;
  } zeilen[] = {
      {"Label_1", f.Label_1, "Konfiguration", "", true},
      {"FrameAnbindung", f.FrameAnbindung, "Schnittstelle", "", true},
      {"Option_Anbindung(0)", f.Option_Anbindung[0], "Lokale Orvessa XML Datei", "", false},
      {"Option_Anbindung(1)", f.Option_Anbindung[1], "SQL Connect zu Datenbank", "", true},
      {"Option_Anbindung(2)", f.Option_Anbindung[2], "CSV Datei", "", true},
      {"Option_Anbindung(3)", f.Option_Anbindung[3], "Access Datei", "", true},
      {"Option_Anbindung(4)", f.Option_Anbindung[4], "keine", "", true},
      {"Label_server", f.Label_server, "Server", "", true},
      {"Combo_txt_server_profil", f.Combo_txt_server_profil, "", "", true},
      {"cmd_lösche_server_und_tabelle", f.cmd_loesche_server_und_tabelle, "X", "", true},
      {"Label_Treiber", f.Label_Treiber, "Treiber", "", true},
      {"txt_DBSQL_Driver", f.txt_DBSQL_Driver, "MySQL ODBC 5.1 Driver", "z.B. MySQL ", true},
      {"Combo1", f.Combo1, "", "", true},
      {"cmd_inst_sql_driver", f.cmd_inst_sql_driver, "Treiber neu installieren", "", true},
      {"Picture_Anbindung_SQL_Default", f.Picture_Anbindung_SQL_Default, "", "", true},
      {"Label_individuell", f.Label_individuell, "individuelle SQL Abfrage (optional):", "", true},
      {"Label_Datenbank", f.Label_Datenbank, "Datenbank", "", true},
      {"Label_user", f.Label_user, "Datenbank Benutzer:", "", false},
      {"txt_user", f.txt_user, "", "Datenbank Benutzer der Zugriff auf die Datenbank erhalten darf", true},
      {"Label_Passwort", f.Label_Passwort, "Passwort:", "", true},
      {"txt_passwort", f.txt_passwort, "", "Passwort des Benutzer, der auf die Datenbank zugreifen soll sofern benötigt",
       true},
      {"Label_Select", f.Label_Select, "Select", "", true},
      {"Label_Felder", f.Label_Felder, "Felder:", "", true},
      {"txt_spalte", f.txt_spalte, "",
       "Hier kommen alle abzufragenden Felder/Spalten der Tabelle (z.B. ID,Name,Vorname,Ort,etc.). Keine Eingabe läd "
       "alle verfügbaren Felder (Select * from)",
       true},
      {"Label_from", f.Label_from, "from", "", true},
      {"Label_Tabelle", f.Label_Tabelle, "Tabelle", "", true},
      {"txt_tabelle_der_DB", f.txt_tabelle_der_DB, "",
       "zu ladene Tabelle der Datenbank in der die abzufragenden Felder drin stehen. Keine Eingabe verwendet "
       "standardmaäßig Tabelle [label_queue] ",
       true},
      {"Label_where", f.Label_where, "where", "", true},
      {"Label_Bedingung", f.Label_Bedingung, "Bedingung", "", true},
      {"txt_Bedingung", f.txt_Bedingung, "", bedingung, true},
      // The Access and CSV panels wait hidden under the database panel.
      {"Label_DateiMDB", f.Label_DateiMDB, "Access Datei:", "", false},
      {"Command2", f.Command2, "", auswaehlen, false},
      {"Label_passwortMDB", f.Label_passwortMDB, "Passwort", "", false},
      {"Label_tabelleMDB", f.Label_tabelleMDB, "Tabelle", "", false},
      {"Label_SpalteMDB", f.Label_SpalteMDB, "Felder", "", false},
      {"txt_SpalteMDB", f.txt_SpalteMDB, "", "Eingabe optional", false},
      {"Label_BedingungMDB", f.Label_BedingungMDB, "Bedingung", "", false},
      {"txt_BedingungMDB", f.txt_BedingungMDB, "", bedingung, false},
      {"Label_Datei", f.Label_Datei, "CSV Datei:", "", false},
      {"Cmd_Imput_Datei_waehlen", f.Cmd_Imput_Datei_waehlen, "", auswaehlen, false},
      {"Label_Trennzeichen", f.Label_Trennzeichen, "Trennzeichen", "", false},
      {"Check_erste_zeile_enthält_SpaltenName", f.Check_erste_zeile_enthaelt_SpaltenName,
       "Erste Zeile enthält Spaltenbezeichnung",
       "Nach Möglichkeit sollte die erte Zeile der CSV Datei die Spaltenüberschriften enthalten und dann dieser Haken "
       "hier aktiviert werden. Dann lassen sich leichter Textvariablen in den Layouts verwalten.",
       false},
      {"Check_Variablen_in_Grossbuchstaben_konvertieren", f.Check_Variablen_in_Grossbuchstaben_konvertieren,
       "Variablen in Grossbuchstaben konvertieren", "Standard Wert: deaktiviert.", false},
      {"Check_Leereichnen_filtern_csv", f.Check_Leereichnen_filtern_csv, "Leerzeichnen rausfiltern", "", false},
      {"picture_xml", f.picture_xml, "", "", false},
      {"Label_Bilder_quelle", f.Label_Bilder_quelle, "Einstellungen  Bilder (Quelle, Daten Art)", "", true},
      {"Picture_Anbindung_Bilder_quelle_Default", f.Picture_Anbindung_Bilder_quelle_Default, "", "", true},
      {"Label_Layoutspalte", f.Label_Layoutspalte, "Spalte die Dateiname für benutzerdef. Layout enthält:", "", true},
      {"etiketten_benutzerDefiniertlayout_Spaltenname", f.etiketten_benutzerDefiniertlayout_Spaltenname, "",
       "Wenn in diesem Feld ein gültiger Dateiname eines vorh. Layouts steht, wird bei diesem Datensatz es zu laden.",
       true},
      {"Frame2", f.Frame2, "Allgemeine Programm Einstellungen", "", true},
      {"Label_Drucker", f.Label_Drucker, "Standard Drucker", "", true},
      {"Label_Schriftart", f.Label_Schriftart, "Standardschriftart", "", true},
      {"Label_Verbinden", f.Label_Verbinden, "Automatisches Verbinden", "", true},
      {"Check_DB_auto_reconnect", f.Check_DB_auto_reconnect, "Datenbank automatisch aktualisieren nach  Minuten:", "",
       true},
      {"Label4", f.Label4, "(nur unter Windows funktionsfähig)", "", true},
      {"Label_Browser", f.Label_Browser, "Firefox Browser", "", true},
      {"Command1", f.Command1, "", "", true},
      {"Label_Datensicherung", f.Label_Datensicherung, "Datensicherung", "", true},
      {"Picture3", f.Picture3, "", "", true},
      {"Label_Zielordner", f.Label_Zielordner, "Dasi Zielordner:", "", true},
      {"Check_dasi", f.Check_dasi, "Bei Programmende durchführen?", "", true},
      {"cmd_dasi", f.cmd_dasi, "&Test", "", true},
      {"Label_diverses", f.Label_diverses, "diverses", "", true},
      {"Check_online_upd", f.Check_online_upd, "Keine Online Updates alle           Programmstarts suchen", bilddaten,
       true},
      {"txt_update_intervall", f.txt_update_intervall, "", "Nach Updates alle X Tage suchen", true},
      {"Check_debug", f.Check_debug, "Debug Modus", bilddaten, true},
      {"Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen", f.Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen,
       "Suchfenster: Spaltenbezeichnung nicht aus Datenquelle auslesen",
       "Wenn aktivert, wird im Suchfenster die Auswahl der Suchspalte nicht ausgelesen und angezeigt und ermöglicht "
       "die Eingabe von eigenen Suchspalten",
       true},
      {"Check_taskkill", f.Check_taskkill, "\"alle Fenster schließen\" bei Exit deaktivieren",
       "Mit dierser Option wird beim beenden das schließen aller Fenster nicht erzwungen (Taskkill deaktiv) Bei Win 7 "
       "bitte kein Taskkill Befehl nutzen",
       true},
      {"NOT_auto_convert_layouts", f.NOT_auto_convert_layouts,
       "Alte Layouts nicht an neue Feldnamen anpassen (bei OrvessaVer. < 2.8.20)", f.NOT_auto_convert_layouts.ToolTipText(),
       false},
      {"cmd_SPEICHERN_exit", f.cmd_SPEICHERN_exit, "", "", true},
      {"cmd_update", f.cmd_update, "", "", true},
  };
  for (const Zeile& z : zeilen) {
    // Compared letter by letter: a change of wording in the window needs the same change in the
    // table.
    EXPECT_EQ(gezeigt(z.c), z.caption) << z.name;
    EXPECT_EQ(z.c.ToolTipText(), z.tooltip) << z.name;
    EXPECT_EQ(sichtbar(z.c), z.sichtbar) << z.name;
  }

  // The old layouts' switch lies in a frame out of sight, right of the window; its tooltip has
  // three lines about the field names of the dosage.
  EXPECT_GE(f.Frame_Layoutfelder.Left(), f.Width());
  // The row in the table compares this tooltip with itself, so its contents are checked here: two
  // line feeds make three lines, and three words stand for the message.
  const std::string tip = f.NOT_auto_convert_layouts.ToolTipText();
  EXPECT_EQ(std::count(tip.begin(), tip.end(), '\n'), 2) << tip;
  EXPECT_NE(tip.find("2.8.20"), std::string::npos);
  EXPECT_NE(tip.find("Dosierung"), std::string::npos);
  EXPECT_NE(tip.find("automatisch"), std::string::npos);

  // The interval field stands in the gap of its check box's caption.
  RECT box{}, feld{};
  // Both rectangles are in screen coordinates and can therefore be compared directly.
  GetWindowRect(f.Check_online_upd.window(), &box);
  GetWindowRect(f.txt_update_intervall.window(), &feld);
  // To the sides the field has to lie within the check box and away from its left edge; in height
  // an overlap is enough, since the two need not be equally tall.
  EXPECT_GT(feld.left, box.left + 40);
  EXPECT_LT(feld.right, box.right);
  EXPECT_LT(feld.top, box.bottom);
  EXPECT_GT(feld.bottom, box.top);

  EXPECT_TRUE(test::SaveWindowShot(f.hWnd(), "einstellungen.bmp"));
}

TEST_F(SettingsWindow, TaskkillCheckBoxStoresThatTheForcedEndIsOff) {
  // Checked means "no forced end at exit", which the main window reads as 1.
  auto& f = forms::Loaded<F>();
  // Real mouse messages instead of a set value, so the toggling of the control itself is tested
  // too. SendMessage returns after the message has been handled, so the value can be read straight
  // away.
  SendMessageA(f.Check_taskkill.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageA(f.Check_taskkill.window(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(f.Check_taskkill.Value(), 1);
  forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
  EXPECT_EQ(stored("Check_taskkill"), "1");
}

// Goes the way of the user for the CSV and the Access file: choose the source, click the button
// beside the field, pick a file. The window stays open across both cases, so one save at the end
// has to store both paths.
TEST_F(SettingsWindow, BrowseButtonsPutTheChosenFileIntoTheirField) {
  struct Fall {
    // The index in Option_Anbindung whose panel holds the button.
    int option;
    forms::PictureBox F::*knopf;
    forms::TextBox F::*feld;
    // Pairs of description and pattern, divided and ended by a vertical bar.
    const char* filter;
    const char* datei;
  } faelle[] = {
      {2, &F::Cmd_Imput_Datei_waehlen, &F::txt_Imput_Datei, "*.csv (Importdateien)|*.csv|", "\\export.csv"},
      {3, &F::Command2, &F::txt_Imput_DateiMDB, "*.mdb (Importdateien)|*.mdb|", "\\daten.mdb"},
  };
  auto& f = forms::Loaded<F>();
  // Shown because the check in the loop asks whether the button is really visible, which is never
  // so in a hidden window.
  f.Show(forms::vbModeless);
  for (const Fall& c : faelle) {
    // The user picks the source and clicks the button beside the file field.
    HWND option = f.Option_Anbindung[c.option].window();
    SendMessageA(option, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(option, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    HWND knopf = (f.*c.knopf).window();
    // The button becomes visible through the click on the source; if it does not, clicking it
    // would prove nothing, and the test ends.
    ASSERT_TRUE(knopf && IsWindowVisible(knopf)) << c.filter;
    forms::Answer antwort;
    antwort.text = dir.path() + c.datei;
    // The answer has to be ready before the click, as the file dialog is asked for while the click
    // is still being handled.
    script.expect(forms::Prompt::OpenFile, "Importdatei öffnen", antwort);
    SendMessageA(knopf, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessageA(knopf, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    // Ends the test if the dialog did not come, because the next line takes the last prompt seen.
    ASSERT_TRUE(script.done()) << c.filter;
    const forms::Prompt& gesehen = script.seen().back();
    // The dialog has to belong to the settings window and not to the main window.
    EXPECT_EQ(gesehen.owner, f.hWnd());
    EXPECT_EQ(gesehen.filter, c.filter);
    EXPECT_EQ((f.*c.feld).Text(), dir.path() + c.datei);
  }
  // Saved like a typed name.
  forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
  // The two paths go to different sections: the CSV file to Datenimport, the Access file to
  // Einstellungen.
  EXPECT_EQ(stored("txt_Imput_Datei", "Datenimport"), dir.path() + "\\export.csv");
  EXPECT_EQ(stored("txt_Imput_DateiMDB"), dir.path() + "\\daten.mdb");
}

}  // namespace

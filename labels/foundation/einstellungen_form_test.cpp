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

namespace {

// Stands in for the main window, which belongs to the queue.
class TestHauptfenster : public forms::Form, public Hauptfenster_Dienste {
 public:
  TestHauptfenster() : Hauptfenster_Dienste(this) {}
};

class SettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Hauptfenster_anmelden(&haupt);
    forms::App_Path_umlenken(dir.path());
    forms::set_print_system(&drucker);
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    forms::set_responder(&script);
    saved_open = oberflaeche::Oeffnen;
    oberflaeche::Oeffnen = [this](const std::string& ziel) {
      opened.push_back(ziel);
      return open_works;
    };
    saved_online = helfer::Verbindung_abfragen;
  }
  void TearDown() override {
    auto& f = forms::Instance<formen::einstellungen>();
    if (f.Loaded()) f.Unload();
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
  static std::string stored(const std::string& key, const std::string& section = "Einstellungen") {
    return config::INI_lesen(section, key);
  }

  test::TempFolder dir;
  TestHauptfenster haupt;
  forms::RecordingPrintSystem drucker{{"Etiketten", "Büro"}, forms::SheetGeometry(210, 297, 300, 300, 5)};
  forms::ScriptedResponder script;
  std::function<bool(const std::string&)> saved_open;
  std::function<helfer::Verbindung()> saved_online;
  std::vector<std::string> opened;
  bool open_works = true;
};

TEST_F(SettingsWindow, ShowsTheStoredConnectionAndSavesItBack) {
  ini("Einstellungen", "Option_Anbindung", "CSV");
  ini("Einstellungen", "txt_server", "db1:3307");
  ini("Einstellungen", "txt_passwort", "alt;pw");  // an older version's clear value
  ini("Einstellungen", "txt_tabelle_der_DB", "queue");
  ini("Datenimport", "txt_Imput_Datei", "C:\\daten\\export.csv");
  ini("Datenimport", "Check_erste_zeile_enthält_SpaltenName", "1");
  ini("Einstellungen", "DB_auto_reconnect", "5");
  test::write_file(dir.path() + "\\txt_spalte_SQL", "id,\r\nName\r\n");

  auto& f = forms::Loaded<formen::einstellungen>();
  EXPECT_EQ(f.txt_server.Text(), "db1:3307");
  EXPECT_EQ(f.txt_passwort.Text(), "alt;pw");
  EXPECT_EQ(f.txt_user.Text(), "") << "no default in the field";
  EXPECT_EQ(f.txt_DBSQL_Driver.Text(), "MySQL ODBC 5.1 Driver");
  EXPECT_EQ(f.txt_spalte.Text(), "id,Name");
  EXPECT_EQ(f.txt_tabelle_der_DB.Text(), "queue");
  EXPECT_TRUE(f.Option_Anbindung[2].Value());
  EXPECT_TRUE(f.Picture_csv.Visible());
  EXPECT_FALSE(f.pic_sql.Visible());
  EXPECT_EQ(f.txt_Imput_Datei.Text(), "C:\\daten\\export.csv");
  EXPECT_EQ(f.txt_csv_Trennzeichen.Text(), ";");
  EXPECT_EQ(f.Check_erste_zeile_enthaelt_SpaltenName.Value(), 1);
  EXPECT_EQ(f.Check_Leereichnen_filtern_csv.Value(), 0);
  EXPECT_EQ(f.Check_DB_auto_reconnect.Value(), 1);
  EXPECT_TRUE(f.DB_auto_reconnect.Visible());
  EXPECT_NEAR(f.Height(), 8835, 15);

  // The user picks the database and enters a new server and password.
  f.Option_Anbindung[1].Value(true);
  EXPECT_TRUE(f.pic_sql.Visible());
  EXPECT_FALSE(f.Picture_csv.Visible());
  f.txt_server.Text("127.0.0.1");
  f.txt_passwort.Text("neu}pw");
  f.txt_spalte.Text("id, Name");
  haupt.AUTO_DB_CONNECT_TIME = 0;
  forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(stored("Option_Anbindung"), "SQL");
  EXPECT_EQ(stored("txt_server"), "127.0.0.1");
  EXPECT_EQ(stored("txt_tabelle_der_DB"), "queue");
  EXPECT_EQ(stored("txt_DBSQL_Driver"), "MySQL ODBC 5.1 Driver");
  EXPECT_EQ(stored("Option_Bilder_quelle"), "0");
  EXPECT_EQ(stored("Check_erste_zeile_enthält_SpaltenName", "Datenimport"), "1");
  EXPECT_EQ(test::read_file(dir.path() + "\\txt_spalte_SQL"), "id, Name\r\n");
  EXPECT_EQ(haupt.AUTO_DB_CONNECT_TIME, 5);
  // The password is kept protected, never in the clear.
  EXPECT_TRUE(IsProtectedText(stored("txt_passwort")));
  EXPECT_EQ(test::read_file(dir.path() + "\\config.ini").find("neu}pw"), std::string::npos);
  EXPECT_EQ(einstellungen::Passwort_lesen(einstellungen::txt_passwort), "neu}pw");
}

TEST_F(SettingsWindow, RefreshPeriodAsTyped) {
  struct Case { const char* typed; std::int16_t period; int checked; } cases[] = {
      {"2,5", 2, 1}, {"abc", 0, 1}, {"", 0, 0}, {"99999", 7, 1},
  };
  for (const auto& c : cases) {
    haupt.AUTO_DB_CONNECT_TIME = 7;
    auto& f = forms::Loaded<formen::einstellungen>();
    f.DB_auto_reconnect.Text("9");
    f.DB_auto_reconnect.Text(c.typed);
    EXPECT_EQ(f.Check_DB_auto_reconnect.Value(), c.checked) << c.typed;
    EXPECT_EQ(f.DB_auto_reconnect.Visible(), c.checked == 1) << c.typed;
    forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
    EXPECT_EQ(stored("DB_auto_reconnect"), c.typed);
    EXPECT_EQ(haupt.AUTO_DB_CONNECT_TIME, c.period) << c.typed;
  }
  // Clearing the check box turns the refresh off.
  auto& f = forms::Loaded<formen::einstellungen>();
  f.DB_auto_reconnect.Text("4");
  f.Check_DB_auto_reconnect.Value(0);
  EXPECT_EQ(f.DB_auto_reconnect.Text(), "");
  EXPECT_FALSE(f.DB_auto_reconnect.Visible());
}

TEST_F(SettingsWindow, XmlShowsNoneAndTheClosePictureDiscardsEdits) {
  ini("Einstellungen", "Option_Anbindung", "XML");
  ini("Einstellungen", "txt_server", "db1");
  auto& f = forms::Loaded<formen::einstellungen>();
  EXPECT_TRUE(f.Option_Anbindung[4].Value());
  EXPECT_FALSE(f.pic_sql.Visible() || f.Picture_csv.Visible() || f.Picture_mdb.Visible());
  f.txt_server.Text("anderer");
  forms::fire(f.Picture4, forms::Click{});
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(stored("txt_server"), "db1");
  EXPECT_EQ(stored("Option_Anbindung"), "XML");

  forms::Loaded<formen::einstellungen>();
  forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
  EXPECT_EQ(stored("Option_Anbindung"), "KEINE");
  EXPECT_EQ(stored("txt_server"), "db1");
}

namespace katalog = ::einstellungen;
using F = formen::einstellungen;

// One control of the window and the key behind it.
struct Feld {
  const katalog::Eintrag& eintrag;
  std::function<std::string(F&)> lesen;
  std::function<void(F&, const std::string&)> setzen;
  const char* leer;         // what the window shows for an empty key
  const char* gespeichert;  // a stored value and what the window shows for it
  const char* neu;          // typed by the user, then saved
};

Feld text(const katalog::Eintrag& e, forms::TextBox F::*feld, const char* leer, const char* gespeichert, const char* neu) {
  return {e, [feld](F& f) { return (f.*feld).Text(); }, [feld](F& f, const std::string& v) { (f.*feld).Text(v); },
          leer, gespeichert, neu};
}
Feld haken(const katalog::Eintrag& e, forms::CheckBox F::*feld) {
  return {e, [feld](F& f) { return std::to_string((f.*feld).Value()); },
          [feld](F& f, const std::string& v) { (f.*feld).Value(std::stoi(v)); }, "0", "1", "0"};
}
Feld liste(const katalog::Eintrag& e, forms::ComboBox F::*feld, const char* leer, const char* gespeichert, const char* neu) {
  return {e, [feld](F& f) { return (f.*feld).Text(); }, [feld](F& f, const std::string& v) { (f.*feld).Text(v); },
          leer, gespeichert, neu};
}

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
    EXPECT_EQ(f.txt_xml_pfad.Text(), "label_queue.xml");
    f.Unload();
  }
  // Stored values are shown; the user's edits are saved, each under its own key.
  for (const auto& feld : felder) katalog::Einstellung_schreiben(feld.eintrag, feld.gespeichert);
  auto& f = forms::Loaded<F>();
  for (const auto& feld : felder) EXPECT_EQ(feld.lesen(f), feld.gespeichert) << feld.eintrag.Schluessel;
  for (const auto& feld : felder) feld.setzen(f, feld.neu);
  forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
  ASSERT_FALSE(f.Loaded());
  for (const auto& feld : felder) EXPECT_EQ(katalog::Einstellung_roh(feld.eintrag), feld.neu) << feld.eintrag.Schluessel;

  // A check box whose key holds no number stays unchecked.
  katalog::Einstellung_schreiben(katalog::DEBUG, "ja");
  EXPECT_EQ(forms::Loaded<F>().Check_debug.Value(), 0);
}

TEST_F(SettingsWindow, PrintersListedWithTheDefaultSelected) {
  auto& f = forms::Loaded<F>();
  ASSERT_EQ(f.Combo_Drucker_Auswahl.ListCount(), 2);
  EXPECT_EQ(*f.Combo_Drucker_Auswahl.List(0), "Etiketten");
  EXPECT_EQ(*f.Combo_Drucker_Auswahl.List(1), "Büro");
  EXPECT_EQ(f.Combo_Drucker_Auswahl.Text(), "") << "no printer stored";
  EXPECT_GT(f.Combo_Schriftart.ListCount(), 0) << "the screen's fonts";
}

TEST_F(SettingsWindow, ServerProfiles) {
  const std::string s = "Einstellungen";
  ini(s, "Combo_txt_server_profil_0", "<<alt>> db0");
  ini(s, "Combo_txt_server_profil_2", "<<10.0.0.7>> apo");
  ini(s, "Combo_txt_server_profil_3", "<<>> ");
  ini(s, "Combo_txt_server_profil_4", "<<ohne>> ");
  ini(s, "txt_server", "srv");
  ini(s, "txt_tabelle", "tab");
  auto& f = forms::Loaded<F>();
  ASSERT_EQ(f.Combo_txt_server_profil.ListCount(), 8);
  EXPECT_EQ(f.Combo_txt_server_profil.ListIndex(), 0);
  EXPECT_EQ(*f.Combo_txt_server_profil.List(2), "<<10.0.0.7>> apo");

  // Selecting an entry fills both fields from it.
  f.Combo_txt_server_profil.ListIndex(2);
  EXPECT_EQ(f.txt_server.Text(), "10.0.0.7");
  EXPECT_EQ(f.txt_tabelle.Text(), "apo");
  // Typing writes the selected entry at every keystroke.
  f.txt_server.Text("10.0.0.8");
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
  ASSERT_EQ(f.Combo_txt_server_profil.ListIndex(), -1);
  f.txt_tabelle.Text("x");
  EXPECT_EQ(f.Combo_txt_server_profil.ListIndex(), 0);
  EXPECT_EQ(f.txt_server.Text(), "alt");
  EXPECT_EQ(f.txt_tabelle.Text(), "db0");
  EXPECT_EQ(*f.Combo_txt_server_profil.List(0), "<<alt>> db0");

  // The clear button with no entry selected clears the first entry.
  f.Combo_txt_server_profil.Text("wieder getippt");
  forms::fire(f.cmd_loesche_server_und_tabelle, forms::Click{});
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

TEST_F(SettingsWindow, OdbcDriversThatNameFilesAreListed) {
  const char* basis = "SOFTWARE\\ODBC\\ODBCINST.INI\\";
  const char* treiber[] = {"Testtreiber Tabellen (*.tst)", "Testtreiber ohne Endung"};
  for (const char* t : treiber) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(basis) + t).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  auto& f = forms::Loaded<F>();
  std::vector<std::string> gelistet;
  for (int i = 0; i < f.Combo1.ListCount(); ++i) gelistet.push_back(*f.Combo1.List(i));
  for (const char* t : treiber) RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(basis) + t).c_str());
  EXPECT_NE(std::find(gelistet.begin(), gelistet.end(), treiber[0]), gelistet.end());
  EXPECT_EQ(std::find(gelistet.begin(), gelistet.end(), treiber[1]), gelistet.end());
  EXPECT_EQ(std::find(gelistet.begin(), gelistet.end(), "MySQL ODBC 5.1 Driver"), gelistet.end());

  const int i = static_cast<int>(std::find(gelistet.begin(), gelistet.end(), treiber[0]) - gelistet.begin());
  f.Combo1.ListIndex(i);
  EXPECT_EQ(f.txt_DBSQL_Driver.Text(), treiber[0]);
}

TEST_F(SettingsWindow, DriverInstallerOpensTheFileOrOffersTheDownload) {
  // The older installer beside the program.
  test::write_file(dir.path() + "\\myodbc_2_50_39_nt.exe", "MZ");
  script.expect_msgbox("Starte nun MySQL Treiber Installation", forms::vbOK);
  auto& f = forms::Loaded<F>();
  forms::fire(f.cmd_inst_sql_driver, forms::Click{});
  EXPECT_EQ(f.txt_DBSQL_Driver.Text(), "MySQL");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], dir.path() + "\\myodbc_2_50_39_nt.exe");

  // The installer cannot be opened: the download is offered.
  opened.clear();
  open_works = false;
  script.expect_msgbox("Starte nun MySQL Treiber Installation", forms::vbOK)
      .expect_msgbox("Soll diese nun heruntergelaen werden?", forms::vbYes);
  DeleteFileA((dir.path() + "\\myodbc_2_50_39_nt.exe").c_str());
  forms::fire(f.cmd_inst_sql_driver, forms::Click{});
  EXPECT_EQ(f.txt_DBSQL_Driver.Text(), "MySQL ODBC 5.1 Driver");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].rfind("https://", 0), 0u) << opened[1];
  EXPECT_NE(opened[1].find("/orvessadrucker/mysql-connector-odbc-5.1.6-win32.msi"), std::string::npos);
}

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
  script.expect_msgbox("Datensicherung der", forms::vbNo);
  forms::fire(f.cmd_dasi, forms::Click{});
  EXPECT_EQ(stored("Check_dasi"), "1");
  EXPECT_EQ(stored("txt_dasi_ziel_verz"), F::Standard_Sicherungsziel);
  forms::fire(f.Picture4, forms::Click{});
  EXPECT_EQ(stored("txt_server"), "") << "the other edits are discarded";
}

TEST_F(SettingsWindow, UpdateButtonWithoutOrThroughAProxy) {
  auto& f = forms::Loaded<F>();
  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{false, 0}; };
  script.expect_msgbox("Bitte eine Internetverbindung herstellen!", forms::vbOK);
  forms::fire(f.cmd_update, forms::Click{});
  EXPECT_TRUE(opened.empty());

  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{true, INTERNET_CONNECTION_PROXY}; };
  script.expect_msgbox("nur über eine direkte Internetverbindung", forms::vbOK);
  forms::fire(f.cmd_update, forms::Click{});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("varo.exe"), std::string::npos);
  ASSERT_GE(script.seen().size(), 2u);
  EXPECT_EQ(script.seen()[1].title, "Online Verbindung");

  // A direct connection: the update window, modally.
  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{true, INTERNET_CONNECTION_LAN}; };
  int shown = 0;
  forms::on_modal<Programm_Update>([&](Programm_Update& u) {
    ++shown;
    EXPECT_EQ(u.Command1.Caption(), "auf neue Version prüfen und aktualisieren.");
    u.Unload();
  });
  forms::fire(f.cmd_update, forms::Click{});
  forms::on_modal<Programm_Update>(nullptr);
  EXPECT_EQ(shown, 1);
}

}  // namespace

// The settings window as far as the queue needs it: it shows the stored data source and its
// connection, and its save writes them back.
#include "foundation/einstellungen_form.h"

#include <gtest/gtest.h>

#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/hauptfenster.h"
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
  }
  void TearDown() override {
    auto& f = forms::Instance<formen::einstellungen>();
    if (f.Loaded()) f.Unload();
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
  EXPECT_TRUE(einstellungen::ist_geschuetzt(stored("txt_passwort")));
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

}  // namespace

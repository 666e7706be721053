/*
 * Checks the settings catalogue, the interpretation of stored values, password storage and the
 * edition data. The fixture-based tests run against a config.ini in a temporary folder, while the
 * SettingValues tests pass strings straight to the functions and need no file. The Edition tests
 * also change global values in programm_bezeichnungen, which their fixture resets so that no test
 * sees what another one set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "base/protected_text.h"
#include "forms/app.h"
#include "foundation/config.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/passwort.h"
#include "foundation/programm_bezeichnungen.h"
#include "tests/temp_folder.h"

namespace {

using namespace einstellungen;

// Redirects the application path to a temporary folder, so that reads and writes of settings land
// in its config.ini and not in a real one. The redirect is taken back in TearDown, while dir still
// exists, because members are destroyed only afterwards.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override { forms::App_Path_umlenken(dir.path()); }
  void TearDown() override { forms::App_Path_umlenken(""); }
  std::string ini() const { return dir.path() + "\\config.ini"; }
  test::TempFolder dir;
};

TEST_F(Settings, CatalogueNamesEveryEntryOnceAndAppliesDefaultsToEmptyValues) {
  std::set<std::string> names;
  for (const Eintrag& e : Alle()) {
    std::string n = std::string(e.Abschnitt) + "/" + std::string(e.Schluessel);
    // Lower-casing makes two entries that differ only in case count as duplicates. The lambda
    // takes unsigned char because tolower is undefined for negative values, and one key contains
    // an umlaut.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(names.insert(n).second) << n;
  }

  // No config.ini at all: every reader gets its default.
  struct Case { const Eintrag& e; const char* want; } cases[] = {
      {txt_user, "duvevozor"}, {txt_tabelle, "bz"}, {txt_tabelle_der_DB, "label_queue"},
      {txt_DBSQL_Driver, "MySQL ODBC 5.1 Driver"}, {etiketten_benutzerDefiniertlayout_Spaltenname, "Etiketten_Layout"},
      {Combo_Schriftart, "MS Sans Serif"}, {txt_update_intervall, "15"}, {txt_server, ""}, {txt_Imput_Datei, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Einstellung_lesen(c.e), c.want) << c.e.Schluessel;

  // The settings form writes some keys with a trailing blank; readers find them without it.
  config::INI_schreiben("Einstellungen", "txt_user ", "apotheke");
  // An empty text is written on purpose: the plain read must deliver it unchanged, while
  // Einstellung_lesen replaces it with "bz".
  config::INI_schreiben("Einstellungen", "txt_tabelle ", "");
  EXPECT_EQ(Einstellung_lesen(txt_user), "apotheke");
  EXPECT_EQ(Einstellung_lesen(txt_tabelle), "bz");
  EXPECT_EQ(Einstellung_roh(txt_tabelle), "");

  EXPECT_EQ(Combo_txt_server_profil(7), "Combo_txt_server_profil_7");
  EXPECT_EQ(Zeile1_Wochentag(0), "Zeile1_Wochentag_0");
  EXPECT_EQ(spalte_zeit(5), "spalte5_zeit");
}

TEST(SettingValues, DataSourceIsTheLastSourceWordFound) {
  // The main window column assumes "MDB" as the previous source, so that is what remains for ""
  // and "sql". "XML" alone separates the two readers: the settings form does not look for it and
  // falls back to KEINE.
  struct Case { const char* value; const char* main_window; const char* settings_form; } cases[] = {
      {"SQL", "SQL", "SQL"},     {"SQL CSV", "CSV", "CSV"},   {"CSV SQL", "CSV", "CSV"},
      {"XML", "XML", "KEINE"},   {"XML SQL", "SQL", "SQL"},   {"", "MDB", "KEINE"},
      {"sql", "MDB", "KEINE"},   {"KEINE", "KEINE", "KEINE"}, {"MDB KEINE", "KEINE", "KEINE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Anbindung_Hauptfenster(c.value, "MDB"), c.main_window) << c.value;
    EXPECT_EQ(Anbindung_Einstellungsform(c.value), c.settings_form) << c.value;
  }
}

TEST(SettingValues, UpdateCounterChecksWhenTheIntervalIsReached) {
  // Covers counts just below, at and beyond the interval. "3" with "7" checks at once, as after
  // the interval was shortened. "abc" with "x" reads as 0 and 0, so the interval becomes 15 and
  // the count moves on to "1".
  struct Case { const char* interval; const char* count; bool check; const char* stored; } cases[] = {
      {"15", "15", true, "0"}, {"15", "14", false, "15"}, {"", "", false, "1"},   {"0", "15", true, "0"},
      {"0", "14", false, "15"}, {"3", "2", false, "3"},   {"3", "7", true, "0"},  {"abc", "x", false, "1"},
  };
  for (const auto& c : cases) {
    auto r = Updatezaehler_weiterzaehlen(c.interval, c.count);
    EXPECT_EQ(r.pruefen, c.check) << c.interval << "/" << c.count;
    EXPECT_EQ(r.neuer_Wert, c.stored) << c.interval << "/" << c.count;
  }
}

TEST(SettingValues, WidthRefreshAndCopies) {
  // 5300 is the limit itself and still gives the default; 5301 is the first width that is kept.
  EXPECT_EQ(Hauptfenster_Breite_aus("5300"), 15160);
  EXPECT_EQ(Hauptfenster_Breite_aus("5301"), 5301);
  EXPECT_EQ(Hauptfenster_Breite_aus(""), 15160);
  EXPECT_EQ(Hauptfenster_Breite_aus("12000"), 12000);
  // Blanks around the number are ignored, text without a number means off, and "2.5" must not
  // round up to 3.
  struct Minutes { const char* value; int want; } minutes[] = {{"", 0}, {"5", 5}, {"abc", 0}, {" 10 ", 10}, {"2.5", 2}};
  for (const auto& m : minutes) EXPECT_EQ(Auto_Aktualisierung_Minuten(m.value), m.want) << m.value;
  EXPECT_EQ(Exemplare_anzeigen("0"), "1");
  EXPECT_EQ(Exemplare_anzeigen(""), "1");
  EXPECT_EQ(Exemplare_anzeigen("3"), "3");
}

TEST_F(Settings, PasswordsAreStoredProtectedAndOldPlainValuesAreConverted) {
  ASSERT_TRUE(Passwort_schreiben(txt_passwort, "geheim#1"));
  // Reads the file directly, since Passwort_lesen would return the plain text either way and could
  // not show what is on disk.
  std::string file = test::read_file(ini());
  EXPECT_EQ(file.find("geheim"), std::string::npos) << file;
  EXPECT_TRUE(IsProtectedText(Einstellung_roh(txt_passwort)));
  EXPECT_EQ(Passwort_lesen(txt_passwort), "geheim#1");

  // An older version wrote it in the clear: it still reads, and is stored protected from then on.
  config::INI_schreiben("Einstellungen", "txt_passwortMDB ", "alt-klar");
  // This read does the conversion, so it has to come before the file is searched for the plain
  // text. The second read then proves that the protected form gives the same password.
  EXPECT_EQ(Passwort_lesen(txt_passwortMDB), "alt-klar");
  EXPECT_EQ(test::read_file(ini()).find("alt-klar"), std::string::npos);
  EXPECT_EQ(Passwort_lesen(txt_passwortMDB), "alt-klar");

  // Long passwords survive although their protected form is longer than a normal read delivers.
  std::string lang(120, 'p');
  ASSERT_TRUE(Passwort_schreiben(txt_passwort, lang));
  EXPECT_EQ(Passwort_lesen(txt_passwort), lang);

  ASSERT_TRUE(Passwort_schreiben(txt_passwort, ""));
  // An empty password is stored as empty text, not as a protected form of nothing.
  EXPECT_EQ(Einstellung_roh(txt_passwort), "");
  EXPECT_EQ(Passwort_lesen(txt_passwort), "");

  // A damaged protected value gives no password rather than rubbish.
  config::INI_schreiben("Einstellungen", "txt_passwort", "DPAPI:AAAAbbbb");
  // The prefix marks the value as protected, so it must not be taken for an old plain password and
  // returned as it stands.
  EXPECT_EQ(Passwort_lesen(txt_passwort), "");
}

// Adds the reset of the edition globals to the settings fixture. The callback has to be cleared
// too, because the test's lambda refers to a local vector that is gone once the test body ends.
class Edition : public Settings {
 protected:
  void TearDown() override {
    programm_bezeichnungen::Zuruecksetzen();
    programm_bezeichnungen::Spendenknopf_zeigen = nullptr;
    Settings::TearDown();
  }
};

TEST_F(Edition, ValuesFollowTheExactKey) {
  namespace pb = programm_bezeichnungen;
  // The joined text is a single blank only if both parts are empty, which is the state before an
  // edition is chosen.
  EXPECT_EQ(pb::Produktname + " " + pb::Anzeigeversion, " ");
  EXPECT_EQ(pb::Updatenummer, 0);

  std::vector<bool> donation;
  pb::Spendenknopf_zeigen = [&](bool v) { donation.push_back(v); };
  pb::Editionsdaten_setzen();
  EXPECT_EQ(pb::Edition, "ORVESSA");
  EXPECT_EQ(pb::Produktname, "Orvessa Ruduvuvaduvuru ");
  EXPECT_EQ(pb::Anzeigeversion, "1.27");
  EXPECT_EQ(pb::Updatenummer, 15);
  EXPECT_EQ(pb::Versionsbezeichnung, "Orvessa Version:");
  EXPECT_EQ(pb::Logodatei_1, "\\orvessa.bmp");
  EXPECT_EQ(pb::Menuebilddatei, "\\all_picmenu_orvessa_cv.bmp");
  EXPECT_EQ(pb::Updatepfad_1, "/orvessadrucker/update/");
  EXPECT_EQ(pb::Updateserver_2 + pb::Updatepfad_2, "");
  // rfind with position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(pb::Updateserver_1.rfind("https://", 0), 0u);
  // The update paths begin with a slash and are appended directly; one at the end of the server
  // would double it.
  EXPECT_NE(pb::Updateserver_1.back(), '/');
  EXPECT_EQ(donation, std::vector<bool>{false});

  donation.clear();
  pb::Editionsdaten_fuer("NO-NAME");
  // The order counts: this edition first reports false and then true, where the one before
  // reported a single false.
  EXPECT_EQ(donation, (std::vector<bool>{false, true}));
  EXPECT_EQ(pb::Updateserver_1, "");

  pb::Editionsdaten_fuer("ZEV");
  EXPECT_EQ(pb::Produktname + " " + pb::Anzeigeversion, "ZEV Ruduvuvaduvuru 1.6 ");
  EXPECT_EQ(pb::Updatepfad_2, "/software/download/orvessadrucker-zev/update/");

  // Wrong case or a trailing blank matches no edition. The first round follows ZEV, so the empty
  // name also shows that earlier values are cleared and not left standing.
  for (const char* near_miss : {"orvessa", "ORVESSA ", "Zev"}) {
    donation.clear();
    pb::Editionsdaten_fuer(near_miss);
    EXPECT_EQ(pb::Produktname, "") << near_miss;
    EXPECT_EQ(pb::Updateserver_1, "") << near_miss;
    EXPECT_EQ(donation, std::vector<bool>{false}) << near_miss;
  }
}

TEST_F(Edition, UpdateServerCanBePointedElsewhere) {
  namespace pb = programm_bezeichnungen;
  // Has to be stored before the edition data is set, which is when it takes effect. It replaces
  // only the server; the edition's path stays.
  Einstellung_schreiben(Updateserver_1, "http://127.0.0.1:8123");
  pb::Editionsdaten_setzen();
  EXPECT_EQ(pb::Updateserver_1 + pb::Updatepfad_1, "http://127.0.0.1:8123/orvessadrucker/update/");
  pb::Editionsdaten_fuer("NO-NAME");
  // The setting is still stored at this point, yet it must not give a server to an edition that
  // has none.
  EXPECT_EQ(pb::Updateserver_1, "") << "an edition without update server gets none";
}

}  // namespace

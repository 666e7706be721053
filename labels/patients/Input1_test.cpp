// The patient data card and its search dialog over a real, encrypted patient file, driven through
// their controls; and the hand-over from the card to the label queue, which then shows exactly the
// chosen patients.
#include "patients/Input1.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "forms/app.h"
#include "forms/globals.h"
#include "foundation/config.h"
#include "patients/blisterwoche.h"
#include "patients/varo_connector_suche.h"
#include "print/DATUM_WAHL.h"
#include "queue/frmlabel_queue1.h"
#include "queue/hauptfenster_probe.h"
#include "tests/cheap_keys.h"
#include "tests/temp_folder.h"

namespace {

// Every operation opens the file again; the file format is not this program's subject.
const bool cheap_keys = test::UseCheapKeyRounds();

using namespace std::chrono;
namespace pdb = patientendatenbank;

class Datenkarte : public hauptfenster_probe::Hauptfenster_Test {
 protected:
  void SetUp() override {
    Hauptfenster_Test::SetUp();
    ini("Check_online_upd", "1");
    forms::Instance<frmlabel_queue1>().Sofort_beenden = [this] { ++beendet; };
  }
  void TearDown() override {
    forms::Instance<frmlabel_queue1>().Datenkarte_zeigen = nullptr;
    for (forms::Form* f : {static_cast<forms::Form*>(&forms::Instance<varo_connector_suche>()),
                           static_cast<forms::Form*>(&forms::Instance<Input1>())})
      if (f->Loaded()) f->Unload();
    EXPECT_TRUE(script.done()) << "a prompt the test expected did not come";
    Hauptfenster_Test::TearDown();
  }
  // Patients put into a new file through the database's own operations, before the card opens.
  void Patienten(std::initializer_list<std::pair<std::string, year_month_day>> namen) {
    pdb::Datei d = pdb::Datenbankpfad_setzen();
    ASSERT_EQ(pdb::Datenbank_anlegen(d), pdb::Anlegen::Angelegt);
    ASSERT_TRUE(pdb::Datenbankschema_pruefen(d).ok());
    for (const auto& [name, geboren] : namen) {
      pdb::Patient p;
      p.Nachname = name;
      p.Vorname = "V" + name;
      p.Geburtstag = db::Value::Date(Tageszahl(geboren));
      p.Einrichtung = "Haus Sonne";
      ASSERT_TRUE(pdb::Datensatz_einfuegen(d, p).ok()) << name;
    }
  }
  // The surnames the card's grid shows, in its order.
  static std::vector<std::string> Liste(Input1& k) {
    std::vector<std::string> out;
    for (long r = 0; r < k.grid.RowCount(); ++r) out.push_back(k.grid.CellText(r, 1));
    return out;
  }
  // A click on the grid's row of that surname: the row becomes the current one, then the click.
  static void Zeile_waehlen(Input1& k, const std::string& nachname) {
    for (long r = 0; r < k.grid.RowCount(); ++r)
      if (k.grid.CellText(r, 1) == nachname) {
        ASSERT_TRUE(k.Datensaetze.SetAbsolutePosition(r + 1).ok());
        forms::fire(k.grid, forms::Click{});
        return;
      }
    FAIL() << nachname << " is not listed";
  }
  static double tag(year_month_day d) { return Tageszahl(d); }
  static std::string kurz(year_month_day d) { return blisterwoche::Datumstext(tag(d)); }
  // What the file holds now: surname, first name, date of birth.
  std::vector<std::string> Datei_inhalt() {
    db::Recordset rs;
    EXPECT_TRUE(pdb::Patienten_lesen(pdb::Datenbankpfad_setzen(), std::nullopt, rs).ok());
    std::vector<std::string> out;
    for (; rs.RecordCount() > 0 && !rs.Eof(); rs.MoveNext()) {
      db::Value n, v, g;
      rs.Get("Nachname", n);
      rs.Get("Vorname", v);
      rs.Get("Geburtstag", g);
      out.push_back(n.ToText() + "," + v.ToText() + "," + g.ToText());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  int beendet = 0;
};

TEST_F(Datenkarte, SavesChangesAndDeletesPatientsThroughItsControls) {
  auto& k = forms::Instance<Input1>();
  k.Show();
  HWND h = k.hWnd();
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_NEAR(r.right - r.left, 11865 / forms::Screen().TwipsPerPixelX(), 1);
  EXPECT_FALSE(GetWindowLongA(h, GWL_STYLE) & WS_CAPTION) << "borderless";
  EXPECT_EQ(k.DB_ART, "MDB");
  EXPECT_EQ(k.grid.RowCount(), 0);
  EXPECT_NE(GetFileAttributesA((dir.path() + "\\varo_connect.mdb").c_str()), INVALID_FILE_ATTRIBUTES);
  // Without stored intake times every list offers the five defaults and four are shown.
  for (auto* z : k.Zeitspalten()) {
    ASSERT_EQ(z->ListCount(), 5);
    EXPECT_EQ(z->List(0), "Nüchtern");
  }
  EXPECT_EQ(k.Combo_spalte1_zeit.Text(), "Morgen");
  EXPECT_EQ(k.Combo_spalte5_zeit.Text(), "");
  EXPECT_EQ(k.Label_DS_Status.Caption(), "(neuer Datensatz)");
  EXPECT_EQ(k.Vorname.BackColor(), 14410478u);

  // Enter walks the fields; Enter in the section saves.
  k.Vorname.SetFocus();
  k.Vorname.Text("Jörg");
  int enter = 13;
  forms::fire(k.Vorname, forms::KeyPress{enter});
  EXPECT_EQ(GetFocus(), k.Nachname.window());
  k.Nachname.Text("O'Brien");
  k.DTPicker_Geburtstag.Value(1950y / March / 7);
  k.Combo_Einrichtung.Text("Haus Sonne");
  k.Combo_Sektion.Text("Süd");
  forms::fire(k.Combo_Sektion, forms::KeyPress{enter});
  EXPECT_EQ(Liste(k), (std::vector<std::string>{"O'Brien"}));
  EXPECT_EQ(k.Nachname.Text(), "");
  EXPECT_EQ(k.Vorname.Text(), "");
  EXPECT_EQ(k.Combo_Einrichtung.Text(), "Haus Sonne") << "facility, section and date stay for the next";
  EXPECT_EQ(k.Combo_Einrichtung.List(0), "Haus Sonne") << "a new facility joins its list";
  EXPECT_EQ(k.lbl_Datensaetze_Gesamt.Caption(), "1");
  EXPECT_EQ(k.grid.Columns(0).Width(), 0) << "the number is hidden";

  k.Nachname.Text("Weiß");
  forms::fire(k.cmd_SPEICHERN, forms::Click{});
  // Both names empty: the card asks, and No stores nothing.
  script.expect_msgbox("Es wurde kein Vorname und ebenfalls kein Nachname angegeben. Trotzdem speichern?", forms::vbNo);
  forms::fire(k.cmd_SPEICHERN, forms::Click{});
  EXPECT_EQ(Datei_inhalt(), (std::vector<std::string>{"O'Brien,Jörg," + kurz(1950y / March / 7),
                                                      "Weiß,," + kurz(1950y / March / 7)}));

  // A row taken into the fields is changed: one patient with the new values, none with the old.
  Zeile_waehlen(k, "O'Brien");
  const std::string alte_nummer = k.ID_Nr.Caption();
  EXPECT_EQ(k.Vorname.Text(), "Jörg");
  EXPECT_EQ(k.Label_DS_Status.Caption(), "(Datensatz ändern)");
  EXPECT_EQ(k.Vorname.BackColor(), 13165013u);
  k.Vorname.Text("Jürgen");
  k.DTPicker_Geburtstag.Value(1951y / April / 8);
  forms::fire(k.cmd_SPEICHERN, forms::Click{});
  EXPECT_EQ(Datei_inhalt(), (std::vector<std::string>{"O'Brien,Jürgen," + kurz(1951y / April / 8),
                                                      "Weiß,," + kurz(1950y / March / 7)}));
  Zeile_waehlen(k, "O'Brien");
  EXPECT_NE(k.ID_Nr.Caption(), alte_nummer) << "a changed patient is stored anew";

  // The delete button removes the patient in the fields, after the question.
  Zeile_waehlen(k, "Weiß");
  script.expect_msgbox("Eintrag wirklich löschen?", forms::vbYes);
  forms::fire(k.cmd_loesche_DS, forms::Click{});
  EXPECT_EQ(script.seen().back().title, "Löschen bestötigen");
  EXPECT_EQ(Liste(k), (std::vector<std::string>{"O'Brien"}));

  // Del in the grid deletes the current row and says how many went.
  k.Datensaetze.MoveFirst();
  script.expect_msgbox("Sollen wirklich der aktuell angezeigte Datensatz", forms::vbYes)
      .expect_msgbox("1 Datensätze wurden gelöscht.", forms::vbOK);
  int del = 46;
  forms::fire(k.grid, forms::KeyDown{del, 0});
  EXPECT_EQ(Liste(k), std::vector<std::string>{});
  EXPECT_EQ(Datei_inhalt(), std::vector<std::string>{});
}

TEST_F(Datenkarte, SearchFindsANameWithAnApostropheAndADateRange) {
  Patienten({{"O'Brien", 1945y / May / 1}, {"Brien", 1939y / December / 31}, {"Obermeier", 1960y / June / 2},
             {"Braun", 1950y / December / 31}});
  auto& k = forms::Instance<Input1>();
  k.Show();
  ASSERT_EQ(k.grid.RowCount(), 4);

  int f = 'F';
  forms::fire(k, forms::KeyDown{f, forms::vbCtrlMask | forms::vbShiftMask});
  auto& s = forms::Instance<varo_connector_suche>();
  EXPECT_FALSE(s.Loaded()) << "Ctrl+Shift+F is no search";
  forms::fire(k, forms::KeyDown{f, forms::vbCtrlMask});
  ASSERT_TRUE(s.Loaded());
  EXPECT_TRUE(IsWindowVisible(s.hWnd()));
  EXPECT_TRUE(GetWindowLongA(s.hWnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);

  // The word goes in as typed, apostrophe and all; no column chosen searches the surname.
  s.txt_Suchstring.Text("'bri");
  int enter = 13;
  forms::fire(s.txt_Suchstring, forms::KeyPress{enter});
  EXPECT_EQ(GetFocus(), s.Combo_suche_in_Spalte.window());
  forms::fire(s.Combo_suche_in_Spalte, forms::KeyPress{enter});
  EXPECT_EQ(s.Combo_suche_in_Spalte.Text(), "Nachname");
  EXPECT_EQ(k.SUCHSTRING, " where Nachname like '%'bri%' ");
  EXPECT_EQ(Liste(k), (std::vector<std::string>{"O'Brien"}));
  EXPECT_TRUE(s.Loaded()) << "the dialog stays for the next search";

  // A range of birthdays, whatever the system's date form; the bounds belong to it.
  struct Fall {
    year_month_day von, bis;
    std::vector<std::string> namen;
  } faelle[] = {
      {1940y / March / 1, 1950y / December / 31, {"O'Brien", "Braun"}},
      {1939y / December / 31, 1945y / May / 1, {"O'Brien", "Brien"}},
      {1950y / December / 31, 1940y / March / 1, {}},  // not put in order
  };
  s.txt_Suchstring.Text("");
  s.Combo_suche_nach_Datum.Text("Geburtstag");
  for (const auto& c : faelle) {
    s.txt_DATUM_von.Value(c.von);
    s.txt_DATUM_bis.Value(c.bis);
    forms::fire(s.Image1, forms::Click{});
    auto liste = Liste(k);
    std::sort(liste.begin(), liste.end());
    auto soll = c.namen;
    std::sort(soll.begin(), soll.end());
    EXPECT_EQ(liste, soll) << k.SUCHSTRING;
  }
  s.txt_DATUM_von.Value(1940y / March / 1);
  s.txt_DATUM_bis.Value(1950y / December / 31);
  forms::fire(s.Image1, forms::Click{});
  EXPECT_EQ(k.SUCHSTRING, " where Nachname like '%%'  AND Geburtstag BETWEEN #1940-03-01# AND #1950-12-31# ");

  // "alle löschen" deletes exactly what the search shows.
  script.expect_msgbox("Sollen wirklich alle aktuell angezeigte Datensätze unwiederruflich gelöscht werden?", forms::vbYes)
      .expect_msgbox("2 Datensätze wurden gelöscht.", forms::vbOK);
  forms::fire(k.cmd_alle_loesch, forms::Click{});
  EXPECT_EQ(Liste(k), std::vector<std::string>{});

  // A column the local file does not have is refused and said so; the list stays.
  s.Combo_suche_nach_Datum.ListIndex(-1);
  s.Combo_suche_in_Spalte.Text("facilities.name");
  script.expect_msgbox("Die Patientenliste konnte nicht gelesen werden.", forms::vbOK);
  forms::fire(s.Image1, forms::Click{});

  forms::fire(k.Start_cmd_mdb_connect, forms::Click{});
  EXPECT_EQ(k.SUCHSTRING, "");
  auto rest = Liste(k);
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"Brien", "Obermeier"}));
}

TEST_F(Datenkarte, HandOverMakesTheQueueShowExactlyTheChosenPatients) {
  Patienten({{"Müller", 1950y / March / 7}, {"Weiß", 1961y / December / 24}, {"Özdemir", 1970y / January / 2},
             {"Kern", 1980y / July / 1}});
  test::write_file(dir.path() + "\\queue.csv", "Nachname;Menge\r\nAlt;1\r\n");
  Csv_waehlen();
  auto& w = forms::Loaded<frmlabel_queue1>();
  ASSERT_EQ(w.grid.RowCount(), 1);
  ini("Option_Anbindung", "XML Quelle");

  // The main window's data card image opens the card.
  Datenkarte_anbinden(w);
  forms::fire(w.varo_connect_laden, forms::Click{});
  auto& k = forms::Instance<Input1>();
  ASSERT_TRUE(k.Loaded());
  EXPECT_TRUE(IsWindowVisible(k.hWnd()));
  ASSERT_EQ(k.grid.RowCount(), 4);

  // A week starting on a Wednesday, kept for the next opening.
  k.txt_DATUM_von.Value(2026y / December / 30);
  forms::fire(k.txt_DATUM_von, forms::CloseUp{});
  EXPECT_EQ(k.Zeile1Datum[6].Value(), 2027y / January / 5);
  EXPECT_EQ(k.Zeile1_Wochentag[0].Text(), "Mittwoch");
  EXPECT_EQ(k.Zeile1_Wochentag[6].Text(), "Dienstag");
  EXPECT_EQ(k.lbl_KW.Caption(), "53");
  k.Combo_spalte5_zeit.ListIndex(0);  // chosen from the list: kept
  k.Unload();
  forms::fire(w.varo_connect_laden, forms::Click{});
  ASSERT_TRUE(k.Loaded());
  EXPECT_EQ(k.txt_DATUM_von.Value(), 2026y / December / 30);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(k.Zeile1Datum[i].Value(), year_month_day{sys_days{2026y / December / 30} + days{i}});
    EXPECT_EQ(k.Zeile1_Wochentag[i].Text(), blisterwoche::Wochentag_Name(tag(2026y / December / 30) + i));
  }
  EXPECT_EQ(k.Combo_spalte5_zeit.Text(), "Nüchtern");
  EXPECT_EQ(k.lbl_KW.Caption(), "-") << "the week is not shown again until chosen";

  // Weiß by its button, Özdemir by a double click, Kern taken and removed again by Del.
  for (const char* name : {"Weiß", "Özdemir", "Kern"}) {
    Zeile_waehlen(k, name);
    if (std::string(name) == "Özdemir") forms::fire(k.grid, forms::DblClick{});
    else forms::fire(k.cmd_uebernehme_selektierte_Adr, forms::Click{});
  }
  EXPECT_EQ(k.lbl_uebernommene_Adressen.Caption(), "3");
  ASSERT_TRUE(k.List_uebernommene_Daten.SelectedIndex(2));
  int del = 46;
  forms::fire(k.List_uebernommene_Daten, forms::KeyDown{del, 0});
  EXPECT_EQ(k.lbl_uebernommene_Adressen.Caption(), "2");
  EXPECT_EQ(k.List_uebernommene_Daten.Cell(1, 2), kurz(1970y / January / 2));

  forms::fire(k.cmd_export_liste_an_varo, forms::Click{});
  EXPECT_FALSE(k.Loaded()) << "the card closes after the hand-over";
  EXPECT_EQ(config::INI_lesen("Einstellungen", "Option_Anbindung"), "XML Quelle");
  EXPECT_EQ(w.AUTO_DB_CONNECT_TIME, 0);
  const int spalte = static_cast<int>(w.adoPrimaryRS.FieldIndex("Nachname"));
  const int wt = static_cast<int>(w.adoPrimaryRS.FieldIndex("Zeile7-WT"));
  ASSERT_GE(spalte, 0);
  ASSERT_GE(wt, 0);
  ASSERT_EQ(w.grid.RowCount(), 2);
  EXPECT_EQ(w.grid.CellText(0, spalte), "Weiß");
  EXPECT_EQ(w.grid.CellText(1, spalte), "Özdemir");
  EXPECT_EQ(w.grid.CellText(1, wt), "Dienstag");
  const std::string datei = test::read_file(dir.path() + "\\data\\export\\daten.csv");
  EXPECT_NE(datei.find("\r\n\xD6zdemir;V\xD6zdemir;"), std::string::npos) << "Windows-1252 in the file";
}

TEST_F(Datenkarte, FileThatCannotBeMadeEndsTheProgramWithItsMessage) {
  forms::App_Path_umlenken(dir.path() + "\\fehlt");
  script.expect_msgbox("Der Versuch eine neue Datenbank aus der Vorlage zu erstellen scheiterte!", forms::vbOK);
  forms::Loaded<Input1>();
  EXPECT_EQ(beendet, 1);
  ASSERT_FALSE(script.seen().empty());
  EXPECT_EQ(script.seen().back().title, "Fehler");
  EXPECT_EQ(script.seen().back().buttons, forms::vbCritical);
  EXPECT_NE(script.seen().back().text.find("\r\n\r\nBitte installieren Sie das Programm erneut"), std::string::npos);
}

}  // namespace

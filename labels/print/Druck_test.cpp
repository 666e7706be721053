// The print options dialog: the start rows it offers, the checks of its OK, and the window with
// what it reads from and keeps in config.ini.
#include "print/Druck.h"

#include <gtest/gtest.h>

#include "forms/app.h"
#include "forms/globals.h"
#include "forms/printer_recording.h"
#include "foundation/config.h"
#include "tests/temp_folder.h"

namespace {

using druckoptionen::Eingaben;

std::vector<std::string> liste(const forms::ComboBox& c) {
  std::vector<std::string> v;
  for (int i = 0; i < c.ListCount(); ++i) v.push_back(c.List(i).value_or("?"));
  return v;
}

TEST(Startzeilen, NachEtikettenhoeheUndEigenerZeilenzahl) {
  using V = std::vector<std::string>;
  struct Fall {
    const char* hoehe;
    const char* zeilen;
    std::optional<V> erwartet;
  } faelle[] = {
      {"75", "", V{" 1", " 2", " 3", " 4"}},
      {"150", "", V{" 1", " 2"}},
      {"106", "", V{" 1", " 2"}},
      {"116", "0", V{" 1", " 2"}},
      {"125", "", V{}},
      {"80", "3", V{" 1", " 2", " 3"}},
      {"75", "3", V{" 1", " 2", " 3", " 4", " 1", " 2", " 3"}},
      {"125", "2.5", V{" 1", " 2"}},     // rounded half to even
      {"125", "-2", V{}},
      {"125", "99999", V{}},             // beyond the 16-bit loop: nothing added
      {"", "3", std::nullopt},           // no layout: not a number, the dialog cannot open
      {"7x", "", std::nullopt},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(druckoptionen::Startzeilen(f.hoehe, f.zeilen), f.erwartet) << f.hoehe << " / " << f.zeilen;
}

TEST(OK, BereichStartzeileUndExemplare) {
  struct Fall {
    int auswahl;
    const char* von;
    const char* bis;
    double zeile;
    int R;
    const char* exemplare;
    // expected
    std::string meldung;  // a refusal's text begins so ("" passes)
    bool bereich;
    double VON;
    std::int32_t BIS;
    std::int16_t anzahl;
  } faelle[] = {
      {0, "5", " 12", 0, 4, "1", "", true, 1, 13, 1},
      {1, "3", "7", 0, 4, "2", "", true, 3, 8, 2},
      {1, "2.5", "7", 0, 4, "1", "", true, 2.5, 8, 1},  // a fraction is kept
      {1, "0", "0", 0, 4, "1", "", true, 0, 1, 1},      // passes; the run prints nothing from 0
      {1, "7", "3", 0, 4, "1", "Es ist unlogisch Seite  7 bis  3 drucken zu wollen!", false, 0, 0, 0},
      {1, "2", "-1", 0, 4, "1", "Es ist unlogisch Seite  2 bis -1 drucken zu wollen!", false, 0, 0, 0},
      {1, "-5", "-1", 0, 4, "1", "-1 ist kleiner 0! So was kann nicht gedruckt werden.", false, 0, 0, 0},
      {1, "-2", "3", 0, 4, "1", "-2 ist kleiner 0! So was kann nicht gedruckt werden.", false, 0, 0, 0},
      {1, "1", "9999999999", 0, 4, "1", "", true, 1, 2147483647, 1},  // "bis" beyond 32 bits: to the end
      {2, "", "", 0, 4, "1", "", true, 4, 5, 1},
      {7, "", "", 0, 4, "3", "", false, 0, 0, 3},       // a damaged option writes no range
      // copies: letters, nothing and 0 print nothing; a negative number too
      {0, "", "", 0, 4, "abc", "", true, 1, 13, 0},
      {0, "", "", 0, 4, "", "", true, 1, 13, 0},
      {0, "", "", 0, 4, "-3", "", true, 1, 13, 0},
      {0, "", "", 0, 4, "-99999", "", true, 1, 13, 0},
      {0, "", "", 0, 4, "2.5", "", true, 1, 13, 2},
      {0, "", "", 0, 4, "40000", "Es können höchstens 32767 Exemplare", false, 0, 0, 0},
      // the start row must lie on the sheet, for every range option
      {2, "", "", 3, 4, "1", "", true, 4, 5, 1},
      {2, "", "", 4, 4, "1", "Druckbeginn in Zeile 5 ist nicht möglich! Ein Blatt dieses Layouts hat die Zeilen 1 bis 4.",
       false, 0, 0, 0},
      {0, "", "", -1, 4, "1", "Druckbeginn in Zeile 0 ist nicht möglich!", false, 0, 0, 0},
      {1, "3", "7", 1, 1, "1", "Druckbeginn in Zeile 2 ist nicht möglich!", false, 0, 0, 0},
      {2, "", "", 99998, 2, "1", "Druckbeginn in Zeile 99999 ist nicht möglich!", false, 0, 0, 0},
      // the range's messages come before the start row's
      {1, "7", "3", 9, 4, "1", "Es ist unlogisch Seite", false, 0, 0, 0},
  };
  for (const auto& f : faelle) {
    Eingaben e;
    e.Auswahl_Nr = f.auswahl;
    e.von = f.von;
    e.bis = f.bis;
    e.aktueller_DS = 4;
    e.max_DS = 12;
    e.Zeile_Beginn = f.zeile;
    e.Zeilen_pro_Bogen = f.R;
    e.Exemplare = f.exemplare;
    const auto r = druckoptionen::OK_pruefen(e);
    SCOPED_TRACE(std::to_string(f.auswahl) + " " + f.von + ".." + f.bis + " Zeile " + std::to_string(f.zeile) + " Ex " +
                 f.exemplare);
    if (!f.meldung.empty()) {
      EXPECT_EQ(r.Meldung.substr(0, f.meldung.size()), f.meldung) << r.Meldung;
      EXPECT_FALSE(r.Bereich);
      continue;
    }
    EXPECT_EQ(r.Meldung, "");
    EXPECT_EQ(r.Bereich, f.bereich);
    if (f.bereich) {
      EXPECT_EQ(r.Druck_DS_VON, f.VON);
      EXPECT_EQ(r.Druck_DS_BIS, f.BIS);
    }
    EXPECT_EQ(r.anzahl_exemplare, f.anzahl);
  }
  // The current row on no row at all (position negative) gives a range the run does not print.
  Eingaben e;
  e.Auswahl_Nr = 2;
  e.aktueller_DS = -1;
  e.Exemplare = "1";
  const auto r = druckoptionen::OK_pruefen(e);
  EXPECT_EQ(r.Meldung, "");
  EXPECT_LT(r.Druck_DS_VON, 1);
}

// ---------------------------------------------------------------------------------------------
// The window.

class Vorschaufenster : public forms::Form, public Etikettenvorschau {
 public:
  Vorschaufenster() : Etikettenvorschau(this) {}
};

class Dialogfenster : public ::testing::Test {
 protected:
  forms::RecordingPrintSystem system{{"Etiketten A", "Büro B"}, forms::SheetGeometry(210, 297, 254, 254, 5)};
  void SetUp() override {
    forms::App_Path_umlenken(dir.path());
    forms::set_print_system(&system);
    forms::set_responder(&script);
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    vorschau.Varohoehe = "75";
    vorschau.benutzerdef_anzahl_zeilen = "";
  }
  void TearDown() override {
    auto& d = forms::Instance<Druck>();
    if (d.Loaded()) d.Unload();
    forms::set_responder(nullptr);
    forms::set_print_system(nullptr);
    forms::App_Path_umlenken("");
  }
  static void ini(const std::string& key, const std::string& value) { config::INI_schreiben("Einstellungen", key, value); }
  static std::string ini(const std::string& key) { return config::INI_lesen("Einstellungen", key); }

  // Opens the dialog as the print command does, for a queue of 12 rows standing on row 4.
  Druck& oeffnen() {
    auto& d = forms::Instance<Druck>();
    d.max_DS = 12;
    d.aktueller_DS = 4;
    d.Vorschau = &vorschau;
    d.Werte = {};
    d.Werte.anzahl_exemplare = 9;  // left from an earlier print
    d.Load();
    return d;
  }

  test::TempFolder dir;
  forms::ScriptedResponder script;
  Vorschaufenster vorschau;
};

TEST_F(Dialogfenster, LaedtGespeicherteWahlUndDruckerliste) {
  ini("Combo_Drucker_Auswahl", "Büro B");
  ini("DRUCK_Option_Druck_Auswahl", "2");
  ini("DRUCK_txt_anzahl_exemplare", "3");
  auto& d = oeffnen();
  ASSERT_TRUE(d.Geladen_ok());
  EXPECT_EQ(d.lbl_max_DS.Caption(), " 12");
  EXPECT_EQ(liste(d.Combo_Drucker_Auswahl), (std::vector<std::string>{"Etiketten A", "Büro B"}));
  EXPECT_EQ(d.Combo_Drucker_Auswahl.Text(), "Büro B");
  EXPECT_EQ(d.Auswahl_Nr(), 2);
  // One option marked, also as the buttons show it.
  for (int i = 0; i <= 2; ++i) {
    EXPECT_EQ(d.Option_Druck_Auswahl[i].Value(), i == 2) << i;
    EXPECT_EQ(SendMessageA(d.Option_Druck_Auswahl[i].hWnd(), BM_GETCHECK, 0, 0), i == 2 ? BST_CHECKED : BST_UNCHECKED) << i;
  }
  EXPECT_TRUE(d.Picture_DRUCK_Zeile_Beginn.Visible()) << "the start-row panel belongs to the current row";
  EXPECT_EQ(liste(d.Combo_DRUCK_Zeile_Beginn), (std::vector<std::string>{" 1", " 2", " 3", " 4"}));
  EXPECT_EQ(d.Combo_DRUCK_Zeile_Beginn.Text(), "1");
  EXPECT_EQ(d.txt_anzahl_exemplare.Text(), "3");
  EXPECT_EQ(d.Option_Druck_Auswahl[1].Caption(), "Datensatz von             bis");

  // Clicking into "von" chooses the from-to range and hides the panel.
  forms::fire(d.txt_von, forms::Click{});
  EXPECT_EQ(d.Auswahl_Nr(), 1);
  EXPECT_TRUE(d.Option_Druck_Auswahl[1].Value());
  EXPECT_FALSE(d.Picture_DRUCK_Zeile_Beginn.Visible());
  d.txt_von.Text("3");
  d.txt_bis.Text("7");
  auto e = forms::fire(d.txt_bis, forms::KeyPress{13});  // Enter in "bis" is OK
  (void)e;
  EXPECT_FALSE(d.Loaded());
  EXPECT_EQ(d.Werte.DRUCKER, "Büro B");
  EXPECT_EQ(d.Werte.Druck_DS_VON, 3);
  EXPECT_EQ(d.Werte.Druck_DS_BIS, 8);
  EXPECT_EQ(d.Werte.DRUCKWAHL, "ALLE");
  EXPECT_EQ(d.Werte.anzahl_exemplare, 3);
  EXPECT_EQ(ini("DRUCK_letzterDrucker"), "Büro B");
  EXPECT_EQ(ini("DRUCK_Option_Druck_Auswahl"), "1");
  EXPECT_EQ(ini("DRUCK_txt_anzahl_exemplare"), "3");
  EXPECT_EQ(ini("Combo_Drucker_Auswahl"), "Büro B") << "the settings' printer is not the dialog's to write";
}

TEST_F(Dialogfenster, StartzeileMitEnterNimmtUndDruckt) {
  auto& d = oeffnen();
  EXPECT_EQ(d.Combo_Drucker_Auswahl.Text(), "") << "no printer in the settings";
  EXPECT_EQ(d.Auswahl_Nr(), 0);
  EXPECT_EQ(d.txt_anzahl_exemplare.Text(), "1");
  EXPECT_FALSE(d.Picture_DRUCK_Zeile_Beginn.Visible());

  // Without a printer OK refuses and the dialog stays.
  script.expect_msgbox("Es muss ein Drucker ausgewählt werden, um ewas zu drucken!", forms::vbOK);
  forms::fire(d.Option_Druck_Auswahl[0], forms::KeyPress{13});
  EXPECT_TRUE(d.Loaded());
  EXPECT_EQ(script.seen().back().buttons, forms::vbExclamation);

  // A typed printer that is not installed is taken as it is.
  d.Combo_Drucker_Auswahl.Text("Irgendwo");
  d.Option_Druck_Auswahl[2].Value(true);
  EXPECT_TRUE(d.Picture_DRUCK_Zeile_Beginn.Visible());
  d.Combo_DRUCK_Zeile_Beginn.Text("3");
  forms::fire(d.Combo_DRUCK_Zeile_Beginn, forms::KeyPress{13});
  EXPECT_FALSE(d.Loaded());
  EXPECT_EQ(d.Werte.DRUCK_Zeile_Beginn, 2);
  EXPECT_EQ(d.Werte.DRUCKER, "Irgendwo");
  EXPECT_EQ(d.Werte.Druck_DS_VON, 4);
  EXPECT_EQ(d.Werte.Druck_DS_BIS, 5);
  EXPECT_EQ(d.Werte.anzahl_exemplare, 1);
  EXPECT_TRUE(script.done());
}

TEST_F(Dialogfenster, StartzeileAusserhalbDesBlattsWirdAbgewiesen) {
  ini("Combo_Drucker_Auswahl", "Etiketten A");
  vorschau.Varohoehe = "106";  // offered rows 1 and 2, but such a sheet holds one label
  auto& d = oeffnen();
  EXPECT_EQ(liste(d.Combo_DRUCK_Zeile_Beginn), (std::vector<std::string>{" 1", " 2"}));
  d.Option_Druck_Auswahl[2].Value(true);
  d.Combo_DRUCK_Zeile_Beginn.ListIndex(1);  // choosing " 2" takes it
  EXPECT_EQ(d.Werte.DRUCK_Zeile_Beginn, 1);
  script.expect_msgbox("Druckbeginn in Zeile 2 ist nicht möglich! Ein Blatt dieses Layouts hat die Zeilen 1 bis 1.",
                       forms::vbOK);
  forms::fire(d.cmd_drucken, forms::Click{});
  EXPECT_TRUE(d.Loaded());
  EXPECT_EQ(d.Werte.DRUCKWAHL, "") << "nothing written after a refusal";
  EXPECT_EQ(d.Werte.anzahl_exemplare, 9);

  // Chosen back to row 1, OK goes through; a value typed beyond 16 bits is refused too.
  d.Combo_DRUCK_Zeile_Beginn.Text("70000");
  forms::fire(d.Combo_DRUCK_Zeile_Beginn, forms::LostFocus{});
  script.expect_msgbox("Druckbeginn in Zeile 70000 ist nicht möglich!", forms::vbOK);
  forms::fire(d.cmd_drucken, forms::Click{});
  EXPECT_TRUE(d.Loaded());
  d.Combo_DRUCK_Zeile_Beginn.ListIndex(0);
  forms::fire(d.cmd_drucken, forms::Click{});
  EXPECT_FALSE(d.Loaded());
  EXPECT_EQ(d.Werte.DRUCK_Zeile_Beginn, 0);
  EXPECT_EQ(d.Werte.DRUCKWAHL, "ALLE");
  EXPECT_TRUE(script.done());
}

TEST_F(Dialogfenster, AbbruchUndSchliessbild) {
  ini("Combo_Drucker_Auswahl", "Etiketten A");
  ini("DRUCK_txt_anzahl_exemplare", "0");
  auto& d = oeffnen();
  EXPECT_EQ(d.txt_anzahl_exemplare.Text(), "1") << "a stored 0 opens as 1";
  d.Werte.Druck_DS_VON = 3;
  d.Werte.Druck_DS_BIS = 8;
  d.Option_Druck_Auswahl[1].Value(true);
  d.txt_anzahl_exemplare.Text("2x");
  // Escape on the window itself cancels; with Shift it does nothing.
  int esc = VK_ESCAPE;
  forms::fire(d, forms::KeyDown{esc, forms::vbShiftMask});
  EXPECT_TRUE(d.Loaded());
  forms::fire(d, forms::KeyDown{esc, 0});
  EXPECT_FALSE(d.Loaded());
  EXPECT_EQ(d.Werte.Druck_DS_VON, 0);
  EXPECT_EQ(d.Werte.Druck_DS_BIS, 0);
  EXPECT_EQ(d.Werte.DRUCKWAHL, "");
  EXPECT_EQ(ini("DRUCK_Option_Druck_Auswahl"), "1");
  EXPECT_EQ(ini("DRUCK_txt_anzahl_exemplare"), "2x");
  EXPECT_EQ(ini("DRUCK_letzterDrucker"), "Etiketten A");

  // The close picture writes no variable, only the keys; it opens fresh, from the keys.
  auto& d2 = oeffnen();
  EXPECT_EQ(d2.Auswahl_Nr(), 1);
  EXPECT_EQ(d2.txt_anzahl_exemplare.Text(), "2x");
  d2.Werte.Druck_DS_VON = 5;
  d2.Option_Druck_Auswahl[0].Value(true);
  forms::fire(d2.Picture4, forms::Click{});
  EXPECT_FALSE(d2.Loaded());
  EXPECT_EQ(d2.Werte.Druck_DS_VON, 5);
  EXPECT_EQ(d2.Werte.DRUCKWAHL, "");
  EXPECT_EQ(ini("DRUCK_Option_Druck_Auswahl"), "0");
}

TEST_F(Dialogfenster, OhneEtikettenhoeheOeffnetNichtsUndBehaeltDieSchluessel) {
  ini("DRUCK_Option_Druck_Auswahl", "2");
  ini("DRUCK_txt_anzahl_exemplare", "4");
  vorschau.Varohoehe = "";
  auto& d = oeffnen();
  EXPECT_FALSE(d.Geladen_ok());
  d.Unload();
  EXPECT_EQ(ini("DRUCK_Option_Druck_Auswahl"), "2");
  EXPECT_EQ(ini("DRUCK_txt_anzahl_exemplare"), "4");

  // A damaged stored option opens as the window shows it, and OK prints everything.
  ini("DRUCK_Option_Druck_Auswahl", "7");
  ini("Combo_Drucker_Auswahl", "Etiketten A");
  vorschau.Varohoehe = "150";
  auto& d2 = oeffnen();
  ASSERT_TRUE(d2.Geladen_ok());
  EXPECT_EQ(d2.Auswahl_Nr(), 0);
  EXPECT_TRUE(d2.Option_Druck_Auswahl[0].Value());
  int enter = VK_RETURN;
  forms::fire(d2, forms::KeyDown{enter, 0});
  EXPECT_FALSE(d2.Loaded());
  EXPECT_EQ(d2.Werte.DRUCKWAHL, "ALLE");
  EXPECT_EQ(d2.Werte.Druck_DS_VON, 1);
  EXPECT_EQ(d2.Werte.Druck_DS_BIS, 13);
}

TEST_F(Dialogfenster, FensterRandlosMitVerlauf) {
  auto& d = oeffnen();
  HWND h = d.hWnd();
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 3825 / 15);
  EXPECT_EQ(r.bottom - r.top, 4170 / 15);
  EXPECT_EQ(GetWindowLongA(h, GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_FALSE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(h, rgn), ERROR) << "rounded corners";
  DeleteObject(rgn);
  EXPECT_EQ(d.Caption(), "Drucken");
  // Grey 150 at the top, white from the middle down.
  HDC dc = d.hDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetPixel(dc, 100, 0), RGB(150, 150, 150));
  EXPECT_EQ(GetPixel(dc, 100, 50), RGB(196, 196, 196));
  EXPECT_EQ(GetPixel(dc, 100, 270), RGB(255, 255, 255));
}

}  // namespace

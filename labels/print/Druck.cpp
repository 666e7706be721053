/*
 * Collects the print options, checks them and leaves them in Werte for the print command. The
 * rules sit in druckoptionen as plain functions without a window: Startzeilen fills the start-row
 * box, Startzeile_aus reads it, OK_pruefen turns the entries into a range or a refusal. Form_Load
 * fills the controls from the settings and the label format, the handlers track the chosen option
 * and start row, and cmd_drucken_Click passes it all to OK_pruefen. Form_Unload stores the choices
 * however the dialog is closed. Two flags tell whether the load got far enough to store anything
 * and whether start-row events count yet.
 */
#include "print/Druck.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "forms/globals.h"
#include "forms/printer.h"
#include "base/vb_convert.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/hauptfenster.h"
#include "foundation/oberflaeche.h"
#include "print/etikettendruck.h"

namespace druckoptionen {

// The height is read strictly, so "" or "7x" gives nullopt, whereas the custom count is read
// leniently and "" counts as 0. The two lists are appended, not merged: height 75 with a count of
// 3 offers 1 to 4 and then 1 to 3 again.
std::optional<std::vector<std::string>> Startzeilen(std::string_view Varohoehe, std::string_view benutzerdef_anzahl_zeilen) {
  const auto hoehe = vb::CDbl(Varohoehe);
  if (!hoehe) return std::nullopt;
  std::vector<std::string> eintraege;
  int zeilen = 0;
  // Exact comparison with known heights; another one, such as 125, offers no rows of its own, and
  // the result is then an empty list, not nullopt.
  if (*hoehe == 75) {
    zeilen = 4;
  } else if (*hoehe == 150 || *hoehe == 106 || *hoehe == 116) {
    zeilen = 2;
  }
  for (int i = 1; i <= zeilen; ++i) eintraege.push_back(vb::Str(i));
  // A custom row count that does not fit the loop's 16-bit counter adds nothing.
  const double eigene = vb::Val(benutzerdef_anzahl_zeilen);
  if (eigene > 0) {
    if (auto n = vb::CInt(eigene))
      for (int i = 1; i <= *n; ++i) eintraege.push_back(vb::Str(i));
  }
  return eintraege;
}

// " 3" gives 2. Text without a number reads as 0 and gives -1, which OK_pruefen refuses.
double Startzeile_aus(std::string_view text) { return vb::RoundHalfEven(vb::Val(text) - 1); }

// Checks range, start row and copies in that order, and the first refusal ends it, so the user
// sees one message at a time. Nothing outside the returned value is touched.
Ergebnis OK_pruefen(const Eingaben& e) {
  Ergebnis r;
  switch (e.Auswahl_Nr) {
    case 0:
      r.Bereich = true;
      r.Druck_DS_VON = 1;
      // The end is one past the last row: 12 rows give 1 to 13. The clamp comes before the cast
      // because converting a double outside the 32-bit range is undefined.
      r.Druck_DS_BIS = static_cast<std::int32_t>(std::clamp(e.max_DS + 1, 0.0, 2147483647.0));
      break;
    case 1: {
      const double von = vb::Val(e.von), bis = vb::Val(e.bis);
      // The order of the tests decides the message: 2 to -1 is reported as illogical, not as
      // negative. The second test is thus reached by a negative "bis" when "von" is no greater,
      // for example -5 to -1. Zero passes.
      if (von > bis) {
        r.Meldung = "Es ist unlogisch Seite " + vb::Str(von) + " bis " + vb::Str(bis) + " drucken zu wollen!";
      } else if (bis < 0) {
        r.Meldung = vb::Str(bis) + " ist kleiner 0! So was kann nicht gedruckt werden.";
      } else if (von < 0) {
        r.Meldung = vb::Str(von) + " ist kleiner 0! So was kann nicht gedruckt werden.";
      }
      if (!r.Meldung.empty()) return r;
      r.Bereich = true;
      // "von" keeps its fraction while the end is rounded: 2.5 to 7 becomes 2.5 and 8.
      r.Druck_DS_VON = von;
      // The print run ends the range at the queue's end anyway: a "bis" beyond 32 bits is the end.
      r.Druck_DS_BIS = static_cast<std::int32_t>(std::min(vb::RoundHalfEven(bis + 1), 2147483647.0));
      break;
    }
    case 2:
      r.Bereich = true;
      r.Druck_DS_VON = e.aktueller_DS;
      // A single row: position 4 gives 4 to 5. A position of -1, meaning no current row, gives -1
      // to 0, which the print run does not print.
      r.Druck_DS_BIS = static_cast<std::int32_t>(std::clamp(e.aktueller_DS + 1, -2147483647.0, 2147483647.0));
      break;
    // An unknown option leaves Bereich false, so the caller writes no range; start row and copies
    // are still checked.
    default:
      break;
  }

  // A start row that is not on the sheet would print labels above the page or empty sheets.
  const double R = e.Zeilen_pro_Bogen;
  // Rows count from 0 here and from 1 in the message: with 4 rows, 0 to 3 pass and 4 is reported
  // as row 5. The negated form also refuses a value that is not a number. Bereich has to be taken
  // back because the switch may have set it.
  if (!(e.Zeile_Beginn >= 0 && e.Zeile_Beginn <= R - 1)) {
    r.Meldung = "Druckbeginn in Zeile" + vb::Str(e.Zeile_Beginn + 1) + " ist nicht möglich! Ein Blatt dieses Layouts hat die Zeilen 1 bis" +
                vb::Str(R) + ".";
    r.Bereich = false;
    return r;
  }

  // Rounds half to even, so "2.5" means 2 copies; text without a number means 0. The upper limit
  // is tested on the double, before the narrowing cast.
  const double exemplare = vb::RoundHalfEven(vb::Val(e.Exemplare));
  if (exemplare > std::numeric_limits<std::int16_t>::max()) {
    r.Meldung = "Es können höchstens 32767 Exemplare gedruckt werden, nicht" + vb::Str(exemplare) + "!";
    r.Bereich = false;
    return r;
  }
  // Fewer than none prints nothing, however few.
  r.anzahl_exemplare = exemplare < 0 ? std::int16_t{0} : static_cast<std::int16_t>(exemplare);
  return r;
}

}  // namespace druckoptionen

namespace {

constexpr int kEnter = 13;
constexpr int kEscape = 27;

}  // namespace

Druck::Druck() {
  Caption("Drucken");
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(1);
  Move(0, 0, 3825, 4170);

  Picture3.Move(-120, 0, 4095, 300);
  Picture3.BorderStyle(0);
  Picture3.BackColor(0x00703010);
  Label_Drucker.Move(240, 45, 2000, 225);
  Label_Drucker.Caption("Drucken");
  Label_Drucker.BackStyle(0);
  Label_Drucker.ForeColor(0x00E0E0E0);
  Label_Drucker.SetFont({"Tahoma", 8.25, true, false, false});
  Picture4.Move(3555, 30, 200, 200);
  Picture4.BorderStyle(0);

  Label1[0].Move(240, 1200, 600, 255);
  Label1[0].Caption("Es sind ");
  Label1[0].BackStyle(0);
  Combo_Drucker_Auswahl.Move(1680, 480, 2000, 315);
  Combo_Drucker_Auswahl.Style(forms::ComboBox::Dropdown);
  lbl_max_DS.Move(840, 1200, 480, 255);
  lbl_max_DS.BackStyle(0);
  lbl_max_DS.ForeColor(oberflaeche::Dunkelblau);

  Option_Druck_Auswahl[0].Move(240, 1680, 3000, 255);
  Option_Druck_Auswahl[0].Caption("Alles");
  Option_Druck_Auswahl[0].props().value = 1;  // chosen in the window's design
  txt_von.Move(1560, 2040, 540, 255);
  txt_von.Text("1");
  txt_bis.Move(2400, 2040, 540, 255);
  txt_bis.Text("1");

  Picture_DRUCK_Zeile_Beginn.Move(480, 2640, 3255, 375);
  Picture_DRUCK_Zeile_Beginn.BorderStyle(0);
  Picture_DRUCK_Zeile_Beginn.BackColor(0x00FFFFFF);
  // Hidden to match the preset "Alles"; Option_Druck_Auswahl_Click shows it for option 2.
  Picture_DRUCK_Zeile_Beginn.Visible(false);
  Label1_2.Move(60, 75, 2300, 255);
  Label1_2.Caption("Druckbeginn auf Blatt in Zeile:");
  Label1_2.BackStyle(0);
  Combo_DRUCK_Zeile_Beginn.Move(2400, 30, 780, 315);
  Combo_DRUCK_Zeile_Beginn.Style(forms::ComboBox::Dropdown);
  Combo_DRUCK_Zeile_Beginn.ForeColor(oberflaeche::Dunkelblau);

  Line1.X1(0);
  Line1.X2(3825);
  Line1.Y1(3240);
  Line1.Y2(3240);
  Line1.BorderColor(0x00808080);
  Label2.Move(120, 3360, 1500, 255);
  Label2.Caption("Anzahl Exemplare:");
  Label2.BackStyle(0);
  txt_anzahl_exemplare.Move(1680, 3360, 615, 255);
  txt_anzahl_exemplare.Text("1");

  Picture1.Move(0, 3720, 3855, 540);
  Picture1.BorderStyle(0);
  Picture1.BackColor(0x00808080);
  cmd_Abbruch.Move(1440, 80, 1080, 330);
  cmd_Abbruch.BorderStyle(0);
  cmd_drucken.Move(2640, 80, 1080, 330);
  cmd_drucken.BorderStyle(0);

  on.KeyDown = [this](int& k, int shift) { Form_KeyDown(k, shift); };
  cmd_drucken.on.Click = [this] { cmd_drucken_Click(); };
  cmd_Abbruch.on.Click = [this] { cmd_Abbruch_Click(); };
  Picture4.on.Click = [this] { Picture4_Click(); };
  Picture3.on.MouseDown = [this](int Button, int, double, double) { Picture3_MouseDown(Button); };
  Option_Druck_Auswahl.on.Click = [this](int i) { Option_Druck_Auswahl_Click(i); };
  Option_Druck_Auswahl.on.KeyPress = [this](int i, int& k) { Option_Druck_Auswahl_KeyPress(i, k); };
  Combo_DRUCK_Zeile_Beginn.on.Click = [this] { Combo_DRUCK_Zeile_Beginn_Click(); };
  // The box accepts typed text, which raises no Click, so the row is also taken when the focus
  // leaves.
  Combo_DRUCK_Zeile_Beginn.on.LostFocus = [this] { Startzeile_uebernehmen(); };
  Combo_DRUCK_Zeile_Beginn.on.KeyPress = [this](int& k) { Combo_DRUCK_Zeile_Beginn_KeyPress(k); };
  txt_bis.on.KeyPress = [this](int& k) { txt_bis_KeyPress(k); };
  // Clicking into either number field selects the from-to option, since the numbers are used with
  // that option alone.
  txt_von.on.Click = [this] { Option_Druck_Auswahl_Click(1); };
  txt_bis.on.Click = [this] { Option_Druck_Auswahl_Click(1); };
}

Druck::~Druck() = default;

void Druck::Form_Load() {
  // Both flags go down first, so that an early return below leaves a state in which Form_Unload
  // writes nothing. Clearing genommen_ drops the row taken in an earlier opening.
  geladen_ok_ = false;
  offen_ = false;
  genommen_.reset();
  // The other elements of the arrays, beside element 0.
  if (Label1.Load(1)) {
    Label1[1].Move(1320, 1200, 2400, 255);
    Label1[1].AutoSize(true);
    Label1[1].Caption("Einträge zum Drucken vorhanden");
    Label1[1].Visible(true);
  }
  if (Label1.Load(4)) {
    Label1[4].Move(240, 480, 1400, 255);
    Label1[4].Caption("Drucker Auswahl");
    Label1[4].Visible(true);
  }
  for (int i : {1, 2}) {
    if (!Option_Druck_Auswahl.Load(i)) continue;
    Option_Druck_Auswahl[i].Value(false);  // a clone of the chosen element 0
    Option_Druck_Auswahl[i].Move(240, i == 1 ? 2040 : 2400, 3000, 255);
    Option_Druck_Auswahl[i].Caption(i == 1 ? "Datensatz von             bis" : "aktueller Datensatz");
    Option_Druck_Auswahl[i].Visible(true);
  }
  // The number fields lie on top of option 1, whose caption leaves a gap of blanks for them. That
  // option was created just now and could cover them without this.
  txt_von.ZOrder(0);
  txt_bis.ZOrder(0);
  Picture4.ZOrder(0);  // the close picture lies over the title bar

  // 1 and 2: icon, corners, the grey gradient.
  if (Hauptfenster_vorhanden()) Icon(Hauptfenster().Fenster().Icon());
  oberflaeche::Fenster_abrunden(*this, 12);
  oberflaeche::Grauverlauf_malen(*this, 150, 405);
  oberflaeche::Knopfbild_malen(cmd_Abbruch, "Abbrechen");
  oberflaeche::Knopfbild_malen(cmd_drucken, "Drucken");
  Picture4.Picture(oberflaeche::Schliessbild(13, 13));

  // 3 and 4. A label height that is not a number stops the loading here.
  lbl_max_DS.Caption(vb::Str(max_DS));
  Auswahl_Nr_ = 0;
  Combo_DRUCK_Zeile_Beginn.Clear();
  // Without a label format the height is empty, which is not a number, so the load stops here too.
  auto zeilen = druckoptionen::Startzeilen(Vorschau ? Vorschau->Varohoehe : std::string(),
                                           Vorschau ? Vorschau->benutzerdef_anzahl_zeilen : std::string());
  if (!zeilen) return;
  geladen_ok_ = true;

  // 5 to 9: each step on its own.
  for (auto& z : *zeilen) Combo_DRUCK_Zeile_Beginn.AddItem(z);
  // Only a display value: offen_ is still false, so nothing is taken, and the row in Werte counts
  // until the user picks one.
  Combo_DRUCK_Zeile_Beginn.Text("1");
  for (const auto& d : forms::Printers()) Combo_Drucker_Auswahl.AddItem(d.DeviceName);
  // Preset from the printer of the general settings. Form_Unload writes to a different key, so a
  // choice made here does not alter that preset.
  Combo_Drucker_Auswahl.Text(einstellungen::Einstellung_roh(einstellungen::Combo_Drucker_Auswahl));
  // A number beyond 16 bits gives no value, and the window stays on "Alles". The click handler is
  // called directly so that number, mark and panel agree.
  if (auto nr = vb::CInt(vb::Val(einstellungen::Einstellung_roh(einstellungen::DRUCK_Option_Druck_Auswahl)))) {
    // A stored option that names none of the three opens as the window shows it: "Alles".
    Option_Druck_Auswahl_Click(*nr >= 0 && *nr <= 2 ? *nr : 0);
  }
  txt_anzahl_exemplare.Text(einstellungen::Einstellung_roh(einstellungen::DRUCK_txt_anzahl_exemplare));
  // Nothing, 0 or a word becomes "1", but "2x" stays as typed because it reads as 2.
  if (vb::Val(txt_anzahl_exemplare.Text()) == 0) txt_anzahl_exemplare.Text("1");
  // Set last, so that events raised while the boxes are being filled take no start row.
  offen_ = true;
}

void Druck::Form_Unload(int& Cancel) {
  (void)Cancel;
  // Lowered before anything else, because the start-row box may lose the focus while the window
  // closes.
  offen_ = false;
  // A load stopped before the boxes were filled keeps what is stored.
  if (!geladen_ok_) return;
  einstellungen::Einstellung_schreiben(einstellungen::DRUCK_letzterDrucker, Combo_Drucker_Auswahl.Text());
  einstellungen::Einstellung_schreiben(einstellungen::DRUCK_Option_Druck_Auswahl, vb::CStr(std::int32_t{Auswahl_Nr_}));
  einstellungen::Einstellung_schreiben(einstellungen::DRUCK_txt_anzahl_exemplare, txt_anzahl_exemplare.Text());
}

void Druck::Form_KeyDown(int& KeyCode, int Shift) {
  // Return prints whatever the shift state; Escape cancels only without shift keys.
  if (KeyCode == VK_RETURN) {
    cmd_drucken_Click();
  } else if (KeyCode == VK_ESCAPE && Shift == 0) {
    cmd_Abbruch_Click();
  }
}

void Druck::cmd_drucken_Click() {
  if (Combo_Drucker_Auswahl.Text().empty()) {
    forms::MsgBox("Es muss ein Drucker ausgewählt werden, um ewas zu drucken!", forms::vbExclamation);
    return;
  }
  Werte.DRUCKER = Combo_Drucker_Auswahl.Text();
  druckoptionen::Eingaben e;
  e.Auswahl_Nr = Auswahl_Nr_;
  e.von = txt_von.Text();
  e.bis = txt_bis.Text();
  e.aktueller_DS = aktueller_DS;
  e.max_DS = max_DS;
  // The row last taken wins over the 16-bit field, which cannot hold everything that can be typed.
  // After 70000, genommen_ is 69999 while the field keeps its old row; checking the field would
  // print from a row the user no longer asked for.
  e.Zeile_Beginn = genommen_.value_or(Werte.DRUCK_Zeile_Beginn);
  e.Zeilen_pro_Bogen = Vorschau ? etikettendruck::Zeilen_pro_Bogen(*Vorschau) : 1;
  e.Exemplare = txt_anzahl_exemplare.Text();
  const auto r = druckoptionen::OK_pruefen(e);
  if (!r.Meldung.empty()) {
    // The dialog stays open with its entries, so the user can correct them and try again.
    forms::MsgBox(r.Meldung, forms::vbExclamation);
    return;
  }
  if (r.Bereich) {
    Werte.Druck_DS_VON = r.Druck_DS_VON;
    Werte.Druck_DS_BIS = r.Druck_DS_BIS;
    // The same word for all three options: what sets them apart is the range written above.
    Werte.DRUCKWAHL = "ALLE";
  }
  Werte.anzahl_exemplare = r.anzahl_exemplare;
  // Werte must be complete by now, as the command reads it after the dialog has closed.
  Unload();
}

void Druck::cmd_Abbruch_Click() {
  // A range of 0 to 0 tells the command that there is nothing to print. The unload still stores
  // option, copies and printer.
  Werte.Druck_DS_VON = 0;
  Werte.Druck_DS_BIS = 0;
  Unload();
}

// Unlike cmd_Abbruch_Click this leaves the range alone, so whatever the command put into Werte
// before opening still stands.
void Druck::Picture4_Click() { Unload(); }

void Druck::Option_Druck_Auswahl_Click(int Index) {
  // Number and panel are set before the button is marked, since marking it from code can raise
  // Click again. Index must be an existing element; 1 and 2 exist only after Form_Load has created
  // them.
  Auswahl_Nr_ = static_cast<std::int16_t>(Index);
  Picture_DRUCK_Zeile_Beginn.Visible(Index == 2);
  Option_Druck_Auswahl[Index].Value(true);
}

void Druck::Option_Druck_Auswahl_KeyPress(int Index, int& KeyAscii) {
  (void)Index;
  if (KeyAscii == kEnter) {
    cmd_drucken_Click();
  } else if (KeyAscii == kEscape) {
    cmd_Abbruch_Click();
  }
}

void Druck::Startzeile_uebernehmen() {
  // Focus leaving the box while the window closes takes nothing.
  if (!offen_) return;
  // The double is always kept for the check in cmd_drucken_Click, while the 16-bit field changes
  // only if the value fits, so the cast cannot overflow.
  const double z = druckoptionen::Startzeile_aus(Combo_DRUCK_Zeile_Beginn.Text());
  genommen_ = z;
  if (z >= std::numeric_limits<std::int16_t>::min() && z <= std::numeric_limits<std::int16_t>::max())
    Werte.DRUCK_Zeile_Beginn = static_cast<std::int16_t>(z);
}

void Druck::Combo_DRUCK_Zeile_Beginn_Click() { Startzeile_uebernehmen(); }

void Druck::Combo_DRUCK_Zeile_Beginn_KeyPress(int& KeyAscii) {
  if (KeyAscii != kEnter) return;
  // Enter does not move the focus, so the typed row must be taken here before the check runs;
  // otherwise OK would use the previous one.
  Startzeile_uebernehmen();
  cmd_drucken_Click();
}

void Druck::txt_bis_KeyPress(int& KeyAscii) {
  if (KeyAscii == kEnter) cmd_drucken_Click();
}

void Druck::Picture3_MouseDown(int Button) {
  // Replaces the caption that a borderless window lacks: pressing the left button on the bar
  // starts the drag.
  if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
}

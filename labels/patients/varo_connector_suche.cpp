/*
 * Turns the entries of a small dialog into a search description and has the patient card run it.
 * The constructor lays out the fields and chains them by Enter, so that the keyboard alone leads
 * to Image1_Click. That handler collects the entries through Suche(), stores them in the card and
 * starts the reload that fits the card's source. The window keeps no search of its own: the
 * controls are the state, read afresh at each start.
 */
#include "patients/varo_connector_suche.h"

#include "foundation/oberflaeche.h"
#include "patients/Input1.h"
#include "patients/titelleiste.h"
#include "print/DATUM_WAHL.h"
#include "queue/frmlabel_queue1.h"

varo_connector_suche::varo_connector_suche() {
  Caption("Suche");
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(1);
  Move(0, 0, 5640, 2355);

  titelleiste::gestalten(Picture2, 0, 5640, Label_Programm_name, Picture4);
  Label_Programm_name.Move(120, 30, 3000, 225);
  Label_Programm_name.Caption("Suche");

  struct Beschriftung {
    forms::Label* l;
    double left, top;
    const char* caption;
  };
  for (auto b : {Beschriftung{&Label1, 240, 480, "Suchwort"}, Beschriftung{&Label2, 2760, 480, "Feld"},
                 Beschriftung{&Label3, 240, 1200, "Datum eingrenzen"}}) {
    b.l->Move(b.left, b.top, 2175, 240);  // down to the field below it
    b.l->Caption(b.caption);
    b.l->BackStyle(0);
    b.l->ForeColor(0x00800000);
  }
  txt_Suchstring.Move(240, 720, 2415, 285);
  Combo_suche_in_Spalte.Style(forms::ComboBox::DropdownList);
  Combo_suche_in_Spalte.Move(2760, 720, 1935, 315);
  // The chosen entry is later handed over as text, not as an index, so the order of the list may
  // change freely but the wording may not.
  for (auto spalte : patientendatenbank::Suchspalten) Combo_suche_in_Spalte.AddItem(std::string(spalte));
  Combo_suche_nach_Datum.Style(forms::ComboBox::DropdownList);
  Combo_suche_nach_Datum.Move(240, 1440, 1815, 315);
  for (auto spalte : patientendatenbank::Datumsspalten) Combo_suche_nach_Datum.AddItem(std::string(spalte));
  txt_DATUM_von.Move(2160, 1440, 1335, 345);
  txt_DATUM_bis.Move(3600, 1440, 1335, 345);
  Image1.Move(4920, 600, 510, 510);
  Image1.Caption("Los");
  Image1.Alignment(2);
  Image1.BorderStyle(1);
  Image1.ToolTipText("Suche starten");

  Image1.on.Click = [this] { Image1_Click(); };
  Picture4.on.Click = [this] { Picture4_Click(); };
  Picture2.on.MouseMove = [this](int Button, int, double, double) { Picture2_MouseMove(Button); };
  // Copies the handler set one line above, so it must follow that line. The label covers part of
  // the strip and would otherwise leave a spot where dragging does nothing.
  Label_Programm_name.on.MouseMove = Picture2.on.MouseMove;
  // Builds an Enter handler that moves the focus on. It keeps a reference to the target, which
  // holds because the targets are members of this form. Zeroing the key marks Enter as used up.
  auto weiter = [](forms::Control& naechstes) {
    return [&naechstes](int& KeyAscii) {
      if (KeyAscii != 13) return;
      KeyAscii = 0;
      naechstes.SetFocus();
    };
  };
  auto suchen = [this](int& KeyAscii) {
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    Image1_Click();
  };
  txt_Suchstring.on.KeyPress = weiter(Combo_suche_in_Spalte);
  Combo_suche_in_Spalte.on.KeyPress = suchen;
  Combo_suche_nach_Datum.on.KeyPress = weiter(txt_DATUM_von);
  // The date pickers react to KeyDown instead of KeyPress, and the key code is left as it is.
  txt_DATUM_von.on.KeyDown = [this](int& KeyCode, int) {
    if (KeyCode == 13) txt_DATUM_bis.SetFocus();
  };
  txt_DATUM_bis.on.KeyDown = [this](int& KeyCode, int) {
    if (KeyCode == 13) Image1_Click();
  };
}

varo_connector_suche::~varo_connector_suche() = default;

void varo_connector_suche::Form_Load() {
  Icon(forms::Instance<frmlabel_queue1>().Icon());
  oberflaeche::Fenster_abrunden(*this, 12);
  oberflaeche::Grauverlauf_malen(*this, 150, 405);
  Topmost(true);
}

patientendatenbank::Suche varo_connector_suche::Suche() {
  // Has to come before the column is read below. The default is written into the box itself, so
  // the user sees it and it stays chosen for the next search.
  if (Combo_suche_in_Spalte.ListIndex() < 0) Combo_suche_in_Spalte.Text("Nachname");
  patientendatenbank::Suche s;
  s.spalte = Combo_suche_in_Spalte.Text();
  s.wort = txt_Suchstring.Text();
  // With no date column chosen, both pickers are ignored and the date fields of the search keep
  // their defaults.
  if (Combo_suche_nach_Datum.ListIndex() >= 0) {
    // The range as chosen: a from-date after the to-date finds nothing.
    s.datumsspalte = Combo_suche_nach_Datum.Text();
    s.von = Tageszahl(txt_DATUM_von.Value());
    s.bis = Tageszahl(txt_DATUM_bis.Value());
  }
  return s;
}

void varo_connector_suche::Image1_Click() {
  auto& karte = forms::Instance<Input1>();
  // Text and condition come from one reading of the entries, so they cannot differ. Both are
  // stored before the reload is called. With a DB_ART other than "MDB" or "SQL" the search is
  // stored, but nothing is reloaded.
  const patientendatenbank::Suche s = Suche();
  karte.SUCHSTRING = patientendatenbank::Suchtext(s);
  karte.Suchbedingung = s;
  if (karte.DB_ART == "MDB") karte.cmd_mdb_connect_Click();
  else if (karte.DB_ART == "SQL") karte.cmd_adress_from_sql_Click();
}

void varo_connector_suche::Picture4_Click() { Unload(); }

// With BorderStyle 0 there is no system caption to drag, so a move with the left button held drags
// the window instead.
void varo_connector_suche::Picture2_MouseMove(int Button) {
  if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
}

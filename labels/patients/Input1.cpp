/*
 * Runs the patient card: it lists patients from the local database or a server, edits the local
 * ones, sets the dates of the blister week and collects patients for export. The constructor
 * builds controls and handlers, and Form_Load then restores settings, checks the database and runs
 * the first query. DB_ART names the source in use and decides which record set the transfer list
 * draws on and whether editing is shown. The caption of ID_Nr carries the edit state, since it
 * decides between inserting and replacing a patient. Saving and deleting end by reading the local
 * list again under the current search condition.
 */
#include "patients/Input1.h"

#include <windows.h>

#include <span>

#include "forms/app.h"
#include "forms/globals.h"
#include "foundation/einstellungen_form.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/oberflaeche.h"
#include "patients/blisterwoche.h"
#include "patients/patientenimport.h"
#include "patients/titelleiste.h"
#include "patients/varo_connector_suche.h"
#include "print/DATUM_WAHL.h"
#include "queue/frmlabel_queue1.h"

namespace {

namespace pdb = patientendatenbank;
using namespace std::chrono;

// The two edit states: the fields and the status label take the first colour when ID_Nr holds no
// usable number, the second when saving would replace an existing patient.
constexpr std::uint32_t Farbe_neu = 14410478;
constexpr std::uint32_t Farbe_aendern = 13165013;
// Windows colour values have blue in the highest of the three bytes and red in the lowest, so
// 0x00800000 is a dark blue, not a dark red.
constexpr std::uint32_t Titelblau = 0x00800000;
constexpr std::uint32_t Weiss = 0x00FFFFFF;
constexpr std::uint32_t Dunkelblau = 0x00800000;

const char* const Wochentage[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
// The time names offered when none of the five columns has a stored value. Otherwise the lists
// keep what the database table gave them.
const char* const Vorgabezeiten[] = {"Nüchtern", "Morgen", "Mittag", "Abend", "Nacht"};
// The tops of the seven week rows.
constexpr double Zeilenoben[] = {1920, 3000, 3360, 3720, 4080, 4440, 4800};

// Looked up at each call, so no reference to the main window is kept between events.
frmlabel_queue1& haupt() { return forms::Instance<frmlabel_queue1>(); }

// The labels of the design that the load adds to the arrays: index, place, caption.
struct Beschriftung {
  // Position in the control array. Index 0 exists from the start, any other has to be loaded
  // first.
  int index;
  double left, top, width;
  const char* caption;
};
// There is no entry 0, which the constructor places, and no entry 6, so a loop over the array by
// number would meet an element that was not loaded here.
constexpr Beschriftung Labels[] = {
    {1, 2640, 600, 1215, "Nachname"},
    {2, 240, 1320, 1215, "Geburtstag"},
    {3, 1560, 1320, 1215, "Einrichtung"},
    {4, 4560, 1320, 1215, "Sektion"},
    {5, 8040, 1560, 3735, "Datum               Wochentag             KW"},
    {7, 4440, 480, 2400, "Patienten Daten Kartei"},
    {8, 6960, 650, 2535, "Blisterstart Woche auswählen:"},
    {9, 6960, 1560, 975, "Zeile Nr:"},
    {10, 240, 2160, 3945, "Vorhandene Einträge im Adressbuch Suche:"},  // up to the count's bracket
};
constexpr Beschriftung Label1s[] = {
    {2, 4200, 2160, 2295, "(Gesamt Einträge:               )"},
};
// The index is not the row number: 0 to 5 belong to rows 2 to 7 and 6 to row 1. Index 0 at top
// 3000 therefore stands beside Zeilenoben[1], and index 6 at 1920 beside Zeilenoben[0].
constexpr Beschriftung Label3s[] = {
    {0, 6960, 3000, 855, "Zeile 2:"}, {1, 6960, 3360, 855, "Zeile 3:"}, {2, 6960, 3720, 855, "Zeile 4:"},
    {3, 6960, 4080, 855, "Zeile 5:"}, {4, 6960, 4440, 855, "Zeile 6"},   {5, 6960, 4800, 855, "Zeile 7:"},
    {6, 6960, 1920, 855, "Zeile 1:"},
};

// Loads, places and shows each label of the list. It has to run while the window still measures in
// twips, because the places are given in them.
template <class Array>
void beschriften(Array& feld, std::span<const Beschriftung> liste) {
  for (const auto& b : liste) {
    // The index test comes first so that Load is not called for the existing element 0. An element
    // that cannot be loaded is left out and the rest of the list still follows.
    if (b.index != 0 && !feld.Load(b.index)) continue;
    auto& l = feld[b.index];
    l.Move(b.left, b.top, b.width, 255);
    l.Caption(b.caption);
    l.Visible(true);
  }
}

// Gives the column as text. A failed read and a Null both come back as an empty string, so callers
// cannot tell them from an empty field. Get returns an error object, hence true means failure.
std::string text_aus(const db::Recordset& rs, std::size_t spalte) {
  db::Value v;
  if (rs.Get(spalte, v) || v.IsNull()) return {};
  return v.ToText();
}

// The record set stands on a record whose number is not empty.
bool auf_Datensatz(const db::Recordset& rs) {
  // The position is tested before the column is read, and an empty or closed set ends the test
  // early. Column 0 is the patient's number in the local list.
  return rs.IsOpen() && rs.RecordCount() > 0 && !rs.Bof() && !rs.Eof() && !text_aus(rs, 0).empty();
}

}  // namespace

// Needs neither the database nor the stored settings, so both can fail later without leaving a
// control unplaced or a handler unset. All places are twips.
Input1::Input1() {
  Caption("Input");
  BorderStyle(0);
  Move(0, 0, 11865, 9480);
  KeyPreview(true);

  titelleiste::gestalten(Picture_Menu, -1440, 13335, Label_Programm_name, Picture_beenden);
  Label_Programm_name.Move(1560, 30, 4000, 225);
  Label_Programm_name.Caption("Patienten Daten Kartei");
  Label_layout.Move(6000, 30, 4000, 225);
  Label_layout.BackStyle(0);
  Label_layout.ForeColor(Weiss);
  Picture_minimieren.Move(12780, 15, 240, 240);  // beside the close box
  Picture_minimieren.Caption("_");
  Picture_minimieren.Alignment(2);
  Picture_minimieren.ForeColor(Weiss);
  Picture_minimieren.BackColor(Titelblau);

  // Element 0 of each label array as the design has it; the others are added at load.
  for (auto* l : {&Label[0], &Label1[0], &Label3[0], &Label2}) {
    l->BackStyle(0);
    l->ForeColor(Dunkelblau);
  }
  Label[0].Move(240, 600, 1215, 240);  // down to its field
  Label[0].Caption("Vorname");
  // As wide as the five lists below and the rest of the window: the headings stand on one line.
  Label1[0].Move(6960, 5520, 4905, 255);
  Label1[0].Caption("Spalte1-Zeit   Spalte2-Zeit  Spalte3-Zeit   Spalte4-Zeit   Spalte5-Zeit");
  Label3[0].Move(6960, 3000, 855, 255);
  Label3[0].Caption("Zeile 2:");
  Label2.Move(6960, 2400, 4695, 495);
  Label2.Caption("Die folgetage der Blisterwoche werden nach Auswahl des ersten Wochentages automatisch berechnet");
  // Overrides the transparent style and dark text that the loop above gave to this label too, so
  // these lines must stay after it.
  Label2.BackStyle(1);
  Label2.BackColor(0x00808080);
  Label2.ForeColor(Weiss);

  Vorname.Move(240, 840, 2295, 285);
  Nachname.Move(2640, 840, 2895, 285);
  suche_zeigen.Move(5880, 720, 630, 540);
  suche_zeigen.Caption("Suche");
  suche_zeigen.Alignment(2);
  suche_zeigen.BorderStyle(1);
  suche_zeigen.ToolTipText("Einträge filtern...");
  DTPicker_Geburtstag.Move(240, 1560, 1215, 345);
  Combo_Einrichtung.Move(1560, 1560, 2895, 315);
  Combo_Sektion.Move(4560, 1560, 1935, 315);
  for (auto* c : std::initializer_list<forms::Control*>{&Vorname, &Nachname, &Combo_Einrichtung, &Combo_Sektion})
    c->BackColor(Farbe_neu);

  lbl_Datensaetze_Gesamt.Move(5520, 2160, 495, 255);
  lbl_Datensaetze_Gesamt.Caption("0");
  lbl_Datensaetze_Gesamt.BackStyle(0);
  ID_Nr.Move(6000, 2400, 495, 255);
  // More than a display: saving reads this caption to learn which patient to replace, and deleting
  // takes its number from here.
  ID_Nr.Caption("0");
  ID_Nr.BackStyle(0);
  ID_Nr.ToolTipText("Datensatz ID");
  grid.Move(240, 2880, 6255, 2835);
  grid.ToolTipText(
      "Hier sind alle bereits vorhandenen Patienten aufgelistet. Die Anzeige kann über die Suchfunktion noch "
      "eingegrenzt werden (z.B. alle Pat. einer Einrichtung od. Sektion)");
  Label_DS_Status.Move(120, 5760, 1815, 255);
  Label_DS_Status.Caption("(neuer DS)");
  Label_DS_Status.BackColor(Farbe_neu);

  // One row per button, used only while the constructor runs. The pointers lead to members of this
  // window.
  struct Knopf {
    forms::CommandButton* k;
    double left, top, width, height;
    const char* caption;
    const char* tooltip;
  };
  const Knopf knoepfe[] = {
      {&cmd_neu_DS, 3840, 6060, 495, 400, "neu", "neu"},
      {&cmd_loesche_DS, 4320, 6060, 495, 400, "-", "löschen"},
      {&cmd_SPEICHERN, 4830, 6060, 495, 400, "OK", "Speichern"},
      {&cmd_alle_loesch, 5320, 6060, 1125, 400, "alle löschen", ""},
      {&Start_cmd_mdb_connect, 240, 6180, 1335, 255, "MDB Connect",
       "Selbst angelegte Namen laden und ggf. neue eigene Namen in eine eigene Adress Datei aufnehmen. (Diese "
       "Methode ist default Verbindung.)"},
      {&Start_adress_from_sql, 1680, 6180, 1335, 255, "SQL Connect",
       "Patienten Name, Vorname, Geburtsdatum, Station direkt per SQL laden. Die SQL Verbindung kann in der "
       "Konfiguration eingestellt werden..."},
      {&cmd_uebernehme_alle_Adr, 240, 6840, 495, 400, ">>", "Alle Einträge in die Liste zum Export übernehmen..."},
      {&cmd_uebernehme_selektierte_Adr, 240, 7320, 495, 400, ">",
       "Den aktuellen Eintrag in die Liste zum Export übernehmen..."},
      {&cmd_entferne_selektierte_Adr, 240, 7800, 495, 400, "<",
       "Den aktuellen Eintrag aus der Liste zum Export wieder entfernen..."},
      {&cmd_alle_selektierte_Adr, 240, 8280, 495, 400, "<<", "gesamte Liste zum  exportieren leeren..."},
      {&cmd_export_liste_to_csv, 9840, 8880, 855, 375, "CSV", "Export csv"},
      {&cmd_export_liste_an_varo, 10800, 8880, 855, 375, "Übergabe",
       "Daten an Ruduvuvaduvuru Programm jetzt übertragen"},
  };
  for (const auto& k : knoepfe) {
    k.k->Move(k.left, k.top, k.width, k.height);
    k.k->Caption(k.caption);
    k.k->ToolTipText(k.tooltip);
  }

  txt_DATUM_von.Move(9600, 600, 1335, 345);
  txt_DATUM_von.ToolTipText(
      "An diesem Tag soll die neue Blisterwoche beginnen. Die folgenden Tage werden automatisch berechnet...");
  // Left and size are given for row 0 only. Form_Load sets nothing but the top and the visibility
  // of rows 1 to 6.
  Zeile1Datum[0].Move(8040, Zeilenoben[0], 1335, 345);
  Zeile1_Wochentag[0].Move(9480, Zeilenoben[0], 1695, 315);
  lbl_KW.Move(11280, 1920, 615, 255);
  lbl_KW.Caption("-");
  lbl_KW.BackStyle(0);
  lbl_KW.ToolTipText("aktuelle Kalenderwoche");
  // Left edges of the five time columns, in the order in which Zeitspalten returns the boxes.
  const double links[] = {6960, 7920, 8880, 9840, 10800};
  auto zeiten = Zeitspalten();
  for (int k = 0; k < 5; ++k) zeiten[static_cast<size_t>(k)]->Move(links[k], 5880, 975, 315);

  Label_uebernommene.Move(840, 6600, 1695, 240);
  Label_uebernommene.Caption("Selektierte Patienten");
  Label_uebernommene.BackStyle(0);
  Label_uebernommene.ForeColor(Dunkelblau);
  lbl_uebernommene_Adressen.Move(2640, 6600, 615, 240);
  lbl_uebernommene_Adressen.Caption("0");
  lbl_uebernommene_Adressen.BackStyle(0);
  List_uebernommene_Daten.Move(840, 6840, 10815, 1935);
  // This column order is a contract: Eintraege_hinzufuegen fills the cells and Transferliste reads
  // them back by position, 0 for the surname up to 4 for the section.
  for (const char* spalte : {"Nachname", "Vorname", "Geburtstag", "Einrichtung", "Sektion"})
    List_uebernommene_Daten.AddColumn(spalte, 2040);

  on.KeyDown = [this](int& k, int shift) { Form_KeyDown(k, shift); };
  // The window has no border of its own, so dragging the painted title bar is what moves it.
  Picture_Menu.on.MouseDown = [this](int Button, int, double, double) {
    if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
  };
  // The caption lies on the bar and would catch the press itself. The handler is copied, so this
  // line must follow the assignment above.
  Label_Programm_name.on.MouseDown = Picture_Menu.on.MouseDown;
  Picture_beenden.on.Click = [this] { Unload(); };
  Picture_minimieren.on.Click = [this] { WindowState(1); };
  suche_zeigen.on.Click = [this] { suche_zeigen_Click(); };
  // Both connect buttons drop the search condition before they load, which brings back the full
  // list. The reload after saving or deleting calls cmd_mdb_connect_Click directly and so keeps
  // the filter.
  Start_cmd_mdb_connect.on.Click = [this] {
    SUCHSTRING.clear();
    Suchbedingung.reset();
    cmd_mdb_connect_Click();
  };
  Start_adress_from_sql.on.Click = [this] {
    SUCHSTRING.clear();
    Suchbedingung.reset();
    cmd_adress_from_sql_Click();
  };
  cmd_neu_DS.on.Click = [this] { cmd_neu_DS_Click(); };
  cmd_SPEICHERN.on.Click = [this] { cmd_SPEICHERN_Click(); };
  cmd_loesche_DS.on.Click = [this] { cmd_loesche_DS_Click(); };
  cmd_alle_loesch.on.Click = [this] { cmd_alle_loesch_Click(); };
  grid.on.DblClick = [this] { grid_DblClick(); };
  // Enables Delete in the list. The key acts through grid_KeyDown, which checks the source first.
  grid.on.KeyDown = [this](int& k, int shift) { grid_KeyDown(k, shift); };
  grid.on.RowColChange = [this](long, int) { grid_RowColChange(); };
  // A click on the row that is current already (the first one after every reload) takes it too.
  grid.on.Click = [this] { grid_RowColChange(); };

  // Enter walks first name, surname, date of birth, facility, section, and then saves.
  auto weiter = [](forms::Control& naechstes) {
    // The returned handler holds a reference to the next control. That control is a member of the
    // same window, so it lives as long as the handler's owner.
    return [&naechstes](int& KeyAscii) {
      if (KeyAscii != 13) return;
      // Zero swallows the Enter, so the field being left does not handle it as well.
      KeyAscii = 0;
      naechstes.SetFocus();
    };
  };
  Vorname.on.KeyPress = weiter(Nachname);
  Nachname.on.KeyPress = weiter(DTPicker_Geburtstag);
  // The date picker moves on at KeyDown instead of KeyPress, with the key code, and leaves the
  // code unchanged.
  DTPicker_Geburtstag.on.KeyDown = [this](int& KeyCode, int) {
    if (KeyCode == 13) Combo_Einrichtung.SetFocus();
  };
  Combo_Einrichtung.on.KeyPress = weiter(Combo_Sektion);
  Combo_Sektion.on.KeyPress = [this](int& KeyAscii) {
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    cmd_SPEICHERN_Click();
  };

  // Only a choice from a list is kept for the next opening; typing is not.
  Combo_Einrichtung.on.Click = [this] {
    einstellungen::Einstellung_schreiben(einstellungen::Combo_Einrichtung, Combo_Einrichtung.Text());
  };
  Combo_Sektion.on.Click = [this] {
    einstellungen::Einstellung_schreiben(einstellungen::Combo_Sektion, Combo_Sektion.Text());
  };
  for (int k = 0; k < 5; ++k) {
    // k is captured by value because the loop variable is gone when the click comes, and the boxes
    // are fetched anew because the local array is gone too. The setting's number starts at 1, so
    // the box with k = 0 is stored as column 1.
    zeiten[static_cast<size_t>(k)]->on.Click = [this, k] {
      einstellungen::Einstellung_schreiben(
          einstellungen::Eintrag{einstellungen::Patientenkarte, einstellungen::spalte_zeit(k + 1), ""},
          Zeitspalten()[static_cast<size_t>(k)]->Text());
    };
  }
  txt_DATUM_von.on.CloseUp = [this] { txt_DATUM_von_CloseUp(); };
  Zeile1Datum.on.CloseUp = [this](int Index) { Zeile1Datum_CloseUp(Index); };
  Zeile1_Wochentag.on.Click = [this](int Index) { Zeile1_Wochentag_Click(Index); };

  cmd_uebernehme_alle_Adr.on.Click = [this] { cmd_uebernehme_alle_Adr_Click(); };
  cmd_uebernehme_selektierte_Adr.on.Click = [this] { cmd_uebernehme_selektierte_Adr_Click(); };
  cmd_entferne_selektierte_Adr.on.Click = [this] { cmd_entferne_selektierte_Adr_Click(); };
  cmd_alle_selektierte_Adr.on.Click = [this] { cmd_alle_selektierte_Adr_Click(); };
  cmd_export_liste_to_csv.on.Click = [this] { cmd_export_liste_to_csv_Click(); };
  cmd_export_liste_an_varo.on.Click = [this] { cmd_export_liste_an_varo_Click(); };
  // Key code 46 is Delete, which does the same as the button that removes the selected row.
  List_uebernommene_Daten.on.KeyDown = [this](int& KeyCode, int) {
    if (KeyCode == 46) cmd_entferne_selektierte_Adr_Click();
  };
}

Input1::~Input1() = default;

// The order is relied on throughout: element k belongs to setting k + 1, to Zeiten[k] of a saved
// patient and to Zeiten[k] of the exported card values.
std::array<forms::ComboBox*, 5> Input1::Zeitspalten() {
  return {&Combo_spalte1_zeit, &Combo_spalte2_zeit, &Combo_spalte3_zeit, &Combo_spalte4_zeit, &Combo_spalte5_zeit};
}

// The order matters: the database path first, then the controls in twips, the gradient, the stored
// values, the file and schema check, the choice lists and last the patient query.
void Input1::Form_Load() {
  // While this is set, a failing patient query shows no message. The local object clears it on
  // every way out, the early returns included.
  Laedt_ = true;
  struct Ende {
    bool& b;
    ~Ende() { b = false; }
  } ende{Laedt_};

  Icon(haupt().Icon());
  Datenbank = pdb::Datenbankpfad_setzen();
  oberflaeche::Fenster_abrunden(*this, 12);

  beschriften(Label, Labels);
  beschriften(Label1, Label1s);
  beschriften(Label3, Label3s);
  // Adds week rows 2 to 7. A row that cannot be loaded is skipped, each of the two arrays on its
  // own.
  for (int i = 1; i < 7; ++i) {
    if (Zeile1Datum.Load(i)) {
      Zeile1Datum[i].Top(Zeilenoben[i]);
      Zeile1Datum[i].Visible(true);
    }
    if (Zeile1_Wochentag.Load(i)) {
      Zeile1_Wochentag[i].Top(Zeilenoben[i]);
      Zeile1_Wochentag[i].Visible(true);
    }
  }
  // The gradient leaves the window's scale in pixels: every place above is set in twips before it.
  oberflaeche::Grauverlauf_malen(*this, 150, 405);
  SUCHSTRING.clear();
  Suchbedingung.reset();

  // From here on a step that fails is passed over.
  using namespace einstellungen;
  // Missing values stay missing here: without a stored start or row date the picker concerned
  // keeps the date it has.
  const blisterwoche::Gespeichert woche = blisterwoche::Woche_lesen();
  if (woche.Start) txt_DATUM_von.Value(blisterwoche::Kalenderdatum(*woche.Start));
  // The stored text is set before the lists have their entries. Auswahllisten_fuellen keeps the
  // text when it fills them, so this order loses nothing.
  Combo_Einrichtung.Text(Einstellung_roh(einstellungen::Combo_Einrichtung));
  Combo_Sektion.Text(Einstellung_roh(einstellungen::Combo_Sektion));
  for (int i = 0; i < 7; ++i)
    if (woche.Zeilendatum[static_cast<size_t>(i)])
      Zeile1Datum[i].Value(blisterwoche::Kalenderdatum(*woche.Zeilendatum[static_cast<size_t>(i)]));
  // The entries are rebuilt first and the stored weekday is set last, so that clearing the list
  // cannot take the text with it.
  for (int i = 0; i < 7; ++i) {
    auto& tag = Zeile1_Wochentag[i];
    tag.Clear();
    for (const char* name : Wochentage) tag.AddItem(name);
    tag.Text(woche.Wochentag[static_cast<size_t>(i)]);
  }

  // Also true when the path cannot be reached at all, not just when the file is missing. Then the
  // file is created, and only a successful creation lets the load go on.
  if (GetFileAttributesA(Datenbank.pfad.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // The program cannot go on without its file: it ends after the message.
    switch (pdb::Datenbank_anlegen(Datenbank)) {
      case pdb::Anlegen::Angelegt:
        break;
      case pdb::Anlegen::Vorhanden:
        forms::MsgBox(std::string(pdb::Meldung_vorhanden), forms::vbInformation, "Information");
        // The callback may be unset, so it is tested before the call. The return keeps the rest of
        // the load from working on a database that could not be set up.
        if (haupt().Sofort_beenden) haupt().Sofort_beenden();
        return;
      case pdb::Anlegen::Gescheitert:
        forms::MsgBox(std::string(pdb::Meldung_gescheitert), forms::vbCritical, "Fehler");
        if (haupt().Sofort_beenden) haupt().Sofort_beenden();
        return;
    }
  }
  // An error in the schema check is shown with its number, but the load continues with the file as
  // it is.
  if (db::Error e = pdb::Datenbankschema_pruefen(Datenbank))
    forms::MsgBox(std::to_string(e.Number) + "\r\n" + e.Description, forms::vbInformation, "Fehler");

  // A table that cannot be read leaves its lists as they are, and the next one is still tried.
  for (std::string_view tabelle : {pdb::Einrichtungen, pdb::Sektionen, pdb::spaltezeit}) {
    std::vector<std::string> namen;
    if (!pdb::Auswahlliste_laden(Datenbank, tabelle, namen)) Auswahllisten_fuellen(tabelle, namen);
  }
  auto zeiten = Zeitspalten();
  // The defaults apply only if all five stored times are empty. With just "Mittag" stored in
  // column 2, the other four stay empty.
  bool alle_leer = true;
  for (int k = 0; k < 5; ++k) {
    zeiten[static_cast<size_t>(k)]->Text(Einstellung_roh(Eintrag{Patientenkarte, spalte_zeit(k + 1), ""}));
    if (!zeiten[static_cast<size_t>(k)]->Text().empty()) alle_leer = false;
  }
  if (alle_leer) {
    // The fifth column starts empty on purpose of the table: five boxes, four preset times.
    // "Nüchtern" can be chosen but is not preset.
    const char* vorgabe[] = {"Morgen", "Mittag", "Abend", "Nacht", ""};
    for (int k = 0; k < 5; ++k) {
      auto* z = zeiten[static_cast<size_t>(k)];
      z->Clear();
      for (const char* name : Vorgabezeiten) z->AddItem(name);
      z->Text(vorgabe[k]);
    }
  }
  // Runs while Laedt_ is still set, so a failed read leaves an empty list without a message.
  cmd_mdb_connect_Click();
}

// Any table name other than the two tested goes to all five time columns, so a new table needs its
// own branch here.
void Input1::Auswahllisten_fuellen(std::string_view tabelle, const std::vector<std::string>& namen) {
  std::vector<forms::ComboBox*> listen;
  if (tabelle == pdb::Einrichtungen) listen = {&Combo_Einrichtung};
  else if (tabelle == pdb::Sektionen) listen = {&Combo_Sektion};
  else for (auto* z : Zeitspalten()) listen.push_back(z);
  for (auto* l : listen) {
    // Only the entries go; the text shown stays.
    const std::string text = l->Text();
    l->Clear();
    for (const auto& n : namen) l->AddItem(n);
    l->Text(text);
  }
}

// The key code of a letter is its capital whether or not Shift is held. The modifier must be Ctrl
// alone, so Ctrl+Shift+F does not open the search.
void Input1::Form_KeyDown(int& KeyCode, int Shift) {
  if (KeyCode == 'F' && Shift == forms::vbCtrlMask) suche_zeigen_Click();
}

// Modeless, so the list can be used while the search window stands open over it.
void Input1::suche_zeigen_Click() { forms::Instance<varo_connector_suche>().Show(forms::vbModeless, this); }

// Editing is hidden in the server view and shown in the local one. Labels 1 to 4 must already be
// loaded, so this cannot run before Form_Load has added them. The search button stays in both
// views.
void Input1::Bearbeitung_zeigen(bool sichtbar) {
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           &cmd_neu_DS, &cmd_loesche_DS, &cmd_SPEICHERN, &cmd_alle_loesch, &Vorname, &Nachname, &Combo_Einrichtung,
           &Combo_Sektion, &DTPicker_Geburtstag, &Label[0], &Label[1], &Label[2], &Label[3], &Label[4]})
    c->Visible(sichtbar);
  suche_zeigen.Visible(true);
}

// Reads the local patients under the current search condition and shows them. It serves the
// button, the end of the load and the refresh after each change.
void Input1::cmd_mdb_connect_Click() {
  Bearbeitung_zeigen(true);
  DB_ART = "MDB";
  // The list is replaced only by a query that succeeds; a failing one is told once (the load passes
  // it over) and the list shown stays.
  Liste_laedt_ = true;
  // Refilling the set can move its current record while the grid is bound to it. The flag makes
  // grid_RowColChange ignore that, otherwise the edit fields would be overwritten during the read.
  db::Error e = pdb::Patienten_lesen(Datenbank, Suchbedingung, Datensaetze, &Abfrage_SQL);
  Liste_laedt_ = false;
  if (e) {
    if (!Laedt_) forms::MsgBox("Die Patientenliste konnte nicht gelesen werden.\r\r" + e.Description, forms::vbExclamation);
    return;
  }
  suche_start();
}

// Binds the set that was just read to the grid. The server connection is closed here, since the
// local list takes the place of the server's.
void Input1::suche_start() {
  Verbindung_SQL.Close();
  Liste_laedt_ = true;
  grid.DataSource(nullptr);
  // Keeps the condition that belongs to the list on show. Suchbedingung may change before the next
  // query, and deleting all must meet the patients displayed, not those of a newer condition.
  Suche_Kopie = Suchbedingung;
  const bool gebunden = grid.DataSource(&Datensaetze);
  Liste_laedt_ = false;
  if (!gebunden) {
    forms::MsgBox("Fehler im QuellCode...Die Liste kann nicht angezeigt werden.");
    return;
  }
  Datensatzstatus_anzeigen();
  lbl_Datensaetze_Gesamt.Caption(std::to_string(Datensaetze.RecordCount()));
  const double px = forms::Screen().TwipsPerPixelX();
  // Widths in pixels, turned into twips: at 15 twips a pixel, 80 becomes 1200. Width 0 hides
  // columns 0 and 6, and column 1, which is not listed, keeps its width.
  const std::pair<int, int> breiten[] = {{0, 0}, {2, 80}, {3, 80}, {4, 100}, {5, 100}, {6, 0}};
  for (auto [spalte, pixel] : breiten) grid.Columns(spalte).Width(pixel * px);
}

// Loads the patients from the server under the same search condition. The connection stays open
// while its list is shown, until suche_start closes it.
void Input1::cmd_adress_from_sql_Click() {
  Bearbeitung_zeigen(false);
  DB_ART = "SQL";
  auto r = patientenimport::Laden(patientenimport::Einstellungen_lesen(), haupt().txt_server.Text(),
                                  forms::App_Path() + "\\" + std::string(einstellungen::Datei_Spalten_SQL),
                                  Suchbedingung, Verbindung_SQL, Datensaetze_SQL);
  switch (r.ausgang) {
    case patientenimport::Ausgang::Einstellungen_fehlen:
      forms::MsgBox(std::string(patientenimport::Meldung_Server_fehlt), forms::vbExclamation);
      // The settings open modally and the attempt ends there. Nothing is retried after they close,
      // the button has to be pressed again.
      forms::Instance<formen::einstellungen>().Show(forms::vbModal);
      return;
    case patientenimport::Ausgang::Keine_Verbindung:
      forms::MsgBox("Keine Verbindung zum Server.\r\r" + r.fehler.Description, forms::vbCritical);
      return;
    case patientenimport::Ausgang::Abfrage_fehlgeschlagen:
      // The query text is kept on failure too, because the message is built from it.
      Abfrage_SQL = r.Abfrage_SQL;
      forms::MsgBox(patientenimport::Meldung_Abfrage(Abfrage_SQL), forms::vbCritical);
      return;
    case patientenimport::Ausgang::Geladen:
      break;
  }
  Abfrage_SQL = r.Abfrage_SQL;
  lbl_Datensaetze_Gesamt.Caption(std::to_string(Datensaetze_SQL.RecordCount()));
  // Unbinding and binding both can report a row change, so the flag spans the two calls.
  Liste_laedt_ = true;
  grid.DataSource(nullptr);
  grid.DataSource(&Datensaetze_SQL);
  Liste_laedt_ = false;
  const double px = forms::Screen().TwipsPerPixelX();
  const std::pair<int, int> breiten[] = {{0, 0}, {2, 80}, {3, 80}, {4, 100}, {5, 100}, {6, 0}};
  for (auto [spalte, pixel] : breiten) grid.Columns(spalte).Width(pixel * px);
}

// Derives colour and caption from ID_Nr alone, so it has to be called after each change of that
// caption that should show. In the server view the edit fields are hidden and nothing is done.
void Input1::Datensatzstatus_anzeigen() {
  if (DB_ART != "MDB") return;
  const bool aendern = pdb::Kundennummer(ID_Nr.Caption()).has_value();
  const std::uint32_t farbe = aendern ? Farbe_aendern : Farbe_neu;
  for (forms::Control* c :
       std::initializer_list<forms::Control*>{&Vorname, &Nachname, &Combo_Einrichtung, &Combo_Sektion, &Label_DS_Status})
    c->BackColor(farbe);
  Label_DS_Status.Caption(aendern ? "(Datensatz ändern)" : "(neuer Datensatz)");
}

// Without a number the next save inserts. Date of birth, facility and section stay as they are for
// the next entry.
void Input1::cmd_neu_DS_Click() {
  ID_Nr.Caption("");
  Nachname.Text("");
  Vorname.Text("");
  Datensatzstatus_anzeigen();
}

// Saves the edit fields as a new row and, if ID_Nr names a patient, removes that one in the same
// call. A patient with neither name is saved only after a yes.
void Input1::cmd_SPEICHERN_Click() {
  if (Vorname.Text().empty() && Nachname.Text().empty() &&
      forms::MsgBox("Es wurde kein Vorname und ebenfalls kein Nachname angegeben. Trotzdem speichern?",
                    forms::vbYesNo) != forms::vbYes)
    return;
  pdb::Patient p;
  p.Nachname = Nachname.Text();
  p.Vorname = Vorname.Text();
  p.Geburtstag = db::Value::Date(Tageszahl(DTPicker_Geburtstag.Value()));
  p.Einrichtung = Combo_Einrichtung.Text();
  p.Sektion = Combo_Sektion.Text();
  auto zeiten = Zeitspalten();
  for (int k = 0; k < 5; ++k) p.Zeiten[static_cast<size_t>(k)] = zeiten[static_cast<size_t>(k)]->Text();
  // The patient being edited goes together with the insert of its new row.
  pdb::Neue_Namen neu;
  // 0 stands for no patient to replace, which is the case for an empty caption.
  const long ersetzt = pdb::Kundennummer(ID_Nr.Caption()).value_or(0);
  // On failure the fields and the number stay untouched, so the user can correct the entry and
  // save again.
  if (db::Error e = pdb::Datensatz_einfuegen(Datenbank, p, &neu, ersetzt)) {
    forms::MsgBox("Der Patient wurde nicht gespeichert.\r\r" + e.Description, forms::vbExclamation);
    return;
  }
  // Names that the insert added to the choice tables are appended to the open lists, which are not
  // read again. A new time goes to all five columns because they share one table.
  for (const auto& zeit : neu.Zeiten)
    for (auto* z : zeiten) z->AddItem(zeit);
  if (neu.Einrichtung) Combo_Einrichtung.AddItem(p.Einrichtung);
  if (neu.Sektion) Combo_Sektion.AddItem(p.Sektion);
  // Clearing the number ends the edit. Were it kept, the next save would replace a patient instead
  // of adding one.
  ID_Nr.Caption("");
  Nachname.Text("");
  Vorname.Text("");
  cmd_mdb_connect_Click();
}

// The record set is tested only to see that the list stands on a patient. The number deleted is
// the one in ID_Nr. The list is read again whether or not the deletion worked.
void Input1::cmd_loesche_DS_Click() {
  if (!auf_Datensatz(Datensaetze)) return;
  if (forms::MsgBox("Eintrag wirklich löschen?", forms::vbYesNo, "Löschen bestötigen") != forms::vbYes) return;
  if (db::Error e = pdb::Kundensatz_entfernen(Datenbank, ID_Nr.Caption()))
    forms::MsgBox("Der Patient wurde nicht gelöscht.\r\r" + e.Description, forms::vbExclamation);
  cmd_mdb_connect_Click();
}

void Input1::cmd_alle_loesch_Click() {
  if (auf_Datensatz(Datensaetze)) Datensaetze_loeschen("ALLE");
}

// "ALLE" means the whole displayed list, any other value the current record. Nothing is read or
// deleted before the question is answered with yes.
void Input1::Datensaetze_loeschen(const std::string& modus) {
  const bool alle = modus == "ALLE";
  if (forms::MsgBox(alle ? "Sollen wirklich alle aktuell angezeigte Datensätze unwiederruflich gelöscht werden?"
                         : "Sollen wirklich der aktuell angezeigte Datensatz unwiederruflich gelöscht werden?",
                    forms::vbYesNo, "Löschen bestätigen") != forms::vbYes)
    return;
  std::vector<long> nummern;
  db::Error fehler;
  if (alle) {
    // Every patient that the query behind the list delivers now.
    db::Recordset rs;
    // A record set of its own is used, so walking through it does not move the grid's current row.
    fehler = pdb::Patienten_lesen(Datenbank, Suche_Kopie, rs);
    for (; !fehler && rs.RecordCount() > 0 && !rs.Eof(); rs.MoveNext())
      if (auto n = pdb::Kundennummer(text_aus(rs, 0))) nummern.push_back(*n);
  } else {
    // An empty list or a record without a usable number ends here without a message.
    auto n = pdb::Kundennummer(auf_Datensatz(Datensaetze) ? text_aus(Datensaetze, 0) : std::string());
    if (!n) return;
    nummern.push_back(*n);
  }
  long geloescht = 0;
  // If the read failed, nothing is deleted, not even the numbers collected. The count then stays 0
  // and is reported together with the error.
  if (!fehler) fehler = pdb::Kundensaetze_entfernen(Datenbank, nummern, geloescht);
  // Only what really went is counted.
  std::string text = std::to_string(geloescht) + " Datensätze wurden gelöscht.";
  if (fehler) text += "\r\r" + fehler.Description;
  forms::MsgBox(text);
  cmd_mdb_connect_Click();
}

void Input1::grid_RowColChange() {
  // Only the local list fills the edit fields: a server record's number is no local patient's.
  if (Liste_laedt_ || DB_ART != "MDB" || grid.DataSource() != &Datensaetze) return;
  const db::Recordset& rs = Datensaetze;
  // Without a current record the edit fields keep their contents.
  if (!rs.IsOpen() || rs.Bof() || rs.Eof()) return;
  // Each field on its own: a patient without a date of birth keeps the picker's date, and no field
  // keeps the text of the patient before.
  ID_Nr.Caption(text_aus(rs, 0));
  Nachname.Text(text_aus(rs, 1));
  Vorname.Text(text_aus(rs, 2));
  // Get returns no error on success, hence the negation. Only a real date is taken over.
  db::Value geburtstag;
  if (!rs.Get(std::size_t{3}, geburtstag) && geburtstag.kind() == db::Value::Kind::Date)
    DTPicker_Geburtstag.Value(blisterwoche::Kalenderdatum(geburtstag.number()));
  Combo_Einrichtung.Text(text_aus(rs, 4));
  Combo_Sektion.Text(text_aus(rs, 5));
  Datensatzstatus_anzeigen();
}

// Works for both sources: a double click on a row with a usable number acts like the button for
// the current entry. A click where no record is current adds nothing.
void Input1::grid_DblClick() {
  const db::Recordset& rs = Angezeigte_Quelle();
  if (!pdb::Kundennummer(rs.IsOpen() && !rs.Bof() && !rs.Eof() ? text_aus(rs, 0) : std::string())) return;
  cmd_uebernehme_selektierte_Adr_Click();
}

void Input1::grid_KeyDown(int& KeyCode, int Shift) {
  // Ctrl+F reaches the window's own key test first (it sees the keys of every control).
  (void)Shift;
  // Deleting works on the local file: in the server's view Del does nothing.
  if (KeyCode == 46 && DB_ART == "MDB") Datensaetze_loeschen("EINZEL");
}

// --- The blister week ---

void Input1::Wochentag_Name(double datum) { Wochentag_Text = blisterwoche::Wochentag_Name(datum); }

void Input1::KW_zeigen(year_month_day datum) {
  lbl_KW.Caption(std::to_string(blisterwoche::Kalenderwoche(Tageszahl(datum))));
}

// Stores the date and the weekday of one row, as the controls show them now. Callers must
// therefore set both before they call it.
void Input1::Zeile_speichern(int Index) {
  namespace e = einstellungen;
  e::Einstellung_schreiben(e::Eintrag{e::Patientenkarte, e::Zeile1Datum(Index), ""},
                           blisterwoche::Datumstext(Tageszahl(Zeile1Datum[Index].Value())));
  e::Einstellung_schreiben(e::Eintrag{e::Patientenkarte, e::Zeile1_Wochentag(Index), ""}, Zeile1_Wochentag[Index].Text());
}

// The start day sets the whole week and overwrites weekdays or dates chosen row by row before.
void Input1::txt_DATUM_von_CloseUp() {
  // The rows follow the start day by day, each with its weekday, and the store holds what they show.
  const blisterwoche::Woche w = blisterwoche::Woche_ab(Tageszahl(txt_DATUM_von.Value()));
  for (int k = 0; k < 7; ++k) {
    Zeile1Datum[k].Value(blisterwoche::Kalenderdatum(w.Zeilendatum[static_cast<size_t>(k)]));
    Zeile1_Wochentag[k].Text(w.Wochentag[static_cast<size_t>(k)]);
  }
  blisterwoche::Woche_speichern(w);
  lbl_KW.Caption(std::to_string(w.KW));
}

// A new date in the first row moves the other six with it, while any other row changes alone.
// Adding to the day number crosses months by itself: with 27 February 2025 in row 0, k = 2 gives 1
// March.
void Input1::Zeile1Datum_CloseUp(int Index) {
  const double datum = Tageszahl(Zeile1Datum[Index].Value());
  if (Index == 0) {
    for (int k = 1; k < 7; ++k) {
      Zeile1Datum[k].Value(blisterwoche::Kalenderdatum(datum + k));
      // The name is handed back through the member Wochentag_Text, so it must be used before the
      // next call replaces it.
      Wochentag_Name(datum + k);
      Zeile1_Wochentag[k].Text(Wochentag_Text);
    }
    for (int k = 0; k < 7; ++k) Zeile_speichern(k);
  } else {
    Wochentag_Name(datum);
    Zeile1_Wochentag[Index].Text(Wochentag_Text);
    Zeile_speichern(Index);
  }
  // The week number follows the first row, whichever row was changed.
  KW_zeigen(Zeile1Datum[0].Value());
}

// In the first row a choice is undone: all seven weekdays are named from their dates again. In any
// other row the chosen name stays and is stored, even if it does not match the date.
void Input1::Zeile1_Wochentag_Click(int Index) {
  if (Index == 0) {
    // The first row's weekday always names its date.
    for (int k = 0; k < 7; ++k) {
      Wochentag_Name(Tageszahl(Zeile1Datum[k].Value()));
      Zeile1_Wochentag[k].Text(Wochentag_Text);
    }
    KW_zeigen(txt_DATUM_von.Value());
  }
  // For index 0 the loop runs from 0 to 6, for index 3 only from 3 to 3.
  for (int k = Index == 0 ? 0 : Index; k <= (Index == 0 ? 6 : Index); ++k) Zeile_speichern(k);
}

// --- The transfer list ---

db::Recordset& Input1::Angezeigte_Quelle() { return DB_ART == "SQL" ? Datensaetze_SQL : Datensaetze; }

void Input1::Anzahl_uebernommen_zeigen() {
  lbl_uebernommene_Adressen.Caption(std::to_string(List_uebernommene_Daten.RowCount()));
}

// Appends without looking for duplicates, so taking over the same patient twice gives two rows.
// The count is refreshed even if nothing was added.
void Input1::Eintraege_hinzufuegen(const std::vector<exportliste::Eintrag>& eintraege) {
  for (const auto& e : eintraege) List_uebernommene_Daten.AddRow({e.Nachname, e.Vorname, e.Geburtstag, e.Einrichtung, e.Sektion});
  Anzahl_uebernommen_zeigen();
}

// Before a source has been chosen DB_ART has neither value and nothing is taken over. The kind of
// source goes along with the record set, so the two must name the same one.
void Input1::cmd_uebernehme_alle_Adr_Click() {
  if (DB_ART != "MDB" && DB_ART != "SQL") return;
  Eintraege_hinzufuegen(exportliste::Alle_aus(Angezeigte_Quelle(), DB_ART == "SQL" ? exportliste::Quelle::SQL
                                                                                    : exportliste::Quelle::MDB));
}

void Input1::cmd_uebernehme_selektierte_Adr_Click() {
  if (DB_ART != "MDB" && DB_ART != "SQL") return;
  Eintraege_hinzufuegen(exportliste::Aktueller_aus(
      Angezeigte_Quelle(), DB_ART == "SQL" ? exportliste::Quelle::SQL : exportliste::Quelle::MDB));
}

// A negative index means that no row is selected.
void Input1::cmd_entferne_selektierte_Adr_Click() {
  const int i = List_uebernommene_Daten.SelectedIndex();
  if (i < 0) return;
  List_uebernommene_Daten.RemoveRow(i);
  Anzahl_uebernommen_zeigen();
}

void Input1::cmd_alle_selektierte_Adr_Click() {
  List_uebernommene_Daten.Clear();
  Anzahl_uebernommen_zeigen();
}

// The list control is the only store of the selected patients, so the export reads its cells back
// as text. A missing cell becomes an empty string and the row is kept.
std::vector<exportliste::Eintrag> Input1::Transferliste() {
  std::vector<exportliste::Eintrag> liste;
  auto& l = List_uebernommene_Daten;
  for (int i = 0; i < l.RowCount(); ++i) {
    auto zelle = [&](int s) { return l.Cell(i, s).value_or(std::string()); };
    liste.push_back({zelle(0), zelle(1), zelle(2), zelle(3), zelle(4)});
  }
  return liste;
}

// Takes the card values from the controls, not from the settings, so the export holds what is on
// the screen, including a typed time that was not stored.
exportliste::Kartenwerte Input1::Kartenwerte() {
  exportliste::Kartenwerte k;
  k.Datum_Blisterstart = blisterwoche::Datumstext(Tageszahl(txt_DATUM_von.Value()));
  auto zeiten = Zeitspalten();
  for (int i = 0; i < 5; ++i) k.Zeiten[static_cast<size_t>(i)] = zeiten[static_cast<size_t>(i)]->Text();
  for (int i = 0; i < 7; ++i) {
    k.Zeilendaten[static_cast<size_t>(i)] = blisterwoche::Datumstext(Tageszahl(Zeile1Datum[i].Value()));
    k.Wochentage[static_cast<size_t>(i)] = Zeile1_Wochentag[i].Text();
  }
  k.KW = lbl_KW.Caption();
  return k;
}

// Writes the transfer list and card values to a file in the program's folder under the name the
// user gives.
void Input1::cmd_export_liste_to_csv_Click() {
  Export_Dateiname.clear();
  auto name = forms::InputBox("Bitte geben Sie einen Dateinamen an...\r\r", "Datei speichern", "daten");
  // Cancelling and an empty name both end the export silently, with Export_Dateiname left empty by
  // the line above.
  if (!name || name->empty()) return;
  Export_Dateiname = *name;
  auto g = exportliste::Schreiben(forms::App_Path(), Export_Dateiname, Transferliste(), Kartenwerte());
  Export_Dateipfad = g.pfad;
  Export_geschrieben = g.zeilen;
  // A file that could not be written is said so, never reported as exported.
  if (!g.fehler.empty()) forms::MsgBox(g.fehler, forms::vbExclamation);
  else if (Export_geschrieben) forms::MsgBox("Die Daten wurden nach " + Export_Dateipfad + " exportiert.");
  else forms::MsgBox(std::string(exportliste::Meldung_keine_Daten));
}

// Hands the same data to the main window. Without data or on an error the window stays open with
// its list, so the transfer can be tried again.
void Input1::cmd_export_liste_an_varo_Click() {
  Export_Dateiname = "daten";
  std::string fehler;
  switch (exportliste::Uebergeben(haupt(), forms::App_Path(), Transferliste(), Kartenwerte(), &fehler)) {
    case exportliste::Uebergabe::Uebergeben:
      // Only a successful transfer closes the card. The return follows at once, so nothing touches
      // the window after it is unloaded.
      Unload();
      return;
    case exportliste::Uebergabe::Keine_Daten:
      forms::MsgBox(std::string(exportliste::Meldung_keine_Daten));
      return;
    case exportliste::Uebergabe::Fehler:
      forms::MsgBox(std::string(exportliste::Meldung_Uebergabe_gescheitert) + (fehler.empty() ? "" : "\r\r" + fehler));
      return;
  }
}

// Gives the main window a callback that opens the card, which therefore cannot be opened this way
// before this call. The window is looked up at each call, so the callback holds no reference to
// it.
void Datenkarte_anbinden(frmlabel_queue1& hauptfenster) {
  hauptfenster.Datenkarte_zeigen = [] { forms::Instance<Input1>().Show(forms::vbModeless); };
}

/*
 * Lays out, fills and stores a settings window. The constructor places the controls and connects
 * the handlers; Form_Load then creates the remaining source options and copies the stored settings
 * into the controls. From there on edits live in the controls until the save button writes them
 * back, passes the reconnect period to the main window and closes; Picture4 closes without
 * writing. The backup test stores its own two settings earlier. The server and database fields and
 * the selected profile entry update each other, so the order in which Form_Load fills them
 * matters.
 */
#include "foundation/einstellungen_form.h"

#include <windows.h>

#include <fstream>

#include "base/gdi.h"
#include "base/handle.h"
#include "forms/globals.h"
#include "forms/printer.h"
#include "base/vb_convert.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/hauptfenster.h"
#include "foundation/oberflaeche.h"
#include "foundation/Programm_Update.h"
#include "foundation/passwort.h"
#include "foundation/programm_bezeichnungen.h"
#include "foundation/config.h"
#include "foundation/Datei_oeffnen_speichern_Dialog.h"
#include "foundation/helfer.h"

namespace formen {

namespace {

namespace katalog = ::einstellungen;

constexpr std::uint32_t Feldfarbe = 0x00FFFFFF;

// The label starts 30 below the top of its field and ends at 1420, just short of the field at
// 1440. For the server row, top 420 gives a label at 450 and a field from 1440 to 3600.
void zeile(forms::Label& beschriftung, const char* text, forms::TextBox& feld, double top, double breite) {
  beschriftung.Move(120, top + 30, 1300, 255);
  beschriftung.Caption(text);
  beschriftung.BackStyle(0);
  feld.Move(1440, top, breite, 285);
  feld.BackColor(Feldfarbe);
}

// A row of the query: the keyword of the statement, then the name of what the field holds.
void zeile(forms::Label& wort, const char* text, forms::TextBox& feld, double top, double breite,
           forms::Label& name, const char* name_text) {
  zeile(wort, text, feld, top, breite);
  // Has to follow the call above, which makes the label 1300 wide. The keyword now ends at 640,
  // the name runs from 660 to 1420, and the field still starts at 1440.
  wort.Width(520);
  name.Move(660, top + 30, 760, 255);
  name.Caption(name_text);
  name.BackStyle(0);
}

void gruppe(forms::Label& l, const char* text, double top) {
  l.Move(120, top, 3300, 255);
  l.Caption(text);
  l.BackStyle(0);
  l.SetFont({"MS Sans Serif", 8.25, true, false, false});
}

// Shared by Check_online_upd and Check_debug, so a change of the text shows at both boxes.
constexpr const char* Spalten_mit_Bilddaten = "Zeigt derzeit in der Liste ebenfalls Spalten mit den Bild Daten mit an.";

// Form_Load and the save both take the path from here and so read and write the same file in the
// program's folder.
std::string Spaltendatei() { return forms::App().Path() + "\\" + std::string(katalog::Datei_Spalten_SQL); }

// Gives the number of the box's state as text, "1" for a checked box, which Zustand_setzen can
// read back.
std::string Zustand(const forms::CheckBox& c) { return std::to_string(c.Value()); }

// A check box takes the whole-number value of its stored text; other text leaves it unchecked.
void Zustand_setzen(forms::CheckBox& c, const katalog::Eintrag& e) {
  // Only 1 and 2 are passed on. A stored 0 does not clear the box, so the function counts on a box
  // that is still unchecked, as it is when Form_Load fills a new form.
  const double v = vb::Val(katalog::Einstellung_roh(e));
  if (v == 1 || v == 2) c.Value(static_cast<int>(v));
}

}  // namespace

// Coordinates are in twips, 1440 to the inch, so 15 make one pixel at 96 dpi. No stored setting is
// read here; that is left to Form_Load.
einstellungen::einstellungen() {
  Caption("Einstellungen");
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(2);
  BackColor(0x00F0E8E0);
  Move(0, 0, 11010, 8000);

  // The title bar: four pictures in the title colour.
  {
    // Each picture starts where the one before it ends, and the widths 3600 + 2400 + 2400 + 2610
    // add up to the form's width of 11010. A change to one width has to be carried into the lefts
    // after it.
    struct { forms::PictureBox* bild; double left, width; } titel[] = {
        {&Picture6, 0, 3600}, {&Picture7, 3600, 2400}, {&Picture8, 6000, 2400}, {&Picture1, 8400, 2610}};
    for (const auto& t : titel) {
      t.bild->Move(t.left, 0, t.width, 375);
      t.bild->BorderStyle(0);
      t.bild->BackColor(0x00800000);
    }
  }
  Label_1.Move(120, 60, 3000, 255);
  Label_1.Caption("Konfiguration");
  Label_1.BackStyle(0);
  Label_1.ForeColor(0x00FFFFFF);
  Label_1.SetFont({"MS Sans Serif", 8.25, true, false, false});
  // The window has no border and therefore no close button of its own; this small box in the title
  // bar takes that part and closes without saving.
  Picture4.Move(2280, 90, 200, 200);
  Picture4.BorderStyle(0);
  Picture4.BackColor(0x002828C8);

  FrameAnbindung.Move(120, 480, 5760, 7200);
  FrameAnbindung.Caption("Schnittstelle");
  // Element 0 of the option array. Elements 1 to 4 do not exist yet at this point; Form_Load
  // creates them.
  Option_Anbindung[0].Move(120, 240, 2400, 255);
  Option_Anbindung[0].Caption("Lokale Orvessa XML Datei");
  Option_Anbindung[0].Visible(false);
  Picture_Anbindung_SQL_Default.Move(5040, 615, 450, 255);
  Picture_Anbindung_SQL_Default.BorderStyle(0);
  Picture_Anbindung_SQL_Default.Visible(false);

  // The panels share one rectangle and start hidden. Option_Anbindung_Click shows the one that
  // belongs to the chosen source.
  for (auto* panel : {&pic_sql, &Picture_mdb, &Picture_csv, &picture_xml}) {
    panel->Move(120, 600, 5520, 4200);
    panel->BorderStyle(0);
    panel->Visible(false);
  }

  // The database panel.
  zeile(Label_server, "Server", txt_server, 420, 2160);
  cmd_inst_sql_driver.Move(3660, 405, 1800, 315);
  cmd_inst_sql_driver.Caption("Treiber neu installieren");
  zeile(Label_Treiber, "Treiber", txt_DBSQL_Driver, 780, 2160);
  txt_DBSQL_Driver.ToolTipText("z.B. MySQL ");
  // The list of installed drivers lies under the driver field, whose box covers its text: only
  // the list's button shows, at the field's right end.
  Combo1.Move(1440, 765, 2460, 315);
  Combo_txt_server_profil.Move(1440, 1140, 3300, 315);
  cmd_loesche_server_und_tabelle.Move(4800, 1140, 420, 315);
  cmd_loesche_server_und_tabelle.Caption("X");
  cmd_loesche_server_und_tabelle.ForeColor(0x000000FF);
  Picture_sql_abfrage_individuell.Move(0, 1560, 5520, 2400);
  Picture_sql_abfrage_individuell.BorderStyle(0);
  Label_individuell.Move(120, 60, 4000, 255);
  Label_individuell.Caption("individuelle SQL Abfrage (optional):");
  Label_individuell.BackStyle(0);
  zeile(Label_Datenbank, "Datenbank", txt_tabelle, 420, 2000);
  Label_user.Move(3600, 120, 2000, 255);
  Label_user.Caption("Datenbank Benutzer:");
  Label_user.BackStyle(0);
  Label_user.Visible(false);
  txt_user.Move(3600, 420, 1800, 285);
  txt_user.BackColor(Feldfarbe);
  txt_user.ToolTipText("Datenbank Benutzer der Zugriff auf die Datenbank erhalten darf");
  zeile(Label_Passwort, "Passwort:", txt_passwort, 780, 2000);
  txt_passwort.PasswordChar('*');
  txt_passwort.ToolTipText("Passwort des Benutzer, der auf die Datenbank zugreifen soll sofern benötigt");
  // The query reads as it is sent: Select <fields> from <table> where <condition>.
  zeile(Label_Select, "Select", txt_spalte, 1140, 3900, Label_Felder, "Felder:");
  txt_spalte.ToolTipText(
      "Hier kommen alle abzufragenden Felder/Spalten der Tabelle (z.B. ID,Name,Vorname,Ort,etc.). Keine Eingabe läd "
      "alle verfügbaren Felder (Select * from)");
  zeile(Label_from, "from", txt_tabelle_der_DB, 1500, 3000, Label_Tabelle, "Tabelle");
  txt_tabelle_der_DB.ToolTipText(
      "zu ladene Tabelle der Datenbank in der die abzufragenden Felder drin stehen. Keine Eingabe verwendet "
      "standardmaäßig Tabelle [label_queue] ");
  zeile(Label_where, "where", txt_Bedingung, 1860, 3900, Label_Bedingung, "Bedingung");
  // One help text for the condition fields of both the database panel and the Access panel.
  const char* bedingung_hilfe =
      "Eingabe optional (z.B.: Nachname like '%Musterman%' um nur Datensätze anzuzeigen welche irgend etwas von "
      "Musterman im Feld Nachname enthalten)";
  txt_Bedingung.ToolTipText(bedingung_hilfe);

  // The Access panel.
  zeile(Label_DateiMDB, "Access Datei:", txt_Imput_DateiMDB, 120, 3500);
  Command2.Move(5000, 120, 420, 285);
  Command2.BorderStyle(1);
  Command2.ToolTipText("Import Datei auswählen...");
  zeile(Label_passwortMDB, "Passwort", txt_passwortMDB, 480, 2000);
  txt_passwortMDB.PasswordChar('*');
  zeile(Label_tabelleMDB, "Tabelle", txt_tabelleMDB, 840, 3000);
  zeile(Label_SpalteMDB, "Felder", txt_SpalteMDB, 1200, 3900);
  txt_SpalteMDB.ToolTipText("Eingabe optional");
  zeile(Label_BedingungMDB, "Bedingung", txt_BedingungMDB, 1560, 3900);
  txt_BedingungMDB.ToolTipText(bedingung_hilfe);

  // The CSV panel.
  zeile(Label_Datei, "CSV Datei:", txt_Imput_Datei, 120, 3500);
  Cmd_Imput_Datei_waehlen.Move(5000, 120, 420, 285);
  Cmd_Imput_Datei_waehlen.BorderStyle(1);
  Cmd_Imput_Datei_waehlen.ToolTipText("Import Datei auswählen...");
  zeile(Label_Trennzeichen, "Trennzeichen", txt_csv_Trennzeichen, 480, 600);
  Check_erste_zeile_enthaelt_SpaltenName.Move(120, 900, 5000, 255);
  Check_erste_zeile_enthaelt_SpaltenName.Caption("Erste Zeile enthält Spaltenbezeichnung");
  Check_erste_zeile_enthaelt_SpaltenName.ToolTipText(
      "Nach Möglichkeit sollte die erte Zeile der CSV Datei die Spaltenüberschriften enthalten und dann dieser Haken "
      "hier aktiviert werden. Dann lassen sich leichter Textvariablen in den Layouts verwalten.");
  Check_Variablen_in_Grossbuchstaben_konvertieren.Move(120, 1200, 5000, 255);
  Check_Variablen_in_Grossbuchstaben_konvertieren.Caption("Variablen in Grossbuchstaben konvertieren");
  Check_Variablen_in_Grossbuchstaben_konvertieren.ToolTipText("Standard Wert: deaktiviert.");
  Check_Leereichnen_filtern_csv.Move(120, 1500, 5000, 255);
  Check_Leereichnen_filtern_csv.Caption("Leerzeichnen rausfiltern");

  txt_xml_pfad.Move(120, 120, 3900, 285);

  // Below the source panels, whichever is shown.
  Picture_Bilder_quelle.Move(120, 4920, 5520, 1200);
  Picture_Bilder_quelle.BorderStyle(0);
  Label_Bilder_quelle.Move(120, 60, 4000, 255);
  Label_Bilder_quelle.Caption("Einstellungen  Bilder (Quelle, Daten Art)");
  Label_Bilder_quelle.BackStyle(0);
  Label_Bilder_quelle.SetFont({"MS Sans Serif", 8.25, true, false, false});
  Picture_Anbindung_Bilder_quelle_Default.Move(4920, 45, 450, 255);
  Picture_Anbindung_Bilder_quelle_Default.BorderStyle(0);
  Label_Layoutspalte.Move(120, 420, 5300, 255);
  Label_Layoutspalte.Caption("Spalte die Dateiname für benutzerdef. Layout enthält:");
  Label_Layoutspalte.BackStyle(0);
  etiketten_benutzerDefiniertlayout_Spaltenname.Move(120, 720, 3000, 285);
  etiketten_benutzerDefiniertlayout_Spaltenname.BackColor(Feldfarbe);
  etiketten_benutzerDefiniertlayout_Spaltenname.ToolTipText(
      "Wenn in diesem Feld ein gültiger Dateiname eines vorh. Layouts steht, wird bei diesem Datensatz es zu laden.");

  // The general settings, in groups under their labels.
  Frame2.Move(6000, 480, 4890, 7200);
  Frame2.Caption("Allgemeine Programm Einstellungen");
  gruppe(Label_Drucker, "Standard Drucker", 300);
  Combo_Drucker_Auswahl.Move(120, 555, 4620, 315);
  gruppe(Label_Schriftart, "Standardschriftart", 960);
  Combo_Schriftart.Move(120, 1215, 4620, 315);
  gruppe(Label_Verbinden, "Automatisches Verbinden", 1620);
  // The check box ends at 4200 and the minutes field runs from 4220 to 4740, level with the right
  // end of the 4620 wide fields. The field stays hidden until a period is set or the box is
  // checked.
  Check_DB_auto_reconnect.Move(120, 1875, 4080, 255);
  Check_DB_auto_reconnect.Caption("Datenbank automatisch aktualisieren nach  Minuten:");
  DB_auto_reconnect.Move(4220, 1860, 520, 285);
  DB_auto_reconnect.BackColor(Feldfarbe);
  DB_auto_reconnect.Visible(false);
  Label4.Move(360, 2145, 3500, 255);
  Label4.Caption("(nur unter Windows funktionsfähig)");
  Label4.BackStyle(0);
  gruppe(Label_Browser, "Firefox Browser", 2520);
  Command1.Move(4290, 2505, 450, 255);
  Command1.BorderStyle(0);
  txt_mozilla.Move(120, 2790, 4620, 285);
  txt_mozilla.BackColor(Feldfarbe);
  gruppe(Label_Datensicherung, "Datensicherung", 3180);
  Picture3.Move(4290, 3165, 450, 255);
  Picture3.BorderStyle(0);
  Label_Zielordner.Move(120, 3480, 1300, 255);
  Label_Zielordner.Caption("Dasi Zielordner:");
  Label_Zielordner.BackStyle(0);
  txt_dasi_ziel_verz.Move(1440, 3450, 3300, 285);
  txt_dasi_ziel_verz.BackColor(Feldfarbe);
  Check_dasi.Move(120, 3810, 2800, 255);
  Check_dasi.Caption("Bei Programmende durchführen?");
  cmd_dasi.Move(3820, 3780, 920, 315);
  cmd_dasi.Caption("&Test");
  gruppe(Label_diverses, "diverses", 4260);
  Check_online_upd.Move(120, 4530, 4620, 255);
  // The run of blanks is the gap for txt_update_intervall. Intervall_in_die_Luecke looks for the
  // first three blanks in a row, so a new caption needs a run at least that long with text after
  // it.
  Check_online_upd.Caption("Keine Online Updates alle           Programmstarts suchen");
  Check_online_upd.ToolTipText(Spalten_mit_Bilddaten);
  // A provisional place. Intervall_in_die_Luecke moves the field into the measured gap, and where
  // it cannot measure, the field stays here.
  txt_update_intervall.Move(2400, 4515, 420, 285);
  txt_update_intervall.BackColor(Feldfarbe);
  txt_update_intervall.ToolTipText("Nach Updates alle X Tage suchen");
  Check_debug.Move(120, 4860, 4620, 255);
  Check_debug.Caption("Debug Modus");
  Check_debug.ToolTipText(Spalten_mit_Bilddaten);
  // Two lines: the caption is wider than the frame.
  Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen.Move(120, 5190, 4620, 420);
  Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen.Caption(
      "Suchfenster: Spaltenbezeichnung nicht aus Datenquelle auslesen");
  Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen.ToolTipText(
      "Wenn aktivert, wird im Suchfenster die Auswahl der Suchspalte nicht ausgelesen und angezeigt und ermöglicht "
      "die Eingabe von eigenen Suchspalten");
  // Checked: the program does not force running copies of itself to end at exit.
  Check_taskkill.Move(120, 5640, 4620, 255);
  Check_taskkill.Caption("\"alle Fenster schließen\" bei Exit deaktivieren");
  Check_taskkill.ToolTipText(
      "Mit dierser Option wird beim beenden das schließen aller Fenster nicht erzwungen (Taskkill deaktiv) Bei Win 7 "
      "bitte kein Taskkill Befehl nutzen");

  // The frame is hidden, yet NOT_auto_convert_layouts is still filled by Form_Load and written by
  // the save, so a stored 1 or 2 survives saving.
  Frame_Layoutfelder.Move(11400, 480, 5000, 600);
  Frame_Layoutfelder.Visible(false);
  NOT_auto_convert_layouts.Move(120, 240, 4700, 255);
  NOT_auto_convert_layouts.Caption("Alte Layouts nicht an neue Feldnamen anpassen (bei OrvessaVer. < 2.8.20)");

  // This bar lies below the form height of 8000 set above. Form_Load raises the height to 8835,
  // which is 8355 + 480, the bar's lower edge.
  picture_Status_Leiste_unten.Move(0, 8355, 11010, 480);
  picture_Status_Leiste_unten.BorderStyle(0);
  picture_Status_Leiste_unten.BackColor(0x00808080);
  cmd_SPEICHERN_exit.Move(9480, 60, 1400, 360);
  cmd_SPEICHERN_exit.BorderStyle(0);
  cmd_update.Move(120, 60, 1400, 360);
  cmd_update.BorderStyle(0);

  // The handlers are connected after the last property is set, so none of the settings above can
  // run them.
  cmd_SPEICHERN_exit.on.Click = [this] { cmd_SPEICHERN_exit_Click(); };
  Picture4.on.Click = [this] { Picture4_Click(); };
  for (auto* bild : {&Picture1, &Picture6, &Picture8})
    bild->on.MouseDown = [this](int Button, int, double, double) { Titelleiste_MouseDown(Button); };
  // One handler serves the whole array, including the elements that Form_Load adds later, and gets
  // the element's number.
  Option_Anbindung.on.Click = [this](int Index) { Option_Anbindung_Click(Index); };
  Check_DB_auto_reconnect.on.Click = [this] { Check_DB_auto_reconnect_Click(); };
  DB_auto_reconnect.on.Change = [this] { DB_auto_reconnect_Change(); };
  Combo_txt_server_profil.on.Click = [this] { Combo_txt_server_profil_Click(); };
  // A profile entry holds server and database together, so a change in either field rebuilds the
  // entry through the same handler.
  txt_server.on.Change = [this] { Server_Profil_Change(); };
  txt_tabelle.on.Change = [this] { Server_Profil_Change(); };
  cmd_loesche_server_und_tabelle.on.Click = [this] { cmd_loesche_server_und_tabelle_Click(); };
  Combo1.on.Click = [this] { Combo1_Click(); };
  cmd_inst_sql_driver.on.Click = [this] { cmd_inst_sql_driver_Click(); };
  Picture_Anbindung_SQL_Default.on.Click = [this] { Picture_Anbindung_SQL_Default_Click(); };
  Picture_Anbindung_Bilder_quelle_Default.on.Click = [this] { Picture_Anbindung_Bilder_quelle_Default_Click(); };
  Command1.on.Click = [this] { Command1_Click(); };
  Cmd_Imput_Datei_waehlen.on.Click = [this] { Cmd_Imput_Datei_waehlen_Click(); };
  Command2.on.Click = [this] { Command2_Click(); };
  Picture3.on.Click = [this] { Picture3_Click(); };
  cmd_dasi.on.Click = [this] { cmd_dasi_Click(); };
  cmd_update.on.Click = [this] { cmd_update_Click(); };
}

einstellungen::~einstellungen() = default;

// The order of the steps counts. The options have to be loaded before one of them is selected, and
// the server and database fields are filled before the profile list, so that their change handler
// cannot write over a stored profile.
void einstellungen::Form_Load() {
  // The list reaches from 1440 to 3900 and the field from 1440 to 3600. With the list behind, its
  // last 300 twips stay free, and that is where its button is.
  Combo1.ZOrder(1);  // under the driver field
  // The source options beside the hidden XML option (element 0).
  static const struct { int nr; const char* text; double left, width; } optionen[] = {
      {1, "SQL Connect zu Datenbank", 120, 2300}, {2, "CSV Datei", 2460, 1000},
      {3, "Access Datei", 3480, 1250}, {4, "keine", 4760, 800}};
  // The code below and the save use elements 1 to 4 by number, so the numbers in this table have
  // to match the source words used there. A loaded element is made visible explicitly, since
  // element 0 is hidden.
  for (const auto& o : optionen) {
    if (!Option_Anbindung.Load(o.nr)) continue;
    Option_Anbindung[o.nr].Move(o.left, 240, o.width, 255);
    Option_Anbindung[o.nr].Caption(o.text);
    Option_Anbindung[o.nr].Visible(true);
  }

  if (Hauptfenster_vorhanden()) Icon(Hauptfenster().Fenster().Icon());
  // The lower edge of the button bar, 8355 + 480; with less height the save button would be cut
  // off.
  Height(8835);
  for (auto* panel : {&pic_sql, &Picture_mdb, &Picture_csv, &picture_xml}) panel->Move(120, 600);
  Picture_Anbindung_SQL_Default.ZOrder(0);  // in the head of the database panel, over it
  oberflaeche::Knopfbild_malen(cmd_SPEICHERN_exit, "Speichern");
  oberflaeche::Knopfbild_malen(cmd_update, "Update");
  for (auto* knopf : {&Cmd_Imput_Datei_waehlen, &Command2}) oberflaeche::Knopfbild_malen(*knopf, "...");
  for (auto* knopf : {&Picture_Anbindung_SQL_Default, &Picture_Anbindung_Bilder_quelle_Default, &Command1, &Picture3})
    oberflaeche::Knopfbild_malen(*knopf, "Std.");
  // Done here rather than in the constructor because it measures with the check box's window and
  // font.
  Intervall_in_die_Luecke();
  oberflaeche::Fenster_abrunden(*this, 12);

  txt_server.Text(katalog::Einstellung_roh(katalog::txt_server));
  txt_user.Text(katalog::Einstellung_roh(katalog::txt_user));
  txt_passwort.Text(katalog::Passwort_lesen(katalog::txt_passwort));
  txt_tabelle.Text(katalog::Einstellung_roh(katalog::txt_tabelle));
  txt_tabelle_der_DB.Text(katalog::Einstellung_roh(katalog::txt_tabelle_der_DB));
  txt_Bedingung.Text(katalog::Einstellung_roh(katalog::txt_Bedingung));
  txt_DBSQL_Driver.Text(katalog::Einstellung_lesen(katalog::txt_DBSQL_Driver));

  // The field list: the lines of txt_spalte_SQL joined without a separator.
  {
    // A missing file ends the loop at once and leaves the field empty. Because lines are joined
    // bare, "ID," and "Name" become "ID,Name", while "ID" and "Name" would become "IDName"; the
    // commas have to be in the file.
    std::ifstream in(Spaltendatei(), std::ios::binary);
    std::string alles, z;
    while (in && std::getline(in, z)) {
      // Binary mode keeps the CR of a CR LF line end, and getline removes only the LF, so the CR
      // has to be taken off here.
      if (!z.empty() && z.back() == '\r') z.pop_back();
      alles += z;
    }
    txt_spalte.Text(alles);
  }

  oberflaeche::Schriftarten_auflisten(Combo_Schriftart);
  Combo_Schriftart.Text(katalog::Einstellung_lesen(katalog::Combo_Schriftart));

  // Eight profile entries; the stored ones go in while the first entry is selected.
  Combo_txt_server_profil.Clear();
  for (int i = 0; i < Profilanzahl; ++i) Combo_txt_server_profil.AddItem("");
  // Selected while the entries are still empty. Should this raise Click, the handler finds no ">>"
  // and leaves the server and database fields alone; with the stored entries already in place, the
  // first profile would replace both.
  Combo_txt_server_profil.ListIndex(0);
  for (int i = 0; i < Profilanzahl; ++i)
    Combo_txt_server_profil.List(i, config::INI_lesen(katalog::Einstellungen, katalog::Combo_txt_server_profil(i)));

  // A stored printer is shown even when it is no longer installed.
  {
    auto& system = forms::print_system();
    const std::string standard = system.DefaultPrinterName();
    for (const auto& name : system.PrinterNames()) {
      Combo_Drucker_Auswahl.AddItem(name);
      // The name just added has the index ListCount() - 1. Without a default printer nothing is
      // selected here.
      if (!standard.empty() && name == standard) Combo_Drucker_Auswahl.ListIndex(Combo_Drucker_Auswahl.ListCount() - 1);
    }
    // Comes after the loop so that the stored printer takes precedence over the default one
    // selected there.
    Combo_Drucker_Auswahl.Text(katalog::Einstellung_roh(katalog::Combo_Drucker_Auswahl));
  }

  Zustand_setzen(Check_debug, katalog::DEBUG);
  Zustand_setzen(NOT_auto_convert_layouts, katalog::NOT_auto_convert_layouts);
  NOT_auto_convert_layouts.ToolTipText(
      "Ältere Layouts funktionieren mit der Orvessa Version 2.8.20 unverändert weiter.\r\n"
      "In neueren Orvessa Versionen wurden einige Feldnamen der Dosierung geändert.\r\n"
      "Diese Option konvertiert die Layouts automatisch auf die neuen Feldnamen.");
  Zustand_setzen(Check_dasi, katalog::Check_dasi);
  Zustand_setzen(Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen,
                 katalog::Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen);
  Zustand_setzen(Check_online_upd, katalog::Check_online_upd);
  txt_dasi_ziel_verz.Text(katalog::Einstellung_roh(katalog::txt_dasi_ziel_verz));
  txt_update_intervall.Text(katalog::Einstellung_roh(katalog::txt_update_intervall));
  txt_mozilla.Text(katalog::Einstellung_roh(katalog::txt_mozilla));

  // The last source word in the stored text decides; nothing found (XML included) shows "keine".
  for (int k = 1; k <= 3; ++k) Option_Anbindung[k].Value(false);
  // Set before the stored word is compared, so "keine" remains when none of the words matches.
  Option_Anbindung[4].Value(true);
  const std::string quelle = katalog::Anbindung_Einstellungsform(katalog::Einstellung_roh(katalog::Option_Anbindung));
  // The index is the option's number, and the empty element 0 only keeps the two in step. The save
  // has the same table; the words must agree or a saved source would not be found again. The
  // comparison starts at 1, so an empty result matches nothing.
  static const char* woerter[] = {"", "SQL", "CSV", "MDB", "KEINE"};
  for (int k = 1; k <= 4; ++k)
    if (quelle == woerter[k]) Option_Anbindung[k].Value(true);

  {
    const std::string xml = katalog::Einstellung_roh(katalog::txt_xml_pfad);
    txt_xml_pfad.Text(xml.empty() ? "label_queue.xml" : xml);
  }
  etiketten_benutzerDefiniertlayout_Spaltenname.Text(
      katalog::Einstellung_roh(katalog::etiketten_benutzerDefiniertlayout_Spaltenname));

  txt_Imput_Datei.Text(katalog::Einstellung_roh(katalog::txt_Imput_Datei));
  const std::string trenn = katalog::Einstellung_roh(katalog::txt_csv_Trennzeichen);
  // Nothing stored shows ";", and the next save then writes that semicolon as the setting.
  txt_csv_Trennzeichen.Text(trenn.empty() ? ";" : trenn);
  Zustand_setzen(Check_erste_zeile_enthaelt_SpaltenName, katalog::Check_erste_zeile_enthaelt_SpaltenName);
  Zustand_setzen(Check_Variablen_in_Grossbuchstaben_konvertieren,
                 katalog::Check_Variablen_in_Grossbuchstaben_konvertieren);
  Zustand_setzen(Check_Leereichnen_filtern_csv, katalog::Check_Leereichnen_filtern_csv);

  txt_passwortMDB.Text(katalog::Passwort_lesen(katalog::txt_passwortMDB));
  txt_tabelleMDB.Text(katalog::Einstellung_roh(katalog::txt_tabelleMDB));
  txt_Imput_DateiMDB.Text(katalog::Einstellung_roh(katalog::txt_Imput_DateiMDB));
  txt_SpalteMDB.Text(katalog::Einstellung_roh(katalog::txt_SpalteMDB));
  txt_BedingungMDB.Text(katalog::Einstellung_roh(katalog::txt_BedingungMDB));

  // An empty period means that automatic reconnecting is off; there is no separate stored switch.
  // The box and the field's visibility are therefore derived from the text: "5" gives a checked
  // box and a visible field, an empty text neither.
  const std::string minuten = katalog::Einstellung_roh(katalog::DB_auto_reconnect);
  DB_auto_reconnect.Text(minuten);
  Check_DB_auto_reconnect.Value(minuten.empty() ? 0 : 1);
  DB_auto_reconnect.Visible(!minuten.empty());

  Zustand_setzen(Check_taskkill, katalog::Check_taskkill);

  // The installed ODBC drivers that name the files they open, such as "(*.mdb)".
  HKEY offen = nullptr;
  // If the key cannot be opened, the list stays empty and the driver name can still be typed into
  // the field.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ODBC\\ODBCINST.INI", 0, KEY_READ, &offen) == ERROR_SUCCESS) {
    const base::Key schluessel(offen);
    char name[256];
    // Runs until the enumeration reports anything but success, normally that there are no more
    // subkeys. A name such as "Microsoft Access Driver (*.mdb)" passes the filter, while "SQL
    // Server" does not.
    for (DWORD i = 0; RegEnumKeyA(schluessel.get(), i, name, 255) == ERROR_SUCCESS; ++i)
      if (std::string(name).find("(*.") != std::string::npos) Combo1.AddItem(name);
  }
}

// Writes the controls back under the same keys that Form_Load reads, so a new setting needs a line
// in both methods. There is no check of the input here; the texts are stored as they were typed.
void einstellungen::cmd_SPEICHERN_exit_Click() {
  using katalog::Einstellung_schreiben;
  using katalog::Passwort_schreiben;
  Einstellung_schreiben(katalog::txt_server, txt_server.Text());
  // Without a selected entry the stored profiles are left as they are. Otherwise the whole list is
  // written, not just the selected entry, and an entry that the list cannot supply is stored as
  // empty.
  if (Combo_txt_server_profil.ListIndex() >= 0)
    for (int i = 0; i < Profilanzahl; ++i)
      config::INI_schreiben(katalog::Einstellungen, katalog::Combo_txt_server_profil(i),
                            Combo_txt_server_profil.List(i).value_or(""));
  Einstellung_schreiben(katalog::txt_user, txt_user.Text());
  // Passwords are kept protected for the Windows user, never in the clear.
  Passwort_schreiben(katalog::txt_passwort, txt_passwort.Text());
  Einstellung_schreiben(katalog::txt_tabelle, txt_tabelle.Text());
  Einstellung_schreiben(katalog::txt_tabelle_der_DB, txt_tabelle_der_DB.Text());
  Einstellung_schreiben(katalog::txt_Bedingung, txt_Bedingung.Text());
  Einstellung_schreiben(katalog::txt_DBSQL_Driver, txt_DBSQL_Driver.Text());
  {
    // The old file is replaced as a whole. Binary mode writes the CR LF unchanged; in text mode
    // Windows would add a second CR. Form_Load strips this line end again, so the field comes back
    // with the same text.
    std::ofstream out(Spaltendatei(), std::ios::binary | std::ios::trunc);
    out << txt_spalte.Text() << "\r\n";
  }
  Einstellung_schreiben(katalog::Combo_Drucker_Auswahl, Combo_Drucker_Auswahl.Text());
  Einstellung_schreiben(katalog::DEBUG, Zustand(Check_debug));
  Einstellung_schreiben(katalog::NOT_auto_convert_layouts, Zustand(NOT_auto_convert_layouts));
  Einstellung_schreiben(katalog::Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen,
                        Zustand(Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen));
  Einstellung_schreiben(katalog::Check_dasi, Zustand(Check_dasi));
  Einstellung_schreiben(katalog::txt_dasi_ziel_verz, txt_dasi_ziel_verz.Text());
  Einstellung_schreiben(katalog::Check_online_upd, Zustand(Check_online_upd));
  Einstellung_schreiben(katalog::txt_update_intervall, txt_update_intervall.Text());
  Einstellung_schreiben(katalog::Combo_Schriftart, Combo_Schriftart.Text());
  Einstellung_schreiben(katalog::txt_mozilla, txt_mozilla.Text());
  // Has to stay equal to the table in Form_Load, with the word at the number of its option.
  static const char* woerter[] = {"", "SQL", "CSV", "MDB", "KEINE"};
  for (int k = 1; k <= 4; ++k)
    if (Option_Anbindung[k].Value()) Einstellung_schreiben(katalog::Option_Anbindung, woerter[k]);
  // A fixed value, not taken from a control, so each save sets this setting to 0.
  Einstellung_schreiben(katalog::Option_Bilder_quelle, "0");
  // The column of the records' own layouts is written too: the queue reads it on every load.
  Einstellung_schreiben(katalog::etiketten_benutzerDefiniertlayout_Spaltenname,
                        etiketten_benutzerDefiniertlayout_Spaltenname.Text());

  Einstellung_schreiben(katalog::txt_Imput_Datei, txt_Imput_Datei.Text());
  Einstellung_schreiben(katalog::txt_csv_Trennzeichen, txt_csv_Trennzeichen.Text());
  Einstellung_schreiben(katalog::Check_erste_zeile_enthaelt_SpaltenName, Zustand(Check_erste_zeile_enthaelt_SpaltenName));
  Einstellung_schreiben(katalog::Check_Leereichnen_filtern_csv, Zustand(Check_Leereichnen_filtern_csv));
  Einstellung_schreiben(katalog::Check_Variablen_in_Grossbuchstaben_konvertieren,
                        Zustand(Check_Variablen_in_Grossbuchstaben_konvertieren));

  Passwort_schreiben(katalog::txt_passwortMDB, txt_passwortMDB.Text());
  Einstellung_schreiben(katalog::txt_tabelleMDB, txt_tabelleMDB.Text());
  Einstellung_schreiben(katalog::txt_Imput_DateiMDB, txt_Imput_DateiMDB.Text());
  Einstellung_schreiben(katalog::txt_BedingungMDB, txt_BedingungMDB.Text());
  Einstellung_schreiben(katalog::txt_SpalteMDB, txt_SpalteMDB.Text());

  // The text is stored even when it cannot serve as a period: "70000" is written, but the
  // conversion gives no value and the running window keeps its period. An empty field counts as 0
  // and passes 0 on, whereas "5" takes effect at once, without a restart.
  Einstellung_schreiben(katalog::DB_auto_reconnect, DB_auto_reconnect.Text());
  // A period that does not fit 16 bits leaves the main window's period as it was.
  if (auto m = vb::CInt(vb::Val(DB_auto_reconnect.Text())); m && Hauptfenster_vorhanden())
    Hauptfenster().AUTO_DB_CONNECT_TIME = *m;
  Einstellung_schreiben(katalog::Check_taskkill, Zustand(Check_taskkill));
  // Comes last because the lines above still read the controls.
  Unload();
}

// Leaves without writing, so edits since opening are dropped, except backup settings that
// cmd_dasi_Click has already stored.
void einstellungen::Picture4_Click() { Unload(); }

// Stands in for the system title bar, which the borderless window lacks. Other mouse buttons do
// nothing.
void einstellungen::Titelleiste_MouseDown(int Button) {
  if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
}

// The chosen panel is shown and the other two source panels are hidden, since they lie on the same
// spot. Element 0 ends in the default branch and changes nothing.
void einstellungen::Option_Anbindung_Click(int Index) {
  switch (Index) {
    case 1:
      pic_sql.Visible(true);
      Picture_Anbindung_SQL_Default.Visible(true);
      Picture_sql_abfrage_individuell.Visible(true);
      Picture_csv.Visible(false);
      Picture_mdb.Visible(false);
      break;
    case 2:
      Picture_csv.Visible(true);
      Picture_Anbindung_SQL_Default.Visible(false);
      pic_sql.Visible(false);
      Picture_mdb.Visible(false);
      break;
    case 3:
      Picture_mdb.Visible(true);
      pic_sql.Visible(false);
      Picture_csv.Visible(false);
      break;
    case 4:
      // With no source there is nothing to set, so the shared area stays blank; the block for
      // pictures and layouts below it is not affected.
      Picture_mdb.Visible(false);
      pic_sql.Visible(false);
      Picture_csv.Visible(false);
      break;
    default:
      break;
  }
}

// Unchecking also empties the period, because the empty text is what gets stored as "off".
// Checking only reveals the field; if no number is entered, the setting stays off.
void einstellungen::Check_DB_auto_reconnect_Click() {
  if (Check_DB_auto_reconnect.Value() == forms::vbChecked) {
    DB_auto_reconnect.Visible(true);
  } else {
    DB_auto_reconnect.Visible(false);
    DB_auto_reconnect.Text("");
  }
}

// The counterpart of Check_DB_auto_reconnect_Click. Deleting the last character unchecks the box
// and hides the field. Both handlers give the same result for an empty text, so one setting off
// the other settles there instead of going round.
void einstellungen::DB_auto_reconnect_Change() {
  const bool leer = DB_auto_reconnect.Text().empty();
  Check_DB_auto_reconnect.Value(leer ? 0 : 1);
  DB_auto_reconnect.Visible(!leer);
}

// Splits an entry of the form that Server_Profil_Change builds. For "<<srv>> db" the ">>" is at 5,
// so the database starts at 5 + 3 = 8 and is "db"; the server has 10 - 2 - 5 = 3 characters from
// position 2, "srv".
void einstellungen::Combo_txt_server_profil_Click() {
  const std::string t = Combo_txt_server_profil.Text();
  // An entry without a server counts as free, and choosing it empties both fields.
  if (t.find("<<>>") != std::string::npos) {
    txt_server.Text("");
    txt_tabelle.Text("");
    return;
  }
  const auto p = t.find(">>");
  // An entry never filled has no ">>"; it leaves the fields as they are.
  if (p == std::string::npos) return;
  // The 3 skips ">>" and the blank. The size test keeps substr from throwing when the text ends
  // right after ">>".
  const std::string datenbank = p + 3 <= t.size() ? t.substr(p + 3) : std::string();
  if (datenbank.empty()) return;
  // "<<" server ">> " database
  const std::ptrdiff_t laenge = static_cast<std::ptrdiff_t>(t.size()) - static_cast<std::ptrdiff_t>(datenbank.size()) - 5;
  // The 5 covers "<<", ">>" and the blank. The length is computed signed because an entry without
  // "<<" can make it negative: ">> db" gives 5 - 2 - 5 = -2 and so an empty server.
  const std::string server = laenge > 0 ? t.substr(2, static_cast<size_t>(laenge)) : std::string();
  // Setting the server changes the selected entry through Server_Profil_Change, which for a moment
  // pairs the new server with the old database. That does no harm because both parts were copied
  // out beforehand, and the next line completes the entry.
  txt_server.Text(server);
  txt_tabelle.Text(datenbank);
}

// Keeps the selected entry in step with the two fields while they are edited. The entry is changed
// only in the list; the settings file gets it with the save.
void einstellungen::Server_Profil_Change() {
  if (Combo_txt_server_profil.ListIndex() < 0) Combo_txt_server_profil.ListIndex(0);
  // Read again after the selection, because an empty list may have nothing to select. That is the
  // case while Form_Load fills the fields before adding the entries.
  const int i = Combo_txt_server_profil.ListIndex();
  if (i >= 0) Combo_txt_server_profil.List(i, "<<" + txt_server.Text() + ">> " + txt_tabelle.Text());
}

// Frees the selected entry but does not remove it, so the list keeps its length. Emptying the
// fields afterwards leads Server_Profil_Change to the same "<<>> " text. The stored profile
// changes only when the window is saved.
void einstellungen::cmd_loesche_server_und_tabelle_Click() {
  if (Combo_txt_server_profil.ListIndex() < 0) Combo_txt_server_profil.ListIndex(0);
  const int i = Combo_txt_server_profil.ListIndex();
  if (i >= 0) Combo_txt_server_profil.List(i, "<<>> ");
  txt_server.Text("");
  txt_tabelle.Text("");
}

// The list's own text is covered by the driver field, so the choice has to be copied there. The
// tooltip shows a name that is too long for the field.
void einstellungen::Combo1_Click() {
  txt_DBSQL_Driver.Text(Combo1.Text());
  txt_DBSQL_Driver.ToolTipText(Combo1.Text());
}

// Picks the installer in the program's folder, puts the matching driver name into the field and
// starts the installer. The 5.1 package is preferred to the older one; with neither present, the
// 5.1 names stay and are used for the download.
void einstellungen::cmd_inst_sql_driver_Click() {
  const std::string treiber_51 = "MySQL ODBC 5.1 Driver";
  const std::string installer_51 = "mysql-connector-odbc-5.1.6-win32.msi";
  txt_DBSQL_Driver.Text(treiber_51);
  std::string installer = installer_51;
  std::string ordner = forms::App().Path();
  // The path of a drive's root, such as "C:\", already ends in a backslash, and a second one must
  // not be added.
  if (ordner.empty() || ordner.back() != '\\') ordner += '\\';
  auto vorhanden = [](const std::string& pfad) { return GetFileAttributesA(pfad.c_str()) != INVALID_FILE_ATTRIBUTES; };
  if (vorhanden(ordner + installer_51)) {
    txt_DBSQL_Driver.Text(treiber_51);
  } else if (vorhanden(ordner + "myodbc_2_50_39_nt.exe")) {
    // File and driver name change together, since the older package is entered under a different
    // driver name than 5.1.
    installer = "myodbc_2_50_39_nt.exe";
    txt_DBSQL_Driver.Text("MySQL");
  }
  forms::MsgBox("Starte nun MySQL Treiber Installation \rSollte Die Installation nicht automatisch starten, führen Sie "
                "das Setup manuell über den vorhandenen Start Menu Eintrag oder rufen Sie den Installer " +
                    ordner + installer + " selbst auf.",
                forms::vbOKOnly);
  // The installer is opened by the shell with its path as one parameter.
  if (oberflaeche::Oeffnen(ordner + installer)) return;
  // Reached only when the installer could not be opened. The download uses the same file name as
  // the attempt before it, so an older package that failed to start is offered again as the older
  // package.
  if (forms::MsgBox("Die Installationsdatei " + ordner + installer + " wurde nicht gefunden. \r\rSoll diese nun "
                    "heruntergelaen werden?\r(Bestätigen Sie die Frage mit JA und führen Sie die Datei nach dem "
                    "Herunterladen bitte aus um die Installation zu starten.)",
                    forms::vbYesNo, " ") == forms::vbYes)
    oberflaeche::Oeffnen(std::string(programm_bezeichnungen::Downloadserver_ORVESSA) + "/orvessadrucker/" + installer);
}

// Fills in server, database and user but leaves the password and the query as they are. Through
// the change handler the selected profile entry takes over the new server and database too.
void einstellungen::Picture_Anbindung_SQL_Default_Click() {
  txt_server.Text(Standardserver);
  txt_tabelle.Text("bz");
  txt_user.Text("duvevozor");
}

void einstellungen::Picture_Anbindung_Bilder_quelle_Default_Click() {
  etiketten_benutzerDefiniertlayout_Spaltenname.Text("Etiketten_Layout");
}

void einstellungen::Command1_Click() { txt_mozilla.Text(Firefox); }

// The file dialogs put the chosen file straight into their fields.
void einstellungen::Cmd_Imput_Datei_waehlen_Click() { dateidialog::Datei_oeffnen_nach_Zweck("DatenimportCSV"); }
void einstellungen::Command2_Click() { dateidialog::Datei_oeffnen_nach_Zweck("DatenimportMDB"); }

void einstellungen::Picture3_Click() { txt_dasi_ziel_verz.Text(Standard_Sicherungsziel); }

// Stores the folder and the check box before the backup starts. Both settings therefore stay
// changed even if the window is then closed through Picture4.
void einstellungen::cmd_dasi_Click() {
  katalog::Einstellung_schreiben(katalog::Check_dasi, Zustand(Check_dasi));
  katalog::Einstellung_schreiben(katalog::txt_dasi_ziel_verz, txt_dasi_ziel_verz.Text());
  oberflaeche::Datensicherung_starten();
}

// Three ways out: without a connection there is only a message, behind a proxy the program file is
// opened for a manual download, and with a direct connection the update window is shown.
void einstellungen::cmd_update_Click() {
  if (!helfer::Online_pruefen()) {
    forms::MsgBox("Bitte eine Internetverbindung herstellen!", forms::vbExclamation, "Online Verbindung");
    return;
  }
  namespace pb = programm_bezeichnungen;
  // Tested after the connection itself, and it ends the method: the update window is not opened
  // behind a proxy.
  if (helfer::Online_ueber_Proxy()) {
    forms::MsgBox(
        "Automatische Programmaktualisierung ist nur über eine direkte Internetverbindung (also keine PROXY "
        "Verbindung) möglich!\r\rEs wird nun die neuere Programmdatei über den Internet Explorer (Proxy muss dort "
        "eingetragen sein) geladen. Speichern Sie diese Datei nach den Download im manuell im Progammverzeichnis: "
        "\r\r" + forms::App().Path(),
        forms::vbExclamation, "Online Verbindung");
    oberflaeche::Oeffnen(pb::Updateserver_1 + pb::Updatepfad_1 + "\\varo.exe");
    return;
  }
  Aktualisierung_zeigen();
}

// The interval field stands in the blanks of "Keine Online Updates alle ... Programmstarts suchen",
// wherever the check box's font puts them.
void einstellungen::Intervall_in_die_Luecke() {
  // Without a window there is no font to measure with, and the field keeps the place given in the
  // constructor.
  HWND box = Check_online_upd.window();
  if (!box) return;
  const std::string text = Check_online_upd.Caption();
  const auto luecke = text.find("   ");
  // If no gap was found, luecke is npos and this search returns npos as well, so the test below
  // catches both cases before either is used as a length.
  const auto nach = text.find_first_not_of(' ', luecke);
  SIZE vor{}, mit{};
  {
    // Measured in the check box's own font; the context goes before the field moves.
    const gdi::WindowDC dc(box);
    if (!dc.get()) return;
    // A fresh device context has the system font selected, whose widths would not fit the caption.
    // Declared after dc, this object is destroyed before it.
    const gdi::Selection schrift(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageA(box, WM_GETFONT, 0, 0)));
    const bool gemessen = luecke != std::string::npos && nach != std::string::npos &&
                          GetTextExtentPoint32A(dc.get(), text.data(), static_cast<int>(luecke), &vor) &&
                          GetTextExtentPoint32A(dc.get(), text.data(), static_cast<int>(nach), &mit);
    // Two widths are compared: the text before the gap, here the 25 characters up to "alle", and
    // the same text with the blanks. Their difference is the gap; if it is not positive, the field
    // is not moved.
    if (!gemessen || mit.cx <= vor.cx) return;
  }
  // The caption starts after the box's mark and a small gap.
  const int anfang = GetSystemMetrics(SM_CXMENUCHECK) + 4;
  // The measurements are in pixels, the controls in twips. With anfang 19, vor.cx 130, mit.cx 163
  // and 15 twips per pixel, the left edge is 120 + 151 * 15 = 2385 and the width 29 * 15 = 435.
  // The field keeps 2 pixels free on either side.
  const double twips = forms::TwipsPerPixel();
  const double links = Check_online_upd.Left() + (anfang + vor.cx + 2) * twips;
  txt_update_intervall.Move(links, txt_update_intervall.Top(), (mit.cx - vor.cx - 4) * twips);
}

// The message appears only when Show reports that the update window could not be shown.
void einstellungen::Aktualisierung_zeigen() {
  if (forms::Instance<Programm_Update>().Show(forms::vbModal)) return;
  forms::MsgBox(
      "Das Programm konnte nicht korrekt aufgerufen werden. Ggf. kann ein Windows Fehler durch aktuelle eine "
      "Programm Neu Installation behoben werden.",
      forms::vbExclamation, " ");
}

}  // namespace formen

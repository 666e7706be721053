#include "foundation/einstellungen_form.h"

#include <fstream>

#include "forms/globals.h"
#include "forms/vb_convert.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/hauptfenster.h"
#include "foundation/oberflaeche.h"
#include "foundation/passwort.h"

namespace formen {

namespace {

namespace katalog = ::einstellungen;

constexpr std::uint32_t Feldfarbe = 0x00FFFFFF;

void zeile(forms::Label& beschriftung, const char* text, forms::TextBox& feld, double top, double breite) {
  beschriftung.Move(120, top + 30, 1300, 255);
  beschriftung.Caption(text);
  beschriftung.BackStyle(0);
  feld.Move(1440, top, breite, 285);
  feld.BackColor(Feldfarbe);
}

std::string Spaltendatei() { return forms::App().Path() + "\\" + std::string(katalog::Datei_Spalten_SQL); }

std::string Zustand(const forms::CheckBox& c) { return std::to_string(c.Value()); }

// A check box takes the whole-number value of its stored text; other text leaves it unchecked.
void Zustand_setzen(forms::CheckBox& c, const katalog::Eintrag& e) {
  const double v = vb::Val(katalog::Einstellung_roh(e));
  if (v == 1 || v == 2) c.Value(static_cast<int>(v));
}

}  // namespace

einstellungen::einstellungen() {
  Caption("Einstellungen");
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(2);
  BackColor(0x00F0E8E0);
  Move(0, 0, 11010, 8000);

  Picture6.Move(0, 0, 11010, 375);
  Picture6.BorderStyle(0);
  Picture6.BackColor(0x00800000);
  Label_1.Move(120, 60, 3000, 255);
  Label_1.Caption("Konfiguration");
  Label_1.BackStyle(0);
  Label_1.ForeColor(0x00FFFFFF);
  Label_1.SetFont({"MS Sans Serif", 8.25, true, false, false});
  Picture4.Move(10680, 90, 200, 200);
  Picture4.BorderStyle(0);
  Picture4.BackColor(0x002828C8);

  FrameAnbindung.Move(120, 480, 6600, 7200);
  FrameAnbindung.Caption("Schnittstelle");
  Option_Anbindung[0].Move(120, 240, 2400, 255);
  Option_Anbindung[0].Caption("Lokale Orvessa XML Datei");
  Option_Anbindung[0].Visible(false);

  for (auto* panel : {&pic_sql, &Picture_mdb, &Picture_csv}) {
    panel->Move(120, 600, 6360, 4200);
    panel->BorderStyle(0);
    panel->Visible(false);
  }
  zeile(Label_server, "Server", txt_server, 120, 3000);
  zeile(Label_Treiber, "Treiber", txt_DBSQL_Driver, 480, 3000);
  txt_DBSQL_Driver.ToolTipText("z.B. MySQL ");
  Picture_sql_abfrage_individuell.Move(0, 900, 6360, 3200);
  Picture_sql_abfrage_individuell.BorderStyle(0);
  Label_individuell.Move(120, 60, 4000, 255);
  Label_individuell.Caption("individuelle SQL Abfrage (optional):");
  Label_individuell.BackStyle(0);
  zeile(Label_Datenbank, "Datenbank", txt_tabelle, 420, 2000);
  txt_user.Move(3600, 420, 2000, 285);
  txt_user.ToolTipText("Datenbank Benutzer der Zugriff auf die Datenbank erhalten darf");
  zeile(Label_Passwort, "Passwort:", txt_passwort, 780, 2000);
  txt_passwort.PasswordChar('*');
  txt_passwort.ToolTipText("Passwort des Benutzer, der auf die Datenbank zugreifen soll sofern benötigt");
  zeile(Label_Select, "Select", txt_spalte, 1140, 4600);
  txt_spalte.ToolTipText(
      "Hier kommen alle abzufragenden Felder/Spalten der Tabelle (z.B. ID,Name,Vorname,Ort,etc.). Keine Eingabe läd "
      "alle verfügbaren Felder (Select * from)");
  zeile(Label_from, "from", txt_tabelle_der_DB, 1500, 3000);
  txt_tabelle_der_DB.ToolTipText(
      "zu ladene Tabelle der Datenbank in der die abzufragenden Felder drin stehen. Keine Eingabe verwendet "
      "standardmaäßig Tabelle [label_queue] ");
  zeile(Label_where, "where", txt_Bedingung, 1860, 4600);
  const char* bedingung_hilfe =
      "Eingabe optional (z.B.: Nachname like '%Musterman%' um nur Datensätze anzuzeigen welche irgend etwas von "
      "Musterman im Feld Nachname enthalten)";
  txt_Bedingung.ToolTipText(bedingung_hilfe);

  zeile(Label_DateiMDB, "Access Datei:", txt_Imput_DateiMDB, 120, 4600);
  zeile(Label_passwortMDB, "Passwort", txt_passwortMDB, 480, 2000);
  txt_passwortMDB.PasswordChar('*');
  zeile(Label_tabelleMDB, "Tabelle", txt_tabelleMDB, 840, 3000);
  zeile(Label_SpalteMDB, "Felder", txt_SpalteMDB, 1200, 4600);
  txt_SpalteMDB.ToolTipText("Eingabe optional");
  zeile(Label_BedingungMDB, "Bedingung", txt_BedingungMDB, 1560, 4600);
  txt_BedingungMDB.ToolTipText(bedingung_hilfe);

  zeile(Label_Datei, "CSV Datei:", txt_Imput_Datei, 120, 4600);
  zeile(Label_Trennzeichen, "Trennzeichen", txt_csv_Trennzeichen, 480, 600);
  Check_erste_zeile_enthaelt_SpaltenName.Move(120, 900, 5000, 255);
  Check_erste_zeile_enthaelt_SpaltenName.Caption("Erste Zeile enthält Spaltenbezeichnung");
  Check_Variablen_in_Grossbuchstaben_konvertieren.Move(120, 1200, 5000, 255);
  Check_Variablen_in_Grossbuchstaben_konvertieren.Caption("Variablen in Grossbuchstaben konvertieren");
  Check_Variablen_in_Grossbuchstaben_konvertieren.ToolTipText("Standard Wert: deaktiviert.");
  Check_Leereichnen_filtern_csv.Move(120, 1500, 5000, 255);
  Check_Leereichnen_filtern_csv.Caption("Leerzeichnen rausfiltern");

  Picture_Bilder_quelle.Move(120, 4920, 6360, 900);
  Picture_Bilder_quelle.BorderStyle(0);
  Label_Layoutspalte.Move(120, 60, 6000, 255);
  Label_Layoutspalte.Caption("Spalte die Dateiname für benutzerdef. Layout enthält:");
  Label_Layoutspalte.BackStyle(0);
  etiketten_benutzerDefiniertlayout_Spaltenname.Move(120, 420, 3000, 285);
  etiketten_benutzerDefiniertlayout_Spaltenname.BackColor(Feldfarbe);

  Frame2.Move(6840, 480, 4050, 3000);
  Frame2.Caption("Allgemeine Programm Einstellungen");
  Label_Verbinden.Move(120, 300, 3800, 255);
  Label_Verbinden.Caption("Automatisches Verbinden");
  Label_Verbinden.BackStyle(0);
  Check_DB_auto_reconnect.Move(120, 600, 3200, 255);
  Check_DB_auto_reconnect.Caption("Datenbank automatisch aktualisieren nach  Minuten:");
  DB_auto_reconnect.Move(3360, 585, 500, 285);
  DB_auto_reconnect.BackColor(Feldfarbe);
  DB_auto_reconnect.Visible(false);
  Label_diverses.Move(120, 1080, 3800, 255);
  Label_diverses.Caption("diverses");
  Label_diverses.BackStyle(0);
  Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen.Move(120, 1380, 3800, 255);
  Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen.Caption(
      "Suchfenster: Spaltenbezeichnung nicht aus Datenquelle auslesen");
  Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen.ToolTipText(
      "Wenn aktivert, wird im Suchfenster die Auswahl der Suchspalte nicht ausgelesen und angezeigt und ermöglicht "
      "die Eingabe von eigenen Suchspalten");

  picture_Status_Leiste_unten.Move(0, 8355, 11010, 480);
  picture_Status_Leiste_unten.BorderStyle(0);
  picture_Status_Leiste_unten.BackColor(0x00808080);
  cmd_SPEICHERN_exit.Move(9480, 60, 1400, 360);
  cmd_SPEICHERN_exit.BorderStyle(0);
  cmd_SPEICHERN_exit.ToolTipText("Speichern und schließen");

  cmd_SPEICHERN_exit.on.Click = [this] { cmd_SPEICHERN_exit_Click(); };
  Picture4.on.Click = [this] { Picture4_Click(); };
  Picture6.on.MouseDown = [this](int Button, int, double, double) { Titelleiste_MouseDown(Button); };
  Option_Anbindung.on.Click = [this](int Index) { Option_Anbindung_Click(Index); };
  Check_DB_auto_reconnect.on.Click = [this] { Check_DB_auto_reconnect_Click(); };
  DB_auto_reconnect.on.Change = [this] { DB_auto_reconnect_Change(); };
}

einstellungen::~einstellungen() = default;

void einstellungen::Form_Load() {
  // The source options beside the hidden XML option (element 0).
  static const struct { int nr; const char* text; double left, width; } optionen[] = {
      {1, "SQL Connect zu Datenbank", 120, 2400}, {2, "CSV Datei", 2640, 1200},
      {3, "Access Datei", 3960, 1300}, {4, "keine", 5400, 1000}};
  for (const auto& o : optionen) {
    if (!Option_Anbindung.Load(o.nr)) continue;
    Option_Anbindung[o.nr].Move(o.left, 240, o.width, 255);
    Option_Anbindung[o.nr].Caption(o.text);
    Option_Anbindung[o.nr].Visible(true);
  }

  if (Hauptfenster_vorhanden()) Icon(Hauptfenster().Fenster().Icon());
  Height(8835);
  for (auto* panel : {&pic_sql, &Picture_mdb, &Picture_csv}) panel->Move(120, 600);
  oberflaeche::Knopfbild_malen(cmd_SPEICHERN_exit, "Speichern");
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
    std::ifstream in(Spaltendatei(), std::ios::binary);
    std::string alles, z;
    while (in && std::getline(in, z)) {
      if (!z.empty() && z.back() == '\r') z.pop_back();
      alles += z;
    }
    txt_spalte.Text(alles);
  }

  Zustand_setzen(Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen,
                 katalog::Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen);

  // The last source word in the stored text decides; nothing found (XML included) shows "keine".
  for (int k = 1; k <= 3; ++k) Option_Anbindung[k].Value(false);
  Option_Anbindung[4].Value(true);
  const std::string quelle = katalog::Anbindung_Einstellungsform(katalog::Einstellung_roh(katalog::Option_Anbindung));
  static const char* woerter[] = {"", "SQL", "CSV", "MDB", "KEINE"};
  for (int k = 1; k <= 4; ++k)
    if (quelle == woerter[k]) Option_Anbindung[k].Value(true);

  etiketten_benutzerDefiniertlayout_Spaltenname.Text(
      katalog::Einstellung_roh(katalog::etiketten_benutzerDefiniertlayout_Spaltenname));

  txt_Imput_Datei.Text(katalog::Einstellung_roh(katalog::txt_Imput_Datei));
  const std::string trenn = katalog::Einstellung_roh(katalog::txt_csv_Trennzeichen);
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

  const std::string minuten = katalog::Einstellung_roh(katalog::DB_auto_reconnect);
  DB_auto_reconnect.Text(minuten);
  Check_DB_auto_reconnect.Value(minuten.empty() ? 0 : 1);
  DB_auto_reconnect.Visible(!minuten.empty());
}

void einstellungen::cmd_SPEICHERN_exit_Click() {
  using katalog::Einstellung_schreiben;
  using katalog::Passwort_schreiben;
  Einstellung_schreiben(katalog::txt_server, txt_server.Text());
  Einstellung_schreiben(katalog::txt_user, txt_user.Text());
  // Passwords are kept protected for the Windows user, never in the clear.
  Passwort_schreiben(katalog::txt_passwort, txt_passwort.Text());
  Einstellung_schreiben(katalog::txt_tabelle, txt_tabelle.Text());
  Einstellung_schreiben(katalog::txt_tabelle_der_DB, txt_tabelle_der_DB.Text());
  Einstellung_schreiben(katalog::txt_Bedingung, txt_Bedingung.Text());
  Einstellung_schreiben(katalog::txt_DBSQL_Driver, txt_DBSQL_Driver.Text());
  {
    std::ofstream out(Spaltendatei(), std::ios::binary | std::ios::trunc);
    out << txt_spalte.Text() << "\r\n";
  }
  Einstellung_schreiben(katalog::Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen,
                        Zustand(Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen));
  static const char* woerter[] = {"", "SQL", "CSV", "MDB", "KEINE"};
  for (int k = 1; k <= 4; ++k)
    if (Option_Anbindung[k].Value()) Einstellung_schreiben(katalog::Option_Anbindung, woerter[k]);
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

  Einstellung_schreiben(katalog::DB_auto_reconnect, DB_auto_reconnect.Text());
  // A period that does not fit 16 bits leaves the main window's period as it was.
  if (auto m = vb::CInt(vb::Val(DB_auto_reconnect.Text())); m && Hauptfenster_vorhanden())
    Hauptfenster().AUTO_DB_CONNECT_TIME = *m;
  Unload();
}

void einstellungen::Picture4_Click() { Unload(); }

void einstellungen::Titelleiste_MouseDown(int Button) {
  if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
}

void einstellungen::Option_Anbindung_Click(int Index) {
  switch (Index) {
    case 1:
      pic_sql.Visible(true);
      Picture_sql_abfrage_individuell.Visible(true);
      Picture_csv.Visible(false);
      Picture_mdb.Visible(false);
      break;
    case 2:
      Picture_csv.Visible(true);
      pic_sql.Visible(false);
      Picture_mdb.Visible(false);
      break;
    case 3:
      Picture_mdb.Visible(true);
      pic_sql.Visible(false);
      Picture_csv.Visible(false);
      break;
    case 4:
      Picture_mdb.Visible(false);
      pic_sql.Visible(false);
      Picture_csv.Visible(false);
      break;
    default:
      break;
  }
}

void einstellungen::Check_DB_auto_reconnect_Click() {
  if (Check_DB_auto_reconnect.Value() == forms::vbChecked) {
    DB_auto_reconnect.Visible(true);
  } else {
    DB_auto_reconnect.Visible(false);
    DB_auto_reconnect.Text("");
  }
}

void einstellungen::DB_auto_reconnect_Change() {
  const bool leer = DB_auto_reconnect.Text().empty();
  Check_DB_auto_reconnect.Value(leer ? 0 : 1);
  DB_auto_reconnect.Visible(!leer);
}

}  // namespace formen

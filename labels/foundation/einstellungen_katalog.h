// Every section and key of config.ini that the label program reads or writes, with the default a
// reader puts in place of an empty value. Readers go through Einstellung_lesen so that a default
// is the same wherever the key is read.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace einstellungen {

inline constexpr std::string_view Einstellungen = "Einstellungen";
inline constexpr std::string_view Datenimport = "Datenimport";
inline constexpr std::string_view Suche = "Suche";
inline constexpr std::string_view Datenfeld_Auswahl = "designer_Datenfeld_Auswahl";
inline constexpr std::string_view Patientenkarte = "varo_connector_Programmeinstellungen";
inline constexpr std::string_view Programmeinstellungen = "Programmeinstellungen";

struct Eintrag {
  std::string_view Abschnitt;
  std::string_view Schluessel;
  std::string_view Vorgabe;  // what a reader uses for an empty value; empty: the empty text itself
};

// Section Einstellungen: data source and SQL connection
inline constexpr Eintrag Option_Anbindung{Einstellungen, "Option_Anbindung", ""};
inline constexpr Eintrag txt_server{Einstellungen, "txt_server", ""};
inline constexpr Eintrag txt_user{Einstellungen, "txt_user", "duvevozor"};
inline constexpr Eintrag txt_passwort{Einstellungen, "txt_passwort", ""};
inline constexpr Eintrag txt_tabelle{Einstellungen, "txt_tabelle", "bz"};
inline constexpr Eintrag txt_tabelle_der_DB{Einstellungen, "txt_tabelle_der_DB", "label_queue"};
inline constexpr Eintrag txt_Bedingung{Einstellungen, "txt_Bedingung", ""};
inline constexpr Eintrag txt_DBSQL_Driver{Einstellungen, "txt_DBSQL_Driver", "MySQL ODBC 5.1 Driver"};
inline constexpr Eintrag etiketten_benutzerDefiniertlayout_Spaltenname{
    Einstellungen, "etiketten_benutzerDefiniertlayout_Spaltenname", "Etiketten_Layout"};
// Access data source
inline constexpr Eintrag txt_Imput_DateiMDB{Einstellungen, "txt_Imput_DateiMDB", ""};
inline constexpr Eintrag txt_passwortMDB{Einstellungen, "txt_passwortMDB", ""};
// The password that the word "DEPOT_BESTELL_DB" in txt_passwortMDB stands for.
inline constexpr Eintrag txt_passwortMDB_DEPOT_BESTELL_DB{Einstellungen, "txt_passwortMDB_DEPOT_BESTELL_DB", "Tova"};
inline constexpr Eintrag txt_tabelleMDB{Einstellungen, "txt_tabelleMDB", ""};
inline constexpr Eintrag txt_BedingungMDB{Einstellungen, "txt_BedingungMDB", ""};
inline constexpr Eintrag txt_SpalteMDB{Einstellungen, "txt_SpalteMDB", ""};  // empty: all columns
// XML data source (no longer offered in the settings form)
inline constexpr Eintrag txt_xml_pfad{Einstellungen, "txt_xml_pfad", ""};
inline constexpr Eintrag txt_xml_pfad_bilder{Einstellungen, "txt_xml_pfad_bilder", ""};
inline constexpr Eintrag Option_Bilder_quelle{Einstellungen, "Option_Bilder_quelle", "0"};
inline constexpr Eintrag von_rest{Einstellungen, "von_rest", "0"};
inline constexpr Eintrag bis_rest{Einstellungen, "bis_rest", "0"};
// Program settings
inline constexpr Eintrag Combo_Drucker_Auswahl{Einstellungen, "Combo_Drucker_Auswahl", ""};
inline constexpr Eintrag Combo_Schriftart{Einstellungen, "Combo_Schriftart", "MS Sans Serif"};
inline constexpr Eintrag DEBUG{Einstellungen, "DEBUG", ""};
inline constexpr Eintrag NOT_auto_convert_layouts{Einstellungen, "NOT_auto_convert_layouts", ""};
inline constexpr Eintrag Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen{
    Einstellungen, "Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen", ""};
inline constexpr Eintrag Check_dasi{Einstellungen, "Check_dasi", ""};
inline constexpr Eintrag txt_dasi_ziel_verz{Einstellungen, "txt_dasi_ziel_verz", ""};
inline constexpr Eintrag Check_online_upd{Einstellungen, "Check_online_upd", ""};
inline constexpr Eintrag txt_update_intervall{Einstellungen, "txt_update_intervall", "15"};
inline constexpr Eintrag intervall_aktuell{Einstellungen, "intervall_aktuell", "0"};
inline constexpr Eintrag intervall{Einstellungen, "intervall", ""};
inline constexpr Eintrag DB_auto_reconnect{Einstellungen, "DB_auto_reconnect", ""};  // empty: off
inline constexpr Eintrag Check_taskkill{Einstellungen, "Check_taskkill", ""};
inline constexpr Eintrag txt_mozilla{Einstellungen, "txt_mozilla", ""};
inline constexpr Eintrag Hauptfenster_Breite{Einstellungen, "Hauptfenster_Breite", ""};
inline constexpr Eintrag cmd_layout_oeffnen_PFAD{Einstellungen, "cmd_layout_oeffnen_PFAD", ""};
inline constexpr Eintrag Dateipfad_frmlabel_queue1_Layout_oeffnen{Einstellungen, "Dateipfad_frmlabel_queue1_Layout_oeffnen", ""};
inline constexpr Eintrag DRUCK_Option_Druck_Auswahl{Einstellungen, "DRUCK_Option_Druck_Auswahl", "0"};
inline constexpr Eintrag DRUCK_txt_anzahl_exemplare{Einstellungen, "DRUCK_txt_anzahl_exemplare", "1"};
inline constexpr Eintrag DRUCK_letzterDrucker{Einstellungen, "DRUCK_letzterDrucker", ""};
inline constexpr Eintrag Layout_Name{Einstellungen, "Layout_Name", ""};
// Where the program fetches its updates; tests and test installations point them elsewhere.
// Empty: the edition's built-in servers.
inline constexpr Eintrag Updateserver_1{Einstellungen, "Updateserver_1", ""};
inline constexpr Eintrag Updateserver_2{Einstellungen, "Updateserver_2", ""};
// Section Datenimport (CSV data source)
inline constexpr Eintrag txt_Imput_Datei{Datenimport, "txt_Imput_Datei", ""};
inline constexpr Eintrag txt_csv_Trennzeichen{Datenimport, "txt_csv_Trennzeichen", ""};  // the settings form shows ";"
inline constexpr Eintrag Check_erste_zeile_enthaelt_SpaltenName{Datenimport, "Check_erste_zeile_enthält_SpaltenName", ""};
inline constexpr Eintrag Check_Leereichnen_filtern_csv{Datenimport, "Check_Leereichnen_filtern_csv", ""};
inline constexpr Eintrag Check_Variablen_in_Grossbuchstaben_konvertieren{
    Datenimport, "Check_Variablen_in_Grossbuchstaben_konvertieren", ""};
// Section Suche
inline constexpr Eintrag Combo_suche_in_Spalte{Suche, "Combo_suche_in_Spalte", ""};
inline constexpr Eintrag txt_Suchstring{Suche, "txt_Suchstring", ""};
// Section designer_Datenfeld_Auswahl
inline constexpr Eintrag List1_text{Datenfeld_Auswahl, "List1_text", ""};
inline constexpr Eintrag List2_text{Datenfeld_Auswahl, "List2_text", ""};
// Section varo_connector_Programmeinstellungen
inline constexpr Eintrag Blisterstart{Patientenkarte, "Blisterstart", ""};
inline constexpr Eintrag Combo_Einrichtung{Patientenkarte, "Combo_Einrichtung", ""};
inline constexpr Eintrag Combo_Sektion{Patientenkarte, "Combo_Sektion", ""};
// Section Programmeinstellungen: the patient data card's database file. DB_PFAD and Arbeitspfad are
// written when the file is made and never read back. The file's password is a password setting
// (foundation/passwort.h); installations that never set one keep the password every earlier
// version used.
inline constexpr Eintrag DB_PFAD{Programmeinstellungen, "DB_PFAD", ""};
inline constexpr Eintrag Arbeitspfad{Programmeinstellungen, "Arbeitspfad", ""};
inline constexpr Eintrag Datenbank_Kennwort{Programmeinstellungen, "Datenbank_Kennwort", "qv8"};

// Keys with a number behind their name.
std::string Combo_txt_server_profil(int nr);   // 0 to 7
std::string Zeile1Datum(int nr);               // 0 to 6
std::string Zeile1_Wochentag(int nr);          // 0 to 6
std::string spalte_zeit(int nr);               // 1 to 5

// Every fixed entry above, for checks over the whole catalogue.
std::span<const Eintrag> Alle();

// The stored text, or the entry's default when it is empty.
std::string Einstellung_lesen(const Eintrag& e);
// The stored text as it is (for readers that have no default of their own).
std::string Einstellung_roh(const Eintrag& e);
bool Einstellung_schreiben(const Eintrag& e, std::string_view wert);

// Files beside config.ini.
inline constexpr std::string_view Datei_Spalten_SQL = "txt_spalte_SQL";
inline constexpr std::string_view Datei_Startlayout = "autoloadLayout_Name.cfg";

// --- What readers make of some values ---

// The data source named in Option_Anbindung: the last source word that the text contains.
// The main window tests XML, SQL, CSV, MDB, KEINE and keeps its source when none is found; the
// settings form tests SQL, CSV, MDB, KEINE and shows KEINE when none is found.
std::string Anbindung_Hauptfenster(std::string_view wert, std::string_view bisher);
std::string Anbindung_Einstellungsform(std::string_view wert);

// The start-up's update counter: the interval (15 for 0 or empty) and the stored count c. When c
// is not below the interval the counter goes back to "0" and the server is checked; otherwise c + 1
// is stored.
struct Updatezaehler {
  bool pruefen;
  std::string neuer_Wert;
};
Updatezaehler Updatezaehler_weiterzaehlen(std::string_view intervall, std::string_view zaehler);

inline constexpr double Hauptfenster_Breite_Vorgabe = 15160;  // twips
double Hauptfenster_Breite_aus(std::string_view wert);       // the stored width only above 5300
int Auto_Aktualisierung_Minuten(std::string_view wert);      // whole minutes, 0 = off
std::string Exemplare_anzeigen(std::string_view wert);       // "1" for 0 or empty

}  // namespace einstellungen

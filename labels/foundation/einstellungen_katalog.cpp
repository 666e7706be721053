/*
 * Connects the catalogue's entries with config.ini and works out what some of the stored texts
 * mean. A read goes from Einstellung_lesen through Einstellung_roh to the INI reader, and the
 * default comes in last, only for an empty result. The interpreting functions further down take
 * text that was already read and touch no file, so plain strings are enough to test them.
 */
#include "foundation/einstellungen_katalog.h"

#include <array>

#include "base/vb_convert.h"
#include "foundation/config.h"

namespace einstellungen {

std::string Combo_txt_server_profil(int nr) { return "Combo_txt_server_profil_" + std::to_string(nr); }
std::string Zeile1Datum(int nr) { return "Zeile1Datum_" + std::to_string(nr); }
std::string Zeile1_Wochentag(int nr) { return "Zeile1_Wochentag_" + std::to_string(nr); }
std::string spalte_zeit(int nr) { return "spalte" + std::to_string(nr) + "_zeit"; }

std::span<const Eintrag> Alle() {
  // Static, because the returned span only points at the array and must stay valid after the call.
  // The list is kept by hand: an entry added to the header but not here escapes every check that
  // runs over Alle().
  static constexpr std::array alle = {
      Option_Anbindung, txt_server, txt_user, txt_passwort, txt_tabelle, txt_tabelle_der_DB, txt_Bedingung,
      txt_DBSQL_Driver, etiketten_benutzerDefiniertlayout_Spaltenname, txt_Imput_DateiMDB, txt_passwortMDB,
      txt_passwortMDB_DEPOT_BESTELL_DB, txt_tabelleMDB, txt_BedingungMDB, txt_SpalteMDB, txt_xml_pfad, txt_xml_pfad_bilder, Option_Bilder_quelle,
      von_rest, bis_rest, Combo_Drucker_Auswahl, Combo_Schriftart, DEBUG, NOT_auto_convert_layouts,
      Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen, Check_dasi, txt_dasi_ziel_verz, Check_online_upd,
      txt_update_intervall, intervall_aktuell, intervall, DB_auto_reconnect, Check_taskkill, txt_mozilla,
      Hauptfenster_Breite, cmd_layout_oeffnen_PFAD, Dateipfad_frmlabel_queue1_Layout_oeffnen,
      DRUCK_Option_Druck_Auswahl, DRUCK_txt_anzahl_exemplare, DRUCK_letzterDrucker, Layout_Name, Updateserver_1,
      Updateserver_2, txt_Imput_Datei, txt_csv_Trennzeichen, Check_erste_zeile_enthaelt_SpaltenName,
      Check_Leereichnen_filtern_csv, Check_Variablen_in_Grossbuchstaben_konvertieren, Combo_suche_in_Spalte,
      txt_Suchstring, List1_text, List2_text, Blisterstart, Combo_Einrichtung, Combo_Sektion,
      DB_PFAD, Arbeitspfad, Datenbank_Kennwort,
  };
  return alle;
}

std::string Einstellung_roh(const Eintrag& e) { return config::INI_lesen(e.Abschnitt, e.Schluessel); }

std::string Einstellung_lesen(const Eintrag& e) {
  std::string v = Einstellung_roh(e);
  // A key that is absent and one stored empty both end here, so clearing a setting brings its
  // default back.
  return v.empty() ? std::string(e.Vorgabe) : v;
}

bool Einstellung_schreiben(const Eintrag& e, std::string_view wert) {
  return config::INI_schreiben(e.Abschnitt, e.Schluessel, wert);
}

namespace {
std::string letztes_Wort(std::string_view wert, std::initializer_list<std::string_view> woerter, std::string_view sonst) {
  std::string gefunden(sonst);
  // No break: the word latest in the list wins, wherever it stands in the text, so "CSV SQL" gives
  // CSV. The search is case-sensitive.
  for (auto w : woerter)
    if (wert.find(w) != std::string_view::npos) gefunden = w;
  return gefunden;
}
}  // namespace

std::string Anbindung_Hauptfenster(std::string_view wert, std::string_view bisher) {
  return letztes_Wort(wert, {"XML", "SQL", "CSV", "MDB", "KEINE"}, bisher);
}

std::string Anbindung_Einstellungsform(std::string_view wert) {
  return letztes_Wort(wert, {"SQL", "CSV", "MDB", "KEINE"}, "KEINE");
}

Updatezaehler Updatezaehler_weiterzaehlen(std::string_view intervall, std::string_view zaehler) {
  double n = vb::Val(intervall);
  // Without this an interval of 0 would be reached by every count.
  if (n == 0) n = 15;
  double c = vb::Val(zaehler);
  // With interval 15, a stored 14 becomes 15 without a check; the next call finds 15, checks and
  // restarts at 0.
  if (c >= n) return {true, "0"};
  return {false, vb::CStr(c + 1)};
}

double Hauptfenster_Breite_aus(std::string_view wert) {
  double w = vb::Val(wert);
  return w > 5300 ? w : Hauptfenster_Breite_Vorgabe;
}

int Auto_Aktualisierung_Minuten(std::string_view wert) { return vb::CInt(vb::Val(wert)).value_or(0); }

std::string Exemplare_anzeigen(std::string_view wert) {
  // Returns the text as stored, not the parsed number.
  return vb::Val(wert) == 0 ? std::string("1") : std::string(wert);
}

}  // namespace einstellungen

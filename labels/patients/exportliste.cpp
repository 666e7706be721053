/*
 * Collects patient records as list entries, writes them with the card's blister week to a CSV file
 * under data\export and has the queue load it. Alle_aus and Aktueller_aus read the entries from a
 * recordset, Inhalt puts the shared week values behind each one, Schreiben stores the text, and
 * Uebergeben points the settings at the file before it refreshes the queue.
 */
#include "patients/exportliste.h"

#include <windows.h>

#include "foundation/einstellungen_katalog.h"
#include "queue/csv_quelle.h"
#include "queue/frmlabel_queue1.h"

namespace exportliste {

namespace {

std::string text(const db::Recordset& rs, std::size_t spalte) {
  db::Value v;
  if (rs.Get(spalte, v)) return {};
  return v.ToText();
}

void anhaengen(std::string& zeile, std::string_view wert) {
  zeile += csv_quelle::Wert_fuer_Datei(wert, Trennzeichen);
  zeile += Trennzeichen;
}

std::string systemtext(DWORD fehler) {
  char puffer[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, fehler, 0, puffer,
                           sizeof puffer, nullptr);
  std::string s(puffer, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s.empty() ? "Fehler " + std::to_string(fehler) : s;
}

}  // namespace

Eintrag Eintrag_aus(const db::Recordset& rs) {
  // Fields are taken by position after the number in column 0, so a query with another column
  // order would fill the wrong ones.
  return Eintrag{text(rs, 1), text(rs, 2), text(rs, 3), text(rs, 4), text(rs, 5)};
}

namespace {
bool ohne_Nummer(const db::Recordset& rs) {
  db::Value id;
  return rs.Get(std::size_t{0}, id) || id.IsNull() || id.ToText().empty();
}
}  // namespace

std::vector<Eintrag> Alle_aus(db::Recordset& rs, Quelle quelle) {
  std::vector<Eintrag> out;
  // A local recordset standing at its end yields nothing even if it has rows. This function leaves
  // the cursor there, so it has to be moved before a second call.
  if (!rs.IsOpen() || rs.RecordCount() == 0 || (quelle == Quelle::MDB && rs.Eof())) return out;
  for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
    // The first local row without a number ends the list, and rows after it are not taken. Server
    // rows are not tested.
    if (quelle == Quelle::MDB && ohne_Nummer(rs)) break;
    out.push_back(Eintrag_aus(rs));
  }
  while (!rs.Eof()) rs.MoveNext();
  return out;
}

std::vector<Eintrag> Aktueller_aus(const db::Recordset& rs, Quelle quelle) {
  if (!rs.IsOpen() || rs.RecordCount() == 0 || rs.Bof() || rs.Eof()) return {};
  if (quelle == Quelle::MDB && ohne_Nummer(rs)) return {};
  return {Eintrag_aus(rs)};
}

// The names follow the order in which Inhalt appends the values from surname to weekdays; a column
// moved here has to move there too.
std::string Kopfzeile() {
  std::string z;
  for (const char* n : {"Nachname", "Vorname", "Geburtstag", "Einrichtung", "Sektion", "Datum_Blisterstart"})
    anhaengen(z, n);
  for (int k = 1; k <= 5; ++k) anhaengen(z, "Spalte" + std::to_string(k) + "-Zeit");
  for (int n = 1; n <= 7; ++n) anhaengen(z, "Zeile" + std::to_string(n) + "-Datum");
  for (int n = 1; n <= 7; ++n) anhaengen(z, "Zeile" + std::to_string(n) + "-WT");
  return z + "\r\n";
}

std::string Inhalt(const std::vector<Eintrag>& liste, const Kartenwerte& werte) {
  std::string out = Kopfzeile();
  for (const Eintrag& e : liste) {
    std::string z;
    for (const std::string* w : {&e.Nachname, &e.Vorname, &e.Geburtstag, &e.Einrichtung, &e.Sektion})
      anhaengen(z, *w);
    anhaengen(z, werte.Datum_Blisterstart);
    for (const auto& w : werte.Zeiten) anhaengen(z, w);
    for (const auto& w : werte.Zeilendaten) anhaengen(z, w);
    for (const auto& w : werte.Wochentage) anhaengen(z, w);
    anhaengen(z, werte.KW);
    out += z + "\r\n";
  }
  return out;
}

bool Dateiname_zulaessig(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Unsigned, because umlauts in Windows-1252 lie above 127 and would be negative as signed char,
  // so the test for control characters would refuse them.
  for (unsigned char c : name)
    if (c < 32 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) return false;
  return true;
}

Geschrieben Schreiben(const std::string& programmordner, std::string_view name, const std::vector<Eintrag>& liste,
                      const Kartenwerte& werte) {
  Geschrieben g;
  const std::string daten = programmordner + "\\data";
  const std::string ordner = daten + "\\export";
  // The parent comes first, since CreateDirectoryA makes only one level. The results are ignored
  // because an existing folder also counts as failure; a folder really missing shows when the file
  // is opened.
  CreateDirectoryA(daten.c_str(), nullptr);
  CreateDirectoryA(ordner.c_str(), nullptr);
  g.pfad = ordner + "\\" + std::string(name) + ".csv";
  if (!Dateiname_zulaessig(name)) {
    g.fehler = "Der Dateiname \"" + std::string(name) + "\" ist kein einfacher Dateiname.";
    return g;
  }
  const std::string inhalt = Inhalt(liste, werte);
  HANDLE f = CreateFileA(g.pfad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    g.fehler = g.pfad + ": " + systemtext(GetLastError());
    return g;
  }
  DWORD geschrieben = 0;
  BOOL ok = WriteFile(f, inhalt.data(), static_cast<DWORD>(inhalt.size()), &geschrieben, nullptr);
  // Fetched before CloseHandle, which could replace the error of the write.
  DWORD fehler = GetLastError();
  if (!CloseHandle(f) && ok) {
    ok = FALSE;
    fehler = GetLastError();
  }
  if (!ok || geschrieben != inhalt.size()) {
    g.fehler = g.pfad + ": " + systemtext(fehler);
    return g;
  }
  // An empty list still replaces the file with the header alone; zeilen tells the caller whether
  // it holds a patient.
  g.zeilen = !liste.empty();
  return g;
}

Uebergabe Uebergeben(frmlabel_queue1& queue, const std::string& programmordner, const std::vector<Eintrag>& liste,
                     const Kartenwerte& werte, std::string* fehler) {
  using namespace einstellungen;
  Geschrieben g = Schreiben(programmordner, "daten", liste, werte);
  if (!g.fehler.empty()) {
    if (fehler) *fehler = g.fehler;
    return Uebergabe::Fehler;
  }
  if (!g.zeilen) return Uebergabe::Keine_Daten;

  bool ok = Einstellung_schreiben(txt_Imput_Datei, g.pfad);
  // With ok on the right, the write runs even after an earlier one failed.
  ok = Einstellung_schreiben(txt_csv_Trennzeichen, Trennzeichen) && ok;
  ok = Einstellung_schreiben(Check_erste_zeile_enthaelt_SpaltenName, "1") && ok;
  ok = Einstellung_schreiben(Check_Leereichnen_filtern_csv, "0") && ok;
  if (!ok) {
    if (fehler) *fehler = "config.ini";
    return Uebergabe::Fehler;
  }
  // The source chosen in the settings comes back as it was, word for word, whatever happens during
  // the one load of the file.
  const std::string vorher = Einstellung_roh(Option_Anbindung);
  // Holds a reference, so vorher has to be declared before it. The destructor also runs when the
  // write of CSV below fails.
  struct Zurueck {
    const std::string& wert;
    ~Zurueck() { Einstellung_schreiben(Option_Anbindung, wert); }
  } zurueck{vorher};
  if (!Einstellung_schreiben(Option_Anbindung, "CSV")) {
    if (fehler) *fehler = "config.ini";
    return Uebergabe::Fehler;
  }
  queue.Anbindung = "CSV";
  queue.cmd_refresh_Click();
  // Set after the refresh, so it is 0 on return whatever the load did.
  queue.AUTO_DB_CONNECT_TIME = 0;
  return Uebergabe::Uebergeben;
}

}  // namespace exportliste

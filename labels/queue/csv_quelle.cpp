#include "queue/csv_quelle.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <new>
#include <set>
#include <sstream>

#include "base/vb_convert.h"
#include "foundation/einstellungen_katalog.h"

namespace csv_quelle {

namespace {

std::string ohne_Anfuehrungszeichen(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
  return s;
}

std::string gross(std::string s) {
  CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

std::string klein(std::string s) {
  CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

bool datei_lesen(const std::string& pfad, std::string& inhalt) {
  std::ifstream in(pfad, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  inhalt = s.str();
  return true;
}

// Header names become column names. A name the record set could not take (empty, or one that is
// there already) gets one it can, so that every value stays in the column of its own heading.
std::vector<std::string> eindeutige_Namen(const std::vector<std::string>& namen) {
  std::set<std::string> vergeben;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < namen.size(); ++i) {
    std::string n = namen[i];
    if (n.empty()) n = "Spalte_" + std::to_string(i + 1);
    std::string kandidat = n;
    for (int k = 2; vergeben.count(klein(kandidat)); ++k) kandidat = n + "_" + std::to_string(k);
    vergeben.insert(klein(kandidat));
    out.push_back(kandidat);
  }
  return out;
}

}  // namespace

Einstellungen Einstellungen_lesen() {
  using namespace einstellungen;
  Einstellungen e;
  e.Datei = Einstellung_roh(txt_Imput_Datei);
  e.Trennzeichen = Einstellung_roh(txt_csv_Trennzeichen);
  e.Leerzeichen_filtern = vb::Val(Einstellung_roh(Check_Leereichnen_filtern_csv)) == 1;
  e.Kopfzeile = vb::Val(Einstellung_roh(Check_erste_zeile_enthaelt_SpaltenName)) == 1;
  e.Grossbuchstaben = vb::Val(Einstellung_roh(Check_Variablen_in_Grossbuchstaben_konvertieren)) == 1;
  return e;
}

std::vector<std::string> Zeilen(std::string_view text) {
  std::vector<std::string> zeilen;
  std::string aktuell;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      zeilen.push_back(std::move(aktuell));
      aktuell.clear();
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      aktuell.push_back(c);
    }
  }
  if (!aktuell.empty()) zeilen.push_back(std::move(aktuell));
  return zeilen;
}

std::vector<std::string> Felder(std::string_view zeile, std::string_view trenn, std::size_t hoechstens) {
  std::vector<std::string> felder;
  if (trenn.empty()) {
    if (hoechstens > 0) felder.emplace_back(zeile);
    return felder;
  }
  std::size_t p = 0;  // just behind the previous separator
  while (felder.size() < hoechstens) {
    std::size_t q = zeile.find(trenn, p);
    if (q == std::string_view::npos) {
      felder.emplace_back(zeile.substr(p));
      break;
    }
    felder.emplace_back(zeile.substr(p, q - p));
    p = q + trenn.size();
  }
  return felder;
}

std::string Wert_fuer_Datei(std::string_view wert, std::string_view trenn) {
  std::string out;
  for (std::size_t i = 0; i < wert.size();) {
    if (!trenn.empty() && wert.substr(i, trenn.size()) == trenn) {
      out += ' ';
      i += trenn.size();
      continue;
    }
    const char c = wert[i++];
    if (c == '\r' || c == '\n') out += ' ';
    else if (c != '"') out += c;
  }
  return out;
}

namespace {

// Fills `rs`, a new record set, and `r` step by step.
void Einlesen(const Einstellungen& e, const std::string& programmordner, db::Recordset& rs, Ergebnis& r) {
  r.Schrittmarke = "CSV -A2";
  if (e.Datei.empty()) {
    r.ausgang = Ausgang::Ladeende;
    return;
  }
  r.Schrittmarke = "CSV -A3";
  if (GetFileAttributesA(e.Datei.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // No file, no rows: the loader shows the empty queue, without a message.
    rs.Open();
    return;
  }

  // First pass: the file's non-empty lines, each closed by a CR. Line feeds inside a line (a file
  // with LF line ends is one such line) become CR LF, so the working copy has the file's lines.
  std::string inhalt;
  if (!datei_lesen(e.Datei, inhalt)) {
    // Nothing of an earlier import is shown as if it were this one.
    r.ausgang = Ausgang::Fehler;
    r.fehler = db::Error{53, "Datei nicht gefunden oder nicht lesbar: " + e.Datei, "csv"};
    return;
  }
  std::string puffer;
  for (std::string& zeile : Zeilen(inhalt)) {
    if (zeile.find('\n') != std::string::npos) {
      std::string mit_crlf;
      for (char c : zeile) {
        if (c == '\n') mit_crlf += "\r\n";
        else mit_crlf += c;
      }
      zeile = std::move(mit_crlf);
    }
    if (!zeile.empty()) puffer += zeile + '\r';
  }
  if (e.Leerzeichen_filtern) {
    std::string gefiltert;
    for (std::size_t i = 0; i < puffer.size(); ++i) {
      if (puffer[i] == ' ' && i + 1 < puffer.size() && puffer[i + 1] == ' ') {
        ++i;
        continue;
      }
      gefiltert += puffer[i];
    }
    puffer = std::move(gefiltert);
  }

  r.Schrittmarke = "CSV -A4";
  const std::string arbeitskopie = "\"" + puffer + "\"\r\n";
  const std::string tmp = programmordner + "\\TEXT.tmp";
  DeleteFileA(tmp.c_str());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << arbeitskopie;  // kept for whoever looks at it; the import goes on from memory
  }
  const std::vector<std::string> zeilen = Zeilen(arbeitskopie);

  r.Schrittmarke = "CSV -A5";
  r.Spaltenliste_neu = true;
  r.Spaltenliste = {"SystemDatum", "SystemZeit", ""};
  const std::string erste = zeilen.empty() ? std::string() : zeilen.front();
  if (e.Kopfzeile) {
    std::vector<std::string> namen = Felder(erste, e.Trennzeichen, Hoechstzahl_Spalten);
    for (auto& n : namen) n = ohne_Anfuehrungszeichen(n);
    namen = eindeutige_Namen(namen);
    for (const auto& n : namen) {
      rs.AppendColumn(n);
      r.Spaltenliste.push_back(e.Grossbuchstaben ? gross(n) : n);
    }
    r.Spaltenanzahl = static_cast<long>(namen.size());
  } else {
    r.Schrittmarke = "CSV -A6";
    for (long i = 1; i <= Hoechstzahl_Spalten; ++i) {
      rs.AppendColumn(std::to_string(i));
      r.Spaltenliste.push_back(std::to_string(i));
    }
    r.Spaltenanzahl = static_cast<long>(Felder(erste, e.Trennzeichen, Hoechstzahl_Spalten).size());
  }

  r.Schrittmarke = "CSV -A7";
  rs.Open();
  for (std::size_t nr = 0; nr < zeilen.size(); ++nr) {
    const std::string& zeile = zeilen[nr];
    if (zeile.empty()) continue;
    const bool kopf = nr == 0 && e.Kopfzeile;
    if (kopf) continue;
    rs.AddNew();
    auto felder = Felder(zeile, e.Trennzeichen, static_cast<std::size_t>(r.Spaltenanzahl));
    for (std::size_t i = 0; i < felder.size(); ++i) {
      std::string wert = ohne_Anfuehrungszeichen(felder[i]);
      if (wert.empty()) wert = " ";
      rs.Set(i, db::Value::Text(std::move(wert)));
    }
  }
  rs.Update();
  r.Schrittmarke = "CSV -A9";
  // The last row stems from the closing quotation mark of the working copy.
  rs.MoveLast();
  rs.Delete();
  rs.MoveFirst();
  r.Schrittmarke = "CSV -A10";
}

}  // namespace

Ergebnis Laden(const Einstellungen& e, const std::string& programmordner, db::Recordset& rs) {
  Ergebnis r;
  db::Recordset neu;
  try {
    Einlesen(e, programmordner, neu, r);
  } catch (const std::bad_alloc&) {
    // A file too large for the memory of the process is not half shown: the queue keeps what it
    // held and the loader reports the failure.
    r.ausgang = Ausgang::Fehler;
    r.Spaltenliste_neu = false;
    r.Spaltenliste.clear();
    r.fehler = db::Error{7, "Nicht genügend Speicher", "csv"};
    return r;
  }
  rs = std::move(neu);
  return r;
}

}  // namespace csv_quelle

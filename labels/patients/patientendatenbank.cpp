/*
 * Creates the local patient database, brings it to its table layout and reads, adds and deletes
 * the patients in it. Datenbankpfad_setzen supplies the location and password that the database
 * calls take, and a newly created file needs Datenbankschema_pruefen before patients can be
 * stored. Most failures come back as a db::Error, which tests as true when something went wrong,
 * so a negated result means success. A search goes through Bedingung for the statement that runs
 * and through Suchtext for the text that is shown.
 */
#include "patients/patientendatenbank.h"

#include <windows.h>

#include <cstdio>

#include "forms/app.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/passwort.h"

namespace patientendatenbank {

namespace {

// An object that is there already: a schema statement for it is passed over. The engine reports
// such statements as refused commands; only its own words for "there already" are tolerated, so that
// a real fault still stops the check.
bool schon_vorhanden(const db::Error& e) {
  // The number and the words must both fit, because these numbers can also stand for other refused
  // statements; Patienten_lesen, for one, uses kErrorsInCommand for an unknown column.
  if (e.Number != db::err::kErrorsInCommand && e.Number != db::err::kUnspecified && e.Number != -2147217897 &&
      e.Number != -2147217887)
    return false;
  return e.Description.find("already exists") != std::string::npos ||
         e.Description.find("duplicate column") != std::string::npos;
}

db::Error oeffnen(const Datei& d, db::Connection& c) { return c.Open(Verbindungstext(d)); }

db::Error zu_lang(const std::string& text) {
  return db::Error{db::err::kInvalidArgument,
                   "Der Text \"" + text + "\" ist länger als " + std::to_string(Hoechstlaenge) + " Zeichen.",
                   "Patienten"};
}

// Runs a lookup by name; true when it finds a row.
bool vorhanden(db::Connection& c, const std::string& sql, const std::string& name) {
  db::Recordset rs;
  if (c.Query(sql, {db::Value::Text(name)}, rs)) return true;  // a failed lookup inserts nothing
  return rs.RecordCount() > 0;
}

// Keeps the first ten characters and sets them between # marks, so the time of day drops out, as
// in #2026-12-30#. Suchtext uses it for display; statements that run bind their dates as values.
std::string Datumstext(double tage) {
  std::string iso = db::IsoDateText(tage);  // "yyyy-mm-dd hh:nn:ss"
  return "#" + iso.substr(0, 10) + "#";
}

bool in_Liste(std::string_view wert, const auto& liste) {
  for (std::string_view w : liste)
    if (w == wert) return true;
  return false;
}

}  // namespace

Datei Datenbankpfad_setzen() {
  Datei d;
  d.pfad = forms::App_Path() + "\\varo_connect.mdb";
  d.kennwort = einstellungen::Passwort_lesen(einstellungen::Datenbank_Kennwort);
  if (d.kennwort.empty()) d.kennwort = std::string(einstellungen::Datenbank_Kennwort.Vorgabe);
  return d;
}

std::string Verbindungstext(const Datei& d) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;" +
         db::ConnectionText({{"Data Source", d.pfad}, {"Jet OLEDB:Database Password", d.kennwort}});
}

Anlegen Datenbank_anlegen(const Datei& d) {
  const std::string ordner = forms::App_Path();
  // Both settings are written before the file is looked for, so they stay changed when the file
  // exists or cannot be made; Meldung_vorhanden tells the user that the path was saved.
  einstellungen::Einstellung_schreiben(einstellungen::DB_PFAD, d.pfad);
  einstellungen::Einstellung_schreiben(einstellungen::Arbeitspfad,
                                       !ordner.empty() && ordner.back() == '\\' ? ordner : ordner + "\\");
  if (GetFileAttributesA(d.pfad.c_str()) != INVALID_FILE_ATTRIBUTES) return Anlegen::Vorhanden;
  db::Catalog katalog;
  return katalog.Create(Verbindungstext(d)) ? Anlegen::Gescheitert : Anlegen::Angelegt;
}

// Each table starts with its ID alone and gains its columns one by one, so a file that lacks a
// single column gets just that one. A table must come before its index and columns. A further
// statement also needs a higher array size here and in the header.
const std::array<std::string_view, 18> Schema = {
    "CREATE TABLE Kunden (ID AUTOINCREMENT)",
    "CREATE INDEX [INDEXNAME] ON Kunden ([ID]) WITH PRIMARY;",
    "ALTER  table Kunden ADD COLUMN Nachname Text(50)",
    "ALTER  table Kunden ADD COLUMN Vorname Text(50)",
    "ALTER  table Kunden ADD COLUMN Geburtstag date ",
    "ALTER  table Kunden ADD COLUMN Einrichtung Text(50)",
    "ALTER  table Kunden ADD COLUMN Sektion Text(50)",
    "ALTER  table Kunden ADD COLUMN timestamp1 TIMESTAMP DEFAULT NOW",
    "CREATE TABLE Einrichtungen (ID AUTOINCREMENT)",
    "CREATE INDEX [INDEXNAME] ON Einrichtungen ([ID]) WITH PRIMARY;",
    "ALTER  table Einrichtungen ADD COLUMN Name Text(50)",
    "CREATE TABLE Sektionen (ID AUTOINCREMENT)",
    "CREATE INDEX [INDEXNAME] ON Sektionen ([ID]) WITH PRIMARY;",
    "ALTER  table Sektionen ADD COLUMN Name Text(50)",
    "ALTER  table Sektionen ADD COLUMN Einrichtung_ID Integer",
    "CREATE TABLE spaltezeit (ID AUTOINCREMENT)",
    "CREATE INDEX [INDEXNAME] ON spaltezeit ([ID]) WITH PRIMARY;",
    "ALTER  table spaltezeit ADD COLUMN Name Text(50)",
};

// There is no transaction around the run, so statements that ran before an error stay in effect; a
// later run passes over them and goes on from there.
db::Error Datenbankschema_pruefen(const Datei& d) {
  db::Connection c;
  if (auto e = oeffnen(d, c)) return e;
  for (std::string_view sql : Schema) {
    db::Error e = c.Execute(sql);
    if (e && !schon_vorhanden(e)) return e;
  }
  return {};
}

db::Error Auswahlliste_laden(const Datei& d, std::string_view tabelle, std::vector<std::string>& namen) {
  // A table name cannot be bound as a value, so it joins the statement only after matching one of
  // the three known names.
  if (tabelle != Einrichtungen && tabelle != Sektionen && tabelle != spaltezeit)
    return db::Error{db::err::kInvalidArgument, "Unbekannte Auswahlliste " + std::string(tabelle), "Patienten"};
  db::Connection c;
  if (auto e = oeffnen(d, c)) return e;
  db::Recordset rs;
  if (auto e = c.Query("select DISTINCT Name from " + std::string(tabelle), rs)) return e;
  // Cleared only once the query has succeeded, so the caller's list survives a failure up to here.
  namen.clear();
  for (; rs.RecordCount() > 0 && !rs.Eof(); rs.MoveNext()) {
    db::Value v;
    if (rs.Get(std::size_t{0}, v) || v.IsNull()) continue;
    namen.push_back(v.ToText());
  }
  return {};
}

// Stores the patient first and the lookup names afterwards. Editing is an insert plus a delete of
// the old row, so an edited patient gets a new number.
db::Error Datensatz_einfuegen(const Datei& d, const Patient& p, Neue_Namen* neu, long ersetzt) {
  for (const std::string* t : {&p.Nachname, &p.Vorname, &p.Einrichtung, &p.Sektion})
    if (t->size() > Hoechstlaenge) return zu_lang(*t);
  for (const std::string& t : p.Zeiten)
    if (t.size() > Hoechstlaenge) return zu_lang(t);

  db::Connection c;
  if (auto e = oeffnen(d, c)) return e;
  // Cuts the time of day off, so day 18000.75 is stored as 18000; a value of another kind than a
  // date becomes null.
  db::Value geburtstag = p.Geburtstag.kind() == db::Value::Kind::Date
                             ? db::Value::Date(static_cast<double>(static_cast<long>(p.Geburtstag.number())))
                             : db::Value();
  if (ersetzt > 0) {
    if (auto e = c.Execute("BEGIN TRANSACTION")) return e;
  }
  // Returns the error that caused the stop; the outcome of the rollback itself is not reported.
  auto abbrechen = [&](db::Error e) {
    if (ersetzt > 0) c.Execute("ROLLBACK");
    return e;
  };
  if (auto e = c.Execute("insert into  Kunden (Nachname,Vorname,Geburtstag,Einrichtung,Sektion) VALUES (?,?,?,?,?)",
                         {db::Value::Text(p.Nachname), db::Value::Text(p.Vorname), geburtstag,
                          db::Value::Text(p.Einrichtung), db::Value::Text(p.Sektion)}))
    return abbrechen(e);
  if (ersetzt > 0) {
    if (auto e = c.Execute("DELETE FROM kunden WHERE ID=?", {db::Value::Number(ersetzt)})) return abbrechen(e);
    if (auto e = c.Execute("COMMIT")) return abbrechen(e);
  }

  // The lookup tables only collect names for the lists; a failure there leaves the patient stored.
  Neue_Namen hinzu;
  // A name that stands in two of the five columns is inserted once, because the second lookup
  // already finds it. Names whose insert failed are not reported as new.
  for (const std::string& zeit : p.Zeiten) {
    if (zeit.empty() || vorhanden(c, "select DISTINCT id from  spaltezeit where Name like ?", zeit)) continue;
    if (!c.Execute("insert into  spaltezeit (Name) VALUES (?)", {db::Value::Text(zeit)})) hinzu.Zeiten.push_back(zeit);
  }
  if (!p.Einrichtung.empty() &&
      !vorhanden(c, "select DISTINCT Name,ID from  Einrichtungen where Name like ?", p.Einrichtung))
    hinzu.Einrichtung = !c.Execute("insert into  einrichtungen (Name) VALUES (?)", {db::Value::Text(p.Einrichtung)});
  if (!p.Sektion.empty() &&
      !vorhanden(c, "select DISTINCT Name,Einrichtung_ID from  Sektionen where Name like ?", p.Sektion))
    hinzu.Sektion = !c.Execute("insert into  Sektionen (Name) VALUES (?)", {db::Value::Text(p.Sektion)});
  if (neu) *neu = std::move(hinzu);
  return {};
}

std::optional<long> Kundennummer(std::string_view text) {
  std::size_t a = text.find_first_not_of(' ');
  std::size_t b = text.find_last_not_of(' ');
  if (a == std::string_view::npos) return std::nullopt;
  text = text.substr(a, b - a + 1);
  // Nine digits give at most 999999999, which fits a 32-bit long, so the sum below cannot
  // overflow. Spaces around the number are gone by now: " 42 " gives 42, while "4 2" and "-5" give
  // nothing.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + (ch - '0');
  }
  if (n <= 0) return std::nullopt;
  return n;
}

db::Error Kundensatz_entfernen(const Datei& d, std::string_view id_text, bool* geloescht) {
  if (geloescht) *geloescht = false;
  auto id = Kundennummer(id_text);
  // Text that is no patient number is not an error: the caller gets success with geloescht still
  // false.
  if (!id) return {};
  db::Connection c;
  if (auto e = oeffnen(d, c)) return e;
  long zeilen = 0;
  if (auto e = c.Execute("DELETE FROM kunden WHERE ID=?", {db::Value::Number(*id)}, &zeilen)) return e;
  if (geloescht) *geloescht = zeilen > 0;
  return {};
}

db::Error Kundensaetze_entfernen(const Datei& d, const std::vector<long>& nummern, long& geloescht) {
  geloescht = 0;
  if (nummern.empty()) return {};
  db::Connection c;
  if (auto e = oeffnen(d, c)) return e;
  db::Error erster;
  for (long id : nummern) {
    long zeilen = 0;
    db::Error e = c.Execute("DELETE FROM Kunden WHERE ID=?", {db::Value::Number(id)}, &zeilen);
    // Keeps the first failure and goes on; deletes that succeeded stay counted and are not undone.
    if (e && !erster) erster = e;
    if (!e) geloescht += zeilen;
  }
  return erster;
}

std::string Suchtext(const Suche& s) {
  std::string spalte = s.spalte.empty() ? "Nachname" : s.spalte;
  std::string t = " where " + spalte + " like '%" + s.wort + "%' ";
  if (!s.datumsspalte.empty())
    t += " AND " + s.datumsspalte + " BETWEEN " + Datumstext(s.von) + " AND " + Datumstext(s.bis) + " ";
  return t;
}

std::optional<std::string> Bedingung(const Suche& s, std::string_view quote_auf, std::string_view quote_zu,
                                     std::vector<db::Value>& werte) {
  std::string spalte = s.spalte.empty() ? "Nachname" : s.spalte;
  // Both column names are checked before werte is touched, so a refused search leaves it as it
  // was.
  if (!in_Liste(spalte, Suchspalten)) return std::nullopt;
  if (!s.datumsspalte.empty() && !in_Liste(s.datumsspalte, Datumsspalten)) return std::nullopt;
  // A joined table's column stays two names: facilities.name is `facilities`.`name`.
  auto name = [&](const std::string& n) {
    std::string out;
    std::size_t p = 0;
    for (;;) {
      // For facilities.name the first round finds the dot at 10 and quotes facilities; the second
      // starts at 11, finds no dot and quotes the rest. With square brackets this gives
      // [facilities].[name].
      std::size_t q = n.find('.', p);
      out += std::string(quote_auf) + n.substr(p, q == std::string::npos ? q : q - p) + std::string(quote_zu);
      if (q == std::string::npos) break;
      out += ".";
      p = q + 1;
    }
    return out;
  };
  std::string t = " where " + name(spalte) + " like ? ";
  // The values must be appended in the order of the ? markers: the pattern, then the start and the
  // end date.
  werte.push_back(db::Value::Text("%" + s.wort + "%"));
  if (!s.datumsspalte.empty()) {
    t += " AND " + name(s.datumsspalte) + " BETWEEN ? AND ? ";
    werte.push_back(db::Value::Date(s.von));
    werte.push_back(db::Value::Date(s.bis));
  }
  return t;
}

db::Error Patienten_lesen(const Datei& d, const std::optional<Suche>& suche, db::Recordset& rs, std::string* abfrage) {
  static constexpr std::string_view kAlle = "Select ID,Nachname,Vorname,Geburtstag,Einrichtung,Sektion,timestamp1 from Kunden ";
  std::string sql(kAlle);
  std::vector<db::Value> werte;
  if (suche) {
    auto bedingung = Bedingung(*suche, "[", "]", werte);
    if (!bedingung)
      return db::Error{db::err::kErrorsInCommand, "Unbekannte Spalte " + suche->spalte, "Patienten"};
    sql += *bedingung;
  }
  // Handed out before the database is opened, so the caller has the text even when opening or the
  // query fails.
  if (abfrage) *abfrage = std::string(kAlle) + (suche ? Suchtext(*suche) : std::string());
  db::Connection c;
  if (auto e = oeffnen(d, c)) return e;
  // Reads into a local record set first, so rs keeps its old records when the query fails.
  db::Recordset neu;
  if (auto e = c.Query(sql, werte, neu)) return e;
  rs = std::move(neu);
  return {};
}

}  // namespace patientendatenbank

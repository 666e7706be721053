/*
 * Loads the label queue from a MySQL table through ODBC and turns settings, field list, search and
 * sort into one query. A load checks the server, connects, reads the highest id, probes one row
 * for the column names, reads the version and then runs the queue query. Laden sets Schrittmarke
 * before each step, so an early return names the step that stopped it. Names are checked and
 * quoted before a query with them runs, and the searched text is bound. Connection and record set
 * belong to the caller, and Laden leaves the connection open.
 */
#include "queue/sql_quelle.h"

#include <algorithm>
#include <fstream>

#include "foundation/einstellungen_katalog.h"
#include "foundation/passwort.h"

namespace sql_quelle {

namespace {

// Allows 1 to 64 bytes. Backtick, blank, quote and semicolon are refused, so Name_quoten can wrap
// the name without escaping anything.
bool plain_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  // Unsigned matters: as signed char an umlaut byte is negative and would fail the 0xC0
  // comparison.
  for (unsigned char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
              c >= 0xC0;  // letters of the code page (umlauts)
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> Feldliste_lesen(const std::string& path, bool& found) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  found = static_cast<bool>(in);
  std::string line;
  while (found && std::getline(in, line)) {
    // Binary mode leaves the "\r" of a Windows line end in place; "id,\r\n" becomes "id,". Empty
    // lines are kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

Einstellungen Einstellungen_roh() {
  using namespace einstellungen;
  Einstellungen e;
  e.server = Einstellung_roh(txt_server);
  e.user = Einstellung_roh(txt_user);
  e.passwort = Passwort_lesen(txt_passwort);
  // Goes through Passwort_lesen, unlike the other keys, which are taken raw.
  e.datenbank = Einstellung_roh(txt_tabelle);
  e.tabelle = Einstellung_roh(txt_tabelle_der_DB);
  e.bedingung = Einstellung_roh(txt_Bedingung);
  e.treiber = Einstellung_roh(txt_DBSQL_Driver);
  return e;
}

// An empty server gets no default: Laden reports it as Server_fehlt. Password and condition may
// stay empty too.
Einstellungen Einstellungen_lesen() {
  Einstellungen e = Einstellungen_roh();
  if (e.user.empty()) e.user = "mqczcxhbn";
  if (e.datenbank.empty()) e.datenbank = "bz";
  if (e.tabelle.empty()) e.tabelle = "label_queue";
  if (e.treiber.empty()) e.treiber = "MySQL ODBC 5.1 Driver";
  return e;
}

std::string Ohne_Rand(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t");
  // Nothing but blanks and tabs; substr with npos as its start would throw.
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

std::string Verbindungstext(const Einstellungen& e) {
  // A setting that is no plain server address never reaches the driver (Laden reports it as missing).
  const auto adresse = db::ParseServerAddress(e.server).value_or(db::ServerAddress{});
  std::vector<std::pair<std::string, std::string>> attr = {{"driver", e.treiber}, {"server", adresse.host}};
  // Without a port in the setting the attribute is left out, not sent empty.
  if (!adresse.port.empty()) attr.emplace_back("port", adresse.port);
  attr.emplace_back("uid", e.user);
  attr.emplace_back("pwd", e.passwort);
  attr.emplace_back("database", e.datenbank);
  return "PROVIDER=MSDASQL;" + db::ConnectionText(attr);
}

// Trims first, so " Größe " passes while a blank inside the name does not.
std::optional<std::string> Name_quoten(std::string_view name) {
  std::string n = Ohne_Rand(name);
  if (!plain_name(n)) return std::nullopt;
  return "`" + n + "`";
}

std::optional<std::string> Spaltenliste_aus(const std::vector<std::string>& zeilen) {
  std::string alles;
  // The lines are joined with a blank, so a comma is the one separator: "Name," and "Vorname" give
  // two items, but "Name" and "Vorname" without a comma become "Name Vorname", which is no plain
  // name.
  for (const auto& z : zeilen) alles += z + " ";
  std::vector<std::string> teile;
  std::size_t start = 0;
  while (start <= alles.size()) {
    std::size_t komma = alles.find(',', start);
    std::string teil = Ohne_Rand(std::string_view(alles).substr(start, komma == std::string::npos ? std::string::npos : komma - start));
    // Empty items are dropped, so "a,,b" gives two columns.
    if (!teil.empty()) teile.push_back(teil);
    if (komma == std::string::npos) break;
    start = komma + 1;
  }
  if (teile.empty()) return std::string(" * ");
  std::string liste;
  for (const auto& t : teile) {
    std::string q;
    if (t == "*") {
      q = "*";
    } else if (auto n = Name_quoten(t)) {
      q = *n;
    } else {
      // One refused item refuses the whole list; the caller gets no shortened one.
      return std::nullopt;
    }
    liste += (liste.empty() ? " " : ", ") + q;
  }
  return liste + " ";
}

Ergebnis Laden(const Einstellungen& e, std::string_view layout_spaltenname, const std::string& feldlisten_datei,
               const std::optional<Suche>& suche, const std::optional<Sortierung>& sortierung,
               db::Connection& verbindung, db::Recordset& rs) {
  Ergebnis r;
  r.Schrittmarke = "SQL -A2";
  // Checked here but reported under "SQL -A4", so a missing server or a failed connection is
  // reported first.
  auto tabelle = Name_quoten(e.tabelle);

  r.Schrittmarke = "SQL -A3";
  // Only a plain host, address or host:port counts as a server; anything else is treated as missing.
  if (!db::ParseServerAddress(e.server)) {
    r.ausgang = Ausgang::Server_fehlt;
    return r;
  }
  if (auto err = verbindung.Open(Verbindungstext(e))) {
    r.ausgang = Ausgang::Fehler;
    r.fehler = err;
    return r;
  }

  r.Schrittmarke = "A2";
  // From here on the previous rows are gone, whatever happens next; the two returns above leave
  // `rs` as it was.
  rs = db::Recordset();
  if (tabelle) {
    db::Recordset hoechste;
    db::Value v;
    // An error counts as true, hence the negations. On an empty table max(id) is NULL and no
    // Number, so max_id stays unset, as it does when the query fails. Neither ends the load.
    if (!verbindung.Query("select  max(id)  from " + *tabelle + " ", hoechste) && !hoechste.Eof() &&
        !hoechste.Get(std::size_t{0}, v) && v.kind() == db::Value::Kind::Number)
      r.max_id = v.number();
  }

  r.Schrittmarke = "SQL -A4";
  if (!tabelle) {
    r.ausgang = Ausgang::Fehler;
    r.fehler = db::Error{db::err::kNoSuchTable, "Der Tabellenname \"" + e.tabelle + "\" ist kein gültiger Name.", "sql"};
    return r;
  }
  {
    db::Recordset probe;
    // Delivers the column names even when the table has no row.
    if (auto err = verbindung.Query("select  *  from  " + *tabelle + "  LIMIT 1  ", probe)) {
      r.ausgang = Ausgang::Fehler;
      r.fehler = err;
      return r;
    }
    for (std::size_t i = 0; i < probe.FieldCount(); ++i) {
      const std::string& name = probe.FieldAt(i).name;
      r.Spaltenliste.push_back(name);
      if (name == layout_spaltenname) r.Layoutspalte = true;
      if (name == "Orvessa_Version") r.Versionsspalte = true;
    }
  }

  if (r.Versionsspalte) {
    r.Schrittmarke = "SQL -A6";
    db::Recordset version;
    // No row ends the load here, but a failed version query is passed over and Version stays
    // unset. A table without the version column skips this block, so being empty does not stop it.
    if (!verbindung.Query("select  Orvessa_Version  from  " + *tabelle + "  LIMIT 1  ", version)) {
      if (version.RecordCount() == 0) {
        r.ausgang = Ausgang::Leere_Tabelle;
        return r;
      }
      db::Value v;
      if (!version.Get(std::size_t{0}, v)) r.Version = v.ToText();
    }
  }

  r.Schrittmarke = "SQL -A7";
  bool gefunden = false;  // a missing file selects every column
  auto zeilen = Feldliste_lesen(feldlisten_datei, gefunden);
  auto felder = Spaltenliste_aus(zeilen);

  // The condition of the settings is the administrator's own SQL. The search and the sort name
  // columns of the table only, and the searched text is a bound value.
  std::string bedingung = Ohne_Rand(e.bedingung).empty() ? std::string() : "(" + e.bedingung + ")";
  std::vector<db::Value> werte;
  std::string suchteil, ordnung;
  // A column that the table does not have fails the query, as the server would.
  auto spalte_quoten = [&](const std::string& spalte) -> std::optional<std::string> {
    // An exact comparison, case included, with the names the probe returned.
    if (std::find(r.Spaltenliste.begin(), r.Spaltenliste.end(), spalte) == r.Spaltenliste.end()) return std::nullopt;
    return Name_quoten(spalte);
  };
  bool spalten_ok = static_cast<bool>(felder);
  if (suche && !suche->spalte.empty()) {
    auto q = spalte_quoten(suche->spalte);
    spalten_ok = spalten_ok && q;
    // The fallback in backticks serves the text in SQL_string; with spalten_ok false the query is
    // not sent.
    suchteil = q.value_or("`" + suche->spalte + "`") + " Like ?";
    // The one "?" above pairs with this one value; "ü" is sent as "%ü%".
    werte.push_back(db::Value::Text("%" + suche->text + "%"));
  }
  if (sortierung && !sortierung->spalte.empty()) {
    auto q = spalte_quoten(sortierung->spalte);
    spalten_ok = spalten_ok && q;
    ordnung = " Order by " + q.value_or("`" + sortierung->spalte + "`") + (sortierung->absteigend ? " DESC " : " ASC ");
  }
  std::string wo;
  if (!bedingung.empty() && !suchteil.empty()) wo = " where " + bedingung + " and " + suchteil;
  else if (!bedingung.empty()) wo = " where " + bedingung;
  else if (!suchteil.empty()) wo = " where " + suchteil;

  // Every row of the table once, in the order asked for.
  std::string feldtext = felder.value_or(std::string());
  // A refused field list goes into SQL_string as written, to show what was asked for.
  if (!felder)
    for (const auto& z : zeilen) feldtext += " " + z + " ";
  r.SQL_Spaltenliste = feldtext;
  r.SQL_string = "select " + feldtext + " from  " + *tabelle + " " + wo + ordnung;
  r.Schrittmarke = "SQL -A8";
  // A refused column stops before the server is asked. Either way `rs` ends closed and `ausgang`
  // stays Weiter, so callers must look at Abfrage_fehlgeschlagen as well.
  if (!spalten_ok || verbindung.Query(r.SQL_string, werte, rs)) {
    r.Abfrage_fehlgeschlagen = true;
    rs = db::Recordset();
  }
  r.Schrittmarke = "A4";
  return r;
}

}  // namespace sql_quelle

/*
 * Turns the stored settings into one select statement, runs it against the database file and hands
 * the rows over only when every step has succeeded. Einstellungen_lesen fills the struct that
 * Laden takes. Laden opens the file, fetches the table's column names and checks the configured,
 * searched and sorted names against them before the statement is put together. Names have to be
 * checked and bracketed because SQL cannot bind them as parameters, whereas the searched text is
 * bound. Leer_laden needs neither settings nor a connection.
 */
#include "queue/mdb_quelle.h"

#include <algorithm>
#include <cctype>

#include "foundation/einstellungen_katalog.h"
#include "foundation/passwort.h"
#include "queue/sql_quelle.h"

namespace mdb_quelle {

namespace {

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// b. The casts matter too: std::tolower is undefined for negative char values, which bytes above
// 127 can be.
bool gleich_ohne_Gross_klein(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A name of the database in brackets; nullopt for a name that brackets cannot hold.
std::optional<std::string> in_Klammern(std::string_view name) {
  // A closing bracket inside the name would end the quoting early, and the rest would be read as
  // SQL.
  if (name.empty() || name.find_first_of("[]\r\n") != std::string_view::npos) return std::nullopt;
  return "[" + std::string(name) + "]";
}

db::Error falscher_Name(const std::string& was, const std::string& name) {
  return db::Error{db::err::kErrorsInCommand, was + " \"" + name + "\" gibt es in der Datenbank nicht.", "mdb"};
}

}  // namespace

Einstellungen Einstellungen_lesen() {
  using namespace einstellungen;
  Einstellungen e;
  e.datei = Einstellung_roh(txt_Imput_DateiMDB);
  e.passwort = Passwort_lesen(txt_passwortMDB);
  if (e.passwort == Kennwort_Alias) {
    // The password the alias stands for is a setting of its own; its first reading stores the
    // value the alias always had, protected like every password.
    e.passwort = Passwort_lesen(txt_passwortMDB_DEPOT_BESTELL_DB);
    // An empty password counts as not set, so clearing this key brings the default back the next
    // time the alias is read.
    if (e.passwort.empty()) {
      e.passwort = std::string(txt_passwortMDB_DEPOT_BESTELL_DB.Vorgabe);
      Passwort_schreiben(txt_passwortMDB_DEPOT_BESTELL_DB, e.passwort);
    }
  }
  e.tabelle = Einstellung_roh(txt_tabelleMDB);
  e.bedingung = Einstellung_roh(txt_BedingungMDB);
  e.spalten = Einstellung_roh(txt_SpalteMDB);
  // Laden trims this to "*", the one entry it accepts without looking up a column.
  if (e.spalten.empty()) e.spalten = " * ";
  return e;
}

std::string Verbindungstext(const Einstellungen& e) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;" +
         db::ConnectionText({{"Data Source", e.datei}, {"Jet OLEDB:Database Password", e.passwort}});
}

Ergebnis Laden(const Einstellungen& e, std::string_view layout_spaltenname,
               const std::optional<sql_quelle::Suche>& suche, const std::optional<sql_quelle::Sortierung>& sortierung,
               db::Recordset& rs) {
  Ergebnis r;
  // The mark is set before each step, so an early return carries the mark of the step that failed.
  r.Schrittmarke = "MDB -A2";
  if (e.datei.empty()) {
    r.ausgang = Ausgang::Server_fehlt;
    return r;
  }
  r.Schrittmarke = "MDB -A3";
  db::Connection verbindung;
  if (auto err = verbindung.Open(Verbindungstext(e))) {
    r.ausgang = Ausgang::Fehler;
    r.fehler = err;
    return r;
  }

  r.Schrittmarke = "MDB -A4";
  auto fehler = [&](db::Error err) {
    r.ausgang = Ausgang::Fehler;
    r.fehler = std::move(err);
    return r;
  };
  // The table's own columns, to check the names of the settings, the search and the sort against.
  const auto tabelle = in_Klammern(e.tabelle);
  if (!tabelle) return fehler(falscher_Name("Die Tabelle", e.tabelle));
  db::Recordset leer;
  // The condition is false for each row, so the result carries the column descriptions but no
  // data.
  if (auto err = verbindung.Query("select * from " + *tabelle + " where 1=0", leer)) return fehler(err);
  std::vector<std::string> spalten;
  for (std::size_t i = 0; i < leer.FieldCount(); ++i) spalten.push_back(leer.FieldAt(i).name);
  // Returns the database's own spelling, not the caller's: "name" finds the column Name and gives
  // [Name].
  auto spalte_quoten = [&](const std::string& name) -> std::optional<std::string> {
    auto it = std::find_if(spalten.begin(), spalten.end(),
                           [&](const std::string& s) { return gleich_ohne_Gross_klein(s, name); });
    if (it == spalten.end()) return std::nullopt;
    return in_Klammern(*it);
  };

  std::string liste;
  // Splits at commas; the <= lets an empty last part through to the check. "A,B" gives A (a=0,
  // b=1), then B (a=2, b=3), and ends at a=4. "A," gives A, then an empty part at a=2, which is
  // refused as an unknown column.
  for (std::size_t a = 0; a <= e.spalten.size();) {
    std::size_t b = std::min(e.spalten.find(',', a), e.spalten.size());
    const std::string teil = sql_quelle::Ohne_Rand(std::string_view(e.spalten).substr(a, b - a));
    std::string gequotet = teil;
    if (teil != "*") {
      auto q = spalte_quoten(teil);
      if (!q) return fehler(falscher_Name("Die Spalte", teil));
      gequotet = *q;
    }
    liste += (liste.empty() ? " " : ", ") + gequotet;
    a = b + 1;
  }
  liste += " ";

  std::vector<db::Value> werte;
  std::string wo;
  // The parentheses keep an "or" in the condition from loosening the search appended with "and".
  if (!sql_quelle::Ohne_Rand(e.bedingung).empty()) wo = " where (" + e.bedingung + ")";
  if (suche && !suche->spalte.empty()) {
    auto q = spalte_quoten(suche->spalte);
    if (!q) return fehler(falscher_Name("Die Spalte", suche->spalte));
    wo += (wo.empty() ? " where " : " and ") + *q + " Like ?";
    // The values must match the question marks in number and order.
    werte.push_back(db::Value::Text("%" + suche->text + "%"));
  }
  std::string ordnung;
  if (sortierung && !sortierung->spalte.empty()) {
    auto q = spalte_quoten(sortierung->spalte);
    if (!q) return fehler(falscher_Name("Die Spalte", sortierung->spalte));
    ordnung = " Order by " + *q + (sortierung->absteigend ? " DESC " : " ASC ");
  }
  r.SQL_string = "select   " + liste + " from " + *tabelle + " " + wo + " " + ordnung;

  db::Recordset neu;
  if (auto err = verbindung.Query(r.SQL_string, werte, neu)) {
    // Once more, as the open that follows the probe would; a second failure goes to the caller.
    if (auto nochmal = verbindung.Query(r.SQL_string, werte, neu)) return fehler(nochmal);
  }
  for (std::size_t i = 0; i < neu.FieldCount(); ++i) {
    r.Spaltenliste.push_back(neu.FieldAt(i).name);
    // This comparison is case-sensitive, unlike the column lookup above.
    if (neu.FieldAt(i).name == layout_spaltenname) r.Layoutspalte = true;
  }
  r.Schrittmarke = "MDB -A7";
  rs = std::move(neu);
  return r;
}

// Builds the rows in memory, defining the column before Open. A step that fails returns its error
// and leaves rs as it was; an empty error means success.
db::Error Leer_laden(db::Recordset& rs) {
  db::Recordset neu;
  if (auto e = neu.AppendColumn("-")) return e;
  if (auto e = neu.Open()) return e;
  for (int i = 0; i < 2; ++i) {
    if (auto e = neu.AddNew()) return e;
    if (auto e = neu.Set(std::size_t{0}, db::Value::Text("-"))) return e;
  }
  if (auto e = neu.Update()) return e;
  rs = std::move(neu);
  return {};
}

}  // namespace mdb_quelle

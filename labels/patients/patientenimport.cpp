#include "patients/patientenimport.h"

#include <utility>
#include <vector>

#include "foundation/einstellungen_katalog.h"

namespace patientenimport {

sql_quelle::Einstellungen Einstellungen_lesen() {
  using namespace einstellungen;
  sql_quelle::Einstellungen e = sql_quelle::Einstellungen_roh();
  // The defaults of the catalogue are the import's; an empty database stays empty.
  for (auto [wert, eintrag] : {std::pair{&e.user, &txt_user}, std::pair{&e.tabelle, &txt_tabelle_der_DB},
                               std::pair{&e.treiber, &txt_DBSQL_Driver}})
    if (wert->empty()) *wert = std::string(eintrag->Vorgabe);
  return e;
}

std::string Meldung_Abfrage(std::string_view abfrage) {
  return "SQL Abfrage: " + std::string(abfrage) +
         " konnte nicht ausgeführt werden. Entweder Verbindungsproblem oder Fehler in der Abfrage.";
}

Ergebnis Laden(const sql_quelle::Einstellungen& e, std::string_view queue_server, const std::string& feldlisten_datei,
               const std::optional<patientendatenbank::Suche>& suche, db::Connection& verbindung, db::Recordset& rs) {
  Ergebnis r;
  if (queue_server.empty() || e.datenbank.empty() || !db::ParseServerAddress(e.server)) {
    r.ausgang = Ausgang::Einstellungen_fehlen;
    return r;
  }
  verbindung.Close();
  if (auto err = verbindung.Open(sql_quelle::Verbindungstext(e))) {
    r.ausgang = Ausgang::Keine_Verbindung;
    r.fehler = err;
    return r;
  }

  // The field list and the table are names of the server, quoted; the fixed condition is the
  // administrator's own SQL; the search is joined to it with "and", its values bound.
  bool gefunden = false;
  auto felder = sql_quelle::Spaltenliste_aus(sql_quelle::Feldliste_lesen(feldlisten_datei, gefunden));
  auto tabelle = sql_quelle::Name_quoten(e.tabelle);
  std::vector<db::Value> werte;
  std::optional<std::string> suchteil = std::string();
  if (suche) suchteil = patientendatenbank::Bedingung(*suche, "`", "`", werte);
  std::string wo;
  const bool bedingung = !sql_quelle::Ohne_Rand(e.bedingung).empty();
  if (bedingung) wo = " where (" + e.bedingung + ")";
  if (suchteil && !suchteil->empty()) {
    // " where <col> like ? ..." joins a fixed condition as " and <col> like ? ...".
    wo += bedingung ? " and" + suchteil->substr(std::string_view(" where").size()) : *suchteil;
  }
  r.Abfrage_SQL = "select  " + felder.value_or(" ? ") + " from  " + tabelle.value_or(e.tabelle) + "  " + wo;
  db::Recordset neu;
  db::Error err;
  if (!felder || !tabelle || !suchteil)
    err = db::Error{db::err::kErrorsInCommand, "Ungültiger Name in der Abfrage", "Patienten"};
  else
    err = verbindung.Query(r.Abfrage_SQL, werte, neu);
  if (err) {
    r.ausgang = Ausgang::Abfrage_fehlgeschlagen;
    r.fehler = err;
    return r;
  }
  rs = std::move(neu);
  return r;
}

}  // namespace patientenimport

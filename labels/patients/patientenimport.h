// The patient data card's view of the patients on the MySQL server the label queue uses: the table of
// the settings with the queue's field list (file txt_spalte_SQL) and fixed condition, narrowed by
// the card's search. The columns must come as number, surname, first name, birthday, facility,
// section, as the transfer list takes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "db/recordset.h"
#include "patients/patientendatenbank.h"
#include "queue/sql_quelle.h"

namespace patientenimport {

// The server settings with the defaults of the card's import (they differ from the queue's own:
// another user when none is set; no database, which refuses the import).
sql_quelle::Einstellungen Einstellungen_lesen();

inline constexpr std::string_view Meldung_Server_fehlt =
    "Bitte in den Einstellungen erst eine Verbindung zu einem Server eintragen";
std::string Meldung_Abfrage(std::string_view abfrage);

enum class Ausgang {
  Geladen,
  Einstellungen_fehlen,  // no server in the queue or no database: the warning and the settings window
  Keine_Verbindung,      // the connection could not be opened: `fehler` holds the driver's text
  Abfrage_fehlgeschlagen,
};
struct Ergebnis {
  Ausgang ausgang = Ausgang::Geladen;
  std::string Abfrage_SQL;  // the query as sent, markers in place of the searched values
  db::Error fehler;
};

// `queue_server` is the queue's server field (empty until the queue loaded from a server or file).
// `rs` is replaced only by a query that succeeds.
Ergebnis Laden(const sql_quelle::Einstellungen& e, std::string_view queue_server, const std::string& feldlisten_datei,
               const std::optional<patientendatenbank::Suche>& suche, db::Connection& verbindung, db::Recordset& rs);

}  // namespace patientenimport

// The Access-file source of the label queue: a table or stored query of a database file read through
// the Access provider (the local database engine, db/local_engine.h), and the empty source, which
// gives the queue a single row holding "-".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/recordset.h"
#include "queue/sql_quelle.h"

namespace mdb_quelle {

struct Einstellungen {
  std::string datei;      // txt_Imput_DateiMDB: the database file
  std::string passwort;   // txt_passwortMDB, the alias already resolved
  std::string tabelle;    // txt_tabelleMDB: table or stored query, no default
  std::string bedingung;  // txt_BedingungMDB: SQL written by the administrator, without "where"
  std::string spalten;    // txt_SpalteMDB: the select list, " * " when empty
};
// Reads the keys of config.ini. The password "DEPOT_BESTELL_DB" (exactly so) stands for the password
// kept under its own key, txt_passwortMDB_DEPOT_BESTELL_DB.
Einstellungen Einstellungen_lesen();
inline constexpr std::string_view Kennwort_Alias = "DEPOT_BESTELL_DB";

enum class Ausgang {
  Weiter,        // the common steps of the loader follow
  Server_fehlt,  // no file set: message, settings window, the load ends
  Fehler,        // error report with `Schrittmarke` (and the driver offer for -2147467259)
};

struct Ergebnis {
  Ausgang ausgang = Ausgang::Weiter;
  std::string Schrittmarke;
  db::Error fehler;
  std::vector<std::string> Spaltenliste;  // the columns of the result, in its order
  bool Layoutspalte = false;              // the per-record layout column is among them
  std::string SQL_string;                 // the queue query as run
};

// The connection text of the Access provider; the values in braces.
std::string Verbindungstext(const Einstellungen& e);

// Runs the branch into `rs`, which is replaced only by a load that succeeds. Table and columns are
// checked against the database's own names and quoted; the searched text is a bound value; the
// condition stays the administrator's SQL.
Ergebnis Laden(const Einstellungen& e, std::string_view layout_spaltenname,
               const std::optional<sql_quelle::Suche>& suche, const std::optional<sql_quelle::Sortierung>& sortierung,
               db::Recordset& rs);

// The empty source: one text column "-" and two rows holding "-", of which the loader's common
// steps delete the second.
db::Error Leer_laden(db::Recordset& rs);

}  // namespace mdb_quelle

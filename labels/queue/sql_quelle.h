// The database source of the label queue: the queue table of the served product's MySQL database,
// read through ODBC. Opens the connection, remembers the table's highest id for the timer, lists
// the table's columns, reads the served product's version and runs the queue query.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/recordset.h"

namespace sql_quelle {

struct Einstellungen {
  std::string server;     // txt_server: host name or address, optionally host:port
  std::string user;       // txt_user, "mqczcxhbn" when empty
  std::string passwort;   // txt_passwort
  std::string datenbank;  // txt_tabelle, "bz" when empty
  std::string tabelle;    // txt_tabelle_der_DB, "label_queue" when empty
  std::string bedingung;  // txt_Bedingung: SQL written by the administrator, without "where"
  std::string treiber;    // txt_DBSQL_Driver, "MySQL ODBC 5.1 Driver" when empty
};
// Reads the keys of config.ini and applies the defaults of the queue's loader.
Einstellungen Einstellungen_lesen();
// The keys as they are stored, for readers with defaults of their own.
Einstellungen Einstellungen_roh();

// What the queue operations add to the query: a search (a column of the queue and a text it
// must contain) and a sort column. The column names are checked against the table's own columns.
struct Suche {
  std::string spalte;
  std::string text;
};
struct Sortierung {
  std::string spalte;
  bool absteigend = false;
};

enum class Ausgang {
  Weiter,         // the common steps of the loader follow
  Server_fehlt,   // no server set: message, settings window, the load ends
  Leere_Tabelle,  // the table has a version column and no row: the load ends silently
  Fehler,         // error report with `Schrittmarke` (and the driver offer for -2147467259)
};

struct Ergebnis {
  Ausgang ausgang = Ausgang::Weiter;
  std::string Schrittmarke;
  db::Error fehler;
  std::vector<std::string> Spaltenliste;  // the table's columns, in its order
  bool Layoutspalte = false;              // the per-record layout column is among them
  bool Versionsspalte = false;
  std::optional<std::string> Version;     // the served product's version, from the first row
  std::optional<double> max_id;           // the table's highest id
  std::string SQL_Spaltenliste;           // the select list of the queue query
  std::string SQL_string;                 // the queue query as run
  bool Abfrage_fehlgeschlagen = false;    // the queue query failed: message, grid without rows
};

// The connection text; every value in braces so that ";" or "}" in it cannot add attributes.
std::string Verbindungstext(const Einstellungen& e);
// The text without blanks and tabs at either end, as the sources compare names and conditions.
std::string Ohne_Rand(std::string_view s);
// A name of the database quoted for MySQL; nullopt when it cannot be a plain name.
std::optional<std::string> Name_quoten(std::string_view name);
// The lines of the field-list file; `found` false when it cannot be read.
std::vector<std::string> Feldliste_lesen(const std::string& path, bool& found);
// The select list from the lines of the field-list file: comma-separated column names (each
// quoted) or "*"; " * " when there are none; nullopt when an item is not a plain column name.
std::optional<std::string> Spaltenliste_aus(const std::vector<std::string>& zeilen);

// Runs the branch. `feldlisten_datei` is the field-list file txt_spalte_SQL.
Ergebnis Laden(const Einstellungen& e, std::string_view layout_spaltenname, const std::string& feldlisten_datei,
               const std::optional<Suche>& suche, const std::optional<Sortierung>& sortierung,
               db::Connection& verbindung, db::Recordset& rs);

}  // namespace sql_quelle

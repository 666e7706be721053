// The CSV source of the label queue: a text file with one record per line and one separator
// between the fields, turned into an in-memory record set of text columns named by the header line
// or numbered "1" to "1999". The file's lines also go into the working copy TEXT.tmp in the program
// folder, in the form older versions wrote it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/recordset.h"

namespace csv_quelle {

struct Einstellungen {
  std::string Datei;         // txt_Imput_Datei
  std::string Trennzeichen;  // txt_csv_Trennzeichen, used as it is
  bool Leerzeichen_filtern = false;
  bool Kopfzeile = false;
  bool Grossbuchstaben = false;  // column list in capitals (header mode only)
};
Einstellungen Einstellungen_lesen();  // section Datenimport of config.ini

inline constexpr long Hoechstzahl_Spalten = 1999;

enum class Ausgang {
  Ladeende,  // no import file is set: the whole load ends, the grid stays empty
  Weiter,    // the common steps of the loader follow (also when the file is missing: no rows)
  Fehler,    // the file could not be read, or its records do not fit into memory: nothing is
             // loaded, `fehler` says why (a record set that memory did not suffice for keeps its rows)
};

struct Ergebnis {
  Ausgang ausgang = Ausgang::Weiter;
  std::string Schrittmarke;           // the step reached, for the loader's error report
  std::vector<std::string> Spaltenliste;  // the column list: SystemDatum, SystemZeit, "", names
  bool Spaltenliste_neu = false;      // false: the loader leaves its column list as it was
  long Spaltenanzahl = 0;             // fields stored per line
  db::Error fehler;
};

// Builds `rs` anew from the file the settings name.
Ergebnis Laden(const Einstellungen& e, const std::string& programmordner, db::Recordset& rs);

// Lines as the runtime's line input reads them: a line ends at CR or CR LF; a lone LF stays inside.
std::vector<std::string> Zeilen(std::string_view text);
// The fields of a line: k separators give k + 1 fields; double quotes are no quoting.
std::vector<std::string> Felder(std::string_view zeile, std::string_view trenn, std::size_t hoechstens);

// A value as a writer of files for this source puts it, so that it comes back as one field in its
// own column: this source knows no quoting, so a separator, CR or LF inside the value (which would
// end the field or the line) becomes a blank, and double quotes, which the reader drops, are left out.
std::string Wert_fuer_Datei(std::string_view wert, std::string_view trenn);

}  // namespace csv_quelle

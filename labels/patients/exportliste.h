// The transfer list of the patient data card and its file daten.csv (or a name the user gives) in
// the program folder's data\export: a header of 25 names and per entry 26 values, each followed by
// ";", in the ANSI code page with CR LF line ends, as the label queue's CSV source reads it. The
// hand-over writes the file, points the queue's CSV source at it, makes the queue load it and puts
// the chosen data source back.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "db/recordset.h"
#include "db/value.h"

class frmlabel_queue1;

namespace exportliste {

// One entry of the transfer list: the five columns the list shows.
struct Eintrag {
  std::string Nachname, Vorname, Geburtstag, Einrichtung, Sektion;
};
// The current record of a source as an entry: record columns 1 to 5, null as empty text, dates in
// the short date form.
Eintrag Eintrag_aus(const db::Recordset& rs);

// The source the card's grid shows: its local patients or the server's records.
enum class Quelle { MDB, SQL };
// Every record from the first on, as "take all" collects them; a local record without a number ends
// the run. The record set stands past its last record afterwards.
std::vector<Eintrag> Alle_aus(db::Recordset& rs, Quelle quelle);
// The current record, as "take current" and a double click collect it; nothing without a current
// record or, for the local source, without a number.
std::vector<Eintrag> Aktueller_aus(const db::Recordset& rs, Quelle quelle);

// The blister week of the card, the same in every row.
struct Kartenwerte {
  std::string Datum_Blisterstart;
  std::array<std::string, 5> Zeiten;
  std::array<std::string, 7> Zeilendaten;
  std::array<std::string, 7> Wochentage;
  std::string KW = "-";
};

inline constexpr std::string_view Trennzeichen = ";";
std::string Kopfzeile();  // with its CR LF
// The whole file.
std::string Inhalt(const std::vector<Eintrag>& liste, const Kartenwerte& werte);

// A name the user gives for the file: a plain file name, nothing that leads into another folder.
bool Dateiname_zulaessig(std::string_view name);

struct Geschrieben {
  std::string pfad;          // Export_Dateipfad
  bool zeilen = false;       // Export_geschrieben: at least one data row is in the file
  std::string fehler;        // empty: the file was written completely
};
// Writes program folder\data\export\<name>.csv, making the folders it needs.
Geschrieben Schreiben(const std::string& programmordner, std::string_view name, const std::vector<Eintrag>& liste,
                      const Kartenwerte& werte);

inline constexpr std::string_view Meldung_keine_Daten = "Keine Datensätze zum exportieren vorhanden.";
inline constexpr std::string_view Meldung_Uebergabe_gescheitert =
    "Die Übergabe an das Ruduvuvaduvuruprogramm konnte nicht vollständig durchgeführt werden.";

enum class Uebergabe { Uebergeben, Keine_Daten, Fehler };
// The hand-over to the queue: daten.csv, the Datenimport keys, Option_Anbindung "CSV" for one load of
// the queue, the queue's automatic refresh off, Option_Anbindung as it was before (also when a step
// fails after it was changed). A file that could not be written changes no setting.
Uebergabe Uebergeben(frmlabel_queue1& queue, const std::string& programmordner, const std::vector<Eintrag>& liste,
                     const Kartenwerte& werte, std::string* fehler = nullptr);

}  // namespace exportliste

// The patient data card's own database: the file varo_connect.mdb in the program folder, a file of
// the local database engine protected by the password of the setting Datenbank_Kennwort, with the
// tables Kunden (patients), Einrichtungen (facilities), Sektionen (sections) and spaltezeit (names of
// the intake times). Every operation opens a connection of its own and lets it go when it ends.
//
// Typed texts and the search reach the engine as bound values, never as parts of a statement: a name
// with an apostrophe is stored and found like any other.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/recordset.h"
#include "db/value.h"

namespace patientendatenbank {

// Where the file lies and the password that opens it.
struct Datei {
  std::string pfad;
  std::string kennwort;
};
// The program folder followed by "\varo_connect.mdb", and the password of the settings (the value
// every earlier version used when none is set). The password is shown and logged nowhere.
Datei Datenbankpfad_setzen();
std::string Verbindungstext(const Datei& d);

// Texts of the two messages that end the program when the file cannot be made.
inline constexpr std::string_view Meldung_vorhanden =
    "Der Pfad wurde gespeichert. Jedoch existiert an diesem Speicherort bereits eine Datenbank mit gleichen Namen."
    "\r\rEs wird keine neue Datenbank angelegt. Bitte starten Sie das Programm erneut um die bereits vorhandene "
    "Datenbank zu laden.";
inline constexpr std::string_view Meldung_gescheitert =
    "Der Versuch eine neue Datenbank aus der Vorlage zu erstellen scheiterte!\r\n\r\n"
    "Bitte installieren Sie das Programm erneut bzw. wenden sich an den Hersteller.";

enum class Anlegen { Angelegt, Vorhanden, Gescheitert };
// Writes DB_PFAD and Arbeitspfad, then makes the new, empty, protected file (no tables yet).
Anlegen Datenbank_anlegen(const Datei& d);

// The statements that bring a file to its schema, in their order. Each makes one table, index or
// column; one whose object is there already is passed over.
extern const std::array<std::string_view, 18> Schema;
// Runs them. An error other than "already there" stops the check and is returned.
db::Error Datenbankschema_pruefen(const Datei& d);

// The lookup tables and their names, in the engine's order, without empty values.
inline constexpr std::string_view Einrichtungen = "Einrichtungen";
inline constexpr std::string_view Sektionen = "Sektionen";
inline constexpr std::string_view spaltezeit = "spaltezeit";
db::Error Auswahlliste_laden(const Datei& d, std::string_view tabelle, std::vector<std::string>& namen);

inline constexpr std::size_t Hoechstlaenge = 50;  // characters of a text column

struct Patient {
  std::string Nachname;
  std::string Vorname;
  db::Value Geburtstag;  // a date (its day is stored), or null
  std::string Einrichtung;
  std::string Sektion;
  std::array<std::string, 5> Zeiten;  // intake-time names of the five columns
};

// What an insert added to the lookup tables, for the lists of the card.
struct Neue_Namen {
  bool Einrichtung = false;
  bool Sektion = false;
  std::vector<std::string> Zeiten;
};

// Inserts the patient, then every facility, section and intake-time name that its lookup table does
// not hold yet (compared without regard to case). A text longer than 50 characters is refused
// before anything is written. Only the patient's own insert can fail the operation; `ersetzt`, when
// greater than 0, is the number of the patient being edited, deleted together with the insert, so
// that a failed delete leaves no second copy.
db::Error Datensatz_einfuegen(const Datei& d, const Patient& p, Neue_Namen* neu = nullptr, long ersetzt = 0);

// The number of the card's field ID_Nr as a patient number: a whole number greater than 0, or
// nothing (empty text, "0", anything else).
std::optional<long> Kundennummer(std::string_view text);
// Deletes the patient of that number; `geloescht` says whether a row went.
db::Error Kundensatz_entfernen(const Datei& d, std::string_view id_text, bool* geloescht = nullptr);
// Deletes the patients of these numbers over one connection; a failing delete is passed over and
// the next one runs. `geloescht` counts the rows that really went; the first failure is returned.
db::Error Kundensaetze_entfernen(const Datei& d, const std::vector<long>& nummern, long& geloescht);

// The search of the card: a column of the list, a word it contains, optionally a date column between
// two dates. Columns come from the fixed lists below only.
struct Suche {
  std::string spalte = {};        // one of Suchspalten; "Nachname" when empty
  std::string wort = {};          // as typed; % and _ still act as wildcards
  std::string datumsspalte = {};  // one of Datumsspalten, or empty
  double von = 0, bis = 0;    // days, used with a date column
};
inline constexpr std::array<std::string_view, 7> Suchspalten = {
    "ID", "Nachname", "Vorname", "Einrichtung", "Sektion", "facilities.name", "sections.name"};
inline constexpr std::array<std::string_view, 2> Datumsspalten = {"timestamp1", "Geburtstag"};
// The condition as the card shows it (SUCHSTRING): " where <col> like '%<word>%' " and the date part
// " AND <col> BETWEEN #yyyy-mm-dd# AND #yyyy-mm-dd# ". For display only, never run.
std::string Suchtext(const Suche& s);
// The condition as it is run: the column names quoted as identifiers (`quote` holds the opening and
// closing mark), the pattern and the dates as "?" markers whose values go to `werte`. Empty without
// a search; nullopt for a column outside the lists.
std::optional<std::string> Bedingung(const Suche& s, std::string_view quote_auf, std::string_view quote_zu,
                                     std::vector<db::Value>& werte);

// The patients as the card lists them (ID, Nachname, Vorname, Geburtstag, Einrichtung, Sektion,
// timestamp1), narrowed by the search when there is one. The text of the query goes to `abfrage`.
db::Error Patienten_lesen(const Datei& d, const std::optional<Suche>& suche, db::Recordset& rs,
                          std::string* abfrage = nullptr);

}  // namespace patientendatenbank

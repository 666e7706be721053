// The blister week of the patient data card: a start date, the seven row dates that follow it day by
// day with their weekday names, the calendar week, and what of it the card keeps in config.ini
// (section varo_connector_Programmeinstellungen, dates in the short date form).
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace blisterwoche {

// Dates are days since 30.12.1899, as the forms runtime counts them.
// The weekday's name, counted with Sunday as 1: "Sonntag", "Montag", ... "Samstag".
std::string Wochentag_Name(double datum);
// ISO week of the date.
int Kalenderwoche(double datum);

struct Woche {
  double Start = 0;
  std::array<double, 7> Zeilendatum{};
  std::array<std::string, 7> Wochentag;
  int KW = 0;
};
// The week that starts on the date: row k is the start plus k days.
Woche Woche_ab(double start);

// Stores the week as the card keeps it: Blisterstart, Zeile1Datum_0..6, Zeile1_Wochentag_0..6.
void Woche_speichern(const Woche& w);
// What the card restores at its load; a date that cannot be read is missing.
struct Gespeichert {
  std::optional<double> Start;
  std::array<std::optional<double>, 7> Zeilendatum;
  std::array<std::string, 7> Wochentag;
};
Gespeichert Woche_lesen();

// A day number as the calendar date a date picker shows (the way back is Tageszahl of
// print/DATUM_WAHL.h).
std::chrono::year_month_day Kalenderdatum(double datum);

// A date in the short date form of the user's locale and back.
std::string Datumstext(double datum);
std::optional<double> Datum_aus_Text(std::string_view text);

}  // namespace blisterwoche

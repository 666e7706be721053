/*
 * Replaces date and week placeholders by plain text search. Datumsvariablen_fuellen goes through
 * the known names in turn, computes the value for each from the chosen date or today and hands
 * both to ersetzen; unknown names stay as written.
 */
#include "render/datumsvariablen.h"

#include <chrono>
#include <cmath>

#include "db/value.h"
#include "foundation/helfer.h"

namespace datenbindung {

namespace {

void ersetzen(std::string& text, const std::string& was, const std::string& durch) {
  for (std::size_t at = 0; (at = text.find(was, at)) != std::string::npos; at += durch.size()) text.replace(at, was.size(), durch);
}

std::string Datumstext(double tag) { return db::Value::Date(tag).ToText(); }

std::string Woche(double tag) {
  using namespace std::chrono;
  // Day 0 is 30.12.1899; floor drops the time of day.
  const sys_days d = sys_days{1899y / December / 30} + days{static_cast<long>(std::floor(tag))};
  return std::to_string(helfer::Kalenderwoche(year_month_day{d}));
}

}  // namespace

std::string Heute_einsetzen(std::string vorlage, double heute) {
  ersetzen(vorlage, "#DATUM_HEUTE#", Datumstext(heute));
  return vorlage;
}

std::string Datumsvariablen_fuellen(std::string vorlage, double datum, double heute) {
  ersetzen(vorlage, "#Aktuelle_KalenderWoche#", Woche(datum));
  // The date is shifted, not the week number: 21.12.2026 plus 14 days is 4.1.2027, week 1. The
  // closing "#" keeps "+1" from matching within "+12".
  for (int i = 1; i <= 4; ++i) ersetzen(vorlage, "#Aktuelle_KalenderWo+" + std::to_string(i) + "#", Woche(datum + 7 * i));
  for (int i = 1; i <= 4; ++i) ersetzen(vorlage, "#Aktuelle_KalenderWo-" + std::to_string(i) + "#", Woche(datum - 7 * i));
  ersetzen(vorlage, "#DATUM_HEUTE#", Datumstext(heute));
  // Zero is written "+0", so "#DATUM-0#" is left alone.
  for (int n = -40; n <= 40; ++n)
    ersetzen(vorlage, std::string("#DATUM") + (n < 0 ? "-" : "+") + std::to_string(std::abs(n)) + "#", Datumstext(datum + n));
  ersetzen(vorlage, "#DATUM_Frage#", Datumstext(datum));
  return vorlage;
}

bool Braucht_Datum(const std::string& vorlage) {
  return vorlage.find("#Aktuelle_KalenderWo") != std::string::npos || vorlage.find("#DATUM_Frage#") != std::string::npos;
}

}  // namespace datenbindung

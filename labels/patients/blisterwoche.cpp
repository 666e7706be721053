/*
 * Turns a day number into the seven dated and named rows of a blister week and carries that week
 * to and from the settings as text. Woche_ab computes it, Woche_speichern writes its dates through
 * Datumstext, and Woche_lesen reads them back through Datum_aus_Text. Reading follows the current
 * short date form, so text stored under another form can come back as a different date or none.
 */
#include "patients/blisterwoche.h"

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "db/value.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/helfer.h"

namespace blisterwoche {

namespace {
constexpr long Tag_1970 = 25569;  // 01.01.1970 in days since 30.12.1899
// Drops the time of day towards the earlier day even below zero: -0.5 becomes -1, where a plain
// cast would give 0.
long ganz(double datum) { return static_cast<long>(std::floor(datum)); }
}  // namespace

std::string Wochentag_Name(double datum) {
  static const char* const namen[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  long t = ganz(datum);  // day 0 was a Saturday
  // Day 0 gives 6, Samstag. Adding 7 again keeps the index from going negative before day 0: -8
  // gives -2, then 5, Freitag.
  long nr = ((t + 6) % 7 + 7) % 7;  // 0 = Sunday
  return namen[nr];
}

std::chrono::year_month_day Kalenderdatum(double datum) {
  using namespace std::chrono;
  return year_month_day{sys_days{days{ganz(datum) - Tag_1970}}};
}

int Kalenderwoche(double datum) { return helfer::Kalenderwoche(Kalenderdatum(datum)); }

Woche Woche_ab(double start) {
  Woche w;
  w.Start = ganz(start);
  for (int k = 0; k < 7; ++k) {
    w.Zeilendatum[k] = w.Start + k;
    w.Wochentag[k] = Wochentag_Name(w.Zeilendatum[k]);
  }
  // The start day alone decides: a week from 30.12.2026 gets 53, though its last two rows lie in
  // week 1.
  w.KW = Kalenderwoche(w.Start);
  return w;
}

std::string Datumstext(double datum) { return db::Value::Date(datum).ToText(); }

std::optional<double> Datum_aus_Text(std::string_view text) {
  std::vector<int> zahlen;
  std::string ziffern;
  for (char c : std::string(text) + ' ') {
    if (c >= '0' && c <= '9') {
      ziffern += c;
    } else if (!ziffern.empty()) {
      // Refused before std::stoi, which throws on a number too large for int.
      if (ziffern.size() > 4) return std::nullopt;
      zahlen.push_back(std::stoi(ziffern));
      ziffern.clear();
    } else if (c != ' ' && c != '.' && c != '/' && c != '-') {
      return std::nullopt;
    }
  }
  if (zahlen.size() != 3) return std::nullopt;
  // The order of day, month and year as the short date form of the locale writes them.
  char form[80] = "dd.MM.yyyy";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, form, sizeof form);
  const std::string f = form;
  const std::size_t d = f.find('d'), mo = f.find('M'), y = f.find('y');
  if (d == std::string::npos || mo == std::string::npos || y == std::string::npos) return std::nullopt;
  // Counts the letters standing before this one: M/d/yyyy gives month 0, day 1, year 2, the
  // indexes into zahlen.
  auto rang = [&](std::size_t p) { return (p > d) + (p > mo) + (p > y); };
  const int t = zahlen[rang(d)], m = zahlen[rang(mo)], j = zahlen[rang(y)];
  // The calendar takes 30.02. as 01.03.; a day the month does not have is no date here.
  db::Value v = db::Value::Date(j, m, t);
  if (v.IsNull()) return std::nullopt;
  char iso[16];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", j, m, t);
  if (db::IsoDateText(v.number()).compare(0, 10, iso) != 0) return std::nullopt;
  return v.number();
}

void Woche_speichern(const Woche& w) {
  using namespace einstellungen;
  Einstellung_schreiben(Blisterstart, Datumstext(w.Start));
  for (int k = 0; k < 7; ++k) {
    Einstellung_schreiben(Eintrag{Patientenkarte, Zeile1Datum(k), ""}, Datumstext(w.Zeilendatum[k]));
    Einstellung_schreiben(Eintrag{Patientenkarte, Zeile1_Wochentag(k), ""}, w.Wochentag[k]);
  }
}

Gespeichert Woche_lesen() {
  using namespace einstellungen;
  Gespeichert g;
  g.Start = Datum_aus_Text(Einstellung_roh(Blisterstart));
  for (int k = 0; k < 7; ++k) {
    const std::string datum = Zeile1Datum(k), tag = Zeile1_Wochentag(k);
    // Each date is read on its own, so one unreadable entry leaves the others intact.
    g.Zeilendatum[k] = Datum_aus_Text(Einstellung_roh(Eintrag{Patientenkarte, datum, ""}));
    g.Wochentag[k] = Einstellung_roh(Eintrag{Patientenkarte, tag, ""});
  }
  return g;
}

}  // namespace blisterwoche

/*
 * Decides when a periodic check is due and whether new data has arrived. Nothing is stored here:
 * the caller holds the second count, the last import's time and the last id, and passes them in.
 * Xml_neuer compares two times through Zeitpunkt, which parses the form Jetzt_text writes; Neue_ID
 * compares ids as Hoechste_ID yields them.
 */
#include "queue/zeitgeber.h"

#include <windows.h>

#include <cstdio>

#include "base/vb_convert.h"
#include "queue/sql_quelle.h"

namespace zeitgeber {

// Wrapping to negative would let the count climb through the interval a second time; 32767 itself
// is no multiple of 60, so a stopped count never matches.
std::int16_t weiterzaehlen(std::int16_t sekunden) { return sekunden < 32767 ? static_cast<std::int16_t>(sekunden + 1) : sekunden; }

std::string Statustext(std::int16_t sekunden, std::int16_t minuten, const std::string& letzter_Import) {
  const int s = sekunden < 0 ? 0 : sekunden;
  char uhr[16];
  std::snprintf(uhr, sizeof uhr, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
  return std::string("Timer:") + uhr + " von " + vb::Str(minuten) + " Minute. Letzer Import: " + letzter_Import;
}

// Without the test for minuten > 0, a count of 0 would match an interval of 0.
bool handelt(std::int16_t sekunden, std::int16_t minuten) {
  // In 32 bits: 60 times an interval of 547 minutes or more lies above every count.
  return static_cast<std::int32_t>(minuten) * 60 == sekunden && minuten > 0;
}

std::string Jetzt_text() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04u %02u:%02u:%02u", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute,
                t.wSecond);
  return buf;
}

std::optional<long long> Zeitpunkt(const std::string& text) {
  int tag = 0, monat = 0, jahr = 0, stunde = 0, minute = 0, sekunde = 0;
  char rest = 0;
  // The final %c catches trailing characters: it would make the result 7, so exactly 6 means
  // nothing follows the seconds.
  if (std::sscanf(text.c_str(), "%2d.%2d.%4d %2d:%2d:%2d%c", &tag, &monat, &jahr, &stunde, &minute, &sekunde, &rest) != 6)
    return std::nullopt;
  if (tag < 1 || tag > 31 || monat < 1 || monat > 12 || jahr < 0 || stunde > 23 || minute > 59 || sekunde > 59 ||
      stunde < 0 || minute < 0 || sekunde < 0)
    return std::nullopt;
  // Only the order matters: a day count that rises with the date is enough.
  const long long tage = (static_cast<long long>(jahr) * 12 + (monat - 1)) * 31 + (tag - 1);
  return ((tage * 24 + stunde) * 60 + minute) * 60 + sekunde;
}

bool Xml_neuer(const std::string& letzter_Import, const std::string& dateizeit) {
  if (letzter_Import.empty() || dateizeit.find("00:00:00") != std::string::npos) return false;
  const auto datei = Zeitpunkt(dateizeit), import = Zeitpunkt(letzter_Import);
  return datei && import && *datei > *import;
}

std::optional<std::string> Pruefabfrage(const std::string& tabelle) {
  auto name = sql_quelle::Name_quoten(tabelle);
  if (!name) return std::nullopt;
  return "select  max(ID)  from " + *name + "  LIMIT 1  ";
}

std::optional<double> Hoechste_ID(const db::Value& wert) {
  switch (wert.kind()) {
    case db::Value::Kind::Null: return std::nullopt;
    case db::Value::Kind::Number: return wert.number();
    default: return vb::Val(wert.ToText());
  }
}

bool Neue_ID(const std::optional<double>& neu, const std::optional<double>& letzte) {
  // A lower id passes too, such as 2 after 3.
  return neu && letzte && *letzte != 0 && *neu > 0 && *neu != *letzte;
}

}  // namespace zeitgeber

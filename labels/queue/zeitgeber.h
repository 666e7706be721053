// The rules of the main window's one-second timer, apart from the window: counting the seconds,
// the status text, when a tick acts, and the two checks that look for new data (the watched XML
// file written since the last import, a new highest id in the queue table).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/value.h"

namespace zeitgeber {

// One second more; the count stays at 32767 once it got there.
std::int16_t weiterzaehlen(std::int16_t sekunden);

// "Timer:hh:mm:ss von  5 Minute. Letzer Import: dd.mm.yyyy hh:mm:ss" (the interval as number
// text with its leading blank).
std::string Statustext(std::int16_t sekunden, std::int16_t minuten, const std::string& letzter_Import);

// A tick acts only when the count equals the interval in seconds: ticks that arrive while an
// acting tick waits (in a box or the print run) are past it and only count. No interval, and
// intervals of 547 minutes or more (beyond what the count can reach), never act.
bool handelt(std::int16_t sekunden, std::int16_t minuten);

// The current local date and time as "dd.mm.yyyy hh:mm:ss", the form of letzter_Import.
std::string Jetzt_text();

// A text "dd.mm.yyyy hh:mm:ss" as seconds since the year 0 (for comparing); nullopt when it is not
// such a date and time.
std::optional<long long> Zeitpunkt(const std::string& text);

// The XML file was written after the last import: an import has happened, the file's time is
// later, and it is not a time at midnight (which is what a missing file gives).
bool Xml_neuer(const std::string& letzter_Import, const std::string& dateizeit);

// The highest-id query of the queue table, the table's name quoted; nullopt when it is not a
// plain name.
std::optional<std::string> Pruefabfrage(const std::string& tabelle);

// The queue table's highest id as the check reads it: its number, nullopt for null.
std::optional<double> Hoechste_ID(const db::Value& wert);

// New rows: a highest id that is above 0 and differs from the remembered one, which must be a
// number other than 0 (until a load has remembered one, nothing passes).
bool Neue_ID(const std::optional<double>& neu, const std::optional<double>& letzte);

}  // namespace zeitgeber

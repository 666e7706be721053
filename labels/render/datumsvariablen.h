// Date and calendar-week placeholders of combination-field templates, filled from a chosen date.
#pragma once

#include <string>

namespace datenbindung {

// "#DATUM_HEUTE#" by today (a day number, 0 = 30.12.1899) as short date text.
std::string Heute_einsetzen(std::string vorlage, double heute);

// Every week, date and day-offset placeholder filled relative to the chosen date (a day number):
// "#Aktuelle_KalenderWoche#" and its +1..+4 / -1..-4 forms by the ISO weeks of the dates that many
// weeks later or earlier (so they pass into the next or previous year as the calendar does),
// "#DATUM_HEUTE#" by today, "#DATUM+n#" / "#DATUM-n#" (n up to 40) and "#DATUM_Frage#".
std::string Datumsvariablen_fuellen(std::string vorlage, double datum, double heute);

// Whether a template needs a chosen date (the fill button is then offered).
bool Braucht_Datum(const std::string& vorlage);

}  // namespace datenbindung

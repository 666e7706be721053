/*
 * Answers from a fixed table whether a date is a greeting day and builds the text for it.
 * Feiertag_am searches the table and pairs the picture it finds with the greeting from gruss;
 * Tooltip later joins that greeting with the year of the date it is given. No state is kept, and a
 * year without rows in the table gives no holiday.
 */
#include "foundation/feiern.h"

namespace feiern {
namespace {

struct Datum {
  int tag, monat, jahr;
  Bild bild;
};

// A row stands for one single day, not for a yearly rule: Silvester ends with 2015 while 24
// December goes on to 2016. A further year needs its own rows.
constexpr Datum Tabelle[] = {
    {3, 4, 2010, Bild::Ostern},       {4, 4, 2010, Bild::Ostern},       {5, 4, 2010, Bild::Ostern},
    {23, 4, 2011, Bild::Ostern},      {24, 4, 2011, Bild::Ostern},      {25, 4, 2011, Bild::Ostern},
    {6, 12, 2010, Bild::weihnachten}, {6, 12, 2011, Bild::weihnachten}, {6, 12, 2012, Bild::weihnachten},
    {6, 12, 2013, Bild::weihnachten}, {6, 12, 2014, Bild::weihnachten}, {6, 12, 2015, Bild::weihnachten},
    {6, 12, 2016, Bild::weihnachten}, {12, 12, 2010, Bild::weihnachten}, {19, 12, 2010, Bild::weihnachten},
    {24, 12, 2010, Bild::weihnachten}, {24, 12, 2011, Bild::weihnachten}, {24, 12, 2012, Bild::weihnachten},
    {24, 12, 2013, Bild::weihnachten}, {24, 12, 2014, Bild::weihnachten}, {24, 12, 2015, Bild::weihnachten},
    {24, 12, 2016, Bild::weihnachten}, {31, 12, 2010, Bild::Silvester},   {31, 12, 2011, Bild::Silvester},
    {31, 12, 2012, Bild::Silvester},   {31, 12, 2013, Bild::Silvester},   {31, 12, 2014, Bild::Silvester},
    {31, 12, 2015, Bild::Silvester},
};

// Returns string literals, which live as long as the program, so a Feiertag can keep the bare
// pointer.
const char* gruss(Bild b) {
  switch (b) {
    case Bild::Ostern: return "Frohe Ostern ";
    case Bild::weihnachten: return "Frohe Weihnachten ";
    case Bild::Silvester: return "Heute ist Silvester ";
  }
  return "";
}

}  // namespace

std::optional<Feiertag> Feiertag_am(std::chrono::year_month_day datum) {
  for (const Datum& d : Tabelle) {
    if (static_cast<int>(datum.year()) == d.jahr && static_cast<unsigned>(datum.month()) == static_cast<unsigned>(d.monat) &&
        static_cast<unsigned>(datum.day()) == static_cast<unsigned>(d.tag))
      return Feiertag{d.bild, gruss(d.bild)};
  }
  return std::nullopt;
}

std::string Tooltip(const Feiertag& f, std::chrono::year_month_day datum) {
  return std::string(f.gruss) + std::to_string(static_cast<int>(datum.year())) +
         " ... Klick auf das Feld damit es wieder verschwindet (-;  ";
}

}  // namespace feiern

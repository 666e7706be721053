// Greeting pictures of the main window on a fixed list of holidays.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace feiern {

enum class Bild { Ostern, weihnachten, Silvester };

struct Feiertag {
  Bild bild;
  const char* gruss;  // the tool tip's greeting, with its trailing blank
};

// The holiday of that date, if it is one of the listed dates.
std::optional<Feiertag> Feiertag_am(std::chrono::year_month_day datum);

// Tool tip of the greeting pictures: greeting, year, and the hint how to remove a picture.
std::string Tooltip(const Feiertag& f, std::chrono::year_month_day datum);

}  // namespace feiern

namespace feiern {
// Decorates the main window with the greeting pictures when today is a listed holiday.
void Feiertagsbild_anzeigen();
}  // namespace feiern

// The main window's toolbar: the places of its click areas on the menu bar `Picture_Menu`, and the
// program's own menu-bar graphic with an icon under each of them. The click areas are transparent
// images over the graphic, so the two must agree on every place; both take it from here.
#pragma once

#include <array>
#include <string_view>

#include "forms/forms.h"

namespace menueleiste {

enum class Werkzeug {
  ende,                // end the program
  Command1,            // settings
  cmd_refresh,         // refresh the queue
  cmd_layout_oeffnen,  // open another layout / reload the current one
  cmdInfo,             // layout information
  cmd_entwurf,         // the layout designer
  cmd_alle_drucken,    // print
  cmd_suche_oeffnen,   // search
  Image_Orvessa,       // the served system in the browser
  Image1,              // remote maintenance
};

struct Platz {
  Werkzeug werkzeug;
  int links, breite;  // twips from the menu bar's left edge
};

// From left to right; each area lies 360 twips below the menu bar's top and is 495 twips high.
inline constexpr int Oben = 360;
inline constexpr int Hoehe = 495;
inline constexpr std::array<Platz, 10> Plaetze = {{
    {Werkzeug::ende, 120, 375},
    {Werkzeug::Command1, 600, 495},
    {Werkzeug::cmd_refresh, 1200, 375},
    {Werkzeug::cmd_layout_oeffnen, 2040, 495},
    {Werkzeug::cmdInfo, 2640, 495},
    {Werkzeug::cmd_entwurf, 3240, 495},
    {Werkzeug::cmd_alle_drucken, 3840, 615},
    {Werkzeug::cmd_suche_oeffnen, 4680, 615},
    {Werkzeug::Image_Orvessa, 5640, 615},
    {Werkzeug::Image1, 6480, 735},
}};

// Puts a click area in its place and gives it its tooltip.
void platzieren(forms::Image& bereich, Werkzeug werkzeug);

// The menu-bar graphic of the given size in twips: a band in the window's colour with the icons
// (without them for the band's continuation at the right).
forms::Picture Grafik(int breite, int hoehe, bool symbole = true);

}  // namespace menueleiste

/*
 * Styles the controls a window passes in as its title strip; strip and cross are placed here, the
 * title's position and text are left to the caller.
 */
#include "patients/titelleiste.h"

namespace titelleiste {

void gestalten(forms::PictureBox& leiste, double links, double breite, forms::Label& titel, forms::Label& schliessen) {
  constexpr std::uint32_t Dunkelblau = 0x00800000, Weiss = 0x00FFFFFF, Rot = 0x002828C8;
  leiste.Move(links, 0, breite, 285);
  leiste.BorderStyle(0);
  leiste.BackColor(Dunkelblau);
  titel.BackStyle(0);
  titel.ForeColor(Weiss);
  titel.SetFont({"MS Sans Serif", 8.25, true, false, false});
  // For a width of 5640 the cross runs from 5340 to 5580, which leaves 60 twips at the right.
  schliessen.Move(breite - 300, 15, 240, 240);
  schliessen.Caption("X");
  schliessen.Alignment(2);
  schliessen.ForeColor(Weiss);
  schliessen.BackColor(Rot);
}

}  // namespace titelleiste

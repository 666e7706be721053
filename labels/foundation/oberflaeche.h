// Helpers of the label program that work on forms: the grey gradient and rounded corners of the
// small borderless windows, dragging them, opening addresses, the backup question, the online
// layout collection and the font lists.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "forms/forms.h"

namespace oberflaeche {

// Colours the program's windows share, as the forms take them (0x00BBGGRR).
constexpr std::uint32_t Dunkelblau = 0x00800000;
constexpr std::uint32_t Weiss = 0x00FFFFFF;

// Vertical grey gradient into the persistent image: a band two units high per step, grey v from
// `von` to `bis` (components above 255 taken as 255), on a scale of 512 units over the height.
void Grauverlauf_malen(forms::Container& flaeche, int von, int bis);
// Caption of a picture box used as a button, drawn into its persistent image across the box's
// whole area, whatever scale its container uses.
void Knopfbild_malen(forms::PictureBox& knopf, const std::string& text);

// A vertical gradient picture of the given size in pixels, from `oben` at the top to `unten` at
// the bottom.
forms::Picture Verlauf(int breite, int hoehe, COLORREF oben, COLORREF unten);
// The picture of the title and bottom strips of the borderless dialogs: dark grey at the top to
// light grey, under the strips' light title texts; 381 x 36 pixels unless a strip needs more.
forms::Picture Streifenbild(int breite = 381, int hoehe = 36);
// The small close picture of the borderless windows: a red button with a white cross.
forms::Picture Schliessbild(int breite, int hoehe);

void Fenster_abrunden(forms::Form& form, int radius);
void Fenster_ziehen(forms::Control& objekt);

// Opens a web address or a file with the shell's open verb, the target passed as one parameter.
// Tests replace it.
extern std::function<bool(const std::string& ziel)> Oeffnen;
// Today's date; tests pin it.
extern std::function<std::chrono::year_month_day()> Heute;

// Asks, then copies the program folder into the backup folder of the settings (xcopy, minimised
// without focus, not waited for).
void Datensicherung_starten();
void Online_Layouts_suchen();

// Fills the combo box with the screen's font names, in the screen's order.
void Schriftarten_auflisten(forms::ComboBox& ziel);
// Gives the probe form the font chosen in `schriftart` and lists in `groessen` the distinct sizes
// the font really offers between 5 and 60 points, rising; the size box then shows "8".
void Schriftart_anwenden(forms::Form& probe, forms::ComboBox& schriftart, forms::ComboBox& groessen);

}  // namespace oberflaeche

// The title strip of the patient data card's borderless windows: dark blue across the top, the
// title in white bold, and a small white-on-red cross at the right end that closes the window.
#pragma once

#include "forms/forms.h"

namespace titelleiste {

// `breite` is the strip's width and `links` its left edge in twips; the cross sits at its right end.
void gestalten(forms::PictureBox& leiste, double links, double breite, forms::Label& titel, forms::Label& schliessen);

}  // namespace titelleiste

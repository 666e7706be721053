// The designer's own artwork, drawn at run time: the five label-format backgrounds (tan label areas
// with dark outlines, at their fixed pixel sizes), the small toolbar icons and the placeholder
// pictures of the picture templates and legacy pictures.
#pragma once

#include <windows.h>

#include "forms/picture.h"

namespace designer_bilder {

// The label-format backgrounds: BG75 776x272, BG150 776x474, BG_10_5x14_8 1084x414,
// BG_ELTRON 362x470, BG_Pellano 561x791 pixels.
enum class Format { BG75, BG150, BG_10_5x14_8, BG_ELTRON, BG_Pellano };
forms::Picture Hintergrund(Format format);
// The tan of the label areas and the white around them, for tests that probe a background.
inline constexpr COLORREF Etikettenfarbe = RGB(230, 210, 170);
inline constexpr COLORREF Papierfarbe = RGB(255, 255, 255);

// Toolbar icons, 20 x 20 pixels.
enum class Symbol { oeffnen, speichern, info, farbe, erzeugen, format };
forms::Picture Icon(Symbol symbol);

// Placeholders: a framed picture sign of the given size.
forms::Picture Platzhalter(int breite, int hoehe);

}  // namespace designer_bilder

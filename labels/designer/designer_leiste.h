// The toolbar's numbers as the editing handlers write them (mouse and keys alike).
#pragma once

#include <string>

#include "designer/designer.h"

namespace designer_leiste {

// Positions rounded to one decimal, lengths and font sizes to whole numbers, halves to the even
// neighbour, written as the plain number in the user's form. Positions and sizes are single
// precision: a value read through another scale is taken as the single it stands for first.
std::string Zehntel(double v);
std::string Ganz(double v);

// The position boxes: the object's Left and Top, read with the canvas in millimetres; the canvas
// is left in pixels.
void Positionsfelder_mm(designer& d, forms::Control& e);

}  // namespace designer_leiste

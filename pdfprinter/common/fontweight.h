// Whether a font family has a bold face (8-bit build).
#pragma once

// 1 when the family of `face` (cut to 31 characters) has a face of weight 700 or more in the
// ANSI character set, else 0.
int FontHasBoldWeight(const char* face);

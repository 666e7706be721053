// Test helper: reads a Code 39 symbol back from pixels, independently of the program's renderer.
// One row of pixels is cut into runs of dark and light; the narrow width is the smallest run, every
// run must be one or two narrow widths, and each character is nine elements and one narrow gap.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace test {

struct Code39 {
  std::string text;  // without the start and stop characters
  int schmal = 0;    // narrow width in pixels
  int links = 0;     // first dark column
  int breite = 0;    // columns from the first bar to the end of the stop character's gap
};

// dunkel[x] tells whether column x is dark. Nothing when the row holds no valid symbol.
std::optional<Code39> code39_lesen(const std::vector<bool>& dunkel);
// One row of a device context, columns x0 to x1 - 1; dark is any pixel with a component below 128.
std::optional<Code39> code39_lesen(HDC dc, int y, int x0, int x1);

// The columns of a symbol for the text (start and stop characters added), dark = true; narrow and
// wide elements of the given widths, a narrow gap between characters. Empty for a character the
// symbology lacks.
std::vector<bool> code39_zeichnen(const std::string& text, int schmal, int breit);

}  // namespace test

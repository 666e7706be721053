// Test helpers for windows under Xvfb: reading back what is on the screen.
#pragma once

#include <windows.h>

namespace test {

// Lets the window paint, then reads the pixel at a point of its client area as the window shows it.
COLORREF client_pixel(HWND hwnd, int x, int y);
// Lets pending messages run for about the given time.
void pump(int milliseconds);

inline int grey_of(COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3; }

}  // namespace test

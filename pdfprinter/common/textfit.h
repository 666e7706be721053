// Measuring a window's text in its own font and fitting buttons and labels to their texts
// (8-bit build only). A null window is ignored (the size is then 0 by 0).
#pragma once
#include <windows.h>

// The extent of the window's text (up to 259 characters, accelerator mark removed) in its font.
void GetWindowTextExtent(HWND window, SIZE* size);
void GetWindowTextSize(SIZE* size, HWND window);
// Makes the window as wide as its text plus the margin, keeping its height. anchor -1 keeps the
// left edge, 0 the centre, 1 the right edge. A window that would get narrower keeps its width
// unless `shrink` is set.
void FitControlToText(HWND window, int margin, int anchor, int shrink);
void FitWndToText(HWND window, int margin, int anchor, int shrink);

// Centring a window, or an icon-sized window, in a rectangle (both builds).
#pragma once
#include <windows.h>

// Moves the window (size taken from `own`) to the centre of `target`; no sizing, no invalidation.
void CenterWindowInRect(HWND window, const RECT& own, const RECT& target);
// Sizes the window to the system icon size and centres it in `target`; no invalidation.
void CenterIconInRect(HWND window, const RECT& target);

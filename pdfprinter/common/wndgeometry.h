// Moving, sizing, showing and measuring single windows of the hand-laid-out windows (8-bit build).
#pragma once
#include <windows.h>

#include "classlib/classlib.h"

// Every function ignores a null window. A non-null `defer` positions through that deferred batch
// (the handle is updated in place); a null one positions at once. Moving or sizing invalidates
// the window afterwards, with erasing, unless said otherwise.
void SetWndRect(HWND window, const RECT& rect, HDWP* defer = nullptr);
void SetWndPosSize(HWND window, int x, int y, int width, int height, HDWP* defer = nullptr);
void MoveWnd(HWND window, int x, int y, HDWP* defer = nullptr);
void SizeWnd(HWND window, int width, int height, HDWP* defer = nullptr);
// Enabled: moves the window down by *offset at once; disabled: adds step to *offset.
void MoveWndOrAccumulate(HWND window, int step, int* offset);
// Puts the window just outside the top-left corner of its parent (no invalidation).
void MoveWndOffscreen(HWND window);
// Shows (maximised when zoomed) or hides; then enables with `enable`, or with `show` when enable < 0.
void ShowWnd(HWND window, int show, int enable);

// 1 and the window's rectangle in its parent's client coordinates; 0 with screen coordinates when
// it has no parent, 0 with an all-zero rectangle without a window.
int GetWindowRectInParent(HWND window, RECT* rect);
// The frame's width and height: window size minus client size.
void GetNonClientSize(SIZE* size, HWND window);
// The window's screen rectangle with the bottom moved so that its text, word-wrapped at the
// window's width in the window's font, fits.
void GetWrappedTextRect(HWND window, RECT* rect);
// The window's text; empty without a window.
CString GetWndText(HWND window);
// Enlarges every page window of a property sheet by (dx, dy); the page count, or 0 when the
// sheet has no tab control.
int GrowPropertyPages(HWND sheet, int dx, int dy);

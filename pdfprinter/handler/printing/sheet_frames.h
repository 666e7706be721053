// What the page display draws around and instead of pages: the page frame with its folded corner,
// the numbered sample page of an empty document, and the focus frame around the current sheet.
#pragma once

#include <windows.h>

// Size of the folded corner, in pixels.
constexpr int kPageCorner = 10;

// The page outline with the folded top right corner, black; filled white when asked. The cut-off
// corner takes the window's background (COLOR_BTNFACE).
void DrawPageFrame(HDC dc, const RECT& page, int fill);

// The sample page of an empty document: grey lines like text, and the number index + 1 in white
// on a black rounded label at the top left. `face` is the face name of the label (null or empty:
// the system's default face).
void DrawSamplePage(HDC dc, const RECT& page, int index, const char* face);

// The frame 10 pixels around the sheet, held inside the window's client area: an old frame is
// erased by outlining it with the window class's background brush, and a dotted focus rectangle is drawn when the
// window has the focus. On the given DC, or the window's own when none is given. The frame's
// rectangle, empty for an empty sheet.
RECT DrawFocusFrame(HWND window, HDC dc, const RECT& sheet, int focused);

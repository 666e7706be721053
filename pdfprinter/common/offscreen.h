// Off-screen drawing surfaces, kept at one bit per pixel when colour would take too much memory (8-bit build).
#pragma once
#include <windows.h>

// Fills the rectangle with the colour and leaves the device context's background colour as it was.
void FillRectKeepBkColor(HDC dc, const RECT& rect, COLORREF colour);
// Creates a size.cx x size.cy bitmap for drawing in `memory_dc`: colour like `reference_dc`, or
// monochrome when the colour data would pass 10,000,000 bytes or no colour bitmap can be made.
// With `old`: selects it into memory_dc, stores the object selected before and paints it white.
// 1 on success; 0 leaves no bitmap behind.
int CreateBitmapForDC(HDC reference_dc, SIZE size, HDC memory_dc, HBITMAP* bitmap, HGDIOBJ* old = nullptr);

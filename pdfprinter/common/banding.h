// Bitmaps stretched onto a device in bands of rows.
#pragma once

#include <windows.h>

// Bitmaps drawn in bands for printer drivers that refuse a large bitmap in one slice.
struct Band {
  int source_rows;
  int dest_rows;
};
Band ComputeBand(int source_height, int dest_height, int row_size, int byte_limit);
using StretchDIBitsFn = int(WINAPI*)(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*,
                                     UINT, DWORD);
int StretchDIBitsBanded(HDC dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void* bits,
                        const BITMAPINFO* info, UINT usage, DWORD rop, int byte_limit);
// Tests replace the platform's StretchDIBits (null restores it).
void SetStretchDIBitsForTests(StretchDIBitsFn fn);

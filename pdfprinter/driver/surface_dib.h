// Engine surfaces as device-independent bitmaps (bottom-up rows, a colour table or bit-field
// masks), cut to the part that is used, optionally with fewer colours and a lower resolution. The
// bitmap records and the pattern brushes both start from here.
#pragma once

#include <windows.h>

#include "common/bitfields.h"
#include "driver/kernel.h"
#include "driver/qfpdev.h"

inline int DibStride(LONG width, int bits_per_pixel) {
  return static_cast<int>((width * bits_per_pixel + 31) / 32 * 4);
}

// The colour table (or masks) right after the header.
inline RGBQUAD* HeaderColors(BITMAPINFOHEADER* header) {
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(header) + header->biSize);
}

// Replaces the bits by a new buffer of ours, freeing the old one when it was ours.
inline void TakeBits(BYTE** bits, int* owned, BYTE* fresh) {
  if (*owned) DriverFree(*bits);
  *bits = fresh;
  *owned = 1;
}

// 1, 4, 8, 16, 24, 32 for BMF_1BPP .. BMF_32BPP; 0 for every other format (RLE, JPEG, PNG, unknown).
int GetFormatBitsPerPixel(ULONG format);

// The masks of 16- and 24-bit pixels as the blit's translation gives them.
CRgbBitFields16 BitFields16FromXlate(XLATEOBJ* xlate);
CRgbBitFields24 BitFields24FromXlate(XLATEOBJ* xlate);

// A surface (or the rectangle of it) as a DIB: the header (with its colour table) into `header`
// (kDibHeaderArea bytes), the bottom-up bits out; `owned` says whether the bits are a buffer of
// ours (DriverFree) or the surface's memory. `resolution` 0 turns downsampling off. 1/0.
int SurfaceToDib(QfPdev* pdev, SURFOBJ* surface, XLATEOBJ* xlate, RECTL* rect, int resolution,
                 BITMAPINFOHEADER* header, BYTE** bits, int* owned);

// Cuts a DIB to `width` columns from `left` and `rows` rows from `top` (in memory order) into a
// new buffer; 1 when it cut (header updated, *out set), 0 when the rectangle is the whole picture
// (or no memory: *out stays null).
int CropDib(BITMAPINFOHEADER* header, const BYTE* bits, int row_size, int left, int top, int width, int rows,
            BYTE** out);

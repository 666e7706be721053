// Pictures: engine surfaces become device-independent bitmaps (bottom-up rows, a colour table or
// bit-field masks), cut to the part that is used, optionally with fewer colours and a lower
// resolution, and recorded as plain, run-length packed, deflated or JPEG bitmap records. The
// same conversion serves pattern brushes.
#pragma once

#include <vector>

#include "common/bitfields.h"
#include "driver/qfpdev.h"

// 1, 4, 8, 16, 24, 32 for BMF_1BPP .. BMF_32BPP; 0 for every other format (RLE, JPEG, PNG, unknown).
int GetFormatBitsPerPixel(ULONG format);

// The masks of 16- and 24-bit pixels as the blit's translation gives them.
CRgbBitFields16 BitFields16FromXlate(XLATEOBJ* xlate);
CRgbBitFields24 BitFields24FromXlate(XLATEOBJ* xlate);

// A surface (or the rectangle of it) as a DIB: the header (with its colour table) into `header`
// (kDibHeaderArea bytes), the bottom-up bits out; `owned` says whether the bits are a buffer of
// ours (std::free) or the surface's memory. `resolution` 0 turns downsampling off. 1/0.
int SurfaceToDib(QfPdev* pdev, SURFOBJ* surface, XLATEOBJ* xlate, RECTL* rect, int resolution,
                 BITMAPINFOHEADER* header, BYTE** bits, int* owned);

// Cuts a DIB to `width` columns from `left` and `rows` rows from `top` (in memory order) into a
// new buffer; 1 when it cut (header updated, *out set), 0 when the rectangle is the whole picture
// (or no memory: *out stays null).
int CropDib(BITMAPINFOHEADER* header, const BYTE* bits, int row_size, int left, int top, int width, int rows,
            BYTE** out);

// Run-length packing of bottom-up rows (BI_RLE8 of bytes, BI_RLE4 of pixel pairs).
std::vector<BYTE> RlePack8(const BYTE* bits, int width, int row_size, int rows);
std::vector<BYTE> RlePack4(const BYTE* bits, int width, int row_size, int rows);

int EmitBitmapBlt(QfPdev* pdev, CLIPOBJ* clip, BRUSHOBJ* brush, SURFOBJ* source, XLATEOBJ* xlate,
                  const RECTL& source_rect, const RECTL& target_rect, ROP4 rop);
int WriteBitmapRecord(QfPdev* pdev, CLIPOBJ* clip, DWORD brush_id, ROP4 rop, const RECTL& source_rect,
                      const RECTL& target_rect, BITMAPINFOHEADER* header, BYTE* bits, int owned);

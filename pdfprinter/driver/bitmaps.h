// Pictures recorded: a surface made a DIB (surface_dib.h) becomes a plain, run-length packed,
// deflated or JPEG bitmap record.
#pragma once

#include <vector>

#include "driver/qfpdev.h"
#include "driver/surface_dib.h"

// Run-length packing of bottom-up rows (BI_RLE8 of bytes, BI_RLE4 of pixel pairs).
std::vector<BYTE> RlePack8(const BYTE* bits, int width, int row_size, int rows);
std::vector<BYTE> RlePack4(const BYTE* bits, int width, int row_size, int rows);

int EmitBitmapBlt(QfPdev* pdev, CLIPOBJ* clip, BRUSHOBJ* brush, SURFOBJ* source, XLATEOBJ* xlate,
                  const RECTL& source_rect, const RECTL& target_rect, ROP4 rop);
int WriteBitmapRecord(QfPdev* pdev, CLIPOBJ* clip, DWORD brush_id, ROP4 rop, const RECTL& source_rect,
                      const RECTL& target_rect, BITMAPINFOHEADER* header, BYTE* bits, int owned);

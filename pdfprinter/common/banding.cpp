/*
 * Stretches a bitmap onto a device in bands, and in narrower slices when bands fail.
 * StretchDIBitsBanded gets the band's rows from ComputeBand, then walks the destination downwards
 * and maps each piece back to source rows and columns. Every draw goes through CallStretch, so a
 * test's replacement sees all of them. A refused piece shrinks the band first, then the slice
 * width, and the same rows are tried again.
 */
#include "common/banding.h"

#include <cstdlib>
#include <cstring>

namespace {
StretchDIBitsFn g_stretch = nullptr;

int CallStretch(HDC dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void* bits,
                const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (g_stretch) return g_stretch(dc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop);
  return StretchDIBits(dc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop);
}

int Sign(int v) { return v < 0 ? -1 : 1; }
}  // namespace

void SetStretchDIBitsForTests(StretchDIBitsFn fn) { g_stretch = fn; }

// With 1000 source rows onto 500, 400 bytes a row and a limit of 65535, a band is 163 source rows
// and 81 destination rows. The signs of the heights carry over to the band.
Band ComputeBand(int source_height, int dest_height, int row_size, int byte_limit) {
  Band band{};
  int source_rows = row_size > 0 ? byte_limit / row_size : 1;
  if (source_rows < 1) source_rows = 1;
  const int sh = std::abs(source_height), dh = std::abs(dest_height);
  int dest_rows = sh > 0 ? static_cast<int>(static_cast<long long>(dh) * source_rows / sh) : dh;
  // Under strong reduction a band would cover no destination row and the caller's loop would not
  // advance, so one destination row takes its whole share: 1000 rows onto 10 gives 100.
  if (dest_rows == 0) {
    dest_rows = 1;
    source_rows = dh > 0 ? sh / dh : 1;
    if (source_rows < 1) source_rows = 1;
  }
  band.source_rows = source_rows * Sign(source_height);
  band.dest_rows = dest_rows * Sign(dest_height);
  return band;
}

int StretchDIBitsBanded(HDC dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void* bits,
                        const BITMAPINFO* info, UINT usage, DWORD rop, int byte_limit) {
  // Limit 0 means one attempt with the whole bitmap before banding.
  if (byte_limit == 0) {
    if (CallStretch(dc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop)) return 1;
    byte_limit = 0xFFFF;
  }
  // The extents are divisors below, so none may be 0.
  if (info == nullptr || dh == 0 || sh == 0 || dw == 0 || sw == 0) return 0;
  const int row_size = ((info->bmiHeader.biBitCount * info->bmiHeader.biWidth + 31) / 32) * 4;
  Band band = ComputeBand(sh, dh, row_size, byte_limit);
  int band_width = std::abs(dw);
  const int total_dest = std::abs(dh), total_source = std::abs(sh), total_width = std::abs(dw);
  int top = 0;  // destination rows done
  while (top < total_dest) {
    int dest_rows = std::abs(band.dest_rows);
    if (top + dest_rows > total_dest) dest_rows = total_dest - top;
    int source_rows = static_cast<int>(static_cast<long long>(dest_rows) * total_source / total_dest);
    if (source_rows < 1) source_rows = 1;
    if (std::abs(band.source_rows) < source_rows && dest_rows == std::abs(band.dest_rows))
      source_rows = std::abs(band.source_rows);
    // Source rows count from the bitmap's bottom.
    const int source_y = sy + total_source - static_cast<int>(static_cast<long long>(top) * total_source / total_dest) -
                         source_rows;
    bool failed = false;
    for (int left = 0; left < total_width && !failed;) {
      int slice = band_width;
      if (left + slice > total_width) slice = total_width - left;
      int source_x = sx + static_cast<int>(static_cast<long long>(left) * std::abs(sw) / total_width);
      int source_w = static_cast<int>(static_cast<long long>(slice) * std::abs(sw) / total_width);
      if (source_w < 1) source_w = 1;
      const int ok = CallStretch(dc, dx + left * Sign(dw), dy + top * Sign(dh), slice * Sign(dw),
                                 dest_rows * Sign(dh), source_x, source_y, source_w * Sign(sw),
                                 source_rows * Sign(sh), bits, info, usage, rop);
      if (ok) {
        left += slice;
      } else {
        failed = true;
      }
    }
    if (!failed) {
      top += dest_rows;
      continue;
    }
    if (byte_limit > 1) {
      // A limit of 1 byte is less than any row, which forces the smallest band.
      byte_limit = 1;
      band = ComputeBand(sh, dh, row_size, 1);
    } else if (band_width < 2) {
      return 0;
    } else {
      // Rounding up takes 3 to 2 and then 1, never 0. The width stays reduced for later rows.
      band_width = (band_width + 1) / 2;
    }
  }
  return 1;
}

// Engine surfaces as device-independent bitmaps: the rows of the used part, bottom-up, with a
// colour table or bit-field masks, optionally with fewer colours and a lower resolution. Bitmap
// records and pattern brushes both start from here.
#include "driver/surface_dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/dibreduce.h"
#include "common/dibs.h"
#include "common/memory.h"
#include "common/numbers.h"
#include "driver/arithmetic.h"
#include "driver/kernel.h"

// Turns an engine bitmap into a DIB by a chain of steps that share one header, one bits pointer
// and one ownership flag. SurfaceToDib first points into the surface's own memory; each step that
// needs other bits makes a buffer and hands it to TakeBits, which frees the one before. The order
// is fixed: colours or masks, cropping, fewer colours, lower resolution, fewer colours again, and
// last the row flip, so that later steps handle less data. The used rectangle is carried along and
// returned in the coordinates of the finished DIB.
int GetFormatBitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

namespace {

// Translates each single bit of a pixel from the highest down: a result with a red byte adds the
// bit to the red mask, else one with a green byte to green, else to blue; each shift is the
// lowest bit seen for its mask. False when a mask stays empty.
bool ScanXlateMasks(XLATEOBJ* xlate, int bits, DWORD masks[3], int shifts[3]) {
  if (!xlate) return false;
  for (int position = bits - 1; position >= 0; --position) {
    const ULONG c = XLATEOBJ_iXlate(xlate, 1u << position);
    // With a 5-6-5 source, bits 15 to 11 translate to red, 10 to 5 to green and 4 to 0 to blue,
    // which gives the masks F800, 07E0 and 001F and the shifts 11, 5 and 0.
    const int k = (c & 0xFF) ? 0 : (c & 0xFF00) ? 1 : (c & 0xFF0000) ? 2 : -1;
    if (k < 0) continue;
    masks[k] |= 1u << position;
    shifts[k] = position;
  }
  return masks[0] && masks[1] && masks[2];
}

}  // namespace

CRgbBitFields16 BitFields16FromXlate(XLATEOBJ* xlate) {
  CRgbBitFields16 f;
  DWORD masks[3] = {0, 0, 0};
  int shifts[3] = {0, 0, 0};
  // Masks found only in part stay in the local arrays; the caller then gets the fields as
  // constructed.
  if (!ScanXlateMasks(xlate, 16, masks, shifts)) return f;
  f.red_mask = static_cast<WORD>(masks[0]);
  f.green_mask = static_cast<WORD>(masks[1]);
  f.blue_mask = static_cast<WORD>(masks[2]);
  f.red_shift = shifts[0];
  f.green_shift = shifts[1];
  f.blue_shift = shifts[2];
  return f;
}

CRgbBitFields24 BitFields24FromXlate(XLATEOBJ* xlate) {
  CRgbBitFields24 f;
  DWORD masks[3] = {0, 0, 0};
  int shifts[3] = {0, 0, 0};
  if (!ScanXlateMasks(xlate, 24, masks, shifts)) return f;
  f.red_mask = masks[0];
  f.green_mask = masks[1];
  f.blue_mask = masks[2];
  f.red_shift = shifts[0];
  f.green_shift = shifts[1];
  f.blue_shift = shifts[2];
  // Mode 0 has blue in the lowest byte, the order a 24-bit DIB uses, so SurfaceToDib leaves such
  // rows as they are; mode 1 has red there, and mode 2 is any other layout.
  if (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)
    f.mode = 0;
  else if (masks[0] == 0xFF && masks[1] == 0xFF00 && masks[2] == 0xFF0000)
    f.mode = 1;
  else
    f.mode = 2;
  return f;
}

int CropDib(BITMAPINFOHEADER* header, const BYTE* bits, int row_size, int left, int top, int width, int rows,
            BYTE** out) {
  *out = nullptr;
  const int bpp = header->biBitCount;
  if (left == 0 && top == 0 && width == header->biWidth && rows == std::abs(header->biHeight)) return 0;
  const int stride = DibStride(width, bpp);
  BYTE* fresh = static_cast<BYTE*>(DriverAlloc(static_cast<size_t>(stride) * rows, 1));
  if (!fresh) return 0;
  const BYTE* first = bits + static_cast<size_t>(top) * row_size;
  // Full-width rows with equal strides lie in one piece, so a single copy takes them all.
  if (left == 0 && width == header->biWidth && stride == row_size) {
    std::memcpy(fresh, first, static_cast<size_t>(stride) * rows);
  } else {
    for (int y = 0; y < rows; ++y) {
      const BYTE* from = first + static_cast<size_t>(y) * row_size;
      BYTE* to = fresh + static_cast<size_t>(y) * stride;
      // From 8 bits up a pixel starts on a byte. Below that, `left` may fall inside one: with left
      // 3 at 1 bit, source pixel 3 becomes pixel 0, so pixels move one at a time.
      if (bpp >= 8) {
        std::memcpy(to, from + static_cast<size_t>(left) * (bpp / 8), static_cast<size_t>(width) * (bpp / 8));
      } else {
        for (int x = 0; x < width; ++x) OrPixelIndex(bpp, to, x, GetPixelIndex(bpp, from, left + x));
      }
    }
  }
  // The header changes only once the rows are copied, so after a return of 0 it still describes
  // the old bits.
  header->biWidth = width;
  header->biHeight = rows;
  header->biSizeImage = static_cast<DWORD>(stride * rows);
  *out = fresh;
  return 1;
}


int SurfaceToDib(QfPdev* pdev, SURFOBJ* surface, XLATEOBJ* xlate, RECTL* rect, int resolution,
                 BITMAPINFOHEADER* header, BYTE** bits, int* owned) {
  *bits = nullptr;
  *owned = 0;
  const int bpp = GetFormatBitsPerPixel(surface->iBitmapFormat);
  const LONG cx = surface->sizlBitmap.cx, cy = surface->sizlBitmap.cy;
  // The sign of lDelta only tells the direction of the scan lines; that is taken from BMF_TOPDOWN
  // below, and pvBits is the lowest address either way.
  const LONG row = std::labs(surface->lDelta);
  // Only a bitmap whose rows lie where its size says is read.
  if (!bpp || !surface->pvBits || cx <= 0 || cy <= 0 || row != DibStride(cx, bpp) ||
      static_cast<ULONGLONG>(row) * static_cast<ULONGLONG>(cy) > surface->cjBits) {
    DriverSetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  RECTL r = rect ? *rect : RECTL{0, 0, cx, cy};
  // A rectangle with left beyond right asks for a mirrored picture. The work is done on ordered
  // edges, and the swap is put back into the returned rectangle; top and bottom come back ordered.
  const bool mirrored = r.left > r.right;
  if (mirrored) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  // On a surface 16 wide, -5 to 20 becomes 0 to 16; a rectangle wholly outside collapses to
  // nothing and is refused.
  r.left = std::clamp<LONG>(r.left, 0, cx);
  r.right = std::clamp<LONG>(r.right, 0, cx);
  r.top = std::clamp<LONG>(r.top, 0, cy);
  r.bottom = std::clamp<LONG>(r.bottom, 0, cy);
  if (r.left >= r.right || r.top >= r.bottom) {
    DriverSetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool top_down = surface->fjBitmap & BMF_TOPDOWN;
  // Cutting rows needs no copy, only a start pointer. For rows 10 to 30 of 100, the band starts at
  // memory row 10 when top-down, but at row 70 (100 - 30) when bottom-up, where the last row is
  // stored first.
  const LONG band = r.bottom - r.top;
  // Clears the colour table too, so indices without a translation table come out black.
  std::memset(header, 0, kDibHeaderArea);
  header->biSize = sizeof(BITMAPINFOHEADER);
  // Still the full surface width, since the rows are read at the surface's stride; CropDib narrows
  // it later.
  header->biWidth = cx;
  header->biHeight = band;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bpp);
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(row * band);
  *bits = static_cast<BYTE*>(surface->pvBits) + static_cast<size_t>(row) * (top_down ? r.top : cy - r.bottom);
  r = RECTL{r.left, 0, r.right, band};

  CRgbBitFields16 masks16;
  if (bpp <= 8) {
    const ULONG entries = 1u << bpp;
    if (xlate && (xlate->flXlate & XO_TABLE) && xlate->pulXlate && xlate->cEntries >= entries) {
      RGBQUAD* colors = HeaderColors(header);
      for (ULONG i = 0; i < entries; ++i) {
        const ULONG c = xlate->pulXlate[i];
        // The translated colour has red in its low byte while RGBQUAD starts with blue: 0x123456
        // is stored as 12, 34, 56.
        colors[i] = RGBQUAD{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0};
      }
    }
  } else if (bpp == 16) {
    masks16 = BitFields16FromXlate(xlate);
    // BI_RGB at 16 bits means 5-5-5, so other masks have to be written behind the header as three
    // DWORDs.
    if (!masks16.IsDefault()) {
      header->biCompression = BI_BITFIELDS;
      const DWORD m[3] = {masks16.red_mask, masks16.green_mask, masks16.blue_mask};
      std::memcpy(HeaderColors(header), m, sizeof m);
    }
  } else if (bpp == 24) {
    const CRgbBitFields24 masks24 = BitFields24FromXlate(xlate);
    if (masks24.mode != 0) {
      BYTE* target = *bits;
      if (!*owned) {
        // The surface's memory belongs to the engine, so the rows are converted into a buffer of
        // ours. Wherever this function returns 0, `owned` is still 0 and the caller has nothing to
        // free.
        target = static_cast<BYTE*>(DriverAlloc(header->biSizeImage, 0));
        if (!target) return 0;
      }
      masks24.ConvertRows(SIZE{cx, band}, *bits, row, target);
      if (target != *bits) TakeBits(bits, owned, target);
    }
  }

  BYTE* fresh = nullptr;
  // When nothing was cut, for want of need or of memory, r keeps its place within the full-width
  // rows and tells the caller which columns count.
  if (CropDib(header, *bits, row, r.left, 0, r.right - r.left, band, &fresh)) {
    TakeBits(bits, owned, fresh);
    r = RECTL{0, 0, header->biWidth, header->biHeight};
  }
  const WORD options = pdev->settings.priv.Compression;
  // Reads the header and bits as they stand at each call, so it can run before and after the
  // downsampling.
  auto reduce_colors = [&] {
    BYTE* indexed = nullptr;
    if ((options & kCompressPalette) &&
        ReduceDibColorDepth(header, *bits, DibStride(header->biWidth, header->biBitCount), pdev->dib_colors, masks16,
                            &indexed, DriverAlloc))
      TakeBits(bits, owned, indexed);
  };
  reduce_colors();
  const int target = pdev->settings.priv.ResDownSamp;
  if ((options & kCompressDownsample) && resolution > 0 && target > 0) {
    const LONG old_width = header->biWidth, old_height = header->biHeight;
    BYTE* smaller = nullptr;
    if (ReduceDibResolution(header, *bits, DibStride(old_width, header->biBitCount), resolution, target, masks16,
                            &smaller, DriverAlloc, DriverScaleSteps())) {
      TakeBits(bits, owned, smaller);
      // A rectangle that covered the whole picture takes the new size from the header, whatever
      // rounding the reduction used. Any other is scaled by itself: from 600 to 300, a left edge
      // of 100 becomes 50.
      if (r.left == 0 && r.top == 0 && r.right == old_width && r.bottom == old_height) {
        r = RECTL{0, 0, header->biWidth, header->biHeight};
      } else {
        r = RECTL{MulDivCeil(r.left, target, resolution), MulDivCeil(r.top, target, resolution),
                  MulDivCeil(r.right, target, resolution), MulDivCeil(r.bottom, target, resolution)};
      }
      reduce_colors();
    }
  }
  if (top_down && (header->biCompression == BI_RGB || header->biCompression == BI_BITFIELDS)) {
    const int stride = DibStride(header->biWidth, header->biBitCount);
    const int rows = std::abs(header->biHeight);
    // The flip works in place, so bits still in the surface are copied first.
    if (!*owned) {
      BYTE* copy = static_cast<BYTE*>(DriverAlloc(static_cast<size_t>(stride) * rows, 0));
      if (!copy) return 0;
      std::memcpy(copy, *bits, static_cast<size_t>(stride) * rows);
      TakeBits(bits, owned, copy);
    }
    FlipDibRows(*bits, stride, rows);
  }
  if (mirrored) std::swap(r.left, r.right);
  if (rect) *rect = r;
  return 1;
}


// Off-screen drawing surfaces, kept at one bit per pixel when colour would take too much memory (8-bit build).
#include "common/offscreen.h"

#include "base/gdi.h"

namespace {
constexpr unsigned kColourLimit = 10000000;  // bytes of colour data
}

void FillRectKeepBkColor(HDC dc, const RECT& rect, COLORREF colour) {
  if (!dc) return;
  COLORREF before = GetBkColor(dc);
  SetBkColor(dc, colour);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  SetBkColor(dc, before);
}

int CreateBitmapForDC(HDC reference_dc, SIZE size, HDC memory_dc, HBITMAP* bitmap, HGDIOBJ* old) {
  *bitmap = nullptr;
  unsigned depth = static_cast<unsigned>(GetDeviceCaps(memory_dc, BITSPIXEL));
  if (depth > 1 && static_cast<unsigned>(size.cx) * static_cast<unsigned>(size.cy) * depth / 8 > kColourLimit) depth = 1;
  gdi::Bitmap made;
  if (depth <= 1) {
    made.reset(CreateCompatibleBitmap(memory_dc, size.cx, size.cy));
  } else {
    made.reset(CreateCompatibleBitmap(reference_dc, size.cx, size.cy));
    if (!made) {
      made.reset(CreateCompatibleBitmap(memory_dc, size.cx, size.cy));
      depth = 1;
    }
  }
  if (!made) return 0;
  BITMAP info{};
  if (!GetObjectA(made.get(), sizeof info, &info)) return 0;
  if (depth < info.bmBitsPixel) {
    made.reset(CreateCompatibleBitmap(memory_dc, size.cx, size.cy));
    if (!made) return 0;
  }
  if (old) {
    *old = SelectObject(memory_dc, made.get());
    if (!*old) return 0;
    PatBlt(memory_dc, 0, 0, size.cx, size.cy, WHITENESS);
  }
  // The caller owns the bitmap from here (and unselects it before deleting it).
  *bitmap = made.release();
  return 1;
}

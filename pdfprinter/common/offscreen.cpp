// Off-screen drawing surfaces, kept at one bit per pixel when colour would take too much memory (8-bit build).
#include "common/offscreen.h"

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
  HBITMAP made = nullptr;
  if (depth <= 1) {
    made = CreateCompatibleBitmap(memory_dc, size.cx, size.cy);
  } else {
    made = CreateCompatibleBitmap(reference_dc, size.cx, size.cy);
    if (!made) {
      made = CreateCompatibleBitmap(memory_dc, size.cx, size.cy);
      depth = 1;
    }
  }
  if (!made) return 0;
  BITMAP info{};
  if (!GetObjectA(made, sizeof info, &info)) {
    DeleteObject(made);
    return 0;
  }
  if (depth < info.bmBitsPixel) {
    DeleteObject(made);
    made = CreateCompatibleBitmap(memory_dc, size.cx, size.cy);
    if (!made) return 0;
  }
  if (old) {
    *old = SelectObject(memory_dc, made);
    if (!*old) {
      DeleteObject(made);
      return 0;
    }
    PatBlt(memory_dc, 0, 0, size.cx, size.cy, WHITENESS);
  }
  *bitmap = made;
  return 1;
}

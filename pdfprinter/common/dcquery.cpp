// What a device context is and which printer escapes it answers (both builds).
#include "common/dcquery.h"

#include "base/gdi.h"

namespace {

int BitmapDepth(HBITMAP bitmap) {
  BITMAP description{};
  return bitmap && GetObject(bitmap, sizeof description, &description) ? description.bmBitsPixel : 0;
}

}  // namespace

int IsColorDC(HDC dc) {
  if (GetDeviceCaps(dc, BITSPIXEL) > 1 || GetDeviceCaps(dc, NUMCOLORS) > 2) return 1;
  const gdi::Bitmap probe(CreateCompatibleBitmap(dc, 1, 1));
  return BitmapDepth(probe.get()) > 1;
}

int IsMemoryDC(HDC dc) { return GetObjectType(dc) == OBJ_MEMDC; }

int IsMonochromeMemoryDC(HDC dc) {
  if (!IsMemoryDC(dc)) return 0;
  if (GetDeviceCaps(dc, BITSPIXEL) == 1) return 1;
  return BitmapDepth(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP))) == 1;
}

int QueryEscapeSupport(HDC dc, int escape) {
  const DWORD asked = static_cast<DWORD>(escape);
  const LPCSTR in = reinterpret_cast<LPCSTR>(&asked);
  if (Escape(dc, QUERYESCSUPPORT, sizeof asked, in, nullptr) > 0) return 1;
  return ExtEscape(dc, QUERYESCSUPPORT, sizeof asked, in, 0, nullptr) > 0;
}

int SupportsPostScriptPassthrough(HDC dc) { return dc ? QueryEscapeSupport(dc, POSTSCRIPT_PASSTHROUGH) : 0; }

int SupportsClipToPath(HDC dc) { return QueryEscapeSupport(dc, CLIP_TO_PATH); }

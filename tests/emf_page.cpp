/*
 * Looks at an enhanced metafile in two ways. ReadEmf enumerates its records through a callback
 * that carries the selected font and text colour along in a Walk, since a text record names
 * neither, and copies both into each text it collects. Playback instead renders the whole page
 * into a bitmap of its own, which lives as long as the object, so that single pixels can be read.
 */
#include "tests/emf_page.h"

#include <cstring>
#include <map>

namespace test {
namespace {

struct Walk {
  EmfPage page;
  std::map<DWORD, LOGFONTW> fonts;  // handle-table index -> font
  LOGFONTW selected{};
  COLORREF color = 0;
};

// Converts in two calls, the first only to learn the length. As n is given explicitly, no
// terminator is expected or counted, and zero characters give an empty string.
std::string narrow(const wchar_t* w, int n) {
  int len = WideCharToMultiByte(CP_ACP, 0, w, n, nullptr, 0, nullptr, nullptr);
  std::string s(len > 0 ? len : 0, '\0');
  if (len > 0) WideCharToMultiByte(CP_ACP, 0, w, n, s.data(), len, nullptr, nullptr);
  return s;
}

int CALLBACK record(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM param) {
  auto& w = *reinterpret_cast<Walk*>(param);
  const auto* bytes = reinterpret_cast<const BYTE*>(rec);
  const DWORD size = rec->nSize;
  switch (rec->iType) {
    case EMR_EXTCREATEFONTINDIRECTW:
      // Only the part up to the end of the LOGFONTW must be there, because the record may be
      // shorter than the full structure.
      if (size >= offsetof(EMREXTCREATEFONTINDIRECTW, elfw) + sizeof(LOGFONTW)) {
        const auto* r = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(rec);
        w.fonts[r->ihFont] = r->elfw.elfLogFont;
      }
      break;
    case EMR_SELECTOBJECT:
      if (size >= sizeof(EMRSELECTOBJECT)) {
        // Pens, brushes and other objects are selected by the same record type; their index is not
        // in the map, so the font stays as it was.
        auto it = w.fonts.find(reinterpret_cast<const EMRSELECTOBJECT*>(rec)->ihObject);
        if (it != w.fonts.end()) w.selected = it->second;
      }
      break;
    case EMR_SETTEXTCOLOR:
      if (size >= sizeof(EMRSETTEXTCOLOR)) w.color = reinterpret_cast<const EMRSETTEXTCOLOR*>(rec)->crColor;
      break;
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA: {
      if (size < sizeof(EMREXTTEXTOUTW)) break;
      const auto* r = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
      const DWORD n = r->emrtext.nChars, off = r->emrtext.offString;
      const DWORD unit = rec->iType == EMR_EXTTEXTOUTW ? 2 : 1;
      // The offset is checked first so that size - off cannot wrap, and dividing avoids an
      // overflow in n * unit. With size 100, offset 76 and two-byte characters, at most 12 fit.
      if (off > size || n > (size - off) / unit) break;
      EmfText t;
      t.text = unit == 2 ? narrow(reinterpret_cast<const wchar_t*>(bytes + off), static_cast<int>(n))
                         : std::string(reinterpret_cast<const char*>(bytes + off), n);
      t.x = r->emrtext.ptlReference.x;
      t.y = r->emrtext.ptlReference.y;
      t.font = w.selected;
      t.color = w.color;
      w.page.texts.push_back(t);
      break;
    }
    case EMR_STRETCHDIBITS:
      if (size >= sizeof(EMRSTRETCHDIBITS)) {
        const auto* r = reinterpret_cast<const EMRSTRETCHDIBITS*>(rec);
        w.page.bitmaps.push_back(
            {RECT{r->xDest, r->yDest, r->xDest + r->cxDest, r->yDest + r->cyDest}, r->cxSrc, r->cySrc});
      }
      break;
    case EMR_RECTANGLE:
      if (size >= sizeof(EMRRECTANGLE)) {
        const RECTL& b = reinterpret_cast<const EMRRECTANGLE*>(rec)->rclBox;
        w.page.rectangles.push_back(RECT{b.left, b.top, b.right, b.bottom});
      }
      break;
    default:
      break;
  }
  // Nonzero keeps the enumeration going, so a record left out does not end the walk.
  return 1;
}

}  // namespace

EmfPage ReadEmf(HENHMETAFILE emf) {
  Walk w;
  ENHMETAHEADER header{};
  if (emf && GetEnhMetaFileHeader(emf, sizeof header, &header)) w.page.frame = RECT{header.rclFrame.left, header.rclFrame.top, header.rclFrame.right, header.rclFrame.bottom};
  if (emf) EnumEnhMetaFile(nullptr, emf, record, &w, nullptr);
  return w.page;
}

Playback::Playback(HENHMETAFILE emf, int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  bmp_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  dc_ = CreateCompatibleDC(nullptr);
  // ok_ stays false here, and the destructor frees whichever of the two was created.
  if (!bmp_ || !dc_) return;
  old_ = SelectObject(dc_, bmp_);
  RECT r{0, 0, width, height};
  FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ok_ = PlayEnhMetaFile(dc_, emf, &r) != 0;
  GdiFlush();
}

Playback::~Playback() {
  // The bitmap must leave the device context before it can be deleted.
  if (old_) SelectObject(dc_, old_);
  if (dc_) DeleteDC(dc_);
  if (bmp_) DeleteObject(bmp_);
}

COLORREF Playback::pixel(int x, int y) const { return GetPixel(dc_, x, y); }

}  // namespace test

// Bitmap playback of the page renderer: device-dependent and device-independent bitmaps and JPEG
// images stretched into place, with the raster operations a device does badly rewritten (ORed
// images become copies with black made white; one-bit images combined with the brush are recast for
// PostScript printers) and halftoned images on monochrome memory DCs.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/handle.h"
#include "codec/jpeg_dib.h"
#include "common/banding.h"
#include "common/dibs.h"
#include "common/strings.h"
#include "jobfile/records.h"
#include "reader/render.h"

namespace {

// Plays the picture records of a page onto the device context. Each handler parses a common head
// holding raster operation, source and destination. Dib and Jpeg then pass an uncompressed DIB in
// memory to DrawDib, while Ddb stretches its bitmap itself through bitmap_dc_. DrawDib may rewrite
// the colour table and pixels in place before the stretch, so its buffer must be writable. Data
// that cannot be parsed gives 0, whereas a stretch that fails in GDI still gives 1.
constexpr BYTE kCopy = 0xCC, kPaint = 0xEE, kAnd = 0x88, kBrushThroughZeros = 0xB8, kBrushOrNotSource = 0xBB;

// On a monochrome memory DC pictures are halftoned; the palette is put back when the drawing ends.
class StretchSetup {
 public:
  StretchSetup(HDC dc, bool halftone, int mode) : dc_(dc) {
    if (halftone) {
      palette_.reset(CreateHalftonePalette(dc));
      if (palette_) {
        previous_ = SelectPalette(dc, palette_.get(), FALSE);
        RealizePalette(dc);
      }
      SetStretchBltMode(dc, HALFTONE);
      // GDI asks for the brush origin to be set again after HALFTONE is chosen, or brush patterns
      // can come out misaligned.
      SetBrushOrgEx(dc, 0, 0, nullptr);
    } else {
      SetStretchBltMode(dc, mode);
    }
  }
  // Runs before the members are destroyed, so palette_ is no longer selected when it is deleted.
  ~StretchSetup() {
    if (previous_) SelectPalette(dc_, previous_, FALSE);
  }
  StretchSetup(const StretchSetup&) = delete;
  StretchSetup& operator=(const StretchSetup&) = delete;

 private:
  HDC dc_;
  gdi::Object<HPALETTE> palette_;  // deleted after the previous palette is back
  HPALETTE previous_ = nullptr;
};

RECT MappedFrom(const Rect16& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

int CQfRender::Ddb(BYTE* body, DWORD length) {
  if (!CQfFile::Ddb(body, length)) return 0;
  if (!dc_ || !bitmap_dc_) return 1;
  QfBlitHead blit;
  BITMAP bm;
  DWORD bits_at = 0;
  if (!ParseDdb(body, length, &blit, &bm, &bits_at)) return 0;
  // The record holds the bits at an offset, so the pointer is set here. CreateBitmapIndirect
  // copies them, and body is not needed after that call.
  bm.bmBits = body + bits_at;
  RECT dest = MappedFrom(blit.dest);
  MapRect(&dest, 1);
  BYTE index = blit.rop3;
  const bool halftone = memory_dc_kind_ == 2;
  // On a monochrome memory DC a colour bitmap is copied whatever operation was recorded; a one-bit
  // bitmap keeps its own.
  if (halftone && bm.bmBitsPixel > 1) index = kCopy;
  StretchSetup setup(dc_, halftone, bm.bmBitsPixel == 1 ? BLACKONWHITE : COLORONCOLOR);
  gdi::Bitmap bitmap(CreateBitmapIndirect(&bm));
  if (!bitmap) return 1;
  HGDIOBJ previous = SelectObject(bitmap_dc_.get(), bitmap.get());
  if (!previous) return 1;
  StretchBlt(dc_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, bitmap_dc_.get(),
             blit.source.left, blit.source.top, blit.source.right - blit.source.left,
             blit.source.bottom - blit.source.top, GetRop3Code(index));
  // The bitmap must leave the DC before its owner deletes it at the end of the scope, as GDI does
  // not delete a selected bitmap.
  SelectObject(bitmap_dc_.get(), previous);
  return 1;
}

int CQfRender::Dib(BYTE* body, DWORD length) {
  if (!dc_) return 1;
  // Run-length rows still in the file are decoded behind the header first.
  if (!ExpandDibRecord(&body, &length)) return 0;
  // Parsed only after the expansion, which takes both body and length by address and can change
  // them.
  QfBlitHead blit;
  if (!ParseBlitHead(body, length, &blit)) return 0;
  return DrawDib(blit.rop3, blit.source, blit.dest, body + sizeof(QfBlitHead), length - sizeof(QfBlitHead), 0);
}

// With in_buffer set, that many JPEG bytes already follow the head in body; otherwise the unread
// bytes are fetched from the job file, and none at all is an error.
int CQfRender::Jpeg(BYTE* body, DWORD unread, DWORD in_buffer) {
  if (!dc_) return 1;
  QfBlitHead blit;
  if (!ParseBlitHead(body, kQfBlitHeadSize, &blit)) return 0;
  // The decoder reads from a file handle: the JPEG data goes to a temporary file that goes away
  // when it is closed.
  std::vector<BYTE> data;
  if (in_buffer) {
    data.assign(body + kQfBlitHeadSize, body + kQfBlitHeadSize + in_buffer);
  } else {
    data.resize(unread);
    if (!unread || !Read(data.data(), unread)) return 0;
  }
  char folder[MAX_PATH], name[MAX_PATH];
  // With a unique number of 0 GetTempFileNameA creates an empty file to reserve the name;
  // CREATE_ALWAYS below opens that same file again.
  if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "qfj", 0, name)) return 0;
  base::File file(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!file) return 0;
  DWORD written = 0;
  // A short write counts as failure. The pointer must return to the start, since writing left it
  // behind the last byte, where the decoder would find nothing.
  const bool ok = WriteFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                  written == data.size() && SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == 0;
  BYTE* dib = ok ? DecompressJpegToDib(file.get(), static_cast<DWORD>(data.size())) : nullptr;
  // Closed before the result is tested, so the temporary file goes away whether or not decoding
  // worked.
  file.reset();
  if (!dib) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, sizeof h);
  int table = 0, image = 0;
  GetDibInfo(&h, nullptr, &table, nullptr, &image);
  // The decoder gives no length, so it is added up from the header: header size, colour table and
  // image. DrawDib may alter the pixels, which is why the DIB is freed only afterwards.
  DrawDib(blit.rop3, blit.source, blit.dest, dib, h.biSize + table + image, 1);
  FreeJpegDib(dib);
  return 1;
}

int CQfRender::DrawDib(BYTE index, const Rect16& source, const Rect16& dest, BYTE* dib, DWORD length, int) {
  if (length < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, sizeof h);
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) return 0;  // decoded before, or damaged
  int entries = 0, table = 0, row = 0, image = 0;
  GetDibInfo(&h, &entries, &table, &row, &image);
  const DWORD bits_at = h.biSize + static_cast<DWORD>(table);
  const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // The first test keeps length - bits_at from wrapping below zero, and the product is taken in 64
  // bits: rows of 40000 bytes times 120000 rows is 4.8 billion, more than a DWORD holds.
  if (bits_at > length || static_cast<unsigned long long>(row) * rows > length - bits_at) return 0;
  RGBQUAD* colours = reinterpret_cast<RGBQUAD*>(dib + h.biSize);
  BYTE* bits = dib + bits_at;

  // Only 8-bit pictures with a colour table and 24-bit pictures are recast; other depths keep the
  // OR. The copy is opaque, so pixels made white cover what was drawn there before.
  if (index == kPaint) {
    // ORed onto the page black changes nothing: the same picture copied with its black made white.
    if (h.biBitCount == 8 && entries > 0) {
      int white = FindPaletteColor(colours, entries, 0xFFFFFF);
      bool convert = true;
      if (white < 0) {
        std::vector<BYTE> used(static_cast<std::size_t>(entries), 0);
        if (CountUsedColors(&h, bits, used.data()) >= entries) {
          // With no white in the table and every entry in use there is no room to add it, so the
          // picture stays an OR.
          convert = false;
        } else {
          white = entries - 1;
          std::memset(&colours[white], 0xFF, sizeof(RGBQUAD));
        }
      }
      if (convert) {
        for (int y = 0; y < rows; ++y) {
          BYTE* r = bits + static_cast<std::size_t>(y) * row;
          for (int x = 0; x < h.biWidth; ++x) {
            // Several entries may be black and all of them go to the white index. Pixels pointing
            // past the table are left alone, which keeps the lookup inside it.
            if (r[x] < entries && IsBlackRgb(reinterpret_cast<const BYTE*>(&colours[r[x]])))
              r[x] = static_cast<BYTE>(white);
          }
        }
        index = kCopy;
      }
    } else if (h.biBitCount == 24) {
      for (int y = 0; y < rows; ++y) {
        BYTE* r = bits + static_cast<std::size_t>(y) * row;
        for (int x = 0; x < h.biWidth; ++x) {
          // Only exact black changes: a pixel of 0, 0, 1 is copied as it is.
          if (r[3 * x] == 0 && r[3 * x + 1] == 0 && r[3 * x + 2] == 0) std::memset(r + 3 * x, 0xFF, 3);
        }
      }
      index = kCopy;
    }
  }

  RECT to = MappedFrom(dest);
  MapRect(&to, 1);

  if (postscript_ && h.biBitCount == 1 && entries >= 2) {
    COLORREF brush = 0xFFFFFF;
    ResolveColor(GetGraphicsState().brush_color, &brush);
    // An RGBQUAD stores blue first, a COLORREF red first, hence the swapped order.
    const RGBQUAD brush_quad{GetBValue(brush), GetGValue(brush), GetRValue(brush), 0};
    const RGBQUAD zero{0, 0, 0, 0}, white{255, 255, 255, 0};
    if (index == kAnd) {
      if (std::memcmp(&colours[0], &zero, 4) == 0 && std::memcmp(&colours[1], &zero, 4) == 0) {
        colours[0] = white;
        index = kPaint;
      }
    } else if (index == kBrushThroughZeros) {
      const RGBQUAD former0 = colours[0];
      colours[0] = brush_quad;
      if ((brush & 0xFFFFFF) == 0xFFFFFF) {
        if (IsWhiteRgb(reinterpret_cast<const BYTE*>(&colours[1]))) colours[1] = former0;
        index = kBrushOrNotSource;
      } else {
        index = kAnd;
      }
    }
  }

  const bool halftone = memory_dc_kind_ == 2;
  if (halftone && h.biBitCount > 1) index = kCopy;
  int mode = COLORONCOLOR;
  if (h.biBitCount == 1) {
    mode = BLACKONWHITE;
    // When a picture shrinks, BLACKONWHITE favours black pixels and WHITEONBLACK white ones. Here
    // black marks where the brush lands, so favouring white keeps narrow gaps open. The PostScript
    // branch has already replaced this operation, so the test matters for other devices.
    if (index == kBrushThroughZeros && entries >= 2 && IsBlackRgb(reinterpret_cast<const BYTE*>(&colours[0])) &&
        IsWhiteRgb(reinterpret_cast<const BYTE*>(&colours[1])))
      mode = WHITEONBLACK;
  }
  StretchSetup setup(dc_, halftone, mode);
  StretchDIBitsBanded(dc_, to.left, to.top, to.right - to.left, to.bottom - to.top, source.left, source.top,
                      source.right - source.left, source.bottom - source.top, bits,
                      reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, GetRop3Code(index), 0);
  return 1;
}

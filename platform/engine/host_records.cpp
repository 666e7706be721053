#include "engine/host_records.h"

#include <algorithm>

namespace engine_host {

std::unique_ptr<HostBitmap> ReadRecordDib(const ByteCursor& record, const DibPlace& at, bool* damaged) {
  *damaged = false;
  if (at.usage != DIB_RGB_COLORS) return nullptr;
  ByteCursor info = record.At(at.off_bmi, at.cb_bmi);
  ByteCursor bits = record.At(at.off_bits, at.cb_bits);
  const BITMAPINFOHEADER h = info.Get<BITMAPINFOHEADER>();
  if (info.ok() && (h.biCompression == BI_JPEG || h.biCompression == BI_PNG)) return nullptr;
  *damaged = true;  // from here on, whatever is refused does not hold together
  if (!info.ok() || !bits.ok() || h.biSize < sizeof h || h.biSize > at.cb_bmi) return nullptr;
  const int bpp = h.biBitCount;
  const bool fields = h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32);
  if (h.biPlanes != 1 || (h.biCompression != BI_RGB && !fields) ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || h.biWidth <= 0 ||
      h.biWidth > 0x8000 || h.biHeight == 0 || h.biHeight < -0x8000 || h.biHeight > 0x8000)
    return nullptr;
  // The colour masks follow a 40-byte header and lie at the same place inside the larger ones;
  // the colour table follows both.
  ULONG masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  if (fields)
    for (ULONG& m : masks) m = info.U32();
  if (fields && bpp == 32 && (masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF)) return nullptr;
  const DWORD entries = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << bpp) : 0;
  if (entries > (bpp <= 8 ? 1u << bpp : 0) || !info.Seek(std::max(h.biSize, info.pos()))) return nullptr;
  const BYTE* colors = info.Take(entries * 4);
  const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const DWORD stride = (static_cast<DWORD>(h.biWidth) * bpp + 31) / 32 * 4;
  const ULONGLONG area = static_cast<ULONGLONG>(stride) * static_cast<ULONGLONG>(rows);
  const BYTE* pixels = area <= at.cb_bits ? bits.Take(static_cast<DWORD>(area)) : nullptr;
  if (!info.ok() || !pixels) return nullptr;
  auto bitmap = std::make_unique<HostBitmap>();
  bitmap->rows = rows;
  bitmap->surface = EngineCreateBitmapFrom(h.biWidth, rows, bpp, h.biHeight < 0, pixels, stride);
  if (entries) {
    std::vector<ULONG> palette(1u << bpp, 0);
    for (DWORD i = 0; i < entries; ++i)  // RGBQUAD: blue, green, red
      palette[i] = RGB(colors[4 * i + 2], colors[4 * i + 1], colors[4 * i]);
    bitmap->xlate = EngineCreateXlate(palette.data(), static_cast<ULONG>(palette.size()));
  } else {
    bitmap->xlate = EngineCreateXlateMasks(masks[0], masks[1], masks[2]);
  }
  if (!bitmap->surface || !bitmap->xlate) return nullptr;
  *damaged = false;
  return bitmap;
}

bool ReadPoints(const ByteCursor& record, DWORD at, DWORD count, bool wide, std::vector<POINTL>* out) {
  const DWORD each = wide ? sizeof(POINTL) : sizeof(POINTS);
  ByteCursor points = record;
  if (!points.Seek(at) || count > points.left() / each) return false;
  out->resize(count);
  for (POINTL& p : *out) {
    if (wide) {
      p = points.Get<POINTL>();
    } else {
      const POINTS q = points.Get<POINTS>();
      p = POINTL{q.x, q.y};
    }
  }
  return points.ok();
}

// Plays a page's records in their order; false when one of them cannot be a record. The system's
// enumeration trusts each record's length, and a length of zero makes it go round for ever; a page
// is a program's output, so a length under the record's head, not in whole double words or past the
// page's end stops the page at that record, which is reported among those not passed on.
bool WalkRecords(HENHMETAFILE page, const std::function<void(const ByteCursor&)>& record, EngineHostResult* result) {
  const UINT size = GetEnhMetaFileBits(page, 0, nullptr);
  // Kept in double words: each record starts on their boundary, as in the system's enumeration.
  std::vector<DWORD> words((size + 3) / 4);
  if (size == 0 || GetEnhMetaFileBits(page, size, reinterpret_cast<BYTE*>(words.data())) != size) return false;
  ByteCursor all(reinterpret_cast<const BYTE*>(words.data()), size);
  while (all.left()) {
    const DWORD at = all.pos();
    const DWORD type = all.U32(), length = all.U32();
    if (!all.ok() || length < 8 || length % 4 != 0 || length - 8 > all.left()) {
      ++result->untranslated[type];
      ++result->damaged[type];
      return false;
    }
    record(all.At(at, length));
    all.Skip(length - 8);
  }
  return true;
}

}  // namespace engine_host

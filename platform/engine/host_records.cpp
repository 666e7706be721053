#include "engine/host_records.h"

#include <cstring>

namespace engine_host {

// The record's DIB, checked before anything is made of it: header, colour table and every row lie
// within the record, the depth and compression are ones a surface can hold (DIB_RGB_COLORS,
// uncompressed or bit fields). Null for a DIB that does not hold together.
std::unique_ptr<HostBitmap> ReadRecordDib(const BYTE* record, DWORD size, const DibPlace& at, LONG* height_out) {
  if (at.usage != DIB_RGB_COLORS || at.off_bmi > size || at.cb_bmi > size - at.off_bmi ||
      at.cb_bmi < sizeof(BITMAPINFOHEADER) || at.off_bits > size || at.cb_bits > size - at.off_bits)
    return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, record + at.off_bmi, sizeof h);
  const int bpp = h.biBitCount;
  const bool fields = h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32);
  if (h.biSize < sizeof h || h.biSize > at.cb_bmi || h.biPlanes != 1 || (h.biCompression != BI_RGB && !fields) ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || h.biWidth <= 0 ||
      h.biWidth > 0x8000 || h.biHeight == 0 || h.biHeight < -0x8000 || h.biHeight > 0x8000)
    return nullptr;
  const DWORD entries = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << bpp) : 0;
  // Bit-field masks follow a 40-byte header; larger headers hold them.
  const DWORD table = entries * 4 + (fields && h.biSize == sizeof h ? 12 : 0);
  if (entries > (bpp <= 8 ? 1u << bpp : 0) || table > at.cb_bmi - h.biSize) return nullptr;
  const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const DWORD stride = (static_cast<DWORD>(h.biWidth) * bpp + 31) / 32 * 4;
  if (static_cast<ULONGLONG>(stride) * static_cast<ULONGLONG>(rows) > at.cb_bits) return nullptr;
  const BYTE* colors = record + at.off_bmi + h.biSize;
  ULONG masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  if (fields) std::memcpy(masks, h.biSize == sizeof h ? colors : record + at.off_bmi + sizeof h, sizeof masks);
  if (fields && bpp == 32 && (masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF)) return nullptr;
  auto bitmap = std::make_unique<HostBitmap>();
  bitmap->surface = EngineCreateBitmapFrom(h.biWidth, rows, bpp, h.biHeight < 0, record + at.off_bits, stride);
  if (entries) {
    std::vector<ULONG> palette(1u << bpp, 0);
    for (DWORD i = 0; i < entries; ++i) {
      RGBQUAD q;
      std::memcpy(&q, colors + 4 * i, 4);
      palette[i] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    bitmap->xlate = EngineCreateXlate(palette.data(), static_cast<ULONG>(palette.size()));
  } else {
    bitmap->xlate = EngineCreateXlateMasks(masks[0], masks[1], masks[2]);
  }
  if (!bitmap->surface || !bitmap->xlate) return nullptr;
  *height_out = rows;
  return bitmap;
}

bool ReadPoints(const BYTE* record, DWORD size, DWORD at, DWORD count, bool wide, std::vector<POINTL>* out) {
  const DWORD each = wide ? sizeof(POINTL) : sizeof(POINTS);
  if (size < at || count > (size - at) / each) return false;
  out->resize(count);
  for (DWORD i = 0; i < count; ++i) {
    if (wide) {
      std::memcpy(&(*out)[i], record + at + i * each, sizeof(POINTL));
    } else {
      POINTS q;
      std::memcpy(&q, record + at + i * each, sizeof q);
      (*out)[i] = POINTL{q.x, q.y};
    }
  }
  return true;
}

// Plays a page's records in their order; false when one of them cannot be a record. The system's
// enumeration trusts each record's length, and a length of zero makes it go round for ever; a page
// is a program's output, so a length under the record's head, not in whole double words or past the
// page's end stops the page at that record, which is reported among those not passed on.
bool WalkRecords(HENHMETAFILE page, const std::function<void(const ENHMETARECORD*)>& record, EngineHostResult* result) {
  const UINT size = GetEnhMetaFileBits(page, 0, nullptr);
  std::vector<DWORD> words((size + 3) / 4);
  if (size == 0 || GetEnhMetaFileBits(page, size, reinterpret_cast<BYTE*>(words.data())) != size) return false;
  const size_t count = size / 4;
  for (size_t at = 0; at < count;) {
    const DWORD type = words[at];
    const DWORD length = at + 1 < count ? words[at + 1] : 0;
    if (length < 8 || length % 4 != 0 || length / 4 > count - at) {
      ++result->untranslated[type];
      return false;
    }
    record(reinterpret_cast<const ENHMETARECORD*>(&words[at]));
    at += length / 4;
  }
  return size % 4 == 0;
}

}  // namespace engine_host

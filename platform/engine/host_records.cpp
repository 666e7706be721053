#include "engine/host_records.h"

#include <algorithm>
#include <new>

#include "base/run_length.h"

namespace engine_host {
namespace {

// The most bytes a run-length packed picture may unpack to: its codes may claim a size that their
// few bytes do not carry. A whole A4 page of 8-bit pixels at 600 dpi takes 35 MB.
constexpr ULONGLONG kMaxUnpacked = 64u << 20;

// The pixels of a 32-bit picture whose colour masks are not those of blue, green and red bytes,
// translated through its masks into that layout.
bool ToBlueGreenRed(const BYTE* bits, DWORD count, const ULONG masks[3], std::vector<BYTE>* out) {
  out->resize(static_cast<size_t>(count) * 4);
  XLATEOBJ* through = EngineCreateXlateMasks(masks[0], masks[1], masks[2]);
  if (!through) return false;
  for (DWORD i = 0; i < count; ++i) {
    const ULONG rgb = XLATEOBJ_iXlate(through, LoadU32LE(bits + 4 * i));  // red in the low byte
    StoreU32LE(out->data() + 4 * i, (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF));
  }
  EngineDeleteXlate(through);
  return true;
}

}  // namespace

std::unique_ptr<HostBitmap> ReadRecordDib(const ByteCursor& record, const DibPlace& at, bool* damaged) {
  *damaged = false;
  const bool mono = at.usage == kDibNoColors;
  if (at.usage != DIB_RGB_COLORS && !mono) return nullptr;
  ByteCursor info = record.At(at.off_bmi, at.cb_bmi);
  ByteCursor bits = record.At(at.off_bits, at.cb_bits);
  const BITMAPINFOHEADER h = info.Get<BITMAPINFOHEADER>();
  if (info.ok() && (h.biCompression == BI_JPEG || h.biCompression == BI_PNG)) return nullptr;
  *damaged = true;  // from here on, whatever is refused does not hold together
  if (!info.ok() || !bits.ok() || h.biSize < sizeof h || h.biSize > at.cb_bmi) return nullptr;
  const int bpp = h.biBitCount;
  const bool packed = (h.biCompression == BI_RLE8 && bpp == 8) || (h.biCompression == BI_RLE4 && bpp == 4);
  const bool fields = h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32);
  if (h.biPlanes != 1 || (h.biCompression != BI_RGB && !packed && !fields) ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || (mono && bpp != 1) ||
      h.biWidth <= 0 || h.biWidth > 0x8000 || h.biHeight == 0 || h.biHeight < -0x8000 || h.biHeight > 0x8000 ||
      (packed && h.biHeight < 0))  // packed rows run bottom-up
    return nullptr;
  // The colour masks follow a 40-byte header and lie at the same place inside the longer ones;
  // the colour table follows both.
  ULONG masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  if (fields)
    for (ULONG& m : masks) m = info.U32();
  const DWORD entries = bpp <= 8 && !mono ? (h.biClrUsed ? h.biClrUsed : 1u << bpp) : 0;
  if (entries > (bpp <= 8 ? 1u << bpp : 0) || !info.Seek(std::max(h.biSize, info.pos()))) return nullptr;
  const BYTE* colors = info.Take(entries * 4);
  if (!info.ok()) return nullptr;

  auto bitmap = std::make_unique<HostBitmap>();
  bitmap->rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const DWORD stride = (static_cast<DWORD>(h.biWidth) * bpp + 31) / 32 * 4;
  const ULONGLONG area = static_cast<ULONGLONG>(stride) * static_cast<ULONGLONG>(bitmap->rows);
  std::vector<BYTE> unpacked;
  const BYTE* pixels = nullptr;
  try {
    if (packed) {
      if (area > kMaxUnpacked) return nullptr;
      unpacked.resize(static_cast<size_t>(area));
      if (!UnpackRunLength(bits, bpp == 4, stride, static_cast<DWORD>(bitmap->rows), unpacked.data())) return nullptr;
      pixels = unpacked.data();
    } else {
      pixels = area <= at.cb_bits ? bits.Take(static_cast<DWORD>(area)) : nullptr;
      if (!pixels) return nullptr;
      if (bpp == 32 && (masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF)) {
        if (!ToBlueGreenRed(pixels, static_cast<DWORD>(area / 4), masks, &unpacked)) return nullptr;
        pixels = unpacked.data();
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
      }
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  bitmap->surface = EngineCreateBitmapFrom(h.biWidth, bitmap->rows, bpp, h.biHeight < 0, pixels, stride);
  if (entries) {
    std::vector<ULONG> palette(1u << bpp, 0);
    for (DWORD i = 0; i < entries; ++i)  // RGBQUAD: blue, green, red
      palette[i] = RGB(colors[4 * i + 2], colors[4 * i + 1], colors[4 * i]);
    bitmap->xlate = EngineCreateXlate(palette.data(), static_cast<ULONG>(palette.size()));
  } else if (!mono) {
    bitmap->xlate = EngineCreateXlateMasks(masks[0], masks[1], masks[2]);
  }
  if (!bitmap->surface || (!mono && !bitmap->xlate)) return nullptr;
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

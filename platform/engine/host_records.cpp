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

std::string RecordName(DWORD type) {
  static const struct {
    DWORD type;
    const char* name;
  } kNames[] = {
      {1, "EMR_HEADER"},
      {2, "EMR_POLYBEZIER"},
      {3, "EMR_POLYGON"},
      {4, "EMR_POLYLINE"},
      {5, "EMR_POLYBEZIERTO"},
      {6, "EMR_POLYLINETO"},
      {7, "EMR_POLYPOLYLINE"},
      {8, "EMR_POLYPOLYGON"},
      {9, "EMR_SETWINDOWEXTEX"},
      {10, "EMR_SETWINDOWORGEX"},
      {11, "EMR_SETVIEWPORTEXTEX"},
      {12, "EMR_SETVIEWPORTORGEX"},
      {13, "EMR_SETBRUSHORGEX"},
      {14, "EMR_EOF"},
      {15, "EMR_SETPIXELV"},
      {16, "EMR_SETMAPPERFLAGS"},
      {17, "EMR_SETMAPMODE"},
      {18, "EMR_SETBKMODE"},
      {19, "EMR_SETPOLYFILLMODE"},
      {20, "EMR_SETROP2"},
      {21, "EMR_SETSTRETCHBLTMODE"},
      {22, "EMR_SETTEXTALIGN"},
      {23, "EMR_SETCOLORADJUSTMENT"},
      {24, "EMR_SETTEXTCOLOR"},
      {25, "EMR_SETBKCOLOR"},
      {26, "EMR_OFFSETCLIPRGN"},
      {27, "EMR_MOVETOEX"},
      {28, "EMR_SETMETARGN"},
      {29, "EMR_EXCLUDECLIPRECT"},
      {30, "EMR_INTERSECTCLIPRECT"},
      {31, "EMR_SCALEVIEWPORTEXTEX"},
      {32, "EMR_SCALEWINDOWEXTEX"},
      {33, "EMR_SAVEDC"},
      {34, "EMR_RESTOREDC"},
      {35, "EMR_SETWORLDTRANSFORM"},
      {36, "EMR_MODIFYWORLDTRANSFORM"},
      {37, "EMR_SELECTOBJECT"},
      {38, "EMR_CREATEPEN"},
      {39, "EMR_CREATEBRUSHINDIRECT"},
      {40, "EMR_DELETEOBJECT"},
      {41, "EMR_ANGLEARC"},
      {42, "EMR_ELLIPSE"},
      {43, "EMR_RECTANGLE"},
      {44, "EMR_ROUNDRECT"},
      {45, "EMR_ARC"},
      {46, "EMR_CHORD"},
      {47, "EMR_PIE"},
      {48, "EMR_SELECTPALETTE"},
      {49, "EMR_CREATEPALETTE"},
      {50, "EMR_SETPALETTEENTRIES"},
      {51, "EMR_RESIZEPALETTE"},
      {52, "EMR_REALIZEPALETTE"},
      {53, "EMR_EXTFLOODFILL"},
      {54, "EMR_LINETO"},
      {55, "EMR_ARCTO"},
      {56, "EMR_POLYDRAW"},
      {57, "EMR_SETARCDIRECTION"},
      {58, "EMR_SETMITERLIMIT"},
      {59, "EMR_BEGINPATH"},
      {60, "EMR_ENDPATH"},
      {61, "EMR_CLOSEFIGURE"},
      {62, "EMR_FILLPATH"},
      {63, "EMR_STROKEANDFILLPATH"},
      {64, "EMR_STROKEPATH"},
      {65, "EMR_FLATTENPATH"},
      {66, "EMR_WIDENPATH"},
      {67, "EMR_SELECTCLIPPATH"},
      {68, "EMR_ABORTPATH"},
      {70, "EMR_GDICOMMENT"},
      {71, "EMR_FILLRGN"},
      {72, "EMR_FRAMERGN"},
      {73, "EMR_INVERTRGN"},
      {74, "EMR_PAINTRGN"},
      {75, "EMR_EXTSELECTCLIPRGN"},
      {76, "EMR_BITBLT"},
      {77, "EMR_STRETCHBLT"},
      {78, "EMR_MASKBLT"},
      {79, "EMR_PLGBLT"},
      {80, "EMR_SETDIBITSTODEVICE"},
      {81, "EMR_STRETCHDIBITS"},
      {82, "EMR_EXTCREATEFONTINDIRECTW"},
      {83, "EMR_EXTTEXTOUTA"},
      {84, "EMR_EXTTEXTOUTW"},
      {85, "EMR_POLYBEZIER16"},
      {86, "EMR_POLYGON16"},
      {87, "EMR_POLYLINE16"},
      {88, "EMR_POLYBEZIERTO16"},
      {89, "EMR_POLYLINETO16"},
      {90, "EMR_POLYPOLYLINE16"},
      {91, "EMR_POLYPOLYGON16"},
      {92, "EMR_POLYDRAW16"},
      {93, "EMR_CREATEMONOBRUSH"},
      {94, "EMR_CREATEDIBPATTERNBRUSHPT"},
      {95, "EMR_EXTCREATEPEN"},
      {96, "EMR_POLYTEXTOUTA"},
      {97, "EMR_POLYTEXTOUTW"},
      {98, "EMR_SETICMMODE"},
      {99, "EMR_CREATECOLORSPACE"},
      {100, "EMR_SETCOLORSPACE"},
      {101, "EMR_DELETECOLORSPACE"},
      {102, "EMR_GLSRECORD"},
      {103, "EMR_GLSBOUNDEDRECORD"},
      {104, "EMR_PIXELFORMAT"},
      {105, "EMR_DRAWESCAPE"},
      {106, "EMR_EXTESCAPE"},
      {108, "EMR_SMALLTEXTOUT"},
      {109, "EMR_FORCEUFIMAPPING"},
      {110, "EMR_NAMEDESCAPE"},
      {111, "EMR_COLORCORRECTPALETTE"},
      {112, "EMR_SETICMPROFILEA"},
      {113, "EMR_SETICMPROFILEW"},
      {114, "EMR_ALPHABLEND"},
      {115, "EMR_SETLAYOUT"},
      {116, "EMR_TRANSPARENTBLT"},
      {118, "EMR_GRADIENTFILL"},
      {119, "EMR_SETLINKEDUFIS"},
      {120, "EMR_SETTEXTJUSTIFICATION"},
      {121, "EMR_COLORMATCHTOTARGETW"},
      {122, "EMR_CREATECOLORSPACEW"},
  };
  for (const auto& n : kNames)
    if (n.type == type) return n.name;
  return "record " + std::to_string(type);
}

std::string RecordCounts(const std::map<DWORD, int>& by_type) {
  std::string list;
  for (const auto& [type, count] : by_type) {
    if (!list.empty()) list += ", ";
    list += RecordName(type) + " " + std::to_string(count);
  }
  return list;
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

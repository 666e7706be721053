#include "engine/host.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using EnableDriverFn = BOOL(APIENTRY*)(ULONG, ULONG, DRVENABLEDATA*);
using EnablePdevFn = DHPDEV(APIENTRY*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR,
                                       HANDLE);
using CompletePdevFn = VOID(APIENTRY*)(DHPDEV, HDEV);
using ResetPdevFn = BOOL(APIENTRY*)(DHPDEV, DHPDEV);
using DisablePdevFn = VOID(APIENTRY*)(DHPDEV);
using EnableSurfaceFn = HSURF(APIENTRY*)(DHPDEV);
using DisableSurfaceFn = VOID(APIENTRY*)(DHPDEV);
using StartDocFn = BOOL(APIENTRY*)(SURFOBJ*, LPWSTR, DWORD);
using EndDocFn = BOOL(APIENTRY*)(SURFOBJ*, FLONG);
using PageFn = BOOL(APIENTRY*)(SURFOBJ*);
using StrokeFn = BOOL(APIENTRY*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using FillFn = BOOL(APIENTRY*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
using StrokeFillFn = BOOL(APIENTRY*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*,
                                     MIX, FLONG);
using BitBltFn = BOOL(APIENTRY*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                                 POINTL*, ROP4);
using CopyBitsFn = BOOL(APIENTRY*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
using TextOutFn = BOOL(APIENTRY*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                 POINTL*, MIX);
using DestroyFontFn = VOID(APIENTRY*)(FONTOBJ*);
using StretchBltFn = BOOL(APIENTRY*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                     RECTL*, RECTL*, POINTL*, ULONG);

struct Driver {
  std::map<ULONG, PFN> entries;
  template <typename Fn>
  Fn Get(ULONG index) const {
    const auto it = entries.find(index);
    return it == entries.end() ? nullptr : reinterpret_cast<Fn>(reinterpret_cast<void*>(it->second));
  }
};

// A bitmap of a metafile record as the engine hands it to a driver: a surface with the DIB's
// pixels and the translation of its colours.
struct HostBitmap {
  HSURF surface = nullptr;
  XLATEOBJ* xlate = nullptr;
  HostBitmap() = default;
  HostBitmap(const HostBitmap&) = delete;
  HostBitmap& operator=(const HostBitmap&) = delete;
  ~HostBitmap() {
    if (surface) EngDeleteSurface(surface);
    EngineDeleteXlate(xlate);
  }
  SURFOBJ* so() const { return EngLockSurface(surface); }
};

// Where a record's DIB lies in the record: its BITMAPINFO and its bits.
struct DibPlace {
  DWORD off_bmi, cb_bmi, off_bits, cb_bits, usage;
};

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

// A pen or brush the metafile created, as the host keeps it.
struct Object {
  Object() = default;
  Object(bool is_pen, DWORD kind, DWORD w, COLORREF c, ULONG h, std::shared_ptr<HostBitmap> bitmap = nullptr)
      : pen(is_pen), style(kind), width(w), color(c), hatch(h), pattern(std::move(bitmap)) {}
  bool pen = false;
  DWORD style = 0;  // PS_* or BS_*
  DWORD width = 0;
  COLORREF color = 0;
  ULONG hatch = 0;
  std::shared_ptr<HostBitmap> pattern;  // BS_DIBPATTERNPT
  bool font = false;
  LOGFONTW logfont{};
};

// The fonts of a document as the engine realises them: one font object for each logical font the
// pages select, made from the font GDI selects for it, and handed back to the driver at the end.
class HostFonts {
 public:
  explicit HostFonts(const Driver& driver) : driver_(driver), dc_(CreateCompatibleDC(nullptr)) {}
  ~HostFonts() {
    auto destroy = driver_.Get<DestroyFontFn>(INDEX_DrvDestroyFont);
    for (Realized& r : fonts_) {
      if (destroy) destroy(r.object);
      EngineDeleteFont(r.object);
      DeleteObject(r.font);
    }
    if (dc_) DeleteDC(dc_);
  }
  HostFonts(const HostFonts&) = delete;
  HostFonts& operator=(const HostFonts&) = delete;

  struct Realized {
    LOGFONTW logfont;
    HFONT font;
    FONTOBJ* object;
    LONG ascent, descent;
    UINT code_page;
  };
  // The realisation of a logical font; null for a font that is not an outline font.
  const Realized* Realize(const LOGFONTW& logfont) {
    for (const Realized& r : fonts_)
      if (std::memcmp(&r.logfont, &logfont, sizeof logfont) == 0) return &r;
    if (!dc_) return nullptr;
    HFONT font = CreateFontIndirectW(&logfont);
    if (!font) return nullptr;
    HGDIOBJ old = SelectObject(dc_, font);
    const Realized* made = Make(logfont, font);
    SelectObject(dc_, old);
    if (!made) DeleteObject(font);
    return made;
  }
  // The font selected for its glyph indices; the previous selection comes back with Unselect.
  HDC Select(const Realized& r) {
    old_ = SelectObject(dc_, r.font);
    return dc_;
  }
  void Unselect() { SelectObject(dc_, old_); }

 private:
  // The em's height on the device, as the font was scaled: a negative height asks for that
  // character height itself, a positive one for that cell height (the font's Windows ascent and
  // descent in font units). The text metrics give it only rounded: their height and internal
  // leading are each rounded on their own, so that a 40-pixel Liberation Sans would come out 39.
  LONG EmHeight(const LOGFONTW& logfont, UINT units_per_em, const TEXTMETRICW& tm) {
    if (logfont.lfHeight < 0) return -logfont.lfHeight;
    constexpr DWORD kOs2Tag = 0x322F534F;  // "OS/2"
    constexpr DWORD kWinAscentAt = 74;     // u16 usWinAscent, then u16 usWinDescent, big-endian
    BYTE cell[4];
    if (logfont.lfHeight > 0 && GetFontData(dc_, kOs2Tag, kWinAscentAt, cell, sizeof cell) == sizeof cell) {
      const int units = (cell[0] << 8 | cell[1]) + (cell[2] << 8 | cell[3]);
      if (units > 0) return MulDiv(static_cast<int>(units_per_em), logfont.lfHeight, units);
    }
    return tm.tmHeight - tm.tmInternalLeading;
  }

  const Realized* Make(const LOGFONTW& logfont, HFONT font) {
    const UINT size = GetOutlineTextMetricsW(dc_, 0, nullptr);
    if (!size) return nullptr;
    std::vector<BYTE> block(size);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(block.data());
    if (!GetOutlineTextMetricsW(dc_, size, otm) || !otm->otmEMSquare) return nullptr;
    const TEXTMETRICW& tm = otm->otmTextMetrics;
    auto text_at = [&](PSTR offset) {
      const UINT_PTR at = reinterpret_cast<UINT_PTR>(offset);
      std::wstring text;
      for (UINT_PTR i = at; at && i + 1 < size && (block[i] | block[i + 1]); i += 2)
        text.push_back(static_cast<wchar_t>(block[i] | block[i + 1] << 8));
      return text;
    };
    EngineFontDesc desc;
    desc.family = text_at(otm->otmpFamilyName);
    desc.truetype = (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
    desc.char_set = tm.tmCharSet;
    desc.pitch_and_family =
        static_cast<BYTE>((tm.tmPitchAndFamily & 0xF0) | (tm.tmPitchAndFamily & TMPF_FIXED_PITCH ? VARIABLE_PITCH : FIXED_PITCH));
    desc.weight = static_cast<USHORT>(tm.tmWeight);
    desc.selection = static_cast<USHORT>((tm.tmItalic ? FM_SEL_ITALIC : 0) | (tm.tmUnderlined ? FM_SEL_UNDERSCORE : 0) |
                                         (tm.tmStruckOut ? FM_SEL_STRIKEOUT : 0) | (tm.tmWeight >= FW_BOLD ? FM_SEL_BOLD : 0));
    desc.fs_type = static_cast<USHORT>(otm->otmfsType);
    const LONG em_pixels = EmHeight(logfont, otm->otmEMSquare, tm);
    desc.units_per_em = static_cast<FWORD>(otm->otmEMSquare);
    desc.average_width = static_cast<FWORD>(em_pixels ? tm.tmAveCharWidth * static_cast<LONG>(otm->otmEMSquare) / em_pixels : 0);
    const float scale = static_cast<float>(em_pixels) / otm->otmEMSquare;
    desc.transform = XFORM{scale, 0, 0, scale, 0, 0};
    desc.unique = static_cast<ULONG>(fonts_.size() + 1);
    // One number for each font file: faces of one family and style share it.
    const std::wstring file_key = desc.family + L"/" + text_at(otm->otmpStyleName);
    auto known = std::find(files_.begin(), files_.end(), file_key);
    if (known == files_.end()) known = files_.insert(files_.end(), file_key);
    desc.file_unique = static_cast<ULONG_PTR>(known - files_.begin() + 1);
    // The whole file: a collection's when the face belongs to one.
    constexpr DWORD kCollectionTag = 0x66637474;  // "ttcf"
    for (DWORD table : {kCollectionTag, DWORD{0}}) {
      const DWORD bytes = GetFontData(dc_, table, 0, nullptr, 0);
      if (bytes == GDI_ERROR || !bytes) continue;
      desc.file.resize(bytes);
      if (GetFontData(dc_, table, 0, desc.file.data(), bytes) != bytes ||
          (table == kCollectionTag && std::memcmp(desc.file.data(), "ttcf", 4) != 0)) {
        desc.file.clear();
        continue;
      }
      break;
    }
    CHARSETINFO charset{};
    const UINT code_page = TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(tm.tmCharSet)), &charset,
                                                TCI_SRCCHARSET)
                               ? charset.ciACP
                               : 0;
    FONTOBJ* object = EngineCreateFont(desc);
    if (!object) return nullptr;
    fonts_.push_back(Realized{logfont, font, object, tm.tmAscent, tm.tmDescent, code_page});
    return &fonts_.back();
  }

  const Driver& driver_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
  std::list<Realized> fonts_;
  std::vector<std::wstring> files_;
};

// A clip region of GDI's, owned; none stands for no clip (the whole page).
class Region {
 public:
  Region() = default;
  explicit Region(HRGN region) : region_(region) {}
  Region(const Region& other) { *this = other; }
  Region& operator=(const Region& other) {
    if (this == &other) return *this;
    Reset(nullptr);
    if (other.region_) {
      region_ = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(region_, other.region_, nullptr, RGN_COPY);
    }
    return *this;
  }
  ~Region() { Reset(nullptr); }
  void Reset(HRGN region) {
    if (region_) DeleteObject(region_);
    region_ = region;
  }
  HRGN get() const { return region_; }

 private:
  HRGN region_ = nullptr;
};

// What SaveDC keeps and RestoreDC brings back.
struct DcState {
  Object pen{true, PS_SOLID, 0, 0x000000, 0};
  Object brush{false, BS_SOLID, 0, 0xFFFFFF, 0};
  POINTL position{0, 0};
  COLORREF background = 0xFFFFFF;
  BYTE rop2 = R2_COPYPEN;
  FLONG fill_mode = FP_ALTERNATEMODE;
  int arc_direction = AD_COUNTERCLOCKWISE;
  Region clip;
  COLORREF text_color = 0x000000;
  int background_mode = OPAQUE;
  UINT text_align = TA_LEFT | TA_TOP;
  ULONG stretch_mode = BLACKONWHITE;  // how a stretch that shrinks keeps or drops pixels
  bool has_font = false;
  LOGFONTW font{};
};

// Cosmetic dash patterns in style units: dash, gap, ...
const LONG kDash[] = {6, 2}, kDot[] = {1, 1}, kDashDot[] = {3, 1, 1, 1}, kDashDotDot[] = {3, 1, 1, 1, 1, 1};

constexpr float kPi = 3.14159265f;

// An ellipse given by its bounding box, with angles as GDI measures them: from the x axis,
// counterclockwise as seen on the page (y grows downwards).
struct Oval {
  float cx, cy, rx, ry;
  static Oval Of(const RECTL& b) {
    return Oval{(b.left + b.right) / 2.0f, (b.top + b.bottom) / 2.0f, (b.right - b.left) / 2.0f,
                (b.bottom - b.top) / 2.0f};
  }
  // The angle of the point where the ray from the centre through p meets the ellipse.
  float AngleTo(const POINTL& p) const {
    const float dx = rx ? (p.x - cx) / rx : 0, dy = ry ? (p.y - cy) / ry : 0;
    return (dx || dy) ? std::atan2(-dy, dx) : 0;
  }
  POINTFIX At(float t) const { return Fixed(cx + rx * std::cos(t), cy - ry * std::sin(t)); }
  static POINTFIX Fixed(float x, float y) {
    return POINTFIX{static_cast<LONG>(std::lround(x * 16)), static_cast<LONG>(std::lround(y * 16))};
  }
};

// The poly records in both point widths, by what they draw.
enum class Poly { Line, Polygon, Bezier, BezierTo, LineTo };

class Player {
 public:
  Player(const Driver& driver, SURFOBJ* surface, HostFonts* fonts, EngineHostResult* result)
      : driver_(driver), surface_(surface), fonts_(fonts), result_(result), clip_(EngCreateClip()) {
    ApplyClip();
  }
  ~Player() {
    DropPath();
    EngDeleteClip(clip_);
  }

  void Record(const ENHMETARECORD* r) {
    const BYTE* p = reinterpret_cast<const BYTE*>(r);
    const DWORD size = r->nSize;
    auto need = [&](DWORD n) { return size >= n; };
    DcState& s = state_;
    switch (r->iType) {
      case EMR_HEADER:
      case EMR_EOF:
      case EMR_SETMAPMODE:  // pages are recorded in the device's own units
        return;
      case EMR_SETSTRETCHBLTMODE:
        if (need(12) && r->dParm[0] >= BLACKONWHITE && r->dParm[0] <= HALFTONE) s.stretch_mode = r->dParm[0];
        return;
      case EMR_SETBKMODE:
        if (need(12)) s.background_mode = r->dParm[0] == TRANSPARENT ? TRANSPARENT : OPAQUE;
        return;
      case EMR_SETTEXTCOLOR:
        if (need(12)) std::memcpy(&s.text_color, p + 8, 4);
        return;
      case EMR_SETTEXTALIGN:
        if (need(12)) s.text_align = r->dParm[0];
        return;
      case EMR_EXTCREATEFONTINDIRECTW:
        if (need(12 + sizeof(LOGFONTW))) {
          Object font;
          font.font = true;
          std::memcpy(&font.logfont, p + 12, sizeof(LOGFONTW));
          font.logfont.lfFaceName[LF_FACESIZE - 1] = 0;
          objects_[r->dParm[0]] = font;
          return;
        }
        break;
      case EMR_EXTTEXTOUTW:
        if (TextRecord(r, size)) return;
        break;
      case EMR_SETBKCOLOR:
        if (need(12)) std::memcpy(&s.background, p + 8, 4);
        return;
      case EMR_SETPOLYFILLMODE:
        if (need(12)) s.fill_mode = r->dParm[0] == ALTERNATE ? FP_ALTERNATEMODE : FP_WINDINGMODE;
        return;
      case EMR_SETROP2:
        if (need(12)) s.rop2 = static_cast<BYTE>(r->dParm[0]);
        return;
      case EMR_SETARCDIRECTION:
        if (need(12)) s.arc_direction = r->dParm[0] == AD_CLOCKWISE ? AD_CLOCKWISE : AD_COUNTERCLOCKWISE;
        return;
      case EMR_SAVEDC:
        saved_.push_back(state_);
        return;
      case EMR_RESTOREDC:
        if (need(12)) Restore(static_cast<LONG>(r->dParm[0]));
        return;
      case EMR_CREATEPEN:
        if (need(sizeof(EMRCREATEPEN))) {
          const auto* e = reinterpret_cast<const EMRCREATEPEN*>(r);
          objects_[e->ihPen] = Object{true, e->lopn.lopnStyle, static_cast<DWORD>(e->lopn.lopnWidth.x), e->lopn.lopnColor, 0};
        }
        return;
      case EMR_EXTCREATEPEN:
        if (need(sizeof(EMREXTCREATEPEN) - sizeof(DWORD))) {
          const auto* e = reinterpret_cast<const EMREXTCREATEPEN*>(r);
          objects_[e->ihPen] = Object{true, e->elp.elpPenStyle, e->elp.elpWidth, e->elp.elpColor, 0};
        }
        return;
      case EMR_CREATEBRUSHINDIRECT:
        if (need(sizeof(EMRCREATEBRUSHINDIRECT))) {
          const auto* e = reinterpret_cast<const EMRCREATEBRUSHINDIRECT*>(r);
          objects_[e->ihBrush] = Object{false, e->lb.lbStyle, 0, e->lb.lbColor, static_cast<ULONG>(e->lb.lbHatch)};
        }
        return;
      case EMR_SELECTOBJECT:
        if (need(12)) Select(r->dParm[0]);
        return;
      case EMR_DELETEOBJECT:
        if (need(12)) objects_.erase(r->dParm[0]);
        return;
      case EMR_MOVETOEX:
        if (need(16)) {
          std::memcpy(&s.position, p + 8, 8);
          if (in_path_) Move(s.position);
        }
        return;
      case EMR_LINETO:
        if (need(16)) {
          POINTL to;
          std::memcpy(&to, p + 8, 8);
          Begin();
          ContinueFigure();
          Line(Fix(to));
          s.position = to;
          if (!in_path_) Draw(true, false);
        }
        return;
      case EMR_POLYLINE16: PolyRecord(r, size, Poly::Line, false); return;
      case EMR_POLYLINE: PolyRecord(r, size, Poly::Line, true); return;
      case EMR_POLYGON16: PolyRecord(r, size, Poly::Polygon, false); return;
      case EMR_POLYGON: PolyRecord(r, size, Poly::Polygon, true); return;
      case EMR_POLYBEZIER16: PolyRecord(r, size, Poly::Bezier, false); return;
      case EMR_POLYBEZIER: PolyRecord(r, size, Poly::Bezier, true); return;
      case EMR_POLYBEZIERTO16: PolyRecord(r, size, Poly::BezierTo, false); return;
      case EMR_POLYBEZIERTO: PolyRecord(r, size, Poly::BezierTo, true); return;
      case EMR_POLYLINETO16: PolyRecord(r, size, Poly::LineTo, false); return;
      case EMR_POLYLINETO: PolyRecord(r, size, Poly::LineTo, true); return;
      case EMR_POLYPOLYLINE16: PolyPolyRecord(r, size, false, false); return;
      case EMR_POLYPOLYLINE: PolyPolyRecord(r, size, false, true); return;
      case EMR_POLYPOLYGON16: PolyPolyRecord(r, size, true, false); return;
      case EMR_POLYPOLYGON: PolyPolyRecord(r, size, true, true); return;
      case EMR_RECTANGLE:
      case EMR_ELLIPSE:
        if (need(24)) {
          RECTL box;
          std::memcpy(&box, p + 8, 16);
          Begin();
          if (r->iType == EMR_RECTANGLE)
            Rectangle(box);
          else
            Ellipse(box);
          if (!in_path_) Draw(true, true);
        }
        return;
      case EMR_ROUNDRECT:
        if (need(sizeof(EMRROUNDRECT))) {
          const auto* e = reinterpret_cast<const EMRROUNDRECT*>(r);
          Begin();
          RoundRect(e->rclBox, e->szlCorner);
          if (!in_path_) Draw(true, true);
        }
        return;
      case EMR_ARC:
      case EMR_ARCTO:
      case EMR_PIE:
      case EMR_CHORD:
        if (need(sizeof(EMRARC))) ArcRecord(r->iType, *reinterpret_cast<const EMRARC*>(r));
        return;
      case EMR_ANGLEARC:
        if (need(sizeof(EMRANGLEARC))) {
          const auto* e = reinterpret_cast<const EMRANGLEARC*>(r);
          const float radius = static_cast<float>(e->nRadius);
          const Oval circle{static_cast<float>(e->ptlCenter.x), static_cast<float>(e->ptlCenter.y), radius, radius};
          const float from = e->eStartAngle * kPi / 180, sweep = e->eSweepAngle * kPi / 180;
          Begin();
          ContinueFigure();
          Line(circle.At(from));
          const POINTFIX end = ArcBeziers(circle, from, sweep);
          s.position = POINTL{(end.x + 8) >> 4, (end.y + 8) >> 4};
          if (!in_path_) Draw(true, false);
        }
        return;
      case EMR_BEGINPATH:
        DropPath();
        path_ = EngCreatePath();
        in_path_ = true;
        figure_open_ = false;
        return;
      case EMR_ENDPATH:
        in_path_ = false;
        return;
      case EMR_CLOSEFIGURE:
        if (path_) PATHOBJ_bCloseFigure(path_);
        figure_open_ = false;
        return;
      case EMR_STROKEPATH:
        Draw(true, false);
        return;
      case EMR_FILLPATH:
        Draw(false, true);
        return;
      case EMR_STROKEANDFILLPATH:
        Draw(true, true);
        return;
      case EMR_EXTSELECTCLIPRGN:
        if (need(16) && SelectClip(r, size)) return;
        break;
      case EMR_BITBLT:
      case EMR_STRETCHBLT:
      case EMR_STRETCHDIBITS:
      case EMR_SETDIBITSTODEVICE:
        if (BitmapRecord(r, size)) return;
        break;
      case EMR_CREATEDIBPATTERNBRUSHPT:
        if (need(sizeof(EMRCREATEDIBPATTERNBRUSHPT))) {
          const auto* e = reinterpret_cast<const EMRCREATEDIBPATTERNBRUSHPT*>(r);
          LONG rows = 0;
          std::shared_ptr<HostBitmap> pattern =
              ReadRecordDib(p, size, DibPlace{e->offBmi, e->cbBmi, e->offBits, e->cbBits, e->iUsage}, &rows);
          if (pattern) {
            objects_[e->ihBrush] = Object{false, BS_DIBPATTERNPT, 0, 0, 0, pattern};
            return;
          }
        }
        break;
      case EMR_INTERSECTCLIPRECT:
      case EMR_EXCLUDECLIPRECT:
        if (need(sizeof(EMRINTERSECTCLIPRECT))) {
          const RECTL& c = reinterpret_cast<const EMRINTERSECTCLIPRECT*>(r)->rclClip;
          Region rect(CreateRectRgn(c.left, c.top, c.right, c.bottom));
          CombineClip(rect.get(), r->iType == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
          return;
        }
        break;
      default:
        break;
    }
    ++result_->untranslated[r->iType];
  }

 private:
  static POINTFIX Fix(const POINTL& p) { return POINTFIX{p.x << 4, p.y << 4}; }

  void Select(DWORD handle) {
    if (handle & 0x80000000) {
      switch (handle & 0x7FFFFFFF) {
        case WHITE_BRUSH: state_.brush = Object{false, BS_SOLID, 0, 0xFFFFFF, 0}; return;
        case BLACK_BRUSH: state_.brush = Object{false, BS_SOLID, 0, 0x000000, 0}; return;
        case NULL_BRUSH: state_.brush = Object{false, BS_NULL, 0, 0, 0}; return;
        case BLACK_PEN: state_.pen = Object{true, PS_SOLID, 0, 0x000000, 0}; return;
        case WHITE_PEN: state_.pen = Object{true, PS_SOLID, 0, 0xFFFFFF, 0}; return;
        case NULL_PEN: state_.pen = Object{true, PS_NULL, 0, 0, 0}; return;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
        case SYSTEM_FIXED_FONT:
        case DEFAULT_GUI_FONT:
          // The stock fonts are bitmap fonts here: text in them is not translated.
          state_.has_font = false;
          return;
        default: ++result_->untranslated[EMR_SELECTOBJECT]; return;
      }
    }
    const auto it = objects_.find(handle);
    if (it == objects_.end()) return;
    if (it->second.font) {
      state_.has_font = true;
      state_.font = it->second.logfont;
      return;
    }
    (it->second.pen ? state_.pen : state_.brush) = it->second;
  }

  // RestoreDC: a negative level counts back from the latest SaveDC, a positive one names a level
  // (the first SaveDC is 1). A level that was never saved changes nothing, as in GDI.
  void Restore(LONG level) {
    const LONG depth = static_cast<LONG>(saved_.size());
    const LONG keep = level < 0 ? depth + level : level - 1;
    if (level == 0 || keep < 0 || keep >= depth) return;
    state_ = saved_[keep];
    saved_.resize(keep);
    ApplyClip();
  }

  // The region of a clip record in device units; false when its data does not hold together.
  bool SelectClip(const ENHMETARECORD* r, DWORD size) {
    const auto* e = reinterpret_cast<const EMREXTSELECTCLIPRGN*>(r);
    if (e->iMode < RGN_AND || e->iMode > RGN_COPY) return false;
    if (e->cbRgnData == 0) {
      if (e->iMode != RGN_COPY) return false;
      CombineClip(nullptr, RGN_COPY);
      return true;
    }
    const DWORD at = offsetof(EMREXTSELECTCLIPRGN, RgnData);
    if (size < at || e->cbRgnData < sizeof(RGNDATAHEADER) || e->cbRgnData > size - at) return false;
    const auto* data = reinterpret_cast<const RGNDATA*>(e->RgnData);
    const DWORD n = data->rdh.nCount;
    if (data->rdh.dwSize < sizeof(RGNDATAHEADER) || data->rdh.dwSize > e->cbRgnData ||
        n > (e->cbRgnData - data->rdh.dwSize) / sizeof(RECT))
      return false;
    // The rectangles under a header of our own, so that nothing but them reaches GDI.
    std::vector<BYTE> copy(sizeof(RGNDATAHEADER) + n * sizeof(RECT));
    auto* header = reinterpret_cast<RGNDATAHEADER*>(copy.data());
    *header = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, n, 0, data->rdh.rcBound};
    std::memcpy(copy.data() + sizeof(RGNDATAHEADER), reinterpret_cast<const BYTE*>(data) + data->rdh.dwSize,
                n * sizeof(RECT));
    Region given(n ? ExtCreateRegion(nullptr, static_cast<DWORD>(copy.size()), reinterpret_cast<RGNDATA*>(copy.data()))
                   : CreateRectRgn(0, 0, 0, 0));
    if (!given.get()) return false;
    CombineClip(given.get(), e->iMode);
    return true;
  }

  // The new clip from the current one and a region, as ExtSelectClipRgn makes it: no current clip
  // counts as the whole page; RGN_COPY without a region ends the clip.
  void CombineClip(HRGN given, int mode) {
    Region& clip = state_.clip;
    if (mode == RGN_COPY) {
      clip.Reset(nullptr);
      if (given) {
        clip.Reset(CreateRectRgn(0, 0, 0, 0));
        CombineRgn(clip.get(), given, nullptr, RGN_COPY);
      }
    } else {
      if (!clip.get()) clip.Reset(CreateRectRgn(0, 0, surface_->sizlBitmap.cx, surface_->sizlBitmap.cy));
      CombineRgn(clip.get(), clip.get(), given, mode);
    }
    ApplyClip();
  }

  // Hands the current clip to the engine's clip object as the bands of its rectangles on the page.
  void ApplyClip() {
    const RECTL page{0, 0, surface_->sizlBitmap.cx, surface_->sizlBitmap.cy};
    clip_empty_ = false;
    if (!state_.clip.get()) {
      EngineClipSetRects(clip_, nullptr, 0, page);
      return;
    }
    Region visible(CreateRectRgn(page.left, page.top, page.right, page.bottom));
    CombineRgn(visible.get(), visible.get(), state_.clip.get(), RGN_AND);
    const DWORD bytes = GetRegionData(visible.get(), 0, nullptr);
    std::vector<BYTE> data(std::max<DWORD>(bytes, sizeof(RGNDATAHEADER)));
    auto* region = reinterpret_cast<RGNDATA*>(data.data());
    if (!bytes || !GetRegionData(visible.get(), bytes, region) || region->rdh.nCount == 0) {
      clip_empty_ = true;  // nothing on the page is visible: the engine calls no drawing
      return;
    }
    std::vector<RECTL> rects(region->rdh.nCount);
    std::memcpy(rects.data(), data.data() + region->rdh.dwSize, rects.size() * sizeof(RECT));
    EngineClipSetRects(clip_, rects.data(), static_cast<ULONG>(rects.size()), page);
  }

  void Begin() {
    if (!in_path_) {
      DropPath();
      path_ = EngCreatePath();
      figure_open_ = false;
    }
  }
  // The drawings that go on from the current position start a figure there unless one is open.
  void ContinueFigure() {
    if (!in_path_ || !figure_open_) Move(state_.position);
  }
  void Move(const POINTL& p) { MoveFix(Fix(p)); }
  void MoveFix(const POINTFIX& p) {
    PATHOBJ_bMoveTo(path_, p);
    figure_open_ = true;
  }
  void Line(POINTFIX p) { PATHOBJ_bPolyLineTo(path_, &p, 1); }
  void Close() {
    PATHOBJ_bCloseFigure(path_);
    figure_open_ = false;
  }
  void Rectangle(const RECTL& b) {
    Move(POINTL{b.left, b.top});
    for (POINTL q : {POINTL{b.right, b.top}, POINTL{b.right, b.bottom}, POINTL{b.left, b.bottom}}) Line(Fix(q));
    Close();
  }
  void Ellipse(const RECTL& b) {
    const Oval oval = Oval::Of(b);
    MoveFix(oval.At(0));
    ArcBeziers(oval, 0, -2 * kPi);
    Close();
  }
  // The corners are quarters of the ellipse of the corner size, as RoundRect draws them.
  void RoundRect(const RECTL& b, const SIZEL& corner) {
    const float w = std::fabs(static_cast<float>(b.right - b.left)), h = std::fabs(static_cast<float>(b.bottom - b.top));
    const float rx = std::min(std::fabs(corner.cx / 2.0f), w / 2), ry = std::min(std::fabs(corner.cy / 2.0f), h / 2);
    const float l = static_cast<float>(std::min(b.left, b.right)), t = static_cast<float>(std::min(b.top, b.bottom));
    const float r = l + w, bottom = t + h;
    const Oval corners[4] = {{r - rx, t + ry, rx, ry}, {l + rx, t + ry, rx, ry}, {l + rx, bottom - ry, rx, ry},
                             {r - rx, bottom - ry, rx, ry}};
    MoveFix(corners[0].At(0));
    for (int i = 0; i < 4; ++i) {
      if (i) Line(corners[i].At(i * kPi / 2));
      ArcBeziers(corners[i], i * kPi / 2, kPi / 2);
    }
    Close();
  }
  // The arc from angle `from` over `sweep` (positive: counterclockwise on the page) as Bézier
  // curves of at most a quarter turn each, from the path's current point; gives its end.
  POINTFIX ArcBeziers(const Oval& o, float from, float sweep) {
    const int parts = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-3f)));
    const float step = sweep / parts, k = 4.0f / 3 * std::tan(step / 4);
    std::vector<POINTFIX> points;
    for (int i = 0; i < parts; ++i) {
      const float a = from + i * step, b = a + step;
      const float ax = o.cx + o.rx * std::cos(a), ay = o.cy - o.ry * std::sin(a);
      const float bx = o.cx + o.rx * std::cos(b), by = o.cy - o.ry * std::sin(b);
      points.push_back(Oval::Fixed(ax - k * o.rx * std::sin(a), ay - k * o.ry * std::cos(a)));
      points.push_back(Oval::Fixed(bx + k * o.rx * std::sin(b), by + k * o.ry * std::cos(b)));
      points.push_back(Oval::Fixed(bx, by));
    }
    PATHOBJ_bPolyBezierTo(path_, points.data(), static_cast<ULONG>(points.size()));
    return points.back();
  }

  // Arc, ArcTo, Pie and Chord: the part of the box's ellipse between the rays through the start
  // and end points, in the device context's arc direction.
  void ArcRecord(DWORD type, const EMRARC& e) {
    const Oval oval = Oval::Of(e.rclBox);
    const float from = oval.AngleTo(e.ptlStart);
    float sweep = oval.AngleTo(e.ptlEnd) - from;
    if (state_.arc_direction == AD_COUNTERCLOCKWISE && sweep <= 0) sweep += 2 * kPi;
    if (state_.arc_direction == AD_CLOCKWISE && sweep >= 0) sweep -= 2 * kPi;
    Begin();
    if (type == EMR_ARCTO) {
      ContinueFigure();
      Line(oval.At(from));
    } else if (type == EMR_PIE) {
      MoveFix(Oval::Fixed(oval.cx, oval.cy));
      Line(oval.At(from));
    } else {
      MoveFix(oval.At(from));
    }
    const POINTFIX end = ArcBeziers(oval, from, sweep);
    if (type == EMR_ARCTO) state_.position = POINTL{(end.x + 8) >> 4, (end.y + 8) >> 4};
    const bool closed = type == EMR_PIE || type == EMR_CHORD;
    if (closed) Close();
    if (!in_path_) Draw(true, closed);
  }

  // The points of a poly record at `at`, in 16 or 32 bits; false when the count overruns the record.
  static bool ReadPoints(const BYTE* record, DWORD size, DWORD at, DWORD count, bool wide, std::vector<POINTL>* out) {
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

  // EMRPOLYLINE and EMRPOLYLINE16 share their head: bounds, then the count and the points.
  void PolyRecord(const ENHMETARECORD* r, DWORD size, Poly kind, bool wide) {
    const BYTE* p = reinterpret_cast<const BYTE*>(r);
    const DWORD at = offsetof(EMRPOLYLINE, aptl);
    DWORD count = 0;
    std::vector<POINTL> pts;
    if (size >= at) std::memcpy(&count, p + offsetof(EMRPOLYLINE, cptl), 4);
    if (size < at || !ReadPoints(p, size, at, count, wide, &pts)) {
      ++result_->untranslated[r->iType];
      return;
    }
    if (pts.empty()) return;
    Begin();
    const bool to = kind == Poly::BezierTo || kind == Poly::LineTo;
    size_t first = 0;
    if (to) {
      ContinueFigure();
    } else {
      Move(pts[0]);
      first = 1;
    }
    std::vector<POINTFIX> rest;
    for (size_t i = first; i < pts.size(); ++i) rest.push_back(Fix(pts[i]));
    if (!rest.empty()) {
      if (kind == Poly::Bezier || kind == Poly::BezierTo)
        PATHOBJ_bPolyBezierTo(path_, rest.data(), static_cast<ULONG>(rest.size() - rest.size() % 3));
      else
        PATHOBJ_bPolyLineTo(path_, rest.data(), static_cast<ULONG>(rest.size()));
    }
    state_.position = pts.back();
    if (kind == Poly::Polygon) Close();
    if (!in_path_) Draw(true, kind == Poly::Polygon);
  }

  // EMRPOLYPOLYLINE and its 16-bit and polygon forms: bounds, polygon count, point count, the
  // counts, then the points.
  void PolyPolyRecord(const ENHMETARECORD* r, DWORD size, bool polygons, bool wide) {
    const BYTE* p = reinterpret_cast<const BYTE*>(r);
    const DWORD at = offsetof(EMRPOLYPOLYLINE, aPolyCounts);
    DWORD polys = 0, count = 0;
    std::vector<POINTL> pts;
    if (size >= at) {
      std::memcpy(&polys, p + offsetof(EMRPOLYPOLYLINE, nPolys), 4);
      std::memcpy(&count, p + offsetof(EMRPOLYPOLYLINE, cptl), 4);
    }
    if (size < at || polys > (size - at) / 4 || !ReadPoints(p, size, at + 4 * polys, count, wide, &pts)) {
      ++result_->untranslated[r->iType];
      return;
    }
    Begin();
    DWORD used = 0;
    for (DWORD k = 0; k < polys; ++k) {
      DWORD n;
      std::memcpy(&n, p + at + 4 * k, 4);
      if (!n || n > count - used) break;
      Move(pts[used]);
      for (DWORD i = 1; i < n; ++i) Line(Fix(pts[used + i]));
      if (polygons) Close();
      used += n;
    }
    if (!in_path_) Draw(true, polygons);
  }

  // The selected pen as the engine hands it over: its colour as a brush and its line attributes.
  bool PenAttributes(LINEATTRS* line, std::vector<FLOAT_LONG>* style) {
    const Object& pen = state_.pen;
    const DWORD kind = pen.style & PS_STYLE_MASK;
    if (kind == PS_NULL) return false;
    *line = LINEATTRS{};
    const LONG* pattern = nullptr;
    size_t count = 0;
    switch (kind) {
      case PS_DASH: pattern = kDash; count = std::size(kDash); break;
      case PS_DOT: pattern = kDot; count = std::size(kDot); break;
      case PS_DASHDOT: pattern = kDashDot; count = std::size(kDashDot); break;
      case PS_DASHDOTDOT: pattern = kDashDotDot; count = std::size(kDashDotDot); break;
      default: break;
    }
    if (pen.width > 1) {
      line->fl = LA_GEOMETRIC;
      const float width = static_cast<float>(pen.width);
      std::memcpy(&line->elWidth.e, &width, 4);
      const float miter = 10;
      std::memcpy(&line->eMiterLimit, &miter, 4);
      const DWORD cap = pen.style & PS_ENDCAP_MASK, join = pen.style & PS_JOIN_MASK;
      line->iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
      line->iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
      for (size_t i = 0; i < count; ++i) {
        FLOAT_LONG e;
        const float v = static_cast<float>(pattern[i] * pen.width);
        std::memcpy(&e.e, &v, 4);
        style->push_back(e);
      }
    } else {
      line->elWidth.l = 1;
      for (size_t i = 0; i < count; ++i) {
        FLOAT_LONG e;
        e.l = pattern[i];
        style->push_back(e);
      }
    }
    line->cstyle = static_cast<ULONG>(style->size());
    line->pstyle = style->empty() ? nullptr : style->data();
    if (!style->empty()) line->fl |= LA_STYLED;
    return true;
  }

  BRUSHOBJ* MakeBrush(const Object& o, bool pen) {
    EngineBrushDesc desc;
    desc.color = o.color & 0xFFFFFF;
    desc.background = state_.background & 0xFFFFFF;
    if (!pen && o.style == BS_HATCHED) {
      desc.style = BS_HATCHED;
      desc.hatch = o.hatch;
    } else if (!pen && o.pattern) {
      desc.style = BS_PATTERN;
      desc.pattern = o.pattern->so();
      desc.xlate = o.pattern->xlate;
    } else if (!pen && o.style != BS_SOLID) {
      return nullptr;  // BS_NULL and the brushes this host does not translate
    }
    return EngineCreateBrush(desc, surface_, driver_.Get<EngineRealizeBrush>(INDEX_DrvRealizeBrush));
  }

  // The bit-block transfers of the metafile: a DIB copied, stretched or combined with the target
  // and the brush, or a fill without a source. False for a record that does not hold together or
  // that this host does not translate (a stretch with another operation than a copy).
  bool BitmapRecord(const ENHMETARECORD* r, DWORD size) {
    const BYTE* p = reinterpret_cast<const BYTE*>(r);
    RECTL target{}, source{};
    DWORD rop = SRCCOPY;
    DibPlace at{};
    bool from_bottom = false;  // the source's y counts from the DIB's last row (the DIB functions)
    switch (r->iType) {
      case EMR_BITBLT: {
        if (size < sizeof(EMRBITBLT)) return false;
        const auto* e = reinterpret_cast<const EMRBITBLT*>(r);
        target = RECTL{e->xDest, e->yDest, e->xDest + e->cxDest, e->yDest + e->cyDest};
        source = RECTL{e->xSrc, e->ySrc, e->xSrc + e->cxDest, e->ySrc + e->cyDest};
        rop = e->dwRop;
        at = DibPlace{e->offBmiSrc, e->cbBmiSrc, e->offBitsSrc, e->cbBitsSrc, e->iUsageSrc};
        break;
      }
      case EMR_STRETCHBLT: {
        if (size < sizeof(EMRSTRETCHBLT)) return false;
        const auto* e = reinterpret_cast<const EMRSTRETCHBLT*>(r);
        target = RECTL{e->xDest, e->yDest, e->xDest + e->cxDest, e->yDest + e->cyDest};
        source = RECTL{e->xSrc, e->ySrc, e->xSrc + e->cxSrc, e->ySrc + e->cySrc};
        rop = e->dwRop;
        at = DibPlace{e->offBmiSrc, e->cbBmiSrc, e->offBitsSrc, e->cbBitsSrc, e->iUsageSrc};
        break;
      }
      case EMR_STRETCHDIBITS: {
        if (size < sizeof(EMRSTRETCHDIBITS)) return false;
        const auto* e = reinterpret_cast<const EMRSTRETCHDIBITS*>(r);
        target = RECTL{e->xDest, e->yDest, e->xDest + e->cxDest, e->yDest + e->cyDest};
        source = RECTL{e->xSrc, e->ySrc, e->xSrc + e->cxSrc, e->ySrc + e->cySrc};
        rop = e->dwRop;
        at = DibPlace{e->offBmiSrc, e->cbBmiSrc, e->offBitsSrc, e->cbBitsSrc, e->iUsageSrc};
        from_bottom = true;
        break;
      }
      default: {  // EMR_SETDIBITSTODEVICE
        if (size < sizeof(EMRSETDIBITSTODEVICE)) return false;
        const auto* e = reinterpret_cast<const EMRSETDIBITSTODEVICE*>(r);
        if (e->iStartScan != 0) return false;
        target = RECTL{e->xDest, e->yDest, e->xDest + e->cxSrc, e->yDest + e->cySrc};
        source = RECTL{e->xSrc, e->ySrc, e->xSrc + e->cxSrc, e->ySrc + e->cySrc};
        at = DibPlace{e->offBmiSrc, e->cbBmiSrc, e->offBitsSrc, e->cbBitsSrc, e->iUsageSrc};
        from_bottom = true;
        break;
      }
    }
    const BYTE rop3 = static_cast<BYTE>(rop >> 16);
    const ROP4 rop4 = static_cast<ROP4>(rop3 | rop3 << 8);
    const bool uses_source = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
    const bool uses_pattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
    std::unique_ptr<HostBitmap> bitmap;
    if (uses_source) {
      LONG rows = 0;
      bitmap = ReadRecordDib(p, size, at, &rows);
      if (!bitmap) return false;
      if (from_bottom) {
        const LONG height = source.bottom - source.top;
        source.top = rows - source.bottom;
        source.bottom = source.top + height;
      }
    }
    const bool stretched = (source.right - source.left) != (target.right - target.left) ||
                           (source.bottom - source.top) != (target.bottom - target.top);
    if (uses_source && stretched && rop3 != 0xCC) return false;
    if (clip_empty_) return true;
    BRUSHOBJ* brush = uses_pattern ? MakeBrush(state_.brush, false) : nullptr;
    POINTL from{source.left, source.top};
    BOOL ok;
    if (!uses_source) {
      ok = driver_.Get<BitBltFn>(INDEX_DrvBitBlt)(surface_, nullptr, nullptr, clip_, nullptr, &target, nullptr, nullptr,
                                                  brush, nullptr, rop4);
    } else if (stretched) {
      ok = driver_.Get<StretchBltFn>(INDEX_DrvStretchBlt)(surface_, bitmap->so(), nullptr, clip_, bitmap->xlate,
                                                          nullptr, nullptr, &target, &source, nullptr, state_.stretch_mode);
    } else if (rop3 == 0xCC) {
      ok = driver_.Get<CopyBitsFn>(INDEX_DrvCopyBits)(surface_, bitmap->so(), clip_, bitmap->xlate, &target, &from);
    } else {
      ok = driver_.Get<BitBltFn>(INDEX_DrvBitBlt)(surface_, bitmap->so(), nullptr, clip_, bitmap->xlate, &target,
                                                  &from, nullptr, brush, nullptr, rop4);
    }
    ++result_->drawing_calls;
    ++result_->bitmap_calls;
    if (ok != TRUE) ++result_->failed_calls;
    EngineDeleteBrush(brush);
    return true;
  }

  // A string of the metafile: its glyphs at the positions its advances give from the reference
  // point as the text alignment places it, in the realised selected font, clipped to the record's
  // rectangle when it asks. False for a record that does not hold together or that this host does
  // not translate (no outline font selected, rotated text, the current position as reference).
  bool TextRecord(const ENHMETARECORD* r, DWORD size) {
    if (size < sizeof(EMREXTTEXTOUTW) || !state_.has_font) return false;
    const BYTE* p = reinterpret_cast<const BYTE*>(r);
    const EMRTEXT& t = reinterpret_cast<const EMREXTTEXTOUTW*>(r)->emrtext;
    const DWORD n = t.nChars, advance_size = t.fOptions & ETO_PDY ? 8 : 4;
    if (t.offString > size || n > (size - t.offString) / 2 || !t.offDx || t.offDx > size ||
        n > (size - t.offDx) / advance_size)
      return false;
    if (state_.font.lfEscapement || (state_.text_align & TA_UPDATECP)) return false;
    if (!n) return true;
    const HostFonts::Realized* font = fonts_->Realize(state_.font);
    if (!font) return false;
    std::wstring codes(n, L'\0');
    std::memcpy(codes.data(), p + t.offString, 2 * n);
    std::vector<LONG> dx(n), dy(n, 0);
    LONG width = 0;
    for (DWORD i = 0; i < n; ++i) {
      std::memcpy(&dx[i], p + t.offDx + i * advance_size, 4);
      if (advance_size == 8) std::memcpy(&dy[i], p + t.offDx + i * advance_size + 4, 4);
      width += dx[i];
    }
    const bool glyph_indices = (t.fOptions & ETO_GLYPH_INDEX) != 0;
    std::vector<WORD> glyphs(n);
    if (glyph_indices) {
      std::copy(codes.begin(), codes.end(), glyphs.begin());
    } else {
      HDC dc = fonts_->Select(*font);
      const DWORD got = GetGlyphIndicesW(dc, codes.c_str(), static_cast<int>(n), glyphs.data(), 0);
      fonts_->Unselect();
      if (got == GDI_ERROR) return false;
    }
    POINTL origin = t.ptlReference;
    const UINT horizontal = state_.text_align & (TA_CENTER | TA_RIGHT | TA_LEFT);
    if (horizontal == TA_CENTER) origin.x -= width / 2;
    else if (horizontal == TA_RIGHT) origin.x -= width;
    const UINT vertical = state_.text_align & (TA_BASELINE | TA_BOTTOM | TA_TOP);
    if (vertical == TA_TOP) origin.y += font->ascent;
    else if (vertical == TA_BOTTOM) origin.y -= font->descent;
    std::vector<GLYPHPOS> positions(n);
    POINTL at = origin;
    for (DWORD i = 0; i < n; ++i) {
      positions[i] = GLYPHPOS{glyphs[i], nullptr, at};
      at.x += dx[i];
      at.y += dy[i];
    }
    const RECTL background{std::min(origin.x, at.x), origin.y - font->ascent, std::max(origin.x, at.x),
                           origin.y + font->descent};
    RECTL opaque_rect = background;
    bool opaque = state_.background_mode == OPAQUE;
    if (t.fOptions & ETO_OPAQUE) {
      opaque_rect = t.rcl;
      opaque = true;
    }
    // Clipped to the record's rectangle for this string only.
    const DcState kept = state_;
    if (t.fOptions & ETO_CLIPPED) {
      Region rect(CreateRectRgn(t.rcl.left, t.rcl.top, t.rcl.right, t.rcl.bottom));
      CombineClip(rect.get(), RGN_AND);
    }
    BOOL ok = TRUE;
    if (!clip_empty_) {
      // Long strings come without their positions: the driver enumerates them in batches.
      constexpr ULONG kBatch = 16;
      STROBJ* string = EngineCreateString(codes.c_str(), positions.data(), n, background,
                                          SO_HORIZONTAL | (glyph_indices ? SO_GLYPHINDEX_TEXTOUT : 0), font->code_page,
                                          n > kBatch ? kBatch : 0);
      EngineBrushDesc fore_desc, back_desc;
      fore_desc.color = state_.text_color & 0xFFFFFF;
      back_desc.color = state_.background & 0xFFFFFF;
      BRUSHOBJ* fore = EngineCreateBrush(fore_desc, surface_, nullptr);
      BRUSHOBJ* back = opaque ? EngineCreateBrush(back_desc, surface_, nullptr) : nullptr;
      POINTL brush_origin{0, 0};
      ok = string && fore ? driver_.Get<TextOutFn>(INDEX_DrvTextOut)(surface_, string, font->object, clip_, nullptr,
                                                                     opaque ? &opaque_rect : nullptr, fore, back,
                                                                     &brush_origin, R2_COPYPEN | R2_COPYPEN << 8)
                          : FALSE;
      EngineDeleteBrush(fore);
      EngineDeleteBrush(back);
      EngineDeleteString(string);
      ++result_->drawing_calls;
      ++result_->text_calls;
      if (ok != TRUE) ++result_->failed_calls;
    }
    if (t.fOptions & ETO_CLIPPED) {
      state_.clip = kept.clip;
      ApplyClip();
    }
    return true;
  }

  void Draw(bool stroke, bool fill) {
    if (!path_) return;
    if (clip_empty_) {  // the clip leaves nothing visible
      DropPath();
      return;
    }
    LINEATTRS line;
    std::vector<FLOAT_LONG> style;
    const bool has_pen = stroke && PenAttributes(&line, &style);
    BRUSHOBJ* pen = has_pen ? MakeBrush(state_.pen, true) : nullptr;
    BRUSHOBJ* brush = fill ? MakeBrush(state_.brush, false) : nullptr;
    const MIX mix = state_.rop2 | (state_.rop2 << 8);
    BOOL ok = TRUE;
    if (pen && brush) {
      ok = driver_.Get<StrokeFillFn>(INDEX_DrvStrokeAndFillPath)(surface_, path_, clip_, nullptr, pen, &line, brush,
                                                                  nullptr, mix, state_.fill_mode);
    } else if (pen) {
      ok = driver_.Get<StrokeFn>(INDEX_DrvStrokePath)(surface_, path_, clip_, nullptr, pen, nullptr, &line, mix);
    } else if (brush) {
      ok = driver_.Get<FillFn>(INDEX_DrvFillPath)(surface_, path_, clip_, brush, nullptr, mix, state_.fill_mode);
    }
    if (pen || brush) {
      ++result_->drawing_calls;
      if (ok != TRUE) ++result_->failed_calls;
    }
    EngineDeleteBrush(pen);
    EngineDeleteBrush(brush);
    DropPath();
  }

  void DropPath() {
    if (path_) EngDeletePath(path_);
    path_ = nullptr;
    in_path_ = false;
    figure_open_ = false;
  }

  const Driver& driver_;
  SURFOBJ* surface_;
  HostFonts* fonts_;
  EngineHostResult* result_;
  CLIPOBJ* clip_;
  bool clip_empty_ = false;
  PATHOBJ* path_ = nullptr;
  bool in_path_ = false;
  bool figure_open_ = false;
  std::map<DWORD, Object> objects_;
  DcState state_;
  std::vector<DcState> saved_;
};

// Plays a page's records in their order; false when one of them cannot be a record. The system's
// enumeration trusts each record's length, and a length of zero makes it go round for ever; a page
// is a program's output, so a length under the record's head, not in whole double words or past the
// page's end stops the page at that record, which is reported among those not passed on.
bool PlayRecords(HENHMETAFILE page, Player& player, EngineHostResult* result) {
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
    player.Record(reinterpret_cast<const ENHMETARECORD*>(&words[at]));
    at += length / 4;
  }
  return size % 4 == 0;
}

}  // namespace

struct EngineHostDocument::State {
  Driver driver;
  // The engine's handle of a device is the address of its record, which the driver keeps.
  std::unique_ptr<EngineDevice> device = std::make_unique<EngineDevice>();
  GDIINFO gdi{};
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  std::unique_ptr<HostFonts> fonts;
  HANDLE printer = nullptr;
  bool enabled = false, started = false, ended = false, pages_ok = true;
  EngineHostResult result;
};

namespace {

// The driver's device state for these settings and its surface; false when the driver refused.
bool EnableDevice(const Driver& driver, HANDLE printer, const DEVMODEW* devmode, EngineDevice& device, GDIINFO& gdi,
                  HSURF& surface, SURFOBJ*& so) {
  auto enable = driver.Get<EnablePdevFn>(INDEX_DrvEnablePDEV);
  auto complete = driver.Get<CompletePdevFn>(INDEX_DrvCompletePDEV);
  auto enable_surface = driver.Get<EnableSurfaceFn>(INDEX_DrvEnableSurface);
  if (!enable || !complete || !enable_surface) return false;
  DEVINFO dev{};
  HSURF patterns[HS_DDI_MAX] = {};
  gdi = GDIINFO{};
  device.dhpdev = enable(const_cast<DEVMODEW*>(devmode), nullptr, HS_DDI_MAX, patterns, sizeof gdi,
                         reinterpret_cast<ULONG*>(&gdi), sizeof dev, &dev, nullptr, const_cast<wchar_t*>(L""), printer);
  if (!device.dhpdev) return false;
  complete(device.dhpdev, EngineDeviceHandle(&device));
  surface = enable_surface(device.dhpdev);
  so = surface ? EngLockSurface(surface) : nullptr;
  return so != nullptr;
}

void DisableDevice(const Driver& driver, EngineDevice& device, HSURF& surface, SURFOBJ*& so) {
  if (!device.dhpdev) return;
  if (surface) driver.Get<DisableSurfaceFn>(INDEX_DrvDisableSurface)(device.dhpdev);
  driver.Get<DisablePdevFn>(INDEX_DrvDisablePDEV)(device.dhpdev);
  device.dhpdev = nullptr;
  surface = nullptr;
  so = nullptr;
}

bool LoadDriver(PFN enable_driver, Driver& driver) {
  if (!enable_driver) return false;
  DRVENABLEDATA data{};
  if (!reinterpret_cast<EnableDriverFn>(reinterpret_cast<void*>(enable_driver))(DDI_DRIVER_VERSION_NT5, sizeof data, &data))
    return false;
  for (ULONG i = 0; i < data.c; ++i) driver.entries[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
  return true;
}

}  // namespace

EngineHostDocument::EngineHostDocument(PFN enable_driver, HANDLE printer, const DEVMODEW* devmode)
    : s_(std::make_unique<State>()) {
  s_->printer = printer;
  if (!LoadDriver(enable_driver, s_->driver)) return;
  s_->enabled = EnableDevice(s_->driver, printer, devmode, *s_->device, s_->gdi, s_->surface, s_->so);
  if (s_->enabled) s_->fonts = std::make_unique<HostFonts>(s_->driver);
}

EngineHostDocument::~EngineHostDocument() {
  if (s_->started && !s_->ended) End(true);
  s_->fonts.reset();
  DisableDevice(s_->driver, *s_->device, s_->surface, s_->so);
}

bool EngineHostDocument::Enabled() const { return s_->enabled; }
const GDIINFO& EngineHostDocument::DeviceInfo() const { return s_->gdi; }
const EngineHostResult& EngineHostDocument::Result() const { return s_->result; }

bool EngineHostDocument::Start(const wchar_t* name, DWORD job_id) {
  if (!s_->enabled || s_->started) return false;
  s_->started = s_->driver.Get<StartDocFn>(INDEX_DrvStartDoc)(s_->so, const_cast<wchar_t*>(name), job_id) != FALSE;
  if (!s_->started) s_->ended = true;
  return s_->started;
}

bool EngineHostDocument::Reset(const DEVMODEW* devmode) {
  if (!s_->enabled || s_->ended) return false;
  State& s = *s_;
  auto device = std::make_unique<EngineDevice>();
  GDIINFO gdi{};
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  if (!EnableDevice(s.driver, s.printer, devmode, *device, gdi, surface, so)) {
    DisableDevice(s.driver, *device, surface, so);
    return false;
  }
  // The document moves to the new state; the fonts realised for the old one go with the old one.
  auto reset = s.driver.Get<ResetPdevFn>(INDEX_DrvResetPDEV);
  if (s.started && (!reset || !reset(s.device->dhpdev, device->dhpdev))) {
    DisableDevice(s.driver, *device, surface, so);
    return false;
  }
  s.fonts.reset();
  DisableDevice(s.driver, *s.device, s.surface, s.so);
  s.device = std::move(device);
  s.gdi = gdi;
  s.surface = surface;
  s.so = so;
  s.fonts = std::make_unique<HostFonts>(s.driver);
  return true;
}

bool EngineHostDocument::Page(HENHMETAFILE page) {
  State& s = *s_;
  if (!s.started || s.ended || !s.pages_ok) return false;
  if (!s.driver.Get<PageFn>(INDEX_DrvStartPage)(s.so)) {
    s.pages_ok = false;
    return false;
  }
  Player player(s.driver, s.so, s.fonts.get(), &s.result);
  // A page that cannot be played whole is not sent; the document ends aborted.
  if (!PlayRecords(page, player, &s.result) || !s.driver.Get<PageFn>(INDEX_DrvSendPage)(s.so)) s.pages_ok = false;
  return s.pages_ok;
}

bool EngineHostDocument::End(bool abort) {
  State& s = *s_;
  if (!s.started || s.ended) return false;
  s.ended = true;
  const bool whole = s.pages_ok && !abort;
  const BOOL ended = s.driver.Get<EndDocFn>(INDEX_DrvEndDoc)(s.so, whole ? 0 : ED_ABORTDOC);
  s.result.document = whole ? ended : FALSE;
  return s.result.document != FALSE;
}

EngineHostResult EnginePlayDocument(PFN enable_driver, HANDLE printer, const DEVMODEW* devmode, const wchar_t* name,
                                    DWORD job_id, const std::vector<HENHMETAFILE>& pages) {
  EngineHostDocument document(enable_driver, printer, devmode);
  if (document.Start(name, job_id)) {
    for (HENHMETAFILE page : pages)
      if (!document.Page(page)) break;
    document.End();
  }
  return document.Result();
}

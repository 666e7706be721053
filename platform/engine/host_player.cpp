#include "engine/host_player.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/host_records.h"

namespace engine_host {
namespace {

// Cosmetic dash patterns in style units: dash, gap, ...
const LONG kDash[] = {6, 2}, kDot[] = {1, 1}, kDashDot[] = {3, 1, 1, 1}, kDashDotDot[] = {3, 1, 1, 1, 1, 1};

constexpr float kPi = 3.14159265f;

// A point in logical units, between whole ones.
struct Spot {
  double x, y;
};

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
  Spot At(float t) const { return Spot{cx + rx * std::cos(t), cy - ry * std::sin(t)}; }
};

// The poly records in both point widths, by what they draw.
enum class Poly { Line, Polygon, Bezier, BezierTo, LineTo };

// A bit-block transfer as its record gives it: the target and source in logical units, the raster
// operation and where the DIB lies.
struct Blit {
  RECTL target{}, source{};
  DWORD rop = SRCCOPY;
  DibPlace dib{};
  bool dib_rows = false;    // the DIB functions: the source's y counts up from the picture's bottom row
  bool keeps_size = false;  // SetDIBitsToDevice: the bitmap keeps its size in device pixels
  bool banded = false;      // SetDIBitsToDevice of a band that does not start at the first row
};

Blit BlitOf(const EMRBITBLT& e) {
  return Blit{RECTL{e.xDest, e.yDest, e.xDest + e.cxDest, e.yDest + e.cyDest},
              RECTL{e.xSrc, e.ySrc, e.xSrc + e.cxDest, e.ySrc + e.cyDest}, e.dwRop,
              DibPlace{e.offBmiSrc, e.cbBmiSrc, e.offBitsSrc, e.cbBitsSrc, e.iUsageSrc}};
}
Blit BlitOf(const EMRSTRETCHBLT& e) {
  return Blit{RECTL{e.xDest, e.yDest, e.xDest + e.cxDest, e.yDest + e.cyDest},
              RECTL{e.xSrc, e.ySrc, e.xSrc + e.cxSrc, e.ySrc + e.cySrc}, e.dwRop,
              DibPlace{e.offBmiSrc, e.cbBmiSrc, e.offBitsSrc, e.cbBitsSrc, e.iUsageSrc}};
}
Blit BlitOf(const EMRSTRETCHDIBITS& e) {
  Blit b{RECTL{e.xDest, e.yDest, e.xDest + e.cxDest, e.yDest + e.cyDest},
         RECTL{e.xSrc, e.ySrc, e.xSrc + e.cxSrc, e.ySrc + e.cySrc}, e.dwRop,
         DibPlace{e.offBmiSrc, e.cbBmiSrc, e.offBitsSrc, e.cbBitsSrc, e.iUsageSrc}};
  b.dib_rows = true;
  return b;
}
Blit BlitOf(const EMRSETDIBITSTODEVICE& e) {
  Blit b{RECTL{e.xDest, e.yDest, e.xDest + e.cxSrc, e.yDest + e.cySrc},
         RECTL{e.xSrc, e.ySrc, e.xSrc + e.cxSrc, e.ySrc + e.cySrc}, SRCCOPY,
         DibPlace{e.offBmiSrc, e.cbBmiSrc, e.offBitsSrc, e.cbBitsSrc, e.iUsageSrc}};
  b.dib_rows = true;
  b.keeps_size = true;
  b.banded = e.iStartScan != 0;
  return b;
}

template <class E>
bool ReadBlit(const ByteCursor& record, Blit* out) {
  E e;
  if (!ReadFixed(record, &e)) return false;
  *out = BlitOf(e);
  return true;
}

// The bit-block transfer records, each with the reading of its fields.
struct BlitKind {
  DWORD type;
  bool (*read)(const ByteCursor& record, Blit* out);
};
constexpr BlitKind kBlits[] = {
    {EMR_BITBLT, ReadBlit<EMRBITBLT>},
    {EMR_STRETCHBLT, ReadBlit<EMRSTRETCHBLT>},
    {EMR_STRETCHDIBITS, ReadBlit<EMRSTRETCHDIBITS>},
    {EMR_SETDIBITSTODEVICE, ReadBlit<EMRSETDIBITSTODEVICE>},
};

class Player {
 public:
  Player(const Driver& driver, SURFOBJ* surface, HostFonts* fonts, const PagePlace& place, EngineHostResult* result)
      : driver_(driver), surface_(surface), fonts_(fonts), place_(place), result_(result), clip_(EngCreateClip()) {
    // The sheet, in the device's pixels from the printable area's corner; without its size, the surface.
    const PlayingDevice& d = place.device;
    sheet_ = d.sheet.cx > 0 && d.sheet.cy > 0
                 ? RECTL{-d.sheet_offset.x, -d.sheet_offset.y, d.sheet.cx - d.sheet_offset.x, d.sheet.cy - d.sheet_offset.y}
                 : RECTL{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy};
    ApplyClip();
  }
  ~Player() {
    DropPath();
    EngDeleteClip(clip_);
    EngineDeleteXlate(mono_colors_);
  }

  // One record: its fields read through the cursor, its drawing handed to the driver. A record
  // whose fields do not lie within it, or whose counts, sizes and offsets run past it, is counted
  // as damaged and the page goes on behind it.
  void Record(const ByteCursor& record) {
    const DWORD type = record.At(0, 4).U32();
    DcState& s = state_;
    switch (type) {
      case EMR_HEADER: {
        ByteCursor h = record;
        h.Seek(offsetof(ENHMETAHEADER, nSize));
        const DWORD size = h.U32();
        h.Seek(offsetof(ENHMETAHEADER, szlDevice));
        const SIZEL pixels = h.Get<SIZEL>(), millimeters = h.Get<SIZEL>();
        if (!h.ok()) return Damaged(type);
        SIZEL micrometers{0, 0};
        if (size >= offsetof(ENHMETAHEADER, szlMicrometers) + sizeof(SIZEL) && h.Seek(offsetof(ENHMETAHEADER, szlMicrometers))) {
          micrometers = h.Get<SIZEL>();
          if (!h.ok()) return Damaged(type);
        }
        if (pixels.cx > 0 && pixels.cy > 0 && millimeters.cx > 0 && millimeters.cy > 0) {
          device_ = RecordedDevice{pixels, millimeters, micrometers};
          s.mapping.SetPlacement(PagePlacement(device_, place_.device, place_.display));
        }
        return;
      }
      case EMR_EOF:
        return;
      // Comments (the extended-metafile ones among them), colour management and palettes (the pages are
      // drawn in true colour), and the mapper's flags leave the page as it is.
      case EMR_GDICOMMENT:
      case EMR_SETICMMODE:
      case EMR_SETICMPROFILEA:
      case EMR_SETICMPROFILEW:
      case EMR_CREATECOLORSPACE:
      case EMR_CREATECOLORSPACEW:
      case EMR_SETCOLORSPACE:
      case EMR_DELETECOLORSPACE:
      case EMR_COLORMATCHTOTARGETW:
      case EMR_COLORCORRECTPALETTE:
      case EMR_SETCOLORADJUSTMENT:
      case EMR_CREATEPALETTE:
      case EMR_SETPALETTEENTRIES:
      case EMR_RESIZEPALETTE:
      case EMR_SELECTPALETTE:
      case EMR_REALIZEPALETTE:
      case EMR_SETMAPPERFLAGS:
        ++result_->ignored[type];
        return;
      case EMR_SETPIXELV: {
        EMRSETPIXELV e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        Pixel(e.ptlPixel, e.crColor);
        return;
      }
      case EMR_SETMAPMODE: {
        OneValue e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        s.mapping.SetMode(static_cast<int>(e.value), device_);
        return;
      }
      case EMR_SETWINDOWEXTEX:
      case EMR_SETVIEWPORTEXTEX:
      case EMR_SETWINDOWORGEX:
      case EMR_SETVIEWPORTORGEX: {
        TwoValues e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        if (type == EMR_SETWINDOWEXTEX) s.mapping.SetWindowExtent(e.x, e.y, device_);
        else if (type == EMR_SETVIEWPORTEXTEX) s.mapping.SetViewportExtent(e.x, e.y, device_);
        else if (type == EMR_SETWINDOWORGEX) s.mapping.SetWindowOrigin(e.x, e.y);
        else s.mapping.SetViewportOrigin(e.x, e.y);
        return;
      }
      case EMR_SCALEVIEWPORTEXTEX:
      case EMR_SCALEWINDOWEXTEX: {
        EMRSCALEVIEWPORTEXTEX e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        if (type == EMR_SCALEVIEWPORTEXTEX)
          s.mapping.ScaleViewportExtent(e.xNum, e.xDenom, e.yNum, e.yDenom, device_);
        else
          s.mapping.ScaleWindowExtent(e.xNum, e.xDenom, e.yNum, e.yDenom, device_);
        return;
      }
      case EMR_SETWORLDTRANSFORM: {
        EMRSETWORLDTRANSFORM e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        s.mapping.SetWorld(e.xform);
        return;
      }
      case EMR_MODIFYWORLDTRANSFORM: {
        EMRMODIFYWORLDTRANSFORM e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        if (s.mapping.ModifyWorld(e.xform, e.iMode)) return;
        break;
      }
      case EMR_SETSTRETCHBLTMODE: {
        OneValue e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        if (e.value >= BLACKONWHITE && e.value <= HALFTONE) s.stretch_mode = e.value;
        return;
      }
      case EMR_SETBKMODE: {
        OneValue e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        s.background_mode = e.value == TRANSPARENT ? TRANSPARENT : OPAQUE;
        return;
      }
      case EMR_SETTEXTALIGN: {
        OneValue e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        s.text_align = e.value;
        return;
      }
      case EMR_SETTEXTCOLOR:
      case EMR_SETBKCOLOR: {
        EMRSETTEXTCOLOR e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        (type == EMR_SETTEXTCOLOR ? s.text_color : s.background) = e.crColor;
        return;
      }
      case EMR_EXTCREATEFONTINDIRECTW: {
        // The logical font alone is a whole record; what of the longer forms follows it is not used.
        FontHead e;
        if (!ReadFixed(record, &e) || !PageObjectIndex(e.index)) return Damaged(type);
        Object font;
        font.font = true;
        font.logfont = e.logfont;
        font.logfont.lfFaceName[LF_FACESIZE - 1] = 0;
        dc_.Create(e.index, font);
        return;
      }
      case EMR_EXTTEXTOUTW:
        return Count(type, TextRecord(record));
      case EMR_SETPOLYFILLMODE: {
        OneValue e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        s.fill_mode = e.value == ALTERNATE ? FP_ALTERNATEMODE : FP_WINDINGMODE;
        return;
      }
      case EMR_SETROP2: {
        OneValue e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        s.rop2 = static_cast<BYTE>(e.value);
        return;
      }
      case EMR_SETARCDIRECTION: {
        OneValue e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        s.arc_direction = e.value == AD_CLOCKWISE ? AD_CLOCKWISE : AD_COUNTERCLOCKWISE;
        return;
      }
      case EMR_SAVEDC:
        dc_.Save();
        return;
      case EMR_RESTOREDC: {
        OneValue e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        if (dc_.Restore(static_cast<LONG>(e.value))) ApplyClip();
        return;
      }
      case EMR_CREATEPEN: {
        EMRCREATEPEN e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        dc_.Create(e.ihPen, Object{true, e.lopn.lopnStyle, static_cast<DWORD>(e.lopn.lopnWidth.x), e.lopn.lopnColor, 0});
        return;
      }
      case EMR_EXTCREATEPEN: {
        // The pen's head without the style entries, which the host does not use.
        ExtPen e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        // A cosmetic pen is one pixel wide whatever the mapping.
        const bool geometric = (e.style & PS_TYPE_MASK) == PS_GEOMETRIC;
        dc_.Create(e.index, Object{true, e.style, geometric ? e.width : 0, e.color, 0});
        return;
      }
      case EMR_CREATEBRUSHINDIRECT: {
        EMRCREATEBRUSHINDIRECT e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        dc_.Create(e.ihBrush, Object{false, e.lb.lbStyle, 0, e.lb.lbColor, static_cast<ULONG>(e.lb.lbHatch)});
        return;
      }
      case EMR_SELECTOBJECT: {
        OneValue e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        if (dc_.Select(e.value)) return;
        break;
      }
      case EMR_DELETEOBJECT: {
        OneValue e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        dc_.Delete(e.value);
        return;
      }
      case EMR_MOVETOEX: {
        TwoValues e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        s.position = POINTL{e.x, e.y};
        if (in_path_) Move(s.position);
        return;
      }
      case EMR_LINETO: {
        TwoValues e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        const POINTL to{e.x, e.y};
        Begin();
        ContinueFigure();
        Line(Dev(to));
        s.position = to;
        if (!in_path_) Draw(true, false);
        return;
      }
      case EMR_POLYLINE16: return Count(type, PolyRecord(record, Poly::Line, false));
      case EMR_POLYLINE: return Count(type, PolyRecord(record, Poly::Line, true));
      case EMR_POLYGON16: return Count(type, PolyRecord(record, Poly::Polygon, false));
      case EMR_POLYGON: return Count(type, PolyRecord(record, Poly::Polygon, true));
      case EMR_POLYBEZIER16: return Count(type, PolyRecord(record, Poly::Bezier, false));
      case EMR_POLYBEZIER: return Count(type, PolyRecord(record, Poly::Bezier, true));
      case EMR_POLYBEZIERTO16: return Count(type, PolyRecord(record, Poly::BezierTo, false));
      case EMR_POLYBEZIERTO: return Count(type, PolyRecord(record, Poly::BezierTo, true));
      case EMR_POLYLINETO16: return Count(type, PolyRecord(record, Poly::LineTo, false));
      case EMR_POLYLINETO: return Count(type, PolyRecord(record, Poly::LineTo, true));
      case EMR_POLYPOLYLINE16: return Count(type, PolyPolyRecord(record, false, false));
      case EMR_POLYPOLYLINE: return Count(type, PolyPolyRecord(record, false, true));
      case EMR_POLYPOLYGON16: return Count(type, PolyPolyRecord(record, true, false));
      case EMR_POLYPOLYGON: return Count(type, PolyPolyRecord(record, true, true));
      case EMR_RECTANGLE:
      case EMR_ELLIPSE: {
        EMRRECTANGLE e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        Begin();
        if (type == EMR_RECTANGLE)
          Rectangle(e.rclBox);
        else
          Ellipse(e.rclBox);
        if (!in_path_) Draw(true, true);
        return;
      }
      case EMR_ROUNDRECT: {
        EMRROUNDRECT e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        Begin();
        RoundRect(e.rclBox, e.szlCorner);
        if (!in_path_) Draw(true, true);
        return;
      }
      case EMR_ARC:
      case EMR_ARCTO:
      case EMR_PIE:
      case EMR_CHORD: {
        EMRARC e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        ArcRecord(type, e);
        return;
      }
      case EMR_ANGLEARC: {
        EMRANGLEARC e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        const float radius = static_cast<float>(e.nRadius);
        const Oval circle{static_cast<float>(e.ptlCenter.x), static_cast<float>(e.ptlCenter.y), radius, radius};
        const float from = e.eStartAngle * kPi / 180, sweep = e.eSweepAngle * kPi / 180;
        curve_map_ = s.mapping.ToDevice();
        Begin();
        ContinueFigure();
        Line(Dev(circle.At(from)));
        s.position = Whole(ArcBeziers(circle, from, sweep));
        if (!in_path_) Draw(true, false);
        return;
      }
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
        return Count(type, SelectClip(record));
      case EMR_BITBLT:
      case EMR_STRETCHBLT:
      case EMR_STRETCHDIBITS:
      case EMR_SETDIBITSTODEVICE:
        return Count(type, BitmapRecord(record, type));
      // A pattern of a DIB with its colours, or of a monochrome one drawn in the text and background
      // colours of the moment (the two records share their layout).
      case EMR_CREATEDIBPATTERNBRUSHPT:
      case EMR_CREATEMONOBRUSH: {
        EMRCREATEDIBPATTERNBRUSHPT e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        bool damaged = false;
        std::shared_ptr<HostBitmap> pattern =
            ReadRecordDib(record, DibPlace{e.offBmi, e.cbBmi, e.offBits, e.cbBits, e.iUsage}, &damaged);
        if (!pattern) return damaged ? Damaged(type) : Count(type, Played::kUntranslated);
        dc_.Create(e.ihBrush, Object{false, BS_DIBPATTERNPT, 0, 0, 0, pattern});
        return;
      }
      case EMR_INTERSECTCLIPRECT:
      case EMR_EXCLUDECLIPRECT: {
        EMRINTERSECTCLIPRECT e;
        if (!ReadFixed(record, &e)) return Damaged(type);
        Region rect = DeviceRegion(e.rclClip);
        CombineClip(rect.get(), type == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
        return;
      }
      default:
        break;
    }
    ++result_->untranslated[type];
  }

 private:
  // What became of a record that is taken apart by a function of its own.
  enum class Played { kDrawn, kUntranslated, kDamaged };

  // Records of one value after their head, and of two (a point or a size).
  struct OneValue {
    EMR head;
    DWORD value;
  };
  struct TwoValues {
    EMR head;
    LONG x, y;
  };
  // EMREXTCREATEPEN without the style entries that follow it.
  struct ExtPen {
    EMR head;
    DWORD index, off_bmi, cb_bmi, off_bits, cb_bits;
    DWORD style, width, brush_style;
    COLORREF color;
    ULONG hatch, entries;
  };
  // EMREXTCREATEFONTINDIRECTW up to its logical font, the shortest form a font's record takes.
  struct FontHead {
    EMR head;
    DWORD index;
    LOGFONTW logfont;
  };
  // An index a record can create a page's object at: 0 stands for the page itself, and one with
  // the high bit names a stock object, which no record creates.
  static bool PageObjectIndex(DWORD index) { return index != 0 && (index & ENHMETA_STOCK_OBJECT) == 0; }

  // A record counted as damaged is also among those not passed on.
  void Damaged(DWORD type) {
    ++result_->untranslated[type];
    ++result_->damaged[type];
  }
  void Count(DWORD type, Played played) {
    if (played == Played::kDamaged) Damaged(type);
    else if (played == Played::kUntranslated) ++result_->untranslated[type];
  }
  // A point of a curve on the device, in the engine's 28.4 fixed point.
  POINTFIX Dev(const Spot& p) const {
    double x, y;
    curve_map_.Apply(p.x, p.y, &x, &y);
    return POINTFIX{static_cast<LONG>(std::lround(x * 16)), static_cast<LONG>(std::lround(y * 16))};
  }
  // A logical point on the device as GDI maps it: to a whole pixel.
  POINTFIX Dev(const POINTL& p) const {
    const POINTL d = DevPixel(p);
    return POINTFIX{d.x << 4, d.y << 4};
  }
  // Curves are built where GDI builds them. Where the mapping keeps the axes, on the device, from
  // the box's corners and the points it maps to whole pixels (the arcs' direction is then the one on
  // the page); otherwise in logical units, their points mapped one by one. Gives the box to build on.
  RECTL CurveBox(const RECTL& b) {
    const Affine to_device = state_.mapping.ToDevice();
    if (!to_device.AxisAligned()) {
      curve_map_ = to_device;
      return b;
    }
    curve_map_ = Affine{};
    return DevRect(b);
  }
  POINTL CurvePoint(const POINTL& p) const { return curve_map_.AxisAligned() ? DevPixel(p) : p; }
  // A point of a curve in logical units, for the current position.
  POINTL CurveToLogical(const Spot& p) const {
    if (!curve_map_.AxisAligned()) return Whole(p);
    double x, y;
    state_.mapping.ToDevice().Inverse().Apply(p.x, p.y, &x, &y);
    return Whole(Spot{x, y});
  }
  static POINTL Whole(const Spot& p) { return POINTL{std::lround(p.x), std::lround(p.y)}; }
  // A logical point on the device, in whole pixels.
  POINTL DevPixel(const Spot& p) const {
    double x, y;
    state_.mapping.ToDevice().Apply(p.x, p.y, &x, &y);
    return POINTL{std::lround(x), std::lround(y)};
  }
  POINTL DevPixel(const POINTL& p) const { return DevPixel(Spot{static_cast<double>(p.x), static_cast<double>(p.y)}); }
  // A logical rectangle on the device, its corners in order; only for a mapping that keeps the axes.
  RECTL DevRect(const RECTL& r) const {
    const POINTL a = DevPixel(POINTL{r.left, r.top}), b = DevPixel(POINTL{r.right, r.bottom});
    return RECTL{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  // The region of a logical rectangle on the device, as GDI makes it for a clip: the rectangle
  // between its two corners' places (under a turn too).
  Region DeviceRegion(const RECTL& r) const {
    const RECTL d = DevRect(r);
    return Region(CreateRectRgn(d.left, d.top, d.right, d.bottom));
  }

  // The region of a clip record in device units: the record's rectangles, under a header of the
  // host's own so that nothing but them reaches GDI.
  Played SelectClip(const ByteCursor& record) {
    ByteCursor c = record;
    c.Skip(8);
    const DWORD bytes = c.U32(), mode = c.U32();
    if (!c.ok() || mode < RGN_AND || mode > RGN_COPY) return Played::kDamaged;
    if (bytes == 0) {  // no region: only a copy, which ends the clip
      if (mode != RGN_COPY) return Played::kDamaged;
      CombineClip(nullptr, RGN_COPY);
      return Played::kDrawn;
    }
    ByteCursor data = c.At(c.pos(), bytes);
    const RGNDATAHEADER head = data.Get<RGNDATAHEADER>();
    const DWORD n = head.nCount;
    if (!data.ok() || head.dwSize < sizeof head || !data.Seek(head.dwSize) || n > data.left() / sizeof(RECT))
      return Played::kDamaged;
    // The rectangles are in the page's device units: placed on the playing device.
    std::vector<RECT> rects(n);
    for (RECT& r : rects) r = PlacedRect(data.Get<RECT>());
    RECT bound = rects.empty() ? RECT{} : rects[0];
    for (const RECT& r : rects) UnionRect(&bound, &bound, &r);
    std::vector<BYTE> copy(sizeof head + n * sizeof(RECT));
    const RGNDATAHEADER mine{sizeof head, RDH_RECTANGLES, n, 0, bound};
    std::memcpy(copy.data(), &mine, sizeof mine);
    if (n) std::memcpy(copy.data() + sizeof mine, rects.data(), n * sizeof(RECT));
    Region given(n ? ExtCreateRegion(nullptr, static_cast<DWORD>(copy.size()), reinterpret_cast<RGNDATA*>(copy.data()))
                   : CreateRectRgn(0, 0, 0, 0));
    if (!given.get()) return Played::kUntranslated;
    CombineClip(given.get(), static_cast<int>(mode));
    return Played::kDrawn;
  }

  // A rectangle of the page's device units on the playing device.
  RECT PlacedRect(const RECT& r) const {
    const Affine& p = state_.mapping.Placement();
    double l, t, rr, b;
    p.Apply(r.left, r.top, &l, &t);
    p.Apply(r.right, r.bottom, &rr, &b);
    return RECT{std::lround(std::min(l, rr)), std::lround(std::min(t, b)), std::lround(std::max(l, rr)),
                std::lround(std::max(t, b))};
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
      if (!clip.get()) clip.Reset(CreateRectRgn(sheet_.left, sheet_.top, sheet_.right, sheet_.bottom));
      CombineRgn(clip.get(), clip.get(), given, mode);
    }
    ApplyClip();
  }

  // Hands the current clip to the engine's clip object as the bands of its rectangles on the sheet.
  void ApplyClip() {
    const RECTL page = sheet_;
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
  void Move(const POINTL& p) { MoveFix(Dev(p)); }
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
    for (POINTL q : {POINTL{b.right, b.top}, POINTL{b.right, b.bottom}, POINTL{b.left, b.bottom}}) Line(Dev(q));
    Close();
  }
  void Ellipse(const RECTL& b) {
    const Oval oval = Oval::Of(CurveBox(b));
    MoveFix(Dev(oval.At(0)));
    ArcBeziers(oval, 0, -2 * kPi);
    Close();
  }
  // The corners are quarters of the ellipse of the corner size, as RoundRect draws them.
  void RoundRect(const RECTL& logical_box, const SIZEL& logical_corner) {
    const RECTL b = CurveBox(logical_box);
    SIZEL corner = logical_corner;
    if (curve_map_.AxisAligned()) {
      const Affine to_device = state_.mapping.ToDevice();
      corner = SIZEL{std::lround(corner.cx * std::fabs(to_device.m11)), std::lround(corner.cy * std::fabs(to_device.m22))};
    }
    const float w = std::fabs(static_cast<float>(b.right - b.left)), h = std::fabs(static_cast<float>(b.bottom - b.top));
    const float rx = std::min(std::fabs(corner.cx / 2.0f), w / 2), ry = std::min(std::fabs(corner.cy / 2.0f), h / 2);
    const float l = static_cast<float>(std::min(b.left, b.right)), t = static_cast<float>(std::min(b.top, b.bottom));
    const float r = l + w, bottom = t + h;
    const Oval corners[4] = {{r - rx, t + ry, rx, ry}, {l + rx, t + ry, rx, ry}, {l + rx, bottom - ry, rx, ry},
                             {r - rx, bottom - ry, rx, ry}};
    MoveFix(Dev(corners[0].At(0)));
    for (int i = 0; i < 4; ++i) {
      if (i) Line(Dev(corners[i].At(i * kPi / 2)));
      ArcBeziers(corners[i], i * kPi / 2, kPi / 2);
    }
    Close();
  }
  // The arc from angle `from` over `sweep` (positive: counterclockwise on the page) as Bézier
  // curves of at most a quarter turn each, from the path's current point; gives its end.
  Spot ArcBeziers(const Oval& o, float from, float sweep) {
    const int parts = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-3f)));
    const float step = sweep / parts, k = 4.0f / 3 * std::tan(step / 4);
    std::vector<POINTFIX> points;
    for (int i = 0; i < parts; ++i) {
      const float a = from + i * step, b = a + step;
      const float ax = o.cx + o.rx * std::cos(a), ay = o.cy - o.ry * std::sin(a);
      const float bx = o.cx + o.rx * std::cos(b), by = o.cy - o.ry * std::sin(b);
      points.push_back(Dev(Spot{ax - k * o.rx * std::sin(a), ay - k * o.ry * std::cos(a)}));
      points.push_back(Dev(Spot{bx + k * o.rx * std::sin(b), by + k * o.ry * std::cos(b)}));
      points.push_back(Dev(Spot{bx, by}));
    }
    PATHOBJ_bPolyBezierTo(path_, points.data(), static_cast<ULONG>(points.size()));
    return o.At(from + sweep);
  }

  // Arc, ArcTo, Pie and Chord: the part of the box's ellipse between the rays through the start
  // and end points, in the device context's arc direction.
  void ArcRecord(DWORD type, const EMRARC& e) {
    const Oval oval = Oval::Of(CurveBox(e.rclBox));
    const float from = oval.AngleTo(CurvePoint(e.ptlStart));
    float sweep = oval.AngleTo(CurvePoint(e.ptlEnd)) - from;
    // The direction is the one on the page: built in logical units under a mirroring map, it turns.
    const bool counterclockwise = (state_.arc_direction == AD_COUNTERCLOCKWISE) != curve_map_.Mirrors();
    if (counterclockwise && sweep <= 0) sweep += 2 * kPi;
    if (!counterclockwise && sweep >= 0) sweep -= 2 * kPi;
    Begin();
    if (type == EMR_ARCTO) {
      ContinueFigure();
      Line(Dev(oval.At(from)));
    } else if (type == EMR_PIE) {
      MoveFix(Dev(Spot{oval.cx, oval.cy}));
      Line(Dev(oval.At(from)));
    } else {
      MoveFix(Dev(oval.At(from)));
    }
    const Spot end = ArcBeziers(oval, from, sweep);
    if (type == EMR_ARCTO) state_.position = CurveToLogical(end);
    const bool closed = type == EMR_PIE || type == EMR_CHORD;
    if (closed) Close();
    if (!in_path_) Draw(true, closed);
  }

  // EMRPOLYLINE and EMRPOLYLINE16 share their head: bounds, then the count and the points.
  Played PolyRecord(const ByteCursor& record, Poly kind, bool wide) {
    ByteCursor c = record;
    c.Seek(offsetof(EMRPOLYLINE, cptl));
    const DWORD count = c.U32();
    std::vector<POINTL> pts;
    if (!c.ok() || !ReadPoints(record, c.pos(), count, wide, &pts)) return Played::kDamaged;
    if (pts.empty()) return Played::kDrawn;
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
    for (size_t i = first; i < pts.size(); ++i) rest.push_back(Dev(pts[i]));
    if (!rest.empty()) {
      if (kind == Poly::Bezier || kind == Poly::BezierTo)
        PATHOBJ_bPolyBezierTo(path_, rest.data(), static_cast<ULONG>(rest.size() - rest.size() % 3));
      else
        PATHOBJ_bPolyLineTo(path_, rest.data(), static_cast<ULONG>(rest.size()));
    }
    state_.position = pts.back();
    if (kind == Poly::Polygon) Close();
    if (!in_path_) Draw(true, kind == Poly::Polygon);
    return Played::kDrawn;
  }

  // EMRPOLYPOLYLINE and its 16-bit and polygon forms: bounds, polygon count, point count, the
  // counts, then the points. Counts that together claim more points than the record gives make the
  // whole record damaged, before anything of it is drawn.
  Played PolyPolyRecord(const ByteCursor& record, bool polygons, bool wide) {
    ByteCursor c = record;
    c.Seek(offsetof(EMRPOLYPOLYLINE, nPolys));
    const DWORD polys = c.U32(), count = c.U32();
    std::vector<DWORD> counts(c.ok() && polys <= c.left() / 4 ? polys : 0);
    ULONGLONG total = 0;
    for (DWORD& n : counts) {
      n = c.U32();
      total += n;
    }
    std::vector<POINTL> pts;
    if (!c.ok() || counts.size() != polys || total > count || !ReadPoints(record, c.pos(), count, wide, &pts))
      return Played::kDamaged;
    Begin();
    DWORD used = 0;
    for (DWORD n : counts) {
      if (!n) continue;
      Move(pts[used]);
      for (DWORD i = 1; i < n; ++i) Line(Dev(pts[used + i]));
      if (polygons) Close();
      used += n;
    }
    if (!in_path_) Draw(true, polygons);
    return Played::kDrawn;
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
    // A pen's width is in logical units: its length on the device along the logical x axis, as
    // GDI measures it, in whole pixels.
    const LONG width_pixels = std::lround(state_.mapping.ToDevice().LengthOfX(pen.width));
    if (width_pixels > 1) {
      line->fl = LA_GEOMETRIC;
      const float width = static_cast<float>(width_pixels);
      std::memcpy(&line->elWidth.e, &width, 4);
      const float miter = 10;
      std::memcpy(&line->eMiterLimit, &miter, 4);
      const DWORD cap = pen.style & PS_ENDCAP_MASK, join = pen.style & PS_JOIN_MASK;
      line->iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
      line->iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
      for (size_t i = 0; i < count; ++i) {
        FLOAT_LONG e;
        const float v = static_cast<float>(pattern[i] * width_pixels);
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
      if (!desc.xlate) {
        // A monochrome pattern: its 0 bits in the text colour, its 1 bits in the background colour.
        const ULONG two[2] = {state_.text_color & 0xFFFFFF, state_.background & 0xFFFFFF};
        EngineDeleteXlate(mono_colors_);
        mono_colors_ = EngineCreateXlate(two, 2);
        desc.xlate = mono_colors_;
      }
    } else if (!pen && o.style != BS_SOLID) {
      return nullptr;  // BS_NULL and the brushes this host does not translate
    }
    return EngineCreateBrush(desc, surface_, driver_.Get<EngineRealizeBrush>(INDEX_DrvRealizeBrush));
  }

  // The bit-block transfers of the metafile: a DIB copied, stretched or combined with the target
  // and the brush, or a fill without a source; each kind's fields read by its row of kBlits, the
  // DIB by the one reading of a record's DIB. Not translated: a stretch with another operation
  // than a copy, a transfer the mapping turns or mirrors, a DIB of a kind the host does not take.
  Played BitmapRecord(const ByteCursor& record, DWORD type) {
    const BlitKind* kind = std::find_if(std::begin(kBlits), std::end(kBlits), [&](const BlitKind& k) { return k.type == type; });
    Blit blit;
    if (kind == std::end(kBlits)) return Played::kUntranslated;
    if (!kind->read(record, &blit)) return Played::kDamaged;
    if (blit.banded) return Played::kUntranslated;
    RECTL target = blit.target, source = blit.source;
    // The target on the device. The DIB functions' own transfer keeps the bitmap's size in pixels; the
    // others map both corners, and a bitmap the mapping turns or mirrors is not translated.
    if (!state_.mapping.ToDevice().AxisAligned()) return Played::kUntranslated;
    if (blit.keeps_size) {
      // Its size in the page's device pixels, as the page is placed on the playing device.
      const POINTL at_device = DevPixel(POINTL{target.left, target.top});
      const Affine& placed = state_.mapping.Placement();
      target = RECTL{at_device.x, at_device.y, at_device.x + std::lround((target.right - target.left) * placed.m11),
                     at_device.y + std::lround((target.bottom - target.top) * placed.m22)};
    } else {
      const POINTL a = DevPixel(POINTL{target.left, target.top}), b = DevPixel(POINTL{target.right, target.bottom});
      if (b.x < a.x || b.y < a.y) return Played::kUntranslated;
      target = RECTL{a.x, a.y, b.x, b.y};
    }
    const BYTE rop3 = static_cast<BYTE>(blit.rop >> 16);
    const ROP4 rop4 = static_cast<ROP4>(rop3 | rop3 << 8);
    const bool uses_source = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
    const bool uses_pattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
    std::unique_ptr<HostBitmap> bitmap;
    if (uses_source) {
      bool damaged = false;
      bitmap = ReadRecordDib(record, blit.dib, &damaged);
      if (!bitmap) return damaged ? Played::kDamaged : Played::kUntranslated;
      if (blit.dib_rows) {
        const LONG height = source.bottom - source.top;
        source.top = bitmap->rows - source.bottom;
        source.bottom = source.top + height;
      }
    }
    const bool stretched = (source.right - source.left) != (target.right - target.left) ||
                           (source.bottom - source.top) != (target.bottom - target.top);
    if (uses_source && stretched && rop3 != 0xCC) return Played::kUntranslated;
    if (clip_empty_) return Played::kDrawn;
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
    return Played::kDrawn;
  }

  // Where a string's glyphs go on the device and how they stand, as GDI places TrueType text. A
  // string runs along its baseline, turned by the font's escapement in logical space, so that under a
  // mapping whose y grows upwards it turns the other way on the page (the turn of TrueType text follows
  // the orientation of the coordinates). In the compatible graphics mode the glyphs turn with that
  // baseline but stay right side up whatever the mapping mirrors, only the mapping's scale reaches
  // their size, and the vertical advances (ETO_PDY) go up the glyphs; in the advanced mode glyphs and
  // advances stand as their orientation and the whole transform put them.
  struct TextPlace {
    Affine to_device;
    Spot along{1, 0};  // the device vector of one logical unit along the baseline
    Spot up{0, -1};    // of one logical unit up from it
    Spot down{0, 1};   // the unit vector on the device from a glyph's baseline towards its descent
    LOGFONTW font{};   // the font on the device: its size in pixels, its glyphs' turn as escapement
    Spot Device(double ahead, double above) const {
      return Spot{ahead * along.x + above * up.x, ahead * along.y + above * up.y};
    }
    // The baseline runs along the device's x axis and the glyphs stand upright.
    bool Level() const { return font.lfEscapement == 0 && along.y == 0; }
  };

  // The string's place under the current font and mapping; false where no realised font can stand as
  // GDI would draw the glyphs (the advanced mode mirroring them, or shearing or stretching them while
  // it turns them).
  bool PlaceText(bool advanced, TextPlace* place) const {
    constexpr double kPiD = 3.14159265358979323846;
    const LOGFONTW& logical = state_.font;
    const Affine m = state_.mapping.ToDevice();
    auto linear = [&m](double x, double y) { return Spot{x * m.m11 + y * m.m21, x * m.m12 + y * m.m22}; };
    const double escapement = logical.lfEscapement * kPiD / 1800;
    const double cos_e = std::cos(escapement), sin_e = std::sin(escapement);
    place->to_device = m;
    place->along = linear(cos_e, -sin_e);
    if (std::fabs(place->along.y) < 1e-9 * std::fabs(place->along.x)) place->along.y = 0;
    place->up = linear(-sin_e, -cos_e);
    const double det = m.m11 * m.m22 - m.m12 * m.m21;
    double turn, scale_x, scale_y;
    if (!advanced) {
      // The compatible mode knows no world transform.
      if (!m.AxisAligned()) return false;
      turn = (det < 0 ? -1 : 1) * logical.lfEscapement / 10.0;
      scale_x = std::fabs(m.m11);
      scale_y = std::fabs(m.m22);
    } else {
      const double orientation = logical.lfOrientation * kPiD / 1800;
      const double c = std::cos(orientation), s = std::sin(orientation);
      const Spot x = linear(c, -s), y = linear(s, c);
      scale_x = std::hypot(x.x, x.y);
      scale_y = std::hypot(y.x, y.y);
      if (det <= 0) return false;
      const bool upright = x.y == 0 && y.x == 0 && x.x > 0 && y.y > 0;
      if (!upright && (std::fabs(scale_x - scale_y) > 1e-3 * scale_y ||
                       std::fabs(x.x * y.x + x.y * y.y) > 1e-3 * scale_x * scale_y))
        return false;
      turn = upright ? 0 : std::atan2(-x.y, x.x) * 180 / kPiD;
    }
    const long tenths = std::lround(turn * 10) % 3600;
    place->font = logical;
    place->font.lfHeight = std::lround(logical.lfHeight * scale_y);
    place->font.lfWidth = std::lround(logical.lfWidth * scale_x);
    place->font.lfEscapement = place->font.lfOrientation = tenths < 0 ? tenths + 3600 : tenths;
    const double glyph_turn = place->font.lfEscapement * kPiD / 1800;
    place->down = place->font.lfEscapement ? Spot{std::sin(glyph_turn), std::cos(glyph_turn)} : Spot{0, 1};
    if (!advanced) place->up = Spot{-place->down.x * scale_y, -place->down.y * scale_y};
    return true;
  }

  // The advances the font gives the glyphs, in logical units along the baseline.
  static bool FontAdvances(HDC dc, std::vector<WORD>* glyphs, const TextPlace& place, std::vector<double>* advances) {
    const int n = static_cast<int>(glyphs->size());
    std::vector<INT> ends(glyphs->size());
    SIZE extent{};
    const double unit = std::hypot(place.along.x, place.along.y);
    if (!unit || !GetTextExtentExPointI(dc, glyphs->data(), n, 0, nullptr, ends.data(), &extent)) return false;
    for (int i = 0; i < n; ++i) (*advances)[i] = (ends[i] - (i ? ends[i - 1] : 0)) / unit;
    return true;
  }

  static POINTFIX Fix(const Spot& p) {
    return POINTFIX{static_cast<LONG>(std::lround(p.x * 16)), static_cast<LONG>(std::lround(p.y * 16))};
  }

  // A string of the metafile: its glyphs at the positions its advances give (the spacing array's, in
  // logical units along the baseline and up from it; without one, the font's) from the reference point
  // (the current position, which the string then moves, where the alignment asks) as the alignment
  // places it, in the realised selected font turned as the string stands, clipped to the record's
  // rectangle when it asks. What the engine does not hand the driver with the glyphs it fills itself:
  // the background of a turned string, underline and strike-out (after the font's metrics, along the
  // string). Damaged: a record shorter than its fixed part, or whose string or spacing array (one
  // advance for each character, two with ETO_PDY) does not lie within it. Not translated: no outline
  // font selected, glyphs no realised font can show.
  Played TextRecord(const ByteCursor& record) {
    EMREXTTEXTOUTW e;
    if (!ReadFixed(record, &e)) return Played::kDamaged;
    const EMRTEXT& t = e.emrtext;
    const DWORD n = t.nChars, advance_size = t.fOptions & ETO_PDY ? 8 : 4;
    const bool spaced = t.offDx != 0;
    ByteCursor chars = record, advances = record;
    if (!chars.Seek(t.offString) || n > chars.left() / 2) return Played::kDamaged;
    if (spaced && (!advances.Seek(t.offDx) || n > advances.left() / advance_size)) return Played::kDamaged;
    if (!state_.has_font) return Played::kUntranslated;
    TextPlace place;
    if (!PlaceText(e.iGraphicsMode == GM_ADVANCED, &place)) return Played::kUntranslated;
    if (!n) return Played::kDrawn;
    const HostFonts::Realized* font = fonts_->Realize(place.font);
    if (!font) return Played::kUntranslated;
    std::wstring codes(n, L'\0');
    for (wchar_t& code : codes) code = static_cast<wchar_t>(chars.U16());
    std::vector<double> ahead(n), up(n, 0);
    for (DWORD i = 0; spaced && i < n; ++i) {
      ahead[i] = static_cast<LONG>(advances.U32());
      if (advance_size == 8) up[i] = static_cast<LONG>(advances.U32());
    }
    const bool glyph_indices = (t.fOptions & ETO_GLYPH_INDEX) != 0;
    std::vector<WORD> glyphs(n);
    bool found = true;
    HDC dc = fonts_->Select(*font);
    if (glyph_indices)
      std::copy(codes.begin(), codes.end(), glyphs.begin());
    else
      found = GetGlyphIndicesW(dc, codes.c_str(), static_cast<int>(n), glyphs.data(), 0) != GDI_ERROR;
    if (found && !spaced) found = FontAdvances(dc, &glyphs, place, &ahead);
    fonts_->Unselect();
    if (!found) return Played::kUntranslated;
    double width = 0, up_total = 0;
    for (DWORD i = 0; i < n; ++i) {
      width += ahead[i];
      up_total += up[i];
    }
    // The alignment along the line is logical; the baseline's distance from the reference point is
    // the device font's.
    const UINT align = state_.text_align;
    const bool from_position = (align & TA_UPDATECP) != 0;
    const POINTL reference = from_position ? state_.position : t.ptlReference;
    const UINT horizontal = align & (TA_CENTER | TA_RIGHT | TA_LEFT);
    const double shift = horizontal == TA_CENTER ? std::trunc(width / 2) : horizontal == TA_RIGHT ? width : 0;
    const UINT vertical = align & (TA_BASELINE | TA_BOTTOM | TA_TOP);
    const double rise = vertical == TA_TOP ? font->ascent : vertical == TA_BOTTOM ? -font->descent : 0;
    Spot origin;
    place.to_device.Apply(reference.x, reference.y, &origin.x, &origin.y);
    // A point `ahead` and `up` of the string's start on the device, `below` pixels under the baseline.
    auto on_device = [&](double at_ahead, double at_up, double below) {
      const Spot d = place.Device(at_ahead - shift, at_up);
      return Spot{origin.x + d.x + (rise + below) * place.down.x, origin.y + d.y + (rise + below) * place.down.y};
    };
    const bool level = place.Level();
    std::vector<GLYPHPOS> positions(n);
    double at_ahead = 0, at_up = 0;
    for (DWORD i = 0; i < n; ++i) {
      positions[i] = GLYPHPOS{glyphs[i], nullptr, Whole(on_device(at_ahead, at_up, 0))};
      at_ahead += ahead[i];
      at_up += up[i];
    }
    const POINTL start = Whole(on_device(0, 0, 0)), end = Whole(on_device(width, up_total, 0));
    // The string's box: its cells from the start to the end, the ascent above the baseline and the
    // descent below it, and the box around them on the device.
    const Spot cell[4] = {on_device(0, 0, -font->ascent), on_device(width, up_total, -font->ascent),
                          on_device(width, up_total, font->descent), on_device(0, 0, font->descent)};
    RECTL background{std::min(start.x, end.x), start.y - font->ascent, std::max(start.x, end.x), start.y + font->descent};
    if (!level) {
      background = RECTL{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
      for (const Spot& c : cell) {
        background.left = std::min(background.left, static_cast<LONG>(std::floor(c.x)));
        background.top = std::min(background.top, static_cast<LONG>(std::floor(c.y)));
        background.right = std::max(background.right, static_cast<LONG>(std::ceil(c.x)));
        background.bottom = std::max(background.bottom, static_cast<LONG>(std::ceil(c.y)));
      }
    }
    // The background: the driver's opaque rectangle where it is one on the device, else a figure the
    // engine fills before the glyphs.
    RECTL opaque_rect = background;
    bool opaque = false;
    std::vector<POINTFIX> opaque_figure;
    if (t.fOptions & ETO_OPAQUE) {
      if (place.to_device.AxisAligned()) {
        opaque_rect = DevRect(t.rcl);
        opaque = true;
      } else {
        for (const POINTL& c : {POINTL{t.rcl.left, t.rcl.top}, POINTL{t.rcl.right, t.rcl.top},
                                POINTL{t.rcl.right, t.rcl.bottom}, POINTL{t.rcl.left, t.rcl.bottom}}) {
          Spot d;
          place.to_device.Apply(c.x, c.y, &d.x, &d.y);
          opaque_figure.push_back(Fix(d));
        }
      }
    } else if (state_.background_mode == OPAQUE) {
      opaque = level;
      if (!level)
        for (const Spot& c : cell) opaque_figure.push_back(Fix(c));
    }
    // Clipped to the record's rectangle for this string only.
    const DcState kept = state_;
    if (t.fOptions & ETO_CLIPPED) {
      Region rect = DeviceRegion(t.rcl);
      CombineClip(rect.get(), RGN_AND);
    }
    if (!clip_empty_) {
      if (!opaque_figure.empty()) FillFigure(opaque_figure, state_.background);
      // Long strings come without their positions: the driver enumerates them in batches.
      constexpr ULONG kBatch = 16;
      FLONG accel = glyph_indices ? SO_GLYPHINDEX_TEXTOUT : 0;
      if (level) accel |= SO_HORIZONTAL | (place.along.x < 0 ? SO_REVERSED : 0);
      else if (std::fabs(place.along.x) < 1e-9 * std::fabs(place.along.y)) accel |= SO_VERTICAL | (place.along.y < 0 ? SO_REVERSED : 0);
      STROBJ* string = EngineCreateString(codes.c_str(), positions.data(), n, background, accel, font->code_page,
                                          n > kBatch ? kBatch : 0);
      EngineBrushDesc fore_desc, back_desc;
      fore_desc.color = state_.text_color & 0xFFFFFF;
      back_desc.color = state_.background & 0xFFFFFF;
      BRUSHOBJ* fore = EngineCreateBrush(fore_desc, surface_, nullptr);
      BRUSHOBJ* back = opaque ? EngineCreateBrush(back_desc, surface_, nullptr) : nullptr;
      POINTL brush_origin{0, 0};
      const BOOL ok = string && fore ? driver_.Get<TextOutFn>(INDEX_DrvTextOut)(
                                           surface_, string, font->object, clip_, nullptr, opaque ? &opaque_rect : nullptr,
                                           fore, back, &brush_origin, R2_COPYPEN | R2_COPYPEN << 8)
                                     : FALSE;
      EngineDeleteBrush(fore);
      EngineDeleteBrush(back);
      EngineDeleteString(string);
      ++result_->drawing_calls;
      ++result_->text_calls;
      if (ok != TRUE) ++result_->failed_calls;
      // The lines along the string, centred on the font's position for them, whole pixels thick.
      for (const auto& [wanted, line] : {std::pair{state_.font.lfUnderline, font->underline},
                                         std::pair{state_.font.lfStrikeOut, font->strike_out}}) {
        if (!wanted) continue;
        const double top = -line.position - line.size / 2, bottom = top + std::max<LONG>(line.size, 1);
        std::vector<POINTFIX> band;
        if (level) {
          const LONG y0 = start.y + static_cast<LONG>(top), y1 = start.y + static_cast<LONG>(bottom);
          const LONG x0 = std::min(start.x, end.x), x1 = std::max(start.x, end.x);
          band = {{x0 << 4, y0 << 4}, {x1 << 4, y0 << 4}, {x1 << 4, y1 << 4}, {x0 << 4, y1 << 4}};
        } else {
          band = {Fix(on_device(0, 0, top)), Fix(on_device(width, 0, top)), Fix(on_device(width, 0, bottom)),
                  Fix(on_device(0, 0, bottom))};
        }
        FillFigure(band, state_.text_color);
      }
    }
    if (t.fOptions & ETO_CLIPPED) {
      state_.clip = kept.clip;
      ApplyClip();
    }
    // The current position moves past the string, or back to its start where it ends there.
    if (from_position && horizontal != TA_CENTER) {
      const Spot by = horizontal == TA_RIGHT ? place.Device(-width, 0) : place.Device(width, up_total);
      Spot moved;
      place.to_device.Inverse().Apply(origin.x + by.x, origin.y + by.y, &moved.x, &moved.y);
      state_.position = Whole(moved);
    }
    return Played::kDrawn;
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

  // SetPixelV: the one device pixel under a logical point, in its colour, whatever the pen, brush
  // and mix.
  void Pixel(const POINTL& logical, COLORREF color) {
    if (clip_empty_) return;
    const POINTL d = DevPixel(logical);
    FillFigure({{d.x << 4, d.y << 4}, {(d.x + 1) << 4, d.y << 4}, {(d.x + 1) << 4, (d.y + 1) << 4}, {d.x << 4, (d.y + 1) << 4}},
               color);
  }

  // A figure of straight edges on the device filled in one colour, whatever the pen, brush and mix.
  void FillFigure(std::vector<POINTFIX> corners, COLORREF color) {
    PATHOBJ* figure = EngCreatePath();
    PATHOBJ_bMoveTo(figure, corners[0]);
    PATHOBJ_bPolyLineTo(figure, corners.data() + 1, static_cast<ULONG>(corners.size() - 1));
    PATHOBJ_bCloseFigure(figure);
    BRUSHOBJ* brush = MakeBrush(Object{false, BS_SOLID, 0, color, 0}, false);
    const BOOL ok = driver_.Get<FillFn>(INDEX_DrvFillPath)(surface_, figure, clip_, brush, nullptr,
                                                           R2_COPYPEN | R2_COPYPEN << 8, FP_ALTERNATEMODE);
    ++result_->drawing_calls;
    if (ok != TRUE) ++result_->failed_calls;
    EngineDeleteBrush(brush);
    EngDeletePath(figure);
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
  const PagePlace& place_;
  EngineHostResult* result_;
  RECTL sheet_{};  // what can be drawn on: the sheet
  CLIPOBJ* clip_;
  bool clip_empty_ = false;
  PATHOBJ* path_ = nullptr;
  bool in_path_ = false;
  bool figure_open_ = false;
  DrawingState dc_;
  DcState& state_ = dc_.Current();
  RecordedDevice device_;  // until the header says
  Affine curve_map_;       // from the space the current curve is built in to the device
  // The colours of the latest brush of a monochrome pattern; a brush lives no longer than the
  // drawing it is made for, before the next one is made.
  XLATEOBJ* mono_colors_ = nullptr;
};

}  // namespace

PagePlace PagePlaceOf(const GDIINFO& d) {
  PagePlace place;
  place.device.dpi = SIZEL{static_cast<LONG>(d.ulLogPixelsX), static_cast<LONG>(d.ulLogPixelsY)};
  place.device.sheet_offset = d.ptlPhysOffset;
  place.device.sheet = d.szlPhysSize;
  // What a metafile recorded against the display names as its device.
  HDC screen = GetDC(nullptr);
  if (screen) {
    place.display.pixels = SIZEL{GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
    place.display.millimeters = SIZEL{GetDeviceCaps(screen, HORZSIZE), GetDeviceCaps(screen, VERTSIZE)};
    ReleaseDC(nullptr, screen);
  }
  return place;
}

bool PlayPageRecords(HENHMETAFILE page, const Driver& driver, SURFOBJ* surface, HostFonts* fonts,
                     const PagePlace& place, EngineHostResult* result) {
  Player player(driver, surface, fonts, place, result);
  return WalkRecords(page, [&](const ByteCursor& record) { player.Record(record); }, result);
}

}  // namespace engine_host

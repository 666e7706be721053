#include "engine/host.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

using EnableDriverFn = BOOL(APIENTRY*)(ULONG, ULONG, DRVENABLEDATA*);
using EnablePdevFn = DHPDEV(APIENTRY*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR,
                                       HANDLE);
using CompletePdevFn = VOID(APIENTRY*)(DHPDEV, HDEV);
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

struct Driver {
  std::map<ULONG, PFN> entries;
  template <typename Fn>
  Fn Get(ULONG index) const {
    const auto it = entries.find(index);
    return it == entries.end() ? nullptr : reinterpret_cast<Fn>(reinterpret_cast<void*>(it->second));
  }
};

// A pen or brush the metafile created, as the host keeps it.
struct Object {
  bool pen = false;
  DWORD style = 0;  // PS_* or BS_*
  DWORD width = 0;
  COLORREF color = 0;
  ULONG hatch = 0;
};

// Cosmetic dash patterns in style units: dash, gap, ...
const LONG kDash[] = {6, 2}, kDot[] = {1, 1}, kDashDot[] = {3, 1, 1, 1}, kDashDotDot[] = {3, 1, 1, 1, 1, 1};

constexpr float kKappa = 0.5522848f;  // the Bézier handle length of a quarter circle

class Player {
 public:
  Player(const Driver& driver, SURFOBJ* surface, EngineHostResult* result)
      : driver_(driver), surface_(surface), result_(result), clip_(EngCreateClip()) {
    EngineClipSetRects(clip_, nullptr, 0, RECTL{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy});
  }
  ~Player() {
    DropPath();
    EngDeleteClip(clip_);
  }

  void Record(const ENHMETARECORD* r) {
    const BYTE* p = reinterpret_cast<const BYTE*>(r);
    const DWORD size = r->nSize;
    auto need = [&](DWORD n) { return size >= n; };
    switch (r->iType) {
      case EMR_HEADER:
      case EMR_EOF:
      case EMR_SETMAPMODE:  // pages are recorded in the device's own units
      case EMR_SETBKMODE:
        return;
      case EMR_SETBKCOLOR:
        if (need(12)) std::memcpy(&background_, p + 8, 4);
        return;
      case EMR_SETPOLYFILLMODE:
        if (need(12)) fill_mode_ = r->dParm[0] == ALTERNATE ? FP_ALTERNATEMODE : FP_WINDINGMODE;
        return;
      case EMR_SETROP2:
        if (need(12)) rop2_ = static_cast<BYTE>(r->dParm[0]);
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
          std::memcpy(&position_, p + 8, 8);
          if (in_path_) PATHOBJ_bMoveTo(path_, Fix(position_));
        }
        return;
      case EMR_LINETO:
        if (need(16)) {
          POINTL to;
          std::memcpy(&to, p + 8, 8);
          Begin();
          if (!in_path_ || !figure_open_) Move(position_);
          Line(to);
          position_ = to;
          if (!in_path_) Draw(true, false);
        }
        return;
      case EMR_POLYLINE16:
      case EMR_POLYGON16:
      case EMR_POLYBEZIER16:
      case EMR_POLYBEZIERTO16:
      case EMR_POLYLINETO16:
        Poly16(r, size);
        return;
      case EMR_POLYPOLYGON16:
        PolyPolygon16(r, size);
        return;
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
        case WHITE_BRUSH: brush_ = Object{false, BS_SOLID, 0, 0xFFFFFF, 0}; return;
        case BLACK_BRUSH: brush_ = Object{false, BS_SOLID, 0, 0x000000, 0}; return;
        case NULL_BRUSH: brush_ = Object{false, BS_NULL, 0, 0, 0}; return;
        case BLACK_PEN: pen_ = Object{true, PS_SOLID, 0, 0x000000, 0}; return;
        case WHITE_PEN: pen_ = Object{true, PS_SOLID, 0, 0xFFFFFF, 0}; return;
        case NULL_PEN: pen_ = Object{true, PS_NULL, 0, 0, 0}; return;
        default: ++result_->untranslated[EMR_SELECTOBJECT]; return;
      }
    }
    const auto it = objects_.find(handle);
    if (it == objects_.end()) return;
    (it->second.pen ? pen_ : brush_) = it->second;
  }

  // Clip regions given as rectangles replace the clip; RGN_COPY without data ends it.
  bool SelectClip(const ENHMETARECORD* r, DWORD size) {
    const auto* e = reinterpret_cast<const EMREXTSELECTCLIPRGN*>(r);
    if (e->iMode != RGN_COPY) return false;
    const RECTL page{0, 0, surface_->sizlBitmap.cx, surface_->sizlBitmap.cy};
    if (e->cbRgnData == 0) {
      EngineClipSetRects(clip_, nullptr, 0, page);
      return true;
    }
    const DWORD at = offsetof(EMREXTSELECTCLIPRGN, RgnData);
    if (e->cbRgnData < sizeof(RGNDATAHEADER) || at + e->cbRgnData > size) return false;
    const auto* data = reinterpret_cast<const RGNDATA*>(e->RgnData);
    const DWORD n = data->rdh.nCount;
    if (data->rdh.dwSize < sizeof(RGNDATAHEADER) || n > (e->cbRgnData - data->rdh.dwSize) / sizeof(RECT)) return false;
    std::vector<RECTL> rects(n);
    std::memcpy(rects.data(), reinterpret_cast<const BYTE*>(data) + data->rdh.dwSize, n * sizeof(RECT));
    EngineClipSetRects(clip_, rects.data(), n, page);
    return true;
  }

  void Begin() {
    if (!in_path_) {
      DropPath();
      path_ = EngCreatePath();
      figure_open_ = false;
    }
  }
  void Move(const POINTL& p) {
    PATHOBJ_bMoveTo(path_, Fix(p));
    figure_open_ = true;
  }
  void Line(const POINTL& p) {
    POINTFIX f = Fix(p);
    PATHOBJ_bPolyLineTo(path_, &f, 1);
  }
  void Close() {
    PATHOBJ_bCloseFigure(path_);
    figure_open_ = false;
  }
  void Rectangle(const RECTL& b) {
    Move(POINTL{b.left, b.top});
    for (POINTL q : {POINTL{b.right, b.top}, POINTL{b.right, b.bottom}, POINTL{b.left, b.bottom}}) Line(q);
    Close();
  }
  void Ellipse(const RECTL& b) {
    const float cx = (b.left + b.right) / 2.0f, cy = (b.top + b.bottom) / 2.0f;
    const float rx = (b.right - b.left) / 2.0f, ry = (b.bottom - b.top) / 2.0f;
    auto fx = [](float x, float y) { return POINTFIX{static_cast<LONG>(std::lround(x * 16)), static_cast<LONG>(std::lround(y * 16))}; };
    PATHOBJ_bMoveTo(path_, fx(cx + rx, cy));
    const float k = kKappa;
    POINTFIX quarter[12] = {
        fx(cx + rx, cy + k * ry), fx(cx + k * rx, cy + ry), fx(cx, cy + ry),
        fx(cx - k * rx, cy + ry), fx(cx - rx, cy + k * ry), fx(cx - rx, cy),
        fx(cx - rx, cy - k * ry), fx(cx - k * rx, cy - ry), fx(cx, cy - ry),
        fx(cx + k * rx, cy - ry), fx(cx + rx, cy - k * ry), fx(cx + rx, cy)};
    PATHOBJ_bPolyBezierTo(path_, quarter, 12);
    Close();
  }

  void Poly16(const ENHMETARECORD* r, DWORD size) {
    const auto* e = reinterpret_cast<const EMRPOLYLINE16*>(r);
    const DWORD at = offsetof(EMRPOLYLINE16, apts);
    if (size < at || e->cpts > (size - at) / sizeof(POINTS)) {
      ++result_->untranslated[r->iType];
      return;
    }
    std::vector<POINTL> pts(e->cpts);
    for (DWORD i = 0; i < e->cpts; ++i) pts[i] = POINTL{e->apts[i].x, e->apts[i].y};
    if (pts.empty()) return;
    Begin();
    const bool to = r->iType == EMR_POLYBEZIERTO16 || r->iType == EMR_POLYLINETO16;
    size_t first = 0;
    if (to) {
      if (!in_path_ || !figure_open_) Move(position_);
    } else {
      Move(pts[0]);
      first = 1;
    }
    std::vector<POINTFIX> rest;
    for (size_t i = first; i < pts.size(); ++i) rest.push_back(Fix(pts[i]));
    if (!rest.empty()) {
      if (r->iType == EMR_POLYBEZIER16 || r->iType == EMR_POLYBEZIERTO16)
        PATHOBJ_bPolyBezierTo(path_, rest.data(), static_cast<ULONG>(rest.size() - rest.size() % 3));
      else
        PATHOBJ_bPolyLineTo(path_, rest.data(), static_cast<ULONG>(rest.size()));
    }
    position_ = pts.back();
    if (r->iType == EMR_POLYGON16) Close();
    if (!in_path_) Draw(true, r->iType == EMR_POLYGON16);
  }

  void PolyPolygon16(const ENHMETARECORD* r, DWORD size) {
    const auto* e = reinterpret_cast<const EMRPOLYPOLYGON16*>(r);
    const DWORD at = offsetof(EMRPOLYPOLYGON16, aPolyCounts);
    if (size < at || e->nPolys > (size - at) / 4 || e->cpts > (size - at - 4 * e->nPolys) / sizeof(POINTS)) {
      ++result_->untranslated[r->iType];
      return;
    }
    const auto* points = reinterpret_cast<const POINTS*>(e->aPolyCounts + e->nPolys);
    Begin();
    DWORD used = 0;
    for (DWORD k = 0; k < e->nPolys; ++k) {
      const DWORD n = e->aPolyCounts[k];
      if (!n || n > e->cpts - used) break;
      Move(POINTL{points[used].x, points[used].y});
      for (DWORD i = 1; i < n; ++i) Line(POINTL{points[used + i].x, points[used + i].y});
      Close();
      used += n;
    }
    if (!in_path_) Draw(true, true);
  }

  // The selected pen as the engine hands it over: its colour as a brush and its line attributes.
  bool PenAttributes(LINEATTRS* line, std::vector<FLOAT_LONG>* style) {
    const DWORD kind = pen_.style & PS_STYLE_MASK;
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
    if (pen_.width > 1) {
      line->fl = LA_GEOMETRIC;
      const float width = static_cast<float>(pen_.width);
      std::memcpy(&line->elWidth.e, &width, 4);
      const float miter = 10;
      std::memcpy(&line->eMiterLimit, &miter, 4);
      const DWORD cap = pen_.style & PS_ENDCAP_MASK, join = pen_.style & PS_JOIN_MASK;
      line->iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
      line->iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
      for (size_t i = 0; i < count; ++i) {
        FLOAT_LONG e;
        const float v = static_cast<float>(pattern[i] * pen_.width);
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
    desc.background = background_ & 0xFFFFFF;
    if (!pen && o.style == BS_HATCHED) {
      desc.style = BS_HATCHED;
      desc.hatch = o.hatch;
    } else if (!pen && o.style != BS_SOLID) {
      return nullptr;  // BS_NULL and the brushes this host does not translate
    }
    return EngineCreateBrush(desc, surface_, driver_.Get<EngineRealizeBrush>(INDEX_DrvRealizeBrush));
  }

  void Draw(bool stroke, bool fill) {
    if (!path_) return;
    LINEATTRS line;
    std::vector<FLOAT_LONG> style;
    const bool has_pen = stroke && PenAttributes(&line, &style);
    BRUSHOBJ* pen = has_pen ? MakeBrush(pen_, true) : nullptr;
    BRUSHOBJ* brush = fill ? MakeBrush(brush_, false) : nullptr;
    const MIX mix = rop2_ | (rop2_ << 8);
    BOOL ok = TRUE;
    if (pen && brush) {
      ok = driver_.Get<StrokeFillFn>(INDEX_DrvStrokeAndFillPath)(surface_, path_, clip_, nullptr, pen, &line, brush,
                                                                  nullptr, mix, fill_mode_);
    } else if (pen) {
      ok = driver_.Get<StrokeFn>(INDEX_DrvStrokePath)(surface_, path_, clip_, nullptr, pen, nullptr, &line, mix);
    } else if (brush) {
      ok = driver_.Get<FillFn>(INDEX_DrvFillPath)(surface_, path_, clip_, brush, nullptr, mix, fill_mode_);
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
  EngineHostResult* result_;
  CLIPOBJ* clip_;
  PATHOBJ* path_ = nullptr;
  bool in_path_ = false;
  bool figure_open_ = false;
  POINTL position_{0, 0};
  std::map<DWORD, Object> objects_;
  Object pen_{true, PS_SOLID, 0, 0x000000, 0};
  Object brush_{false, BS_SOLID, 0, 0xFFFFFF, 0};
  COLORREF background_ = 0xFFFFFF;
  BYTE rop2_ = R2_COPYPEN;
  FLONG fill_mode_ = FP_ALTERNATEMODE;
};

int CALLBACK PlayRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM player) {
  reinterpret_cast<Player*>(player)->Record(record);
  return 1;
}

}  // namespace

EngineHostResult EnginePlayDocument(PFN enable_driver, HANDLE printer, const DEVMODEW* devmode, const wchar_t* name,
                                    DWORD job_id, const std::vector<HENHMETAFILE>& pages) {
  EngineHostResult result;
  DRVENABLEDATA data{};
  if (!reinterpret_cast<EnableDriverFn>(reinterpret_cast<void*>(enable_driver))(DDI_DRIVER_VERSION_NT5, sizeof data, &data))
    return result;
  Driver driver;
  for (ULONG i = 0; i < data.c; ++i) driver.entries[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
  GDIINFO gdi{};
  DEVINFO dev{};
  HSURF patterns[HS_DDI_MAX] = {};
  EngineDevice device;
  device.dhpdev = driver.Get<EnablePdevFn>(INDEX_DrvEnablePDEV)(
      const_cast<DEVMODEW*>(devmode), nullptr, HS_DDI_MAX, patterns, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
      sizeof dev, &dev, nullptr, const_cast<wchar_t*>(L""), printer);
  if (!device.dhpdev) return result;
  driver.Get<CompletePdevFn>(INDEX_DrvCompletePDEV)(device.dhpdev, EngineDeviceHandle(&device));
  HSURF surface = driver.Get<EnableSurfaceFn>(INDEX_DrvEnableSurface)(device.dhpdev);
  SURFOBJ* so = surface ? EngLockSurface(surface) : nullptr;
  if (so && driver.Get<StartDocFn>(INDEX_DrvStartDoc)(so, const_cast<wchar_t*>(name), job_id)) {
    bool pages_ok = true;
    for (HENHMETAFILE page : pages) {
      if (!driver.Get<PageFn>(INDEX_DrvStartPage)(so)) {
        pages_ok = false;
        break;
      }
      Player player(driver, so, &result);
      EnumEnhMetaFile(nullptr, page, PlayRecord, &player, nullptr);
      if (!driver.Get<PageFn>(INDEX_DrvSendPage)(so)) {
        pages_ok = false;
        break;
      }
    }
    const BOOL ended = driver.Get<EndDocFn>(INDEX_DrvEndDoc)(so, pages_ok ? 0 : ED_ABORTDOC);
    result.document = pages_ok ? ended : FALSE;
  }
  if (surface) driver.Get<DisableSurfaceFn>(INDEX_DrvDisableSurface)(device.dhpdev);
  driver.Get<DisablePdevFn>(INDEX_DrvDisablePDEV)(device.dhpdev);
  return result;
}

// Clip states, clips to rectangles and paths, paths, shapes and pattern fills of the page renderer.
// Clip paths go to the device either as GDI clip regions or, on printers that clip with the exact
// path themselves, through the driver's path escapes.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/globals.h"
#include "common/strings.h"
#include "jobfile/qfclip.h"
#include "jobfile/records.h"
#include "reader/render.h"

namespace {

// Keeps the clip of the page being drawn and turns path, shape and pattern records into GDI calls.
// Bit 0 of clip_mode_ picks one of two ways to clip: through driver escapes, where the driver
// holds the saved states, or through GDI regions kept in clip_stack_. Both share clip_depth_, so
// the mode must not change between a save and its restore. Clip and draw records alike go through
// BuildGdiPath, which parses, maps and simplifies the figures; the caller then clips to, fills or
// strokes the result.
constexpr int kBeginPath = 4096, kClipToPath = 4097, kEndPath = 4098;
constexpr WORD kClipSave = 0, kClipRestore = 1, kClipInclusive = 2;

// The driver's description of how the path just sent is painted: not at all, it only clips.
#pragma pack(push, 1)
struct EscapePathInfo {
  WORD render_mode;
  BYTE fill_mode;
  BYTE back_mode;
  LOGPEN pen;
  LOGBRUSH brush;
};
#pragma pack(pop)
// 2 + 1 + 1 + 16 for LOGPEN + 12 for LOGBRUSH = 32. LOGBRUSH has a pointer-sized field, so this
// holds only in a 32-bit build; a 64-bit one stops here.
static_assert(sizeof(EscapePathInfo) == 32);

// Puts back fill mode, pen and brush when a path has been sent for clipping only.
class ClipDrawing {
 public:
  // With the null pen and null brush selected, painting the path sends its outline to the driver
  // but leaves no mark on the page.
  explicit ClipDrawing(HDC dc)
      : dc_(dc),
        fill_(GetPolyFillMode(dc)),
        pen_(SelectObject(dc, GetStockObject(NULL_PEN))),
        brush_(SelectObject(dc, GetStockObject(NULL_BRUSH))) {
    if (fill_ != ALTERNATE) SetPolyFillMode(dc, ALTERNATE);
  }
  ~ClipDrawing() {
    if (fill_ != ALTERNATE) SetPolyFillMode(dc_, fill_);
    if (pen_) SelectObject(dc_, pen_);
    if (brush_) SelectObject(dc_, brush_);
  }
  ClipDrawing(const ClipDrawing&) = delete;
  ClipDrawing& operator=(const ClipDrawing&) = delete;

 private:
  HDC dc_;
  int fill_;
  HGDIOBJ pen_, brush_;
};

}  // namespace

// Modes 0 and 1 save and restore the driver's own clip; mode 2 clips to the path just sent, so it
// must follow SendEndPath.
void CQfRender::ClipEscape(WORD mode) {
  const WORD data[2] = {mode, 1};
  ExtEscape(dc_, kClipToPath, sizeof data, reinterpret_cast<LPCSTR>(data), 0, nullptr);
}

void CQfRender::SendEndPath() {
  EscapePathInfo info{};
  info.render_mode = 0;
  info.fill_mode = ALTERNATE;
  info.back_mode = TRANSPARENT;
  info.pen = LOGPEN{PS_NULL, POINT{0, 0}, 0xFFFFFF};
  info.brush = LOGBRUSH{BS_NULL, 0xFFFFFF, 0};
  ExtEscape(dc_, kEndPath, sizeof info, reinterpret_cast<LPCSTR>(&info), 0, nullptr);
}

// ---- clip states ----

int CQfRender::SaveState() {
  if (!dc_) return 1;
  // The driver stores the state, so the limit of eight slots below does not apply here.
  if (clip_mode_ & 1) {
    ClipEscape(kClipSave);
    return ++clip_depth_;
  }
  // A ninth nested save returns 0, which ends the page.
  if (clip_depth_ >= 8) return 0;
  gdi::Region region(CreateRectRgn(0, 0, 0, 0));
  // GetClipRgn gives 1 only if a clip region is set. Otherwise an empty handle is stored, and
  // selecting that on restore removes the clip again.
  if (region && GetClipRgn(dc_, region.get()) != 1) region.reset();
  clip_stack_[clip_depth_] = std::move(region);
  return ++clip_depth_;
}

// Returns the depth before the restore, so going from 1 to 0 still gives 1; 0 means there was
// nothing to restore.
int CQfRender::RestoreState() {
  if (!dc_ || clip_depth_ == 0) return 0;
  const int before = clip_depth_;
  if (clip_mode_ & 1) {
    ClipEscape(kClipRestore);
  } else {
    gdi::Region& top = clip_stack_[clip_depth_ - 1];
    // SelectClipRgn works on a copy, so the slot can be freed at once.
    SelectClipRgn(dc_, top.get());
    top.reset();
  }
  --clip_depth_;
  return before;
}

// ---- clips ----

int CQfRender::ClipNone() {
  if (!dc_) return 1;
  // Inside a saved state, dropping the clip goes back to what that state allows rather than to the
  // whole page.
  if (clip_depth_ > 0) return ClipRects(nullptr, 0);
  // The page's printable area inside the part of the page being shown.
  const QfPageEntry& e = GetCurrentPage();
  RECT page{e.page_rect.left, e.page_rect.top, e.page_rect.right, e.page_rect.bottom};
  OffsetRect(&page, -page.left, -page.top);
  RECT area{};
  IntersectRect(&area, &page, &page_source_);
  // Rect16 holds 16-bit values: 40000 would wrap to -25536 if merely cast, but is held at 32767
  // here.
  auto clamp16 = [](LONG v) { return static_cast<std::int16_t>(std::clamp<LONG>(v, -32768, 32767)); };
  const Rect16 r{clamp16(area.left), clamp16(area.top), clamp16(area.right), clamp16(area.bottom)};
  return ClipRects(&r, 1);
}

// A null list or a count of 0 sets no new clip and only takes the current one back to its base.
int CQfRender::ClipRects(const Rect16* rects, DWORD n) {
  if (!dc_) return 1;
  auto mapped = [&](DWORD i) {
    Rect16 r;
    // Copied bytewise, so rects may point at any address, aligned or not.
    std::memcpy(&r, &rects[i], sizeof r);
    RECT m{r.left, r.top, r.right, r.bottom};
    MapRect(&m, 0);
    return m;
  };
  if (clip_mode_ & 1) {
    if (n == 1 && rects) {
      // One rectangle replaces the clip: a region is exact on any device.
      RECT m = mapped(0), area{};
      IntersectRect(&area, &m, &GetTransform().target);
      gdi::Region region(CreateRectRgnIndirect(&area));
      SelectClipRgn(dc_, region.get());
      return 1;
    }
    // Restoring drops the clip set since the last save, and saving again lets the next clip do the
    // same. Depth 2 goes to 1 and back to 2; at depth 0 the restore does nothing and the save
    // makes it 1.
    RestoreState();
    const int fill = GetPolyFillMode(dc_);
    SetPolyFillMode(dc_, ALTERNATE);
    // Removes any GDI region, such as one left by the single-rectangle case above, which would
    // otherwise still cut into the path clip.
    SelectClipRgn(dc_, nullptr);
    SaveState();
    if (rects && n) {
      ClipDrawing drawing(dc_);
      ExtEscape(dc_, kBeginPath, 0, nullptr, 0, nullptr);
      BeginPath(dc_);
      for (DWORD i = 0; i < n; ++i) {
        const RECT m = mapped(i);
        ::Rectangle(dc_, m.left, m.top, m.right, m.bottom);
      }
      EndPath(dc_);
      // Hands the recorded path to the driver between the begin and end escapes; the clip escape
      // can only follow once the path is complete.
      StrokeAndFillPath(dc_);
      SendEndPath();
      ClipEscape(kClipInclusive);
    }
    SetPolyFillMode(dc_, fill);
    return 1;
  }
  // Starting from the base makes a new clip replace the previous one at this depth instead of
  // narrowing it further.
  SelectClipRgn(dc_, BaseClip());
  if (!rects || !n) return 1;
  // The rectangles are joined first and cut with the base once. ANDing them one by one would keep
  // only their common part: 0 to 10 and 20 to 30 would leave nothing.
  gdi::Region all(CreateRectRgn(0, 0, 0, 0));
  for (DWORD i = 0; i < n && all; ++i) {
    const RECT m = mapped(i);
    gdi::Region one(CreateRectRgnIndirect(&m));
    if (!one || CombineRgn(all.get(), all.get(), one.get(), RGN_OR) == ERROR) break;
  }
  if (all) ExtSelectClipRgn(dc_, all.get(), RGN_AND);
  return 1;
}

int CQfRender::ClipToPath(const BYTE* body, DWORD length, bool ex) {
  if (!dc_) return 1;
  if (clip_mode_ & 1) {
    RestoreState();
    SelectClipRgn(dc_, nullptr);
    SaveState();
    if (body) {
      ClipDrawing drawing(dc_);
      // Sends the begin escape, the path and the end escape itself, so only the clip escape
      // remains to be sent.
      BuildGdiPath(body, length, ex, 1, 1, nullptr);
      ClipEscape(kClipInclusive);
    }
    return 1;
  }
  SelectClipRgn(dc_, BaseClip());
  if (!body) return 1;
  const int fill = GetPolyFillMode(dc_);
  // SelectClipPath goes by the DC's current fill mode, so it is set beforehand and put back
  // afterwards. A path that cannot be parsed leaves the base clip in force.
  SetPolyFillMode(dc_, ALTERNATE);
  if (BuildGdiPath(body, length, ex, 1, 0, nullptr)) SelectClipPath(dc_, RGN_AND);
  SetPolyFillMode(dc_, fill);
  return 1;
}

int CQfRender::ClipPath(const BYTE* body, DWORD length) { return ClipToPath(body, length, false); }
int CQfRender::ClipPathEx(const BYTE* body, DWORD length) { return ClipToPath(body, length, true); }

// ---- paths ----

int CQfRender::BuildGdiPath(const BYTE* body, DWORD length, bool ex, int use_gdi_path, int escapes, RECT* bounds) {
  QfPathData path;
  if (!body || !(ex ? ParsePathEx(body, length, &path) : ParsePath(body, length, &path))) return 0;
  if (escapes) ExtEscape(dc_, kBeginPath, 0, nullptr, 0, nullptr);
  if (use_gdi_path && !BeginPath(dc_)) return 0;
  // Starts inside out so that the first point sets all four sides. With no points it stays that
  // way, left greater than right. Control points of curves count too, so the box can be larger
  // than the curve.
  if (bounds) *bounds = RECT{0x7FFFFFFF, 0x7FFFFFFF, static_cast<LONG>(0x80000001), static_cast<LONG>(0x80000001)};
  // Kept across figures: one without the move flag continues the last subpath and must close to
  // where that began.
  POINT last_move{0, 0};
  std::vector<POINT> points;
  for (const QfFigure& f : path.figures) {
    points.clear();
    for (const Point16& p : f.points) {
      const POINT q = MapPoint16(p);
      points.push_back(q);
      if (bounds) {
        bounds->left = std::min(bounds->left, q.x);
        bounds->top = std::min(bounds->top, q.y);
        bounds->right = std::max(bounds->right, q.x);
        bounds->bottom = std::max(bounds->bottom, q.y);
      }
    }
    if (points.empty()) continue;
    const bool bezier = (f.flags & 0x10) != 0, move = (f.flags & 0x01) != 0;
    bool closed = (f.flags & 0x08) != 0;
    if (!bezier) {
      if (closed) {
        points.push_back(move ? points.front() : last_move);
        // Drawn straight, the closing line is there now.
        if (!use_gdi_path) closed = false;
      }
      // Simplified in place, after the closing point was added, so that the closing line is part
      // of what is simplified.
      points.resize(SimplifyPolyline(points.data(), static_cast<DWORD>(points.size()), points.data()));
      if (points.empty()) continue;
    }
    // Index of the first point still to be drawn. Point 0 is used up by the move or the joining
    // line, but in a curve that continues from the current position it is already a control point.
    std::size_t rest = 1;
    if (move) {
      MoveToEx(dc_, points[0].x, points[0].y, nullptr);
      last_move = points[0];
    } else if (bezier) {
      rest = 0;
    } else {
      LineTo(dc_, points[0].x, points[0].y);
    }
    // PolyBezierTo takes points in threes, so a remainder is dropped: a curve of 9 points with a
    // move leaves 8, of which 6 are drawn.
    const DWORD left = static_cast<DWORD>(points.size() - rest);
    if (left > 0) {
      if (bezier)
        PolyBezierTo(dc_, points.data() + rest, left - left % 3);
      else if (left == 1)
        LineTo(dc_, points[rest].x, points[rest].y);
      else
        PolylineTo(dc_, points.data() + rest, left);
    }
    // An open-drawn polyline has cleared this flag already, so the LineTo below serves curves
    // only.
    if (closed) {
      if (use_gdi_path)
        CloseFigure(dc_);
      else
        LineTo(dc_, last_move.x, last_move.y);
    }
  }
  if (use_gdi_path) EndPath(dc_);
  if (escapes) {
    StrokeAndFillPath(dc_);
    SendEndPath();
  }
  return 1;
}

int CQfRender::DrawPath(BYTE type, const BYTE* body, DWORD length, bool ex) {
  if (!dc_) return 1;
  int stroke = 0, fill = 0;
  if (!PathKindFlags(type, &stroke, &fill)) return 1;
  int use_gdi_path = 1;
  // A single figure that is only stroked and sets no line cap is drawn directly with the pen,
  // without a path.
  if (stroke && !fill && !(GetGraphicsState().flags & kQfStateLineCap)) {
    QfPathData path;
    if ((ex ? ParsePathEx(body, length, &path) : ParsePath(body, length, &path)) && path.figures.size() == 1)
      use_gdi_path = 0;
  }
  if (!BuildGdiPath(body, length, ex, use_gdi_path, 0, nullptr)) return 1;
  const bool mono_9x = Is9x() && memory_dc_kind_ == 2;
  // GDI paints the zero bits of a monochrome pattern brush in the text colour and the one bits in
  // the background colour, so these are black and white while the path is filled.
  if (mono_9x) {
    SetTextColor(dc_, 0);
    SetBkColor(dc_, 0xFFFFFF);
  }
  if (use_gdi_path) {
    if (stroke && fill)
      StrokeAndFillPath(dc_);
    else if (fill)
      FillPath(dc_);
    else
      StrokePath(dc_);
  }
  if (mono_9x) {
    // Put back from the text state of the page, not from values read off the DC.
    SetTextColor(dc_, GetTextState().text_color & 0xFFFFFF);
    SetBkColor(dc_, GetTextState().back_color & 0xFFFFFF);
  }
  return 1;
}

int CQfRender::Path(BYTE type, const BYTE* body, DWORD length) { return DrawPath(type, body, length, false); }
int CQfRender::PathEx(BYTE type, const BYTE* body, DWORD length) { return DrawPath(type, body, length, true); }

// ---- shapes ----

namespace {
Point16 At(const Point16* p, DWORD i) {
  Point16 q;
  std::memcpy(&q, &p[i], sizeof q);
  return q;
}
}  // namespace

// Points 0 and 1 are the corners of the bounding box, 2 and 3 the start and end, in the argument
// order of Arc, Chord and Pie. A record with fewer than four points is skipped without an error.
int CQfRender::ArcShape(ArcCall draw, const Point16* p, DWORD n) {
  if (!dc_ || n < 4) return 1;
  const POINT a = MapPoint16(At(p, 0)), b = MapPoint16(At(p, 1)), s = MapPoint16(At(p, 2)), e = MapPoint16(At(p, 3));
  draw(dc_, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
  return 1;
}

int CQfRender::Ellipse(const Point16* p, DWORD n) {
  if (!dc_ || n < 2) return 1;
  const POINT a = MapPoint16(At(p, 0)), b = MapPoint16(At(p, 1));
  ::Ellipse(dc_, a.x, a.y, b.x, b.y);
  return 1;
}

int CQfRender::Ellipse2(const Point16* p, DWORD n) { return Ellipse(p, n); }

int CQfRender::Rectangle(const Point16* p, DWORD n) {
  if (!dc_ || n < 2) return 1;
  const POINT a = MapPoint16(At(p, 0)), b = MapPoint16(At(p, 1));
  ::Rectangle(dc_, a.x, a.y, b.x, b.y);
  return 1;
}

int CQfRender::RoundRect(const Point16* p, DWORD n) {
  if (!dc_ || n < 3) return 1;
  const POINT a = MapPoint16(At(p, 0)), b = MapPoint16(At(p, 1));
  const Point16 c = At(p, 2);
  SIZE corner{c.x, c.y};
  // The third point is a size, not a place: it is scaled but not moved by the page offset.
  ScaleSize(&corner);
  ::RoundRect(dc_, a.x, a.y, b.x, b.y, corner.cx, corner.cy);
  return 1;
}

// ---- pattern fills ----

int CQfRender::PatBlt(const BYTE* body, DWORD length) {
  if (!dc_ || !body || length < 1 + sizeof(Rect16)) return 1;
  Rect16 r;
  std::memcpy(&r, body + 1, sizeof r);
  RECT m{r.left, r.top, r.right, r.bottom};
  MapRect(&m, 1);
  ::PatBlt(dc_, m.left, m.top, m.right - m.left, m.bottom - m.top, GetRop3Code(body[0]));
  return 1;
}

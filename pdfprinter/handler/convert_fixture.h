// Test fixtures of the conversion: a job-file generator that writes pages of records through the
// job file's record builders (with deleted and blank pages in the page table), and a GDI player
// that plays a job file's page onto a bitmap, the reference a converted PDF page is compared with.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "jobfile/jobformat.h"
#include "jobfile/play_fixture.h"
#include "jobfile/qffile.h"
#include "jobfile/records.h"

namespace convert_fixture {

using play_fixture::Bytes;
using play_fixture::Put16;
using play_fixture::Put32;
using play_fixture::PutRect;
inline QfColor Rgb(COLORREF c) { return kQfRgbColor | (c & 0xFFFFFF); }

// One page of a generated job: its records, or none for a blank page-table entry.
struct JobPage {
  std::vector<std::pair<BYTE, Bytes>> records;
  bool blank = false;
  bool deleted = false;
  std::int16_t width = 600, length = 600;  // paper in device units; the page rectangle is the paper

  JobPage& Add(BYTE type, const Bytes& body) {
    records.emplace_back(type, body);
    return *this;
  }
  JobPage& State(const QfGraphicsState& state) { return Add(OpGraphicsState, BuildGraphicsState(state, 0)); }
  // A pen (colour, width, pattern byte) and a brush colour, all set.
  JobPage& PenAndBrush(QfColor pen, WORD width, BYTE pattern, QfColor brush) {
    QfGraphicsState s = {};
    s.flags = kQfStatePenColor | kQfStatePenWidth | kQfStateLineStyle | kQfStateBrushColor;
    s.pen_color = pen;
    s.pen_width = width;
    s.line_style = pattern;
    s.brush_color = brush;
    return State(s);
  }
  JobPage& FillMode(BYTE mode) {
    QfGraphicsState s = {};
    s.flags = kQfStateFillMode;
    s.fill_mode = mode;
    return State(s);
  }
  JobPage& PathEx(BYTE type, const std::vector<QfFigure>& figures) {
    QfPathData path;
    path.figures = figures;
    return Add(type, BuildPathEx(path));
  }
  JobPage& Path(BYTE type, const std::vector<QfFigure>& figures) {
    QfPathData path;
    path.figures = figures;
    return Add(type, BuildPath(path));
  }
  JobPage& ClipRects(const std::vector<Rect16>& rects) {
    Bytes body;
    for (const Rect16& r : rects) PutRect(&body, r);
    return Add(OpClipRects, body);
  }
  JobPage& PatBlt(BYTE rop, Rect16 r) {
    Bytes body = {rop};
    PutRect(&body, r);
    return Add(OpPatBlt, body);
  }
};

inline QfFigure Polygon(const std::vector<Point16>& points, bool closed = true) {
  return QfFigure{static_cast<BYTE>(1 | 2 | (closed ? 8 : 0)), points};
}
inline QfFigure Box(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b) {
  return Polygon({{l, t}, {r, t}, {r, b}, {l, b}});
}

// Writes a version-12 job of the pages at the resolution; the page-start offsets go to offsets.
inline int WriteConvertJob(const std::string& path, const std::vector<JobPage>& pages, WORD resolution,
                           std::vector<DWORD>* offsets = nullptr) {
  QfJobFileWriter w;
  if (!w.Create(path.c_str(), kQfFileVersion | kQfUnicodeFlag | kQfUserModeFlag, kQfDriverVersion)) return 0;
  DWORD longest = 6, largest_path = 0, brushes = 0;
  auto put = [&](BYTE type, const Bytes& body, DWORD* at = nullptr) {
    longest = std::max<DWORD>(longest, static_cast<DWORD>(body.size()));
    return w.WriteRecord(type, body.data(), static_cast<DWORD>(body.size()), 0, at);
  };
  int ok = put(OpDocStart, {});
  std::vector<DWORD> starts;
  for (const JobPage& page : pages) {
    DWORD at = 0;
    if (!page.blank) {
      ok = ok && put(OpPageStart, {}, &at);
      for (const auto& record : page.records) {
        brushes += record.first == OpBrush;
        ok = ok && put(record.first, record.second);
        largest_path = std::max<DWORD>(largest_path, static_cast<DWORD>(record.second.size() / 4));
      }
      ok = ok && put(OpPageEnd, {});
    }
    starts.push_back(at);
  }
  ok = ok && put(OpDocEnd, {}) && put(OpEndOfData, {});
  Bytes toc;
  Put16(&toc, 5);
  Put32(&toc, 0);
  for (DWORD v : {longest, brushes, 0ul, 0ul, largest_path, largest_path}) Put32(&toc, v);
  Put16(&toc, resolution);
  PutRect(&toc, {0, 0, 600, 600});
  PutRect(&toc, {0, 0, 600, 600});
  Put32(&toc, static_cast<DWORD>(pages.size()));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const JobPage& p = pages[i];
    Put32(&toc, starts[i]);
    Put16(&toc, 256);  // a custom paper: its size is the entry's
    toc.push_back(1);
    toc.push_back(p.deleted ? kQfPageDeleted : 0);
    Put16(&toc, static_cast<WORD>(p.width));
    Put16(&toc, static_cast<WORD>(p.length));
    PutRect(&toc, {0, 0, p.width, p.length});
    PutRect(&toc, {0, 0, p.width, p.length});
  }
  ok = ok && w.WriteTrailerRecord(OpToc, toc.data(), static_cast<DWORD>(toc.size()));
  ok = ok && w.Finish() && w.Close();
  if (offsets) *offsets = starts;
  return ok;
}

// A white 32-bit bitmap selected into its own device context.
struct Canvas {
  Canvas(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // As a binary PPM (P6) for the host's comparison with the PDF's rendering.
  bool WritePpm(const std::string& path) const {
    GdiFlush();
    std::string data = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i) {
      const DWORD p = bits[i];
      data += static_cast<char>((p >> 16) & 0xFF);
      data += static_cast<char>((p >> 8) & 0xFF);
      data += static_cast<char>(p & 0xFF);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  DWORD* bits = nullptr;
};

// Plays the vector records of a page onto a device context with GDI: paths and shapes with the
// state's pen (width, caps, joins, the pattern byte as a dash style of 10 units a bit) and brush,
// clips of rectangles and paths, saved states and pattern blits with their raster operation.
class GdiJobPlayer : public CQfFile {
 public:
  explicit GdiJobPlayer(HDC dc) : dc_(dc) {}
  ~GdiJobPlayer() override = default;

 protected:
  int ClipNone() override {
    SelectClipRgn(dc_, nullptr);
    return 1;
  }
  int ClipRects(const Rect16* rects, DWORD n) override {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (DWORD i = 0; i < n; ++i) {
      Rect16 r;
      std::memcpy(&r, &rects[i], sizeof r);
      HRGN one = CreateRectRgn(r.left, r.top, r.right, r.bottom);
      CombineRgn(region, region, one, RGN_OR);
      DeleteObject(one);
    }
    SelectClipRgn(dc_, region);
    DeleteObject(region);
    return 1;
  }
  int ClipPath(const BYTE* body, DWORD length) override { return Clip(body, length, false); }
  int ClipPathEx(const BYTE* body, DWORD length) override { return Clip(body, length, true); }
  int Path(BYTE type, const BYTE* body, DWORD length) override { return Draw(type, body, length, false); }
  int PathEx(BYTE type, const BYTE* body, DWORD length) override { return Draw(type, body, length, true); }
  int OnShapeEllipse(const Point16* p, DWORD n) override { return Shape(p, n, true); }
  int OnShapeRect(const Point16* p, DWORD n) override { return Shape(p, n, false); }
  int SaveState() override { return SaveDC(dc_) != 0; }
  int RestoreState() override { return RestoreDC(dc_, -1) != 0; }
  int PatBlt(const BYTE* body, DWORD length) override {
    if (length < 9) return 0;
    Rect16 r;
    std::memcpy(&r, body + 1, sizeof r);
    static const std::pair<BYTE, DWORD> kRops[] = {{0x00, BLACKNESS}, {0x55, DSTINVERT}, {0x5A, PATINVERT},
                                                   {0xA0, 0x00A000C9}, {0xAA, 0x00AA0029}, {0xF0, PATCOPY},
                                                   {0xFF, WHITENESS}};
    DWORD rop = 0;
    for (const auto& k : kRops) {
      if (k.first == body[0]) rop = k.second;
    }
    if (!rop) return 0;
    HBRUSH brush = MakeBrush();
    HGDIOBJ old = SelectObject(dc_, brush);
    ::PatBlt(dc_, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
    SelectObject(dc_, old);
    DeleteObject(brush);
    return 1;
  }

 private:
  bool BuildGdiPath(const BYTE* body, DWORD length, bool ex) {
    QfPathData path;
    if (!(ex ? ParsePathEx(body, length, &path) : ParsePath(body, length, &path))) return false;
    BeginPath(dc_);
    for (const QfFigure& f : path.figures) {
      std::vector<POINT> pts;
      for (const Point16& p : f.points) pts.push_back(POINT{p.x, p.y});
      std::size_t first = 0;
      if (f.flags & 1) {
        MoveToEx(dc_, pts[0].x, pts[0].y, nullptr);
        first = 1;
      }
      if (pts.size() > first) {
        const DWORD n = static_cast<DWORD>(pts.size() - first);
        if (f.flags & 0x10)
          PolyBezierTo(dc_, pts.data() + first, n);
        else
          PolylineTo(dc_, pts.data() + first, n);
      }
      if (f.flags & 8) CloseFigure(dc_);
    }
    EndPath(dc_);
    return true;
  }
  int Clip(const BYTE* body, DWORD length, bool ex) {
    SetPolyFillMode(dc_, ex || GetGraphicsState().fill_mode == ALTERNATE ? ALTERNATE : WINDING);
    if (!BuildGdiPath(body, length, ex)) return 0;
    SelectClipPath(dc_, RGN_COPY);
    return 1;
  }
  bool PenAbsent() const {
    const QfGraphicsState& s = GetGraphicsState();
    return s.pen_color == kQfHollowBrush || s.line_style == 0xFF || s.pen_mix == R2_NOP;
  }
  HPEN MakePen() {
    const QfGraphicsState& s = GetGraphicsState();
    COLORREF color;
    if (PenAbsent() || !ResolveColor(s.pen_color, &color)) return static_cast<HPEN>(GetStockObject(NULL_PEN));
    LOGBRUSH lb{BS_SOLID, color, 0};
    const DWORD cap = s.line_cap == 1 ? PS_ENDCAP_SQUARE : s.line_cap == 2 ? PS_ENDCAP_FLAT : PS_ENDCAP_ROUND;
    const DWORD join = s.line_join == 1 ? PS_JOIN_BEVEL : s.line_join == 2 ? PS_JOIN_MITER : PS_JOIN_ROUND;
    std::vector<DWORD> style;
    for (int bit = 7; bit >= 0;) {
      const int value = (s.line_style >> bit) & 1;
      DWORD n = 0;
      while (bit >= 0 && ((s.line_style >> bit) & 1) == value) {
        ++n;
        --bit;
      }
      if (style.empty() && value) style.push_back(0);  // the style starts with a dash
      style.push_back(n * 10);
    }
    const DWORD width = s.pen_width ? s.pen_width : 1;
    if (s.line_style == 0) return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | cap | join, width, &lb, 0, nullptr);
    return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | cap | join, width, &lb, static_cast<DWORD>(style.size()),
                        style.data());
  }
  HBRUSH MakeBrush() {
    const QfGraphicsState& s = GetGraphicsState();
    COLORREF color;
    if (s.brush_color == kQfHollowBrush || s.brush_mix == R2_NOP || !ResolveColor(s.brush_color, &color))
      return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return CreateSolidBrush(color);
  }
  template <typename F>
  void WithPenAndBrush(F draw) {
    HPEN pen = MakePen();
    HBRUSH brush = MakeBrush();
    HGDIOBJ old_pen = SelectObject(dc_, pen);
    HGDIOBJ old_brush = SelectObject(dc_, brush);
    draw();
    SelectObject(dc_, old_pen);
    SelectObject(dc_, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  int Draw(BYTE type, const BYTE* body, DWORD length, bool ex) {
    if (!BuildGdiPath(body, length, ex)) return 0;
    SetPolyFillMode(dc_, GetGraphicsState().fill_mode == ALTERNATE ? ALTERNATE : WINDING);
    WithPenAndBrush([&] {
      if (type == OpStrokePath || type == OpStrokePathEx) StrokePath(dc_);
      if (type == OpFillPath || type == OpFillPathEx) FillPath(dc_);
      if (type == OpStrokeFillPath || type == OpStrokeFillPathEx) StrokeAndFillPath(dc_);
    });
    return 1;
  }
  int Shape(const Point16* p, DWORD n, bool ellipse) {
    if (n < 2) return 1;
    Point16 a, b;
    std::memcpy(&a, &p[0], sizeof a);
    std::memcpy(&b, &p[1], sizeof b);
    SetPolyFillMode(dc_, WINDING);
    WithPenAndBrush([&] {
      if (ellipse)
        Ellipse(dc_, a.x, a.y, b.x, b.y);
      else
        Rectangle(dc_, a.x, a.y, b.x, b.y);
    });
    return 1;
  }

  HDC dc_;
};

}  // namespace convert_fixture

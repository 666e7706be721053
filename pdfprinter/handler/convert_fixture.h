// Test fixtures of the conversion: a job-file generator that writes pages of records through the
// job file's record builders (with deleted and blank pages in the page table), and the bitmap that
// the tests' GDI player (jobfile/gdi_job_player.h) plays a page onto, the reference a converted
// PDF page is compared with.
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

// Writes a version-12 job of the pages at the resolution, as the driver of that version does; the
// page-start offsets go to offsets.
inline int WriteConvertJob(const std::string& path, const std::vector<JobPage>& pages, WORD resolution,
                           std::vector<DWORD>* offsets = nullptr, WORD driver_version = kQfDriverVersion) {
  QfJobFileWriter w;
  if (!w.Create(path.c_str(), kQfFileVersion | kQfUnicodeFlag | kQfUserModeFlag, driver_version)) return 0;
  DWORD longest = 6, largest_path = 0;
  // The page table counts the resource records, which the player's tables are sized by.
  DWORD brushes = 0, fonts = 0, font_files = 0;
  for (const JobPage& page : pages) {
    for (const auto& record : page.records) {
      brushes += record.first == OpBrush;
      fonts += record.first == OpFont;
      font_files += record.first == OpFontFile || record.first == OpEmbeddedFont;
    }
  }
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
  for (DWORD v : {longest, brushes, fonts, font_files, largest_path, largest_path}) Put32(&toc, v);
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

}  // namespace convert_fixture

// Tests: job pages that exercise every kind of drawing record (both path forms with pens and
// brushes, rectangle and path clips, saved states, pattern blits with their raster operations,
// shapes, text runs, device-independent and JPEG pictures), and the record builders they are made
// with. The reader library's tests draw them; the converter's tests convert them and compare the
// PDF with the library's drawing.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/handle.h"
#include "codec/jpeg_dib.h"
#include "jobfile/play_fixture.h"
#include "jobfile/records.h"

namespace drawing_pages {

using play_fixture::Box;
using play_fixture::Bytes;
using play_fixture::JobPage;
using play_fixture::Polygon;
using play_fixture::TextAttr;

// Pages of 600 x 600 units: 6 inches at this resolution.
constexpr WORD kDpi = 100;
constexpr int kSide = 600;

inline QfColor Rgb(COLORREF c) { return kQfRgbColor | (c & 0xFFFFFF); }

inline Bytes Shape(BYTE kind, const std::vector<Point16>& points) {
  Bytes b = {kind};
  for (const Point16& p : points) {
    play_fixture::Put16(&b, static_cast<WORD>(p.x));
    play_fixture::Put16(&b, static_cast<WORD>(p.y));
  }
  return b;
}

// The advances GDI gives the characters in the face at the height.
inline std::vector<std::int16_t> Widths(const wchar_t* face, int height, const std::wstring& text) {
  LOGFONTW font = {};
  font.lfHeight = -height;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = ANSI_CHARSET;
  font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
  return play_fixture::GdiWidths(font, text);
}

inline Bytes WideRun(const std::wstring& text, std::int16_t x, std::int16_t y, int extra = 0) {
  QfTextRunData run;
  run.flags = kQfRunWide;
  run.wide = text;
  run.position = {x, y};
  for (std::int16_t w : Widths(L"DejaVu Sans", 40, text)) run.wide_advances.push_back(static_cast<std::int16_t>(w + extra));
  Bytes body;
  EXPECT_EQ(BuildTextRun(run, &body), 1);
  return body;
}

// A record 18 of a bottom-up DIB of w x h pixels: 24 bits from `pixel` (0x00RRGGBB), or 8 bits
// through `palette` with `pixel` giving the index.
template <class Pixel>
Bytes DibRecord(BYTE rop, Rect16 dest, int w, int h, WORD bpp, const std::vector<COLORREF>& palette, Pixel pixel) {
  Bytes b = play_fixture::Blit(rop, {0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)}, dest);
  const int row = (w * bpp + 31) / 32 * 4;
  Bytes info = play_fixture::InfoHeader(w, h, bpp, BI_RGB, static_cast<DWORD>(row * h));
  b.insert(b.end(), info.begin(), info.end());
  // Job files carry the whole colour table.
  std::vector<COLORREF> table = palette;
  if (bpp <= 8) table.resize(std::size_t{1} << bpp, 0);
  for (COLORREF c : table) b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
  for (int y = h - 1; y >= 0; --y) {
    Bytes r(static_cast<std::size_t>(row), 0);
    for (int x = 0; x < w; ++x) {
      const DWORD v = pixel(x, y);
      if (bpp == 24) {
        r[3 * x] = static_cast<BYTE>(v);
        r[3 * x + 1] = static_cast<BYTE>(v >> 8);
        r[3 * x + 2] = static_cast<BYTE>(v >> 16);
      } else {
        r[x] = static_cast<BYTE>(v);
      }
    }
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

// A record 31 of the 24-bit picture of a record 18 (as DibRecord makes it), compressed to JPEG.
inline Bytes JpegRecord(const Bytes& dib_record, const std::string& scratch) {
  base::File owned(CreateFileA(scratch.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  const HANDLE file = owned.get();
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib_record.data() + sizeof(QfBlitHead));
  DWORD size = 0;
  EXPECT_EQ(CompressDibToJpeg(header, dib_record.data() + sizeof(QfBlitHead) + sizeof(BITMAPINFOHEADER), 90, file,
                              &size),
            1);
  Bytes out(dib_record.begin(), dib_record.begin() + sizeof(QfBlitHead));
  out.resize(sizeof(QfBlitHead) + size);
  DWORD read = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  ReadFile(file, out.data() + sizeof(QfBlitHead), size, &read, nullptr);
  owned.reset();
  DeleteFileA(scratch.c_str());
  return out;
}

// The pages the comparison draws: fills and strokes of both path forms with pens and brushes,
// rectangle clips, pattern fills with their raster operations, and shapes.
inline std::vector<JobPage> DrawingPages(const std::string& scratch) {
  std::vector<JobPage> pages(5);
  pages[0].FillMode(ALTERNATE).PenAndBrush(Rgb(RGB(0, 0, 200)), 5, 0, Rgb(RGB(250, 200, 0)));
  pages[0].Path(OpStrokeFillPath, {Box(50, 50, 300, 250)});
  pages[0].PathEx(OpFillPathEx, {Polygon({{320, 60}, {560, 80}, {440, 300}})});
  pages[0].PenAndBrush(Rgb(RGB(200, 0, 0)), 3, 0, kQfHollowBrush);
  pages[0].PathEx(OpStrokePathEx, {QfFigure{1 | 2, {{60, 400}, {300, 420}, {200, 560}, {550, 500}}}});

  pages[1].FillMode(ALTERNATE).PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(0, 150, 0)));
  pages[1].ClipRects({{100, 100, 300, 300}, {350, 350, 500, 550}});
  pages[1].PathEx(OpFillPathEx, {Box(0, 0, 600, 600)});

  pages[2].PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(0, 0, 255)));
  pages[2].PatBlt(0xF0, {50, 50, 400, 400});
  pages[2].PatBlt(0x00, {450, 50, 550, 550});
  pages[2].PatBlt(0x5A, {200, 200, 500, 300});  // over the blue: its inverse on the brush

  pages[3].FillMode(ALTERNATE).PenAndBrush(Rgb(RGB(120, 0, 120)), 4, 0, Rgb(RGB(0, 200, 200)));
  pages[3].Add(OpShape, Shape(6, {{40, 40}, {280, 200}}));
  pages[3].Add(OpShape, Shape(3, {{320, 40}, {560, 300}}));

  // A saved clip state: the second fill is clipped by the state restored, not by the inner clip.
  pages[4].FillMode(ALTERNATE).PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(255, 0, 0)));
  pages[4].ClipRects({{0, 0, 300, 600}});
  pages[4].Add(OpSaveState, {});
  pages[4].ClipRects({{0, 0, 300, 200}});
  pages[4].PathEx(OpFillPathEx, {Box(0, 0, 600, 600)});
  pages[4].Add(OpRestoreState, {});
  pages[4].PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(0, 0, 255)));
  pages[4].PathEx(OpFillPathEx, {Box(0, 300, 600, 600)});

  // Text runs in black and in colour, one with wider spacing than the face's own.
  JobPage text;
  text.Add(OpFont, play_fixture::FontRecord(1, L"DejaVu Sans", 40, FW_NORMAL));
  text.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
  text.Add(OpTextRun, WideRun(L"Quillforge renders", 30, 100));
  text.Add(OpTextAttr, TextAttr(1, RGB(200, 0, 0)));
  text.Add(OpTextRun, WideRun(L"spaced out text", 30, 300, 6));
  pages.push_back(text);

  // Pictures: a copied photo, stretched, and an 8-bit picture ANDed onto a fill. (ORed pictures are
  // copied with black made white, which no raster device does: their own test below.)
  JobPage pictures;
  pictures.PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(0, 200, 255))).PatBlt(0xF0, {300, 300, 560, 560});
  pictures.Add(OpDib, DibRecord(0xCC, {20, 20, 280, 220}, 130, 100, 24, {},
                                [](int x, int y) { return static_cast<DWORD>((x * 2) << 16 | (y * 2) << 8 | 128); }));
  pictures.Add(OpDib, DibRecord(0x88, {320, 320, 540, 540}, 22, 22, 8, {RGB(255, 255, 255), RGB(255, 0, 0)},
                                [](int x, int y) { return static_cast<DWORD>((x / 4 + y / 4) % 2); }));
  pictures.Add(OpJpeg, JpegRecord(DibRecord(0xCC, {300, 20, 580, 240}, 64, 48, 24, {},
                                            [](int x, int y) { return static_cast<DWORD>((x * 4) << 16 | (y * 5)); }),
                                  scratch));
  pages.push_back(pictures);

  // Clip paths of both forms, one inside a saved state, filling the whole page each time.
  JobPage clips;
  clips.FillMode(ALTERNATE).PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(0, 120, 0)));
  clips.Add(OpSaveState, {});
  clips.Add(OpClipPath, BuildPath(play_fixture::Figure({{50, 50}, {550, 80}, {300, 280}}, 1 | 2 | 8)));
  clips.PathEx(OpFillPathEx, {Box(0, 0, 600, 600)});
  clips.Add(OpRestoreState, {});
  clips.PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(120, 0, 120)));
  QfPathData ex;
  ex.figures.push_back(Polygon({{100, 320}, {500, 320}, {500, 560}, {100, 560}}));
  ex.figures.push_back(Polygon({{200, 380}, {400, 380}, {400, 500}, {200, 500}}));
  clips.Add(OpClipPathEx, BuildPathEx(ex));
  clips.PathEx(OpFillPathEx, {Box(0, 0, 600, 600)});
  pages.push_back(clips);
  return pages;
}

}  // namespace drawing_pages

// The pages the driver's tests draw with GDI. The test page: lines, rectangles, an ellipse, a
// polygon, Bézier curves, dashed and wide pens, hatched and solid brushes, a clip region of two
// rectangles. The shapes page: saved and restored device states, clip regions combined in every
// mode, rounded rectangles, arcs, pies and chords, poly-polylines and poly-polygons, and points far
// beyond the page (which GDI records in 32 bits). Each is recorded as a metafile for the engine
// host and drawn straight onto a bitmap as the reference that the played-back job file is
// compared with.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/gdi.h"
#include "common/testdata/test_dib.h"

namespace driver_test {

inline constexpr int kPageWidth = 300, kPageHeight = 450;

inline void DrawTestPage(HDC dc) {
  gdi::Pen dashed(CreatePen(PS_DASH, 1, RGB(0, 0, 255)));
  LOGBRUSH lb{BS_SOLID, RGB(0, 128, 0), 0};
  gdi::Pen wide(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 8, &lb, 0, nullptr));
  gdi::Brush hatch(CreateHatchBrush(HS_CROSS, RGB(255, 0, 0)));
  gdi::Brush solid(CreateSolidBrush(RGB(200, 200, 0)));
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 200, 10);
  HGDIOBJ old_pen = SelectObject(dc, dashed.get());
  MoveToEx(dc, 10, 30, nullptr);
  LineTo(dc, 200, 30);
  SelectObject(dc, wide.get());
  HGDIOBJ old_brush = SelectObject(dc, hatch.get());
  Rectangle(dc, 20, 50, 120, 120);
  SelectObject(dc, solid.get());
  Ellipse(dc, 140, 50, 240, 120);
  const POINT triangle[] = {{20, 150}, {120, 150}, {70, 220}};
  Polygon(dc, triangle, 3);
  const POINT curve[] = {{140, 150}, {170, 130}, {210, 240}, {240, 150}};
  PolyBezier(dc, curve, 4);
  gdi::Region region(CreateRectRgn(0, 250, 100, 300));
  gdi::Region second(CreateRectRgn(150, 260, 250, 320));
  CombineRgn(region.get(), region.get(), second.get(), RGN_OR);
  SelectClipRgn(dc, region.get());
  Rectangle(dc, 10, 240, 260, 330);
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  dashed.reset();
  wide.reset();
  hatch.reset();
  solid.reset();
  region.reset();
  second.reset();
}

// Far beyond the page, and beyond the 16 bits of a job file's points; drawn only along lines that
// stay on the page's rows, so the page looks the same wherever such a point is cut off.
inline constexpr LONG kFar = 100000;

inline void DrawShapesPage(HDC dc) {
  LOGBRUSH lb{BS_SOLID, RGB(0, 0, 160), 0};
  gdi::Pen wide(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 5, &lb, 0, nullptr));
  gdi::Pen thick(CreatePen(PS_SOLID, 3, RGB(160, 0, 0)));
  gdi::Brush green(CreateSolidBrush(RGB(0, 170, 60)));
  gdi::Brush orange(CreateSolidBrush(RGB(240, 140, 0)));
  gdi::Brush hatch(CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 200)));

  // A saved state: pen, brush, position and clip set inside it are gone after RestoreDC.
  MoveToEx(dc, 150, 95, nullptr);
  SaveDC(dc);
  SelectObject(dc, wide.get());
  SelectObject(dc, green.get());
  MoveToEx(dc, 5, 5, nullptr);
  IntersectClipRect(dc, 20, 20, 120, 80);
  RoundRect(dc, 10, 10, 140, 95, 30, 20);
  RestoreDC(dc, -1);
  RoundRect(dc, 160, 10, 290, 60, 40, 40);
  LineTo(dc, 290, 95);

  // Arcs in both directions, a pie with a hatch, a chord, an arc that goes on from the current
  // position, an angle arc.
  SelectObject(dc, thick.get());
  Arc(dc, 10, 100, 90, 180, 90, 140, 10, 140);
  SelectObject(dc, hatch.get());
  Pie(dc, 100, 100, 180, 180, 180, 140, 140, 100);
  SelectObject(dc, orange.get());
  Chord(dc, 190, 100, 290, 180, 290, 180, 190, 100);
  SetArcDirection(dc, AD_CLOCKWISE);
  MoveToEx(dc, 5, 215, nullptr);
  ArcTo(dc, 20, 190, 80, 240, 20, 215, 80, 215);
  LineTo(dc, 95, 240);
  SetArcDirection(dc, AD_COUNTERCLOCKWISE);
  MoveToEx(dc, 100, 215, nullptr);
  AngleArc(dc, 140, 215, 20, 30, 270);
  const POINT lines[] = {{175, 195}, {225, 195}, {225, 245}, {180, 205}, {180, 240}};
  const DWORD line_counts[] = {3, 2};
  PolyPolyline(dc, lines, line_counts, 2);
  const POINT shapes[] = {{235, 195}, {290, 195}, {290, 245}, {235, 245}, {245, 205}, {280, 205}, {262, 238}};
  const INT shape_counts[] = {4, 3};
  SetPolyFillMode(dc, ALTERNATE);
  PolyPolygon(dc, shapes, shape_counts, 2);

  // Clips combined with the one before: or, exclusive or, difference and excluded rectangle, and.
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, green.get());
  const struct {
    RECT first, second;
    int mode;
    RECT fill;
  } clips[] = {{{10, 250, 60, 290}, {40, 260, 100, 300}, RGN_OR, {5, 248, 102, 302}},
               {{110, 250, 170, 290}, {140, 260, 200, 300}, RGN_XOR, {105, 248, 202, 302}},
               {{210, 250, 290, 300}, {230, 260, 260, 290}, RGN_DIFF, {205, 248, 295, 302}},
               {{10, 305, 80, 345}, {40, 295, 100, 335}, RGN_AND, {5, 303, 102, 348}}};
  for (const auto& c : clips) {
    gdi::Region first(CreateRectRgnIndirect(&c.first));
    gdi::Region second(CreateRectRgnIndirect(&c.second));
    SelectClipRgn(dc, first.get());
    ExtSelectClipRgn(dc, second.get(), c.mode);
    if (c.mode == RGN_DIFF) ExcludeClipRect(dc, 270, 255, 285, 295);
    Rectangle(dc, c.fill.left, c.fill.top, c.fill.right, c.fill.bottom);
    first.reset();
    second.reset();
  }
  SelectClipRgn(dc, nullptr);

  // Points beyond the page in every poly form.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  const POINT far_line[] = {{110, 308}, {kFar, 308}};
  Polyline(dc, far_line, 2);
  MoveToEx(dc, 110, 313, nullptr);
  const POINT far_to[] = {{kFar, 313}};
  PolylineTo(dc, far_to, 1);
  const POINT far_curve[] = {{110, 318}, {kFar / 2, 318}, {kFar * 2 / 3, 318}, {kFar, 318}};
  PolyBezier(dc, far_curve, 4);
  MoveToEx(dc, 110, 323, nullptr);
  const POINT far_curve_to[] = {{kFar / 2, 323}, {kFar * 2 / 3, 323}, {kFar, 323}};
  PolyBezierTo(dc, far_curve_to, 3);
  const POINT far_lines[] = {{110, 327}, {150, 327}, {160, 327}, {kFar, 327}};
  const DWORD far_line_counts[] = {2, 2};
  PolyPolyline(dc, far_lines, far_line_counts, 2);
  SelectObject(dc, orange.get());
  const POINT far_box[] = {{110, 331}, {kFar, 331}, {kFar, 337}, {110, 337}};
  Polygon(dc, far_box, 4);
  const POINT far_boxes[] = {{110, 340}, {150, 340}, {150, 346}, {110, 346},
                             {160, 340}, {kFar, 340}, {kFar, 346}, {160, 346}};
  const INT far_box_counts[] = {4, 4};
  PolyPolygon(dc, far_boxes, far_box_counts, 2);

  // Drawings whose records are long enough to be stored deflated: a clip of many bands (an
  // elliptic region) and a star of many points.
  gdi::Region oval(CreateEllipticRgn(10, 355, 140, 445));
  SelectClipRgn(dc, oval.get());
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, green.get());
  Rectangle(dc, 5, 350, 145, 450);
  SelectClipRgn(dc, nullptr);
  oval.reset();
  POINT star[72];
  for (int i = 0; i < 72; ++i) {
    const double angle = i * 3.14159265358979 / 36, radius = i % 2 ? 20 : 44;
    star[i] = POINT{225 + static_cast<LONG>(radius * std::cos(angle)), 400 + static_cast<LONG>(radius * std::sin(angle))};
  }
  SelectObject(dc, thick.get());
  SelectObject(dc, orange.get());
  Polygon(dc, star, 72);

  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  wide.reset();
  thick.reset();
  green.reset();
  orange.reset();
  hatch.reset();
}

using ::MakeTestDib;
using ::TestDib;

inline void PutDib(HDC dc, int x, int y, int width, int height, const TestDib& d) {
  StretchDIBits(dc, x, y, width, height, 0, 0, d.bmi()->bmiHeader.biWidth, d.bmi()->bmiHeader.biHeight, d.bits.data(),
                d.bmi(), DIB_RGB_COLORS, SRCCOPY);
}

// The bitmap page: pictures of 1, 4, 8, 24 and 32 bits per pixel (the 4- and 8-bit ones with long
// runs, the 24-bit one a smooth photo, the 32-bit one of few colours and stretched), a bitmap
// copied from a memory device context, fills by raster operation with a solid and a
// pattern-bitmap brush, and a shape filled with the pattern.
inline void DrawBitmapPage(HDC dc) {
  const std::vector<DWORD> mono = {0x000000, 0xFFFFFF};
  PutDib(dc, 10, 10, 40, 40, MakeTestDib(40, 40, 1, mono, [](int x, int y) { return ((x / 5 + y / 5) % 2) ? 1u : 0u; }));
  std::vector<DWORD> sixteen;
  for (DWORD i = 0; i < 16; ++i) sixteen.push_back((i * 16) << 16 | (255 - i * 16) << 8 | 0x40);
  PutDib(dc, 60, 10, 41, 30, MakeTestDib(41, 30, 4, sixteen, [](int x, int y) { return static_cast<DWORD>((x / 10 + y / 6) % 16); }));
  std::vector<DWORD> ramp;
  for (DWORD i = 0; i < 256; ++i) ramp.push_back(i << 16 | (i / 2) << 8 | (255 - i));
  PutDib(dc, 110, 10, 50, 30, MakeTestDib(50, 30, 8, ramp, [](int x, int y) { return static_cast<DWORD>((x / 12) * 60 + y); }));
  PutDib(dc, 10, 60, 80, 60, MakeTestDib(80, 60, 24, {}, [](int x, int y) {
           return static_cast<DWORD>((x * 3) << 16 | (y * 4) << 8 | (255 - x * 2 - y));
         }));
  PutDib(dc, 100, 60, 60, 60, MakeTestDib(30, 30, 32, {}, [](int x, int y) {
           return (x < 15) == (y < 15) ? 0x00C02020u : 0x002020C0u;
         }));

  // A bitmap of a memory device context copied across, and combined with the page (AND).
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 40, -30, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BYTE* pixels = nullptr;
  gdi::DC memory(CreateCompatibleDC(dc));
  gdi::Bitmap section(
      CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0));
  HGDIOBJ old_bitmap = SelectObject(memory.get(), section.get());
  PatBlt(memory.get(), 0, 0, 40, 30, WHITENESS);
  gdi::Brush teal(CreateSolidBrush(RGB(0, 128, 128)));
  RECT inner{5, 5, 35, 25};
  FillRect(memory.get(), &inner, teal.get());
  GdiFlush();
  BitBlt(dc, 170, 10, 40, 30, memory.get(), 0, 0, SRCCOPY);
  BitBlt(dc, 220, 10, 40, 30, memory.get(), 0, 0, SRCAND);
  SelectObject(memory.get(), old_bitmap);
  section.reset();
  memory.reset();

  // Fills: a solid brush, a pattern bitmap brush by raster operation and in a rectangle.
  HGDIOBJ old_brush = SelectObject(dc, teal.get());
  PatBlt(dc, 10, 140, 100, 30, PATCOPY);
  TestDib tile = MakeTestDib(8, 8, 8, {0xFFFF00, 0x800080}, [](int x, int y) { return (x < 4) != (y < 4) ? 1u : 0u; });
  // CreateDIBPatternBrushPt wants the header, colour table and bits in one block.
  std::vector<BYTE> packed = tile.info;
  packed.insert(packed.end(), tile.bits.begin(), tile.bits.end());
  gdi::Brush pattern(CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS));
  SelectObject(dc, pattern.get());
  PatBlt(dc, 120, 140, 96, 32, PATCOPY);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 10, 190, 105, 255);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, old_brush);
  pattern.reset();
  teal.reset();
}

// The text page: TrueType text with umlauts (by name: installed and embeddable by nobody), a
// symbol font, a double-byte font whose file may be embedded (Wine selects no Type 1 font into a
// device context), transparent and opaque backgrounds, a band filled by the text call, other
// alignments and a string long enough for the engine to hand its positions over in batches.
// Bold, turned (tenths of a degree, the glyphs with the string) and lined fonts for other pages.
inline HFONT TextPageFont(const wchar_t* face, int height, BYTE charset, LONG weight = FW_NORMAL, LONG escapement = 0,
                          bool underline = false, bool strike_out = false) {
  LOGFONTW lf{};
  lf.lfHeight = -height;
  lf.lfWeight = weight;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strike_out;
  lf.lfCharSet = charset;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lf.lfQuality = NONANTIALIASED_QUALITY;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

// Wine's symbol fonts are not among the fonts this Wine offers: the test process adds one for
// itself (before the driver first lists the installed fonts). True when it is there.
inline bool AddTextPageFonts() {
  static const bool added =
      AddFontResourceExW(L"Z:\\usr\\share\\wine\\fonts\\wingding.ttf", FR_PRIVATE, nullptr) > 0;
  return added;
}

inline constexpr wchar_t kTextFaceLatin[] = L"Liberation Sans", kTextFaceSymbol[] = L"Wingdings",
                           kTextFaceDoubleByte[] = L"Droid Sans Fallback";

// A string with each character's advance given (GDI's own widths), as applications that lay out
// their lines draw text. The metafile holds the advances either way; given, they are also where
// GDI puts the glyphs on the reference page, for Wine's TextOutW places them by a rounding of its
// own, up to a pixel or two along a line off the widths it reports and records.
inline void TextAt(HDC dc, int x, int y, UINT options, const RECT* rect, const wchar_t* text) {
  const int n = lstrlenW(text);
  std::vector<INT> advances(n);
  for (int i = 0; i < n; ++i)
    if (!GetCharWidth32W(dc, text[i], text[i], &advances[i])) advances[i] = 0;
  ExtTextOutW(dc, x, y, options, rect, text, static_cast<UINT>(n), advances.data());
}

inline void DrawTextPage(HDC dc) {
  gdi::Font latin(TextPageFont(kTextFaceLatin, 40, ANSI_CHARSET));
  gdi::Font small(TextPageFont(kTextFaceLatin, 20, ANSI_CHARSET));
  gdi::Font symbol(TextPageFont(kTextFaceSymbol, 40, SYMBOL_CHARSET));
  gdi::Font cjk(TextPageFont(kTextFaceDoubleByte, 40, SHIFTJIS_CHARSET));
  HGDIOBJ old = SelectObject(dc, latin.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 128));
  TextAt(dc, 10, 10, 0, nullptr, L"Gr\u00FC\u00DFe");
  TextAt(dc, 10, 60, 0, nullptr, L"\u00C4\u00D6\u00DC \u00E4\u00F6\u00FC \u00DF");
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 96, 0));
  const RECT band{0, 110, 300, 190};
  TextAt(dc, 10, 125, ETO_OPAQUE, &band, L"Ma\u00DFe");
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 0));
  SetTextColor(dc, RGB(0, 0, 0));
  TextAt(dc, 10, 200, 0, nullptr, L"H\u00F6he");
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, symbol.get());
  SetTextColor(dc, RGB(128, 0, 0));
  TextAt(dc, 10, 250, 0, nullptr, L"abgdp");
  SelectObject(dc, cjk.get());
  SetTextColor(dc, RGB(0, 0, 0));
  TextAt(dc, 10, 300, 0, nullptr, L"\u65E5\u672C\u8A9E\u306E\u6587\u5B57");
  SelectObject(dc, small.get());
  TextAt(dc, 5, 355, 0, nullptr, L"Zw\u00F6lf Boxk\u00E4mpfer jagen Eva");
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  TextAt(dc, 290, 430, 0, nullptr, L"Ende");
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SelectObject(dc, old);
  latin.reset();
  small.reset();
  symbol.reset();
  cjk.reset();
}

}  // namespace driver_test

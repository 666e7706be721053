// The page the driver's tests draw with GDI: lines, rectangles, an ellipse, a polygon, Bézier
// curves, dashed and wide pens, hatched and solid brushes, a clip region of two rectangles. It is
// recorded as a metafile for the engine host and drawn straight onto a bitmap as the reference
// that the played-back job file is compared with.
#pragma once

#include <windows.h>

namespace driver_test {

inline constexpr int kPageWidth = 300, kPageHeight = 350;

inline void DrawTestPage(HDC dc) {
  HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 255));
  LOGBRUSH lb{BS_SOLID, RGB(0, 128, 0), 0};
  HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 8, &lb, 0, nullptr);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  HBRUSH solid = CreateSolidBrush(RGB(200, 200, 0));
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 200, 10);
  HGDIOBJ old_pen = SelectObject(dc, dashed);
  MoveToEx(dc, 10, 30, nullptr);
  LineTo(dc, 200, 30);
  SelectObject(dc, wide);
  HGDIOBJ old_brush = SelectObject(dc, hatch);
  Rectangle(dc, 20, 50, 120, 120);
  SelectObject(dc, solid);
  Ellipse(dc, 140, 50, 240, 120);
  const POINT triangle[] = {{20, 150}, {120, 150}, {70, 220}};
  Polygon(dc, triangle, 3);
  const POINT curve[] = {{140, 150}, {170, 130}, {210, 240}, {240, 150}};
  PolyBezier(dc, curve, 4);
  HRGN region = CreateRectRgn(0, 250, 100, 300);
  HRGN second = CreateRectRgn(150, 260, 250, 320);
  CombineRgn(region, region, second, RGN_OR);
  SelectClipRgn(dc, region);
  Rectangle(dc, 10, 240, 260, 330);
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(dashed), static_cast<HGDIOBJ>(wide), static_cast<HGDIOBJ>(hatch),
                    static_cast<HGDIOBJ>(solid), static_cast<HGDIOBJ>(region), static_cast<HGDIOBJ>(second)})
    DeleteObject(o);
}

}  // namespace driver_test

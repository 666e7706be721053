// Pages drawn in logical units: one drawing (stock and solid brushes, wide pens, a rectangle, an
// ellipse, a pie, a rounded rectangle, Bézier curves, a clip rectangle, a pixel and, where the
// mapping keeps the axes, text) under each mapping mode, window and viewport settings, and world
// transforms that turn, scale and shear it. Each is recorded as a metafile for the engine host and
// drawn straight onto a bitmap as the reference.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstring>

#include "driver/testdata/test_page.h"

namespace driver_test {

// The drawing's box in logical units: the device rectangle `on_device` taken back through the
// mapping the page set up (before any world transform).
inline RECT LogicalBox(HDC dc, const RECT& on_device) {
  POINT corners[2] = {{on_device.left, on_device.top}, {on_device.right, on_device.bottom}};
  DPtoLP(dc, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// A world transform that turns by `degrees` about a point (counterclockwise as seen on a page whose
// y grows downwards is a negative turn in GDI's terms).
inline XFORM TurnAbout(double degrees, double cx, double cy) {
  const double a = degrees * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
  return XFORM{static_cast<FLOAT>(c), static_cast<FLOAT>(s), static_cast<FLOAT>(-s), static_cast<FLOAT>(c),
               static_cast<FLOAT>(cx - cx * c + cy * s), static_cast<FLOAT>(cy - cx * s - cy * c)};
}

// The drawing itself, inside `box` (logical units; its top may lie above or below its bottom).
inline void DrawInBox(HDC dc, const RECT& b, bool ovals, bool text) {
  auto x = [&](double f) { return static_cast<int>(std::lround(b.left + f * (b.right - b.left))); };
  auto y = [&](double f) { return static_cast<int>(std::lround(b.top + f * (b.bottom - b.top))); };
  const int unit = std::abs(b.right - b.left) / 40;  // a pen's width, in logical units
  LOGBRUSH lb{BS_SOLID, RGB(0, 0, 160), 0};
  HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, unit, &lb, 0, nullptr);
  HPEN thick = CreatePen(PS_SOLID, unit / 2, RGB(160, 0, 0));
  HBRUSH orange = CreateSolidBrush(RGB(240, 140, 0));
  GdiComment(dc, 12, reinterpret_cast<const BYTE*>("EMF+\x01\x40\x00\x00\x0C\x00\x00\x00"));
  HGDIOBJ old_pen = SelectObject(dc, wide);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  Rectangle(dc, x(0.05), y(0.03), x(0.6), y(0.25));
  SelectObject(dc, GetStockObject(DKGRAY_BRUSH));
  const POINT star[] = {{x(0.8), y(0.03)}, {x(0.95), y(0.25)}, {x(0.65), y(0.1)}, {x(0.95), y(0.1)}, {x(0.65), y(0.25)}};
  if (ovals)
    Ellipse(dc, x(0.65), y(0.03), x(0.95), y(0.25));
  else
    Polygon(dc, star, 5);
  SelectObject(dc, thick);
  SelectObject(dc, orange);
  if (ovals) Pie(dc, x(0.05), y(0.3), x(0.45), y(0.55), x(0.45), y(0.3), x(0.05), y(0.3));
  SaveDC(dc);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  IntersectClipRect(dc, x(0.5), y(0.3), x(0.95), y(0.45));
  if (ovals)
    RoundRect(dc, x(0.5), y(0.3), x(0.95), y(0.55), x(0.1) - x(0), y(0.1) - y(0));
  else
    Rectangle(dc, x(0.5), y(0.3), x(0.95), y(0.55));
  RestoreDC(dc, -1);
  SelectObject(dc, wide);
  const POINT curve[] = {{x(0.05), y(0.6)}, {x(0.3), y(0.5)}, {x(0.6), y(0.8)}, {x(0.95), y(0.6)}};
  PolyBezier(dc, curve, 4);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, x(0.05), y(0.66), x(0.3), y(0.72));
  for (int i = 0; i < 9; ++i) SetPixelV(dc, x(0.5 + 0.01 * i), y(0.7), RGB(200, 0, 0));
  if (text) {
    LOGFONTW lf{};
    lf.lfHeight = -std::abs(y(0.07) - y(0));
    lf.lfWeight = FW_BOLD;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    lstrcpynW(lf.lfFaceName, kTextFaceLatin, LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 96, 0));
    TextAt(dc, x(0.05), y(0.8), 0, nullptr, L"Ma\u00DFstab");
    SelectObject(dc, old_font);
    DeleteObject(font);
  }
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(wide);
  DeleteObject(thick);
  DeleteObject(orange);
}

// One way of placing the drawing: a mapping mode with its window and viewport, then a world
// transform (none for a turn of 0 and the identity). Pages without a world transform are drawn in
// the compatible graphics mode, where text stays upright whichever way the mapping runs; the others
// in the advanced mode. Wine's GDI draws ellipses, pies and rounded rectangles under a turn or shear
// as if unturned (it maps only their box's corners), so those pages draw polygons in their place.
struct MappedPage {
  const char* name;
  int mode;
  SIZE window, viewport;        // extents for the scalable modes (0: as the mode sets them)
  POINT viewport_origin;
  RECT on_device;               // where the drawing's box lies on the page before the world transform
  double turn;                  // degrees, about the box's centre
  XFORM also;                   // then multiplied in from the left (identity for none)
  bool ovals;                   // an ellipse, a pie and a rounded rectangle
  bool text;                    // a line of text
};

inline constexpr XFORM kIdentity{1, 0, 0, 1, 0, 0};

inline constexpr MappedPage kMappedPages[] = {
    {"mm_text_origin", MM_TEXT, {0, 0}, {0, 0}, {25, 30}, {10, 10, 280, 430}, 0, kIdentity, true, true},
    {"mm_lometric", MM_LOMETRIC, {0, 0}, {0, 0}, {0, 0}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"mm_himetric", MM_HIMETRIC, {0, 0}, {0, 0}, {0, 0}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"mm_loenglish", MM_LOENGLISH, {0, 0}, {0, 0}, {0, 0}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"mm_hienglish", MM_HIENGLISH, {0, 0}, {0, 0}, {0, 0}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"mm_twips", MM_TWIPS, {0, 0}, {0, 0}, {0, 0}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    // The viewport asks for twice as much in y as in x: the isotropic mode shrinks it to match.
    {"mm_isotropic", MM_ISOTROPIC, {1000, 1000}, {280, -560}, {10, 440}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"mm_anisotropic", MM_ANISOTROPIC, {1440, 2000}, {280, 430}, {10, 10}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"turned_30", MM_TEXT, {0, 0}, {0, 0}, {0, 0}, {45, 95, 255, 355}, 30, kIdentity, false, false},
    {"turned_90_lometric", MM_LOMETRIC, {0, 0}, {0, 0}, {0, 0}, {20, 90, 280, 360}, 90, kIdentity, false, false},
    {"scaled", MM_TEXT, {0, 0}, {0, 0}, {0, 0}, {10, 10, 200, 300}, 0, XFORM{1.4f, 0, 0, 1.4f, 5, 8}, true, true},
    {"sheared", MM_TEXT, {0, 0}, {0, 0}, {0, 0}, {10, 10, 200, 420}, 0, XFORM{1, 0, 0.4f, 1, 0, 0}, false, false},
};

// Sets up the page's mapping, draws it, and leaves the device context as it found it.
inline void DrawMappedPage(HDC dc, const MappedPage& page) {
  const int saved = SaveDC(dc);
  const bool world = page.turn != 0 || std::memcmp(&page.also, &kIdentity, sizeof kIdentity) != 0;
  if (world) SetGraphicsMode(dc, GM_ADVANCED);
  SetMapMode(dc, page.mode);
  if (page.window.cx) SetWindowExtEx(dc, page.window.cx, page.window.cy, nullptr);
  if (page.viewport.cx) SetViewportExtEx(dc, page.viewport.cx, page.viewport.cy, nullptr);
  // Scaled once more by halves, back to the same extents.
  if (page.mode == MM_ANISOTROPIC) {
    ScaleViewportExtEx(dc, 1, 2, 1, 2, nullptr);
    ScaleWindowExtEx(dc, 1, 2, 1, 2, nullptr);
  }
  SetViewportOrgEx(dc, page.viewport_origin.x, page.viewport_origin.y, nullptr);
  const RECT box = LogicalBox(dc, page.on_device);
  if (page.turn != 0) {
    const XFORM turn = TurnAbout(page.turn, (box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0);
    SetWorldTransform(dc, &turn);
  }
  if (world) ModifyWorldTransform(dc, &page.also, MWT_LEFTMULTIPLY);
  DrawInBox(dc, box, page.ovals, page.text);
  RestoreDC(dc, saved);
}

}  // namespace driver_test

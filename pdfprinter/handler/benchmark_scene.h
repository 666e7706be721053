// The vector scene of the PDF benchmarks: pages of paths (polylines, curves and filled
// rectangles in changing colours and widths), in points with the origin at the top left, made by
// a 32-bit linear congruential generator that pdf_benchmark_cairo.py repeats for cairo.
#pragma once

#include <windows.h>

namespace benchmark_scene {

constexpr int kPages = 1000;
constexpr int kPaths = 200;

enum Kind { ScenePolyline = 0, SceneCurve = 1, SceneRect = 2 };

struct ScenePath {
  Kind kind;
  COLORREF color;
  double width;       // of the line, for polylines and curves
  double x[4], y[4];  // the points; a rectangle's top left is the first
  double w = 0, h = 0;  // a rectangle's size
};

inline ScenePath MakePath(int page, int i) {
  unsigned state = static_cast<unsigned>(page * 1000 + i);
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  auto unit = [&next] { return (next() & 0xFFFF) / 65535.0; };
  ScenePath p;
  p.kind = static_cast<Kind>(i % 3);
  const unsigned red = next() & 255, green = next() & 255, blue = next() & 255;
  p.color = RGB(red, green, blue);
  p.width = 0.5 + 3.5 * unit();
  for (int k = 0; k < 4; ++k) {
    p.x[k] = 20 + 572 * unit();
    p.y[k] = 20 + 752 * unit();
  }
  if (p.kind == SceneRect) {
    p.w = 10 + 60 * unit();
    p.h = 10 + 60 * unit();
  }
  return p;
}

}  // namespace benchmark_scene

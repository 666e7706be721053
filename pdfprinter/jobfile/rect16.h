// Rectangles and points with 16-bit coordinates, as job-file records store them, and their
// conversions to the 32-bit RECT and POINT of the Windows interfaces. Plain value operations: no
// allocation, no failure. Conversions to 16 bits keep the low 16 bits, as the records do.
#pragma once

#include <windows.h>

#include <cstdint>

#pragma pack(push, 1)
struct Rect16 {
  std::int16_t left, top, right, bottom;
};
struct Point16 {
  std::int16_t x, y;
};
#pragma pack(pop)
static_assert(sizeof(Rect16) == 8 && sizeof(Point16) == 4, "record layouts");

// The start of a bounding rectangle that every point widens.
constexpr Rect16 kEmptyBoundsRect16 = {32767, 32767, -32768, -32768};

void Point16ToPoint(const Point16& in, POINT* out);
void PointToPoint16(const POINT& in, Point16* out);
void RectToRect16(const RECT& in, Rect16* out, int normalise);
void Rect16ToRect(const Rect16& in, RECT* out);
inline RECT ToRect(const Rect16& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
void NormalizeRect16(Rect16* rect);
Rect16* InflateRect16(Rect16* rect, int dx, int dy);
Rect16* OffsetRect16(Rect16* rect, int dx, int dy);
// 1 when the overlap is not empty; without an out rectangle a pure overlap test.
int IntersectRect16(const Rect16& a, const Rect16& b, Rect16* out);
void UnionRect16(const Rect16& a, const Rect16& b, Rect16* out);
void ExtendRect16(const Point16& point, Rect16* rect);

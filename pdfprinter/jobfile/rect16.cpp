/*
 * Converts points and rectangles between the 16-bit and 32-bit forms and does the arithmetic on
 * the 16-bit one. Results that can leave the 16-bit range pass through Low16 and wrap instead of
 * clamping: a right edge of 32767 moved by 1 becomes -32768. The minimum and maximum operations
 * pick among existing coordinates and cannot overflow.
 */
#include "jobfile/rect16.h"

#include <algorithm>

namespace {

// The low 16 bits, as a signed value (two's complement, as the records store them).
std::int16_t Low16(long value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF)); }

}  // namespace

void Point16ToPoint(const Point16& in, POINT* out) {
  out->x = in.x;
  out->y = in.y;
}

void PointToPoint16(const POINT& in, Point16* out) {
  out->x = Low16(in.x);
  out->y = Low16(in.y);
}

void RectToRect16(const RECT& in, Rect16* out, int normalise) {
  out->left = Low16(in.left);
  out->top = Low16(in.top);
  out->right = Low16(in.right);
  out->bottom = Low16(in.bottom);
  // Must follow the truncation, which can itself reverse the edges: left 0 and right 40000 become
  // 0 and -25536 and are then swapped.
  if (normalise) NormalizeRect16(out);
}

void Rect16ToRect(const Rect16& in, RECT* out) {
  out->left = in.left;
  out->top = in.top;
  out->right = in.right;
  out->bottom = in.bottom;
}

void NormalizeRect16(Rect16* rect) {
  if (rect->right < rect->left) std::swap(rect->left, rect->right);
  if (rect->bottom < rect->top) std::swap(rect->top, rect->bottom);
}

// Negative amounts shrink, and nothing stops the edges from crossing: 0 to 10 shrunk by 6 becomes
// 6 to 4.
Rect16* InflateRect16(Rect16* rect, int dx, int dy) {
  rect->left = Low16(rect->left - dx);
  rect->top = Low16(rect->top - dy);
  rect->right = Low16(rect->right + dx);
  rect->bottom = Low16(rect->bottom + dy);
  return rect;
}

Rect16* OffsetRect16(Rect16* rect, int dx, int dy) {
  rect->left = Low16(rect->left + dx);
  rect->top = Low16(rect->top + dy);
  rect->right = Low16(rect->right + dx);
  rect->bottom = Low16(rect->bottom + dy);
  return rect;
}

int IntersectRect16(const Rect16& a, const Rect16& b, Rect16* out) {
  Rect16 scratch;
  Rect16* r = out ? out : &scratch;
  r->left = std::max(a.left, b.left);
  r->top = std::max(a.top, b.top);
  r->right = std::min(a.right, b.right);
  r->bottom = std::min(a.bottom, b.bottom);
  // Strict comparisons make right and bottom exclusive. The out rectangle is filled even when the
  // result is 0, and its edges may then be crossed.
  return r->left < r->right && r->top < r->bottom;
}

void UnionRect16(const Rect16& a, const Rect16& b, Rect16* out) {
  // Complete before the store, so out may be a or b.
  const Rect16 r = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
  *out = r;
}

// The point lands on the edge itself, so a single point gives a rectangle that IntersectRect16
// counts as empty.
void ExtendRect16(const Point16& point, Rect16* rect) {
  rect->left = std::min(rect->left, point.x);
  rect->top = std::min(rect->top, point.y);
  rect->right = std::max(rect->right, point.x);
  rect->bottom = std::max(rect->bottom, point.y);
}

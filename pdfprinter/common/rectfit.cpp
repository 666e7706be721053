// Rectangle arithmetic of the page preview: adding offsets, rotating a point, fitting keeping the aspect ratio.
#include "common/rectfit.h"

#include <cmath>

// `add` holds four separate shifts, so a pair such as left 5 and right -5 shrinks the rectangle
// instead of moving it.
void OffsetRect4(RECT* rect, const RECT& add) {
  rect->left += add.left;
  rect->top += add.top;
  rect->right += add.right;
  rect->bottom += add.bottom;
}

// With y growing downward, a positive angle turns the point counterclockwise on screen: (10, 0)
// about (0, 0) by a quarter turn gives (0, -10).
void RotatePoint(POINT* out, POINT point, double angle, int cx, int cy) {
  double dx = point.x - cx, dy = point.y - cy;
  double s = std::sin(angle), c = std::cos(angle);
  out->x = cx + static_cast<LONG>(std::trunc(dy * s + dx * c));
  out->y = cy + static_cast<LONG>(std::trunc(dy * c - dx * s));
}

void FitRectToWidth(const RECT& frame, RECT* rect) {
  int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  int h = MulDiv(fw, rect->bottom - rect->top, rect->right - rect->left);
  int top = frame.top + (fh - h) / 2;
  *rect = RECT{frame.left, top, frame.right, top + h};
}

void FitRectToHeight(const RECT& frame, RECT* rect) {
  int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  int w = MulDiv(rect->right - rect->left, fh, rect->bottom - rect->top);
  int left = frame.left + (fw - w) / 2;
  *rect = RECT{left, frame.top, left + w, frame.bottom};
}

void FitRectKeepAspect(const RECT& frame, RECT* rect) {
  // An empty rectangle has no aspect ratio; it would divide by zero.
  if (rect->right == rect->left || rect->bottom == rect->top) return;
  RECT c = *rect;
  // The longer side is fitted first, and the other one takes over if the result leaves the frame.
  // A 400x300 rectangle in a 200x100 frame first becomes 200x150, which is too high, and then
  // 133x100.
  if (c.right - c.left > c.bottom - c.top) {
    FitRectToWidth(frame, &c);
    if (c.bottom - c.top > frame.bottom - frame.top) FitRectToHeight(frame, &c);
  } else {
    FitRectToHeight(frame, &c);
    if (c.right - c.left > frame.right - frame.left) FitRectToWidth(frame, &c);
  }
  *rect = c;
}

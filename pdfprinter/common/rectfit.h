// Rectangle arithmetic of the page preview: adding offsets, rotating a point, fitting keeping the aspect ratio.
#pragma once
#include <windows.h>

// Adds each of the four values of `add` to `rect`.
void OffsetRect4(RECT* rect, const RECT& add);
// `point` rotated by `angle` radians about (cx, cy), each coordinate cut toward zero.
void RotatePoint(POINT* out, POINT point, double angle, int cx, int cy);
// The two steps of FitRectKeepAspect: full frame width (height centred), full frame height (width centred).
void FitRectToWidth(const RECT& frame, RECT* rect);
void FitRectToHeight(const RECT& frame, RECT* rect);
// The largest rectangle of rect's aspect ratio centred in the frame, stored in rect.
void FitRectKeepAspect(const RECT& frame, RECT* rect);

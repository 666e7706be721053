// What a device context is and which printer escapes it answers (both builds).
#pragma once
#include <windows.h>

// 1 when the context, or a 1 x 1 bitmap made for it, has more than one bit per pixel, or the
// context more than two colours.
int IsColorDC(HDC dc);
int IsMemoryDC(HDC dc);
// 1 for a memory context of one bit per pixel, or whose selected bitmap has one bit per pixel.
int IsMonochromeMemoryDC(HDC dc);
// 1 when the old or the extended escape call, asked whether it supports `escape`, answers above 0.
int QueryEscapeSupport(HDC dc, int escape);
// The PostScript pass-through escape; 0 for a null context.
int SupportsPostScriptPassthrough(HDC dc);
int SupportsClipToPath(HDC dc);

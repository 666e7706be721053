/*
 * Draws page decorations with plain GDI calls in the pixel coordinates of the device context it is
 * given. The three functions share no state and need no order between them. Each derives its
 * geometry from the rectangle passed in, whose right and bottom edges are exclusive as usual in
 * GDI. Only the focus frame needs a window, for its client area and background brush.
 */
#include "handler/printing/sheet_frames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/gdi.h"

void DrawPageFrame(HDC dc, const RECT& r, int fill) {
  const int c = kPageCorner;
  gdi::Selection pen(dc, GetStockObject(BLACK_PEN));
  gdi::Selection brush(dc, GetStockObject(fill ? WHITE_BRUSH : NULL_BRUSH));
  // The last pixel row and column lie at bottom - 1 and right - 1. A page {20, 20, 120, 220} runs
  // down to (119, 219), and its right edge stops at (119, 29), where the fold begins.
  const POINT outline[7] = {{r.left, r.top},           {r.left, r.bottom - 1},      {r.right - 1, r.bottom - 1},
                            {r.right - 1, r.top + c - 1}, {r.right - c, r.top + c - 1}, {r.right - c, r.top},
                            {r.left, r.top}};
  Polygon(dc, outline, 7);
  const POINT fold[3] = {{r.right - c, r.top}, {r.right - c, r.top + c - 1}, {r.right - 1, r.top + c - 1}};
  {
    // The fold is white even when the page itself is not filled.
    gdi::Selection white(dc, GetStockObject(WHITE_BRUSH));
    Polygon(dc, fold, 3);
  }
  // The corner cut off the sheet shows what lies behind the page.
  const POINT cut[3] = {{r.right - c + 1, r.top}, {r.right, r.top}, {r.right, r.top + c - 1}};
  gdi::Region corner(CreatePolygonRgn(cut, 3, ALTERNATE));
  if (corner) FillRgn(dc, corner.get(), GetSysColorBrush(COLOR_BTNFACE));
}

void DrawSamplePage(HDC dc, const RECT& r, int index, const char* face) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  const int b = width / 10, d = height / 10;
  const int s = (height - 2 * d) / 14;
  // A page less than 16 pixels high gives a pitch of 0, with which the loop below would never
  // advance.
  if (s > 0) {
    gdi::Pen grey(CreatePen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80)));
    gdi::Selection chosen(dc, grey.get());
    for (int y = r.top + d; y < r.bottom - d; y += s) {
      MoveToEx(dc, r.left + b, y, nullptr);
      LineTo(dc, r.right - b, y);
    }
  }
  LOGFONTA font = {};
  // Nine points in device pixels, 12 at 96 dpi, is the smallest text height. Half the line pitch
  // replaces it once larger: a pitch of 27 gives 13 pixels and moves the label down by 3.
  const int points = MulDiv(GetDeviceCaps(dc, LOGPIXELSY), 9, 72);
  int shift = 0;
  font.lfHeight = -points;
  if (s / 2 > points) {
    font.lfHeight = -(s / 2);
    shift = s / 8;
  }
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = PROOF_QUALITY;
  if (face) std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  gdi::Font label_font(CreateFontIndirectA(&font));
  gdi::Selection chosen_font(dc, label_font.get());
  char number[16];
  std::snprintf(number, sizeof number, "%d", index + 1);
  SIZE text = {};
  // Measured with the label font already selected, because the label's size follows from the text.
  GetTextExtentPoint32A(dc, number, static_cast<int>(std::strlen(number)), &text);
  RECT label = {r.left + b, r.top + d + shift, r.left + b + text.cx * 7 / 4, r.top + d + shift + text.cy * 11 / 8};
  {
    gdi::Selection pen(dc, GetStockObject(BLACK_PEN));
    gdi::Selection brush(dc, GetStockObject(BLACK_BRUSH));
    RoundRect(dc, label.left, label.top, label.right, label.bottom, 3, 3);
  }
  const COLORREF old_colour = SetTextColor(dc, RGB(255, 255, 255));
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, number, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetBkMode(dc, old_mode);
  SetTextColor(dc, old_colour);
}

RECT DrawFocusFrame(HWND window, HDC given, const RECT& sheet, int focused) {
  RECT frame = {};
  if (IsRectEmpty(&sheet)) return frame;
  RECT client = {};
  GetClientRect(window, &client);
  RECT grown = sheet;
  InflateRect(&grown, 10, 10);
  IntersectRect(&frame, &grown, &client);
  if (IsRectEmpty(&frame)) return frame;
  gdi::WindowDC own(given ? nullptr : window);
  HDC dc = given ? given : own.get();
  if (!dc) return frame;
  // The caller may go on using this context, so the clipping set below must not outlast the call.
  const int saved = SaveDC(dc);
  RECT inside = {};
  IntersectRect(&inside, &client, &sheet);
  ExcludeClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
  HBRUSH background = reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND));
  if (!background) background = GetSysColorBrush(COLOR_BTNFACE);
  // Outlined only: an old frame goes, and whatever the display drew between frame and sheet stays.
  FrameRect(dc, &frame, background);
  // DrawFocusRect inverts pixels, so a second call on the same rectangle would remove the dots;
  // outlining with the background first gives it a known start.
  if (focused) DrawFocusRect(dc, &frame);
  RestoreDC(dc, saved);
  return frame;
}

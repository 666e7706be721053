// Measuring a window's text and fitting the window to it (8-bit build).
#include "common/textfit.h"

#include "base/gdi.h"
#include "common/strings.h"
#include "common/wndplace.h"

// Measures a window's caption in its own font and sets the window's width to match, height
// unchanged. A null window or missing DC yields a zero size.
void GetWindowTextExtent(HWND window, SIZE* size) {
  *size = SIZE{};
  if (!window) return;
  char text[260] = {};
  GetWindowTextA(window, text, 260);
  StripMenuAccelerator(text);
  gdi::WindowDC dc(window);
  if (!dc.get()) return;
  // A fresh DC holds the system font, so measuring without this selection would give the wrong
  // width.
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0));
  gdi::Selection selected(dc.get(), font);
  GetTextExtentPoint32A(dc.get(), text, lstrlenA(text), size);
}

void GetWindowTextSize(SIZE* size, HWND window) { GetWindowTextExtent(window, size); }

void FitControlToText(HWND window, int margin, int anchor, int shrink) {
  if (!window) return;
  SIZE text;
  GetWindowTextExtent(window, &text);
  RECT r;
  GetChildRect(GetParent(window), window, &r);
  int width = r.right - r.left, wanted = margin + text.cx;
  if (wanted == width) return;
  if (wanted < width) {
    if (!shrink) return;
    // Invalidated before shrinking, while the client area still has its old width; growth is
    // invalidated after the move, to cover the new width.
    InvalidateRect(window, nullptr, TRUE);
  }
  int x;
  switch (anchor) {
    case -1: x = r.left; break;
    // Keeps the centre: left 100, width 80, wanted 50 gives 100 + 40 - 25 = 115.
    case 0: x = r.left + width / 2 - wanted / 2; break;
    case 1: x = r.right - wanted; break;
    default: return;
  }
  SetWindowPos(window, nullptr, x, r.top, wanted, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (wanted > width) InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

void FitWndToText(HWND window, int margin, int anchor, int shrink) { FitControlToText(window, margin, anchor, shrink); }

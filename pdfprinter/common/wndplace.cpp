// Rectangles, and placing, sizing and redrawing single windows and finding dialogs (both builds).
#include "common/wndplace.h"

#include <tchar.h>

#include <cstdarg>

#include "base/gdi.h"
#include "common/strconv.h"

// Works out rectangles and applies them to windows. GrowWindow and MoveChildBy measure the window
// first and then come here, where the change joins the caller's deferred batch or takes effect at
// once. If DeferWindowPos fails, *defer becomes null and later calls with it position directly.
// Centring works in screen coordinates and converts to the parent's client area only at the end.
void PositionWindow(HWND window, int x, int y, int width, int height, UINT flags, HDWP* defer) {
  flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  if (defer && *defer) {
    *defer = DeferWindowPos(*defer, window, nullptr, x, y, width, height, flags);
  } else {
    SetWindowPos(window, nullptr, x, y, width, height, flags);
  }
}

void NormalizeRect(RECT* rect) {
  if (rect->left > rect->right) {
    const LONG t = rect->left;
    rect->left = rect->right;
    rect->right = t;
  }
  if (rect->top > rect->bottom) {
    const LONG t = rect->top;
    rect->top = rect->bottom;
    rect->bottom = t;
  }
}

void FitRect(const RECT& source, const RECT& target, int centre, RECT* result) {
  // The products below are formed in 64 bits, so large rectangles do not overflow them.
  const long long sw = source.right - source.left, sh = source.bottom - source.top;
  const long long tw = target.right - target.left, th = target.bottom - target.top;
  long long w = 0, h = 0;
  // Compared as cross products, so that the smaller ratio is chosen and the sizes cut exactly.
  if (sw > 0 && sh > 0) {
    // Tests tw / sw <= th / sh without dividing. For 200 x 100 in 100 x 100, 10000 <= 20000 holds,
    // so the width is 100 and the height 100 * 100 / 200 = 50. An empty source skips this and
    // gives an empty result.
    if (tw * sh <= th * sw) {
      w = tw;
      h = sh * tw / sw;
    } else {
      w = sw * th / sh;
      h = th;
    }
  }
  result->left = target.left;
  result->top = target.top;
  if (centre) {
    result->left += static_cast<LONG>((tw - w) / 2);
    result->top += static_cast<LONG>((th - h) / 2);
  }
  result->right = result->left + static_cast<LONG>(w);
  result->bottom = result->top + static_cast<LONG>(h);
}

void GetWorkArea(RECT* rect) {
  if (SystemParametersInfo(SPI_GETWORKAREA, 0, rect, 0)) return;
  *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void CenterRect(RECT* rect, const RECT* reference) {
  // Declared outside the branch because reference may point to it until the end.
  RECT area;
  if (!reference) {
    GetWorkArea(&area);
    reference = &area;
  }
  const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
  // Each size is halved on its own, so odd sizes round differently from halving the difference: 33
  // in 100 starts at 50 - 16 = 34, not 33.
  rect->left = reference->left + (reference->right - reference->left) / 2 - w / 2;
  rect->top = reference->top + (reference->bottom - reference->top) / 2 - h / 2;
  rect->right = rect->left + w;
  rect->bottom = rect->top + h;
}

void CenterWindow(HWND window, int work_area) {
  if (!window) return;
  RECT own, around;
  GetWindowRect(window, &own);
  HWND parent = GetParent(window);
  if (!work_area && parent && GetWindowRect(parent, &around)) {
    CenterRect(&own, &around);
  } else {
    CenterRect(&own, nullptr);
  }
  // A child window is placed in its parent's client coordinates, an owned window on the screen.
  if (parent && (GetWindowLong(window, GWL_STYLE) & WS_CHILD)) {
    // This must follow the centring, which needs both rectangles in screen coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&own), 2);
  }
  SetWindowPos(window, nullptr, own.left, own.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GetChildRect(HWND parent, HWND child, RECT* rect) {
  *rect = RECT{};
  if (!parent || !child || !GetWindowRect(child, rect)) return;
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(rect), 2);
}

void ScreenToClientRect(HWND window, RECT* rect) {
  if (!window) return;
  // The four fields of a RECT lie in memory as two points, so each corner is converted in place.
  ScreenToClient(window, reinterpret_cast<POINT*>(&rect->left));
  ScreenToClient(window, reinterpret_cast<POINT*>(&rect->right));
}

void GrowWindow(HWND window, int dx, int dy, HDWP* defer) {
  if (!window) return;
  RECT r;
  // Reads the present size, so growing the same window twice within one open batch does not add
  // up.
  GetWindowRect(window, &r);
  PositionWindow(window, 0, 0, r.right - r.left + dx, r.bottom - r.top + dy, SWP_NOMOVE, defer);
  InvalidateRect(window, nullptr, TRUE);
}

void MoveChildBy(HWND window, int dx, int dy, HDWP* defer) {
  if (!window) return;
  RECT r;
  GetChildRect(GetParent(window), window, &r);
  PositionWindow(window, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE, defer);
  InvalidateRect(window, nullptr, TRUE);
}

void RedrawWindowFrame(HWND window) {
  if (!window) return;
  // RDW_UPDATENOW makes the window paint before the call returns, frame included.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

int PaintClassBackground(HWND window) {
  if (!window) return 0;
  // The class may hold a system colour index plus one instead of a real brush; FillRect accepts
  // both. Null means that the class has no background to paint.
  HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtr(window, GCLP_HBRBACKGROUND));
  if (!brush) return 0;
  gdi::WindowDC dc(window);
  if (!dc.get()) return 0;
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc.get(), &client, brush);
  return 1;
}

int IsWindowAncestor(HWND ancestor, HWND window) {
  if (!ancestor) return 0;
  // The walk starts at the window itself, which therefore counts as its own ancestor, and
  // GetParent also climbs from an owned popup to its owner.
  for (HWND w = window; w; w = GetParent(w)) {
    if (w == ancestor) return 1;
  }
  return 0;
}

void ShowAndEnable(HWND window, int flag) {
  if (!window) return;
  ShowWindow(window, flag ? SW_SHOW : SW_HIDE);
  EnableWindow(window, flag ? TRUE : FALSE);
}

HWND FindDialogByTitle(const TCHAR* prefix) {
  // #32770 is the system's dialog class; without a top-level window of that class the search ends
  // early.
  if (!prefix || !FindWindow(TEXT("#32770"), nullptr)) return nullptr;
  const int length = lstrlen(prefix);
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    TCHAR title[128];
    const int n = GetWindowText(w, title, 128);
    // The length test keeps the comparison inside the title. Case is ignored, so "print" matches
    // "Printing page 1", and the topmost match in Z order wins.
    if (n >= length &&
        CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, title, length, prefix, length) == CSTR_EQUAL) {
      return w;
    }
  }
  return nullptr;
}

void FormatWindowText(HWND window, ...) {
  va_list args;
  va_start(args, window);
  FormatWindowTextV(window, args);
  va_end(args);
}

void FormatWindowTextV(HWND window, va_list args) {
  if (!window) return;
  TCHAR format[256];
  // The window's current text is the format, so the arguments must match its placeholders. The
  // result replaces it, and a second call finds no placeholders left to fill.
  GetWindowText(window, format, 256);
  // Formatted bounded, then cut where a character ends: long inserts never run past the text.
  TCHAR formatted[1025];
  const int n = _vsntprintf(formatted, 1024, format, args);
  // On truncation _vsntprintf returns a negative value and writes no terminator, nor does it at
  // exactly 1024 characters; the extra element leaves room to add one.
  formatted[n < 0 ? 1024 : n] = 0;
  TCHAR text[256];
  TStrCopyBounded(text, 256, formatted);
  SetWindowText(window, text);
}

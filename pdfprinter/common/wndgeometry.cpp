// Moving, sizing, showing and measuring single windows of the hand-laid-out windows (8-bit build).
#include "common/wndgeometry.h"

#include <commctrl.h>
#include <prsht.h>

#include <vector>

#include "base/gdi.h"
#include "common/wndplace.h"

// Changes one window at a time through PositionWindow, which either queues the change in a
// deferred batch or applies it at once, and then invalidates the window. Coordinates are those
// SetWindowPos expects: the parent's client area for a child, the screen otherwise. The measuring
// functions read the current state of the window, so changes still waiting in a batch do not show
// in their results.
void SetWndRect(HWND window, const RECT& rect, HDWP* defer) {
  SetWndPosSize(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, defer);
}

void SetWndPosSize(HWND window, int x, int y, int width, int height, HDWP* defer) {
  if (!window) return;
  PositionWindow(window, x, y, width, height, 0, defer);
  InvalidateRect(window, nullptr, TRUE);
}

void MoveWnd(HWND window, int x, int y, HDWP* defer) {
  if (!window) return;
  PositionWindow(window, x, y, 0, 0, SWP_NOSIZE, defer);
  InvalidateRect(window, nullptr, TRUE);
}

void SizeWnd(HWND window, int width, int height, HDWP* defer) {
  if (!window) return;
  PositionWindow(window, 0, 0, width, height, SWP_NOMOVE, defer);
  InvalidateRect(window, nullptr, TRUE);
}

void MoveWndOrAccumulate(HWND window, int step, int* offset) {
  if (!window || !offset) return;
  // A run of calls shares one offset: a disabled window with step -25 stays put, and an enabled
  // one at top 100 then moves to 75.
  if (!IsWindowEnabled(window)) {
    *offset += step;
    return;
  }
  RECT r;
  GetWindowRectInParent(window, &r);
  MoveWnd(window, r.left, r.top + *offset);
}

void MoveWndOffscreen(HWND window) {
  if (!window) return;
  RECT r;
  GetWindowRect(window, &r);
  // A 20 x 40 window goes to (-21, -41), so its right and bottom edges end at -1.
  SetWindowPos(window, nullptr, -(r.right - r.left + 1), -(r.bottom - r.top + 1), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowWnd(HWND window, int show, int enable) {
  if (!window) return;
  // SW_SHOWNORMAL would restore a maximised window to its normal size, hence the IsZoomed test.
  ShowWindow(window, show ? (IsZoomed(window) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL) : SW_HIDE);
  EnableWindow(window, (enable < 0 ? show : enable) != 0);
}

int GetWindowRectInParent(HWND window, RECT* rect) {
  *rect = RECT{};
  if (!window || !GetWindowRect(window, rect)) return 0;
  HWND parent = GetParent(window);
  if (!parent) return 0;
  // The count of 2 maps both corners of the rectangle in one call.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(rect), 2);
  return 1;
}

void GetNonClientSize(SIZE* size, HWND window) {
  *size = SIZE{};
  if (!window) return;
  RECT w, c;
  GetWindowRect(window, &w);
  GetClientRect(window, &c);
  size->cx = (w.right - w.left) - (c.right - c.left);
  size->cy = (w.bottom - w.top) - (c.bottom - c.top);
}

void GetWrappedTextRect(HWND window, RECT* rect) {
  *rect = RECT{};
  if (!window) return;
  GetWindowRect(window, rect);
  CString text = GetWndText(window);
  gdi::WindowDC dc(window);
  if (!dc.get()) return;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0));
  // Only the width matters on input; DT_CALCRECT draws nothing and sets the bottom to the height
  // of the wrapped lines.
  RECT calc{0, 0, rect->right - rect->left, 0};
  {
    gdi::Selection selected(dc.get(), font);
    DrawTextA(dc.get(), text, -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  }
  rect->bottom = rect->top + (calc.bottom - calc.top);
}

CString GetWndText(HWND window) {
  if (!window) return CString();
  int length = GetWindowTextLengthA(window);
  // The extra character holds the terminator, which the length leaves out.
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(window, text.data(), length + 1);
  return CString(text.data());
}

int GrowPropertyPages(HWND sheet, int dx, int dy) {
  if (!sheet) return 0;
  HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  if (!tab) return 0;
  int count = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_INDEXTOHWND, i, 0));
    // A page that has no window yet is skipped, but it still counts in the result.
    if (!page) continue;
    RECT r;
    GetWindowRect(page, &r);
    SizeWnd(page, r.right - r.left + dx, r.bottom - r.top + dy);
  }
  return count;
}

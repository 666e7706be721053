/*
 * Finds the control under a point in two walks over a window's direct children, the static ones
 * last, so that a field wins over a label it overlaps. The point is converted to screen
 * coordinates once, because GetWindowRect reports the controls in those. The tool-tip test builds
 * on this search and fills in its description only on success.
 */
#include "window/dialog_hit.h"

namespace {

bool IsStatic(HWND control) { return (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) != 0; }

// An id of 0xFFFF marks a control nobody refers to (a label); templates store it in 16 or 32 bits.
bool HasId(HWND control) {
  const int id = GetDlgCtrlID(control);
  return id != 0xFFFF && id != -1;
}

bool Holds(HWND w, POINT screen) {
  RECT r;
  // PtInRect leaves out the right and bottom edges: in a rectangle from 10 to 110, x = 109 hits
  // and 110 misses.
  return GetWindowRect(w, &r) && PtInRect(&r, screen);
}

HWND FindChild(HWND window, POINT screen, int include_disabled, bool statics) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!HasId(child)) continue;
    // The style bit, because IsWindowVisible is also false while a parent is hidden.
    if (!(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) continue;
    if (!include_disabled && !IsWindowEnabled(child)) continue;
    if (IsStatic(child) != statics) continue;
    if (Holds(child, screen)) return child;
  }
  return nullptr;
}

}  // namespace

HWND FindDialogChildAt(HWND window, POINT point, int include_disabled) {
  if (!window) return nullptr;
  POINT screen = point;
  ClientToScreen(window, &screen);
  if (HWND found = FindChild(window, screen, include_disabled, false)) return found;
  if (HWND found = FindChild(window, screen, include_disabled, true)) return found;
  if ((GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && Holds(window, screen)) return window;
  return nullptr;
}

int DialogToolHitTest(HWND window, POINT point, TOOLINFOA* tool) {
  HWND control = FindDialogChildAt(window, point, 0);
  if (!control || !tool) return -1;
  const int id = GetDlgCtrlID(control);
  if (id == 0) return -1;
  tool->hwnd = window;
  tool->uId = reinterpret_cast<UINT_PTR>(control);
  // Flags are added to the caller's, so uFlags must be initialised beforehand.
  tool->uFlags |= TTF_IDISHWND;
  if (!(SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) tool->uFlags |= TTF_NOTBUTTON;
  return id;
}

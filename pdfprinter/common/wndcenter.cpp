// Centring a window, or an icon-sized window, in a rectangle (both builds).
#include "common/wndcenter.h"

// Centres by halving the spare space on each axis, then moves the window without changing Z order
// or activation; for a child window, target must be in its parent's client coordinates.
void CenterWindowInRect(HWND window, const RECT& own, const RECT& target) {
  if (!window) return;
  // A window 30 wide in a target from 100 to 200 gets 100 + (100 - 30) / 2 = 135.
  int x = target.left + ((target.right - target.left) - (own.right - own.left)) / 2;
  int y = target.top + ((target.bottom - target.top) - (own.bottom - own.top)) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CenterIconInRect(HWND window, const RECT& target) {
  if (!window) return;
  int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  int x = target.left + ((target.right - target.left) - cx) / 2;
  int y = target.top + ((target.bottom - target.top) - cy) / 2;
  SetWindowPos(window, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Growing and moving the controls of hand-laid-out dialogs, redrawing frames and switching the
// thread's tool tips (8-bit build).
#include "common/wndoffset.h"

#include <commctrl.h>

#include "classlib/tooltip.h"
#include "common/wndplace.h"

// Forwards growing, moving and frame redrawing to wndplace, whose functions ignore a null window,
// so an id without a control changes nothing. The tool-tip switch works on the calling thread's
// own control.
void OffsetDlgItemWnd(HWND window, int dx, int dy, HDWP* defer) { GrowWindow(window, dx, dy, defer); }

void OffsetDlgItemWnd(HWND dialog, int id, int dx, int dy, HDWP* defer) {
  if (!dialog) return;
  GrowWindow(GetDlgItem(dialog, id), dx, dy, defer);
}

int OffsetDlgItemById(HWND dialog, int id, int dx, int dy, HDWP* defer) {
  if (dialog) MoveChildBy(GetDlgItem(dialog, id), dx, dy, defer);
  // The result is a constant and does not tell whether a control was found.
  return 0;
}

int OffsetDlgItemById(HWND control, int dx, int dy, HDWP* defer) {
  MoveChildBy(control, dx, dy, defer);
  return 0;
}

void RedrawWndFrame(HWND window) { RedrawWindowFrame(window); }

void NotifyMainWindow(int activate) {
  HWND tool_tip = classlib::GetThreadToolTip();
  // IsWindow rejects a handle whose window has been destroyed.
  if (tool_tip && IsWindow(tool_tip)) SendMessageA(tool_tip, TTM_ACTIVATE, activate ? TRUE : FALSE, 0);
}

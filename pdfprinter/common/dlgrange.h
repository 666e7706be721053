// Ranges of dialog controls that the settings dialogs show, hide, enable and move together
// (both builds). A range is the control with the first id and the controls that follow it in the
// sibling order up to and including the control with the last id, or to the last sibling when the
// last id is never met; hidden controls belong to it. Coordinates are the dialog's client
// coordinates. A non-null `defer` positions through that deferred batch (the handle is updated
// in place); a null one positions at once. A null dialog is ignored.
#pragma once
#include <windows.h>

// Calls visit(control) for every control of the range while it answers true; true when the
// control with the last id was reached.
template <class Visit>
bool WalkDlgItemRange(HWND dialog, int first, int last, Visit visit) {
  for (HWND control = dialog ? GetDlgItem(dialog, first) : nullptr; control;
       control = GetWindow(control, GW_HWNDNEXT)) {
    if (!visit(control)) return false;
    if (GetDlgCtrlID(control) == last) return true;
  }
  return false;
}

// The union of the visible controls' rectangles; its width. Without a visible control the
// rectangle stays inverted (32767, 32767, -32768, -32768) and the answer is -65535.
int GetDlgItemRangeRect(HWND dialog, int first, int last, RECT* rect);
// Moves every control by (dx, dy); the last id when it was met, else 0.
int OffsetDlgItemRange(HWND dialog, int first, int last, int dx, int dy, HDWP* defer = nullptr);
// Moves the range so that it is centred across `rect` (integer halves), and down by dy.
void CenterDlgItemRangeInRect(HWND dialog, int first, int last, const RECT& rect, int dy, HDWP* defer = nullptr);
// The same across the dialog's client area.
void CenterDlgItemRangeH(HWND dialog, int first, int last, int dy, HDWP* defer = nullptr);
// show > 0 shows, 0 hides, < 0 leaves visibility; enable < 0 takes show's value, and then
// enable >= 0 enables (nonzero) or disables (0).
void ShowDlgItemRange(HWND dialog, int first, int last, int show, int enable);
void EnableDlgItemRange(HWND dialog, int first, int last, int enable);
// Hides and disables the first range and moves the second sideways onto the first's left edge.
void AlignDlgItemRanges(HWND dialog, int first, int last, int first2, int last2);
// Hides and disables the first range and moves the second up into its place; a frame control
// (frame_id nonzero) around them shrinks or grows with it.
void MoveDlgItemRangeBelow(HWND dialog, int frame_id, int first, int last, int first2, int last2);
// Moves one control by (dx, dy).
void OffsetDlgItem(HWND dialog, int id, int dx, int dy, HDWP* defer = nullptr);

// Ranges of dialog controls shown, enabled and moved together (both builds).
#include "common/dlgrange.h"

#include "common/wndplace.h"

namespace {

// The child's rectangle in the dialog's client coordinates.
RECT ChildRect(HWND dialog, HWND child) {
  RECT r;
  GetChildRect(dialog, child, &r);
  return r;
}

// Reads the control's own style bit. IsWindowVisible would also answer false for each control
// while the dialog itself is still hidden.
bool IsVisibleStyle(HWND window) { return (GetWindowLong(window, GWL_STYLE) & WS_VISIBLE) != 0; }

}  // namespace

int GetDlgItemRangeRect(HWND dialog, int first, int last, RECT* rect) {
  // Starts inverted, so the first visible control replaces all four edges.
  RECT u{32767, 32767, -32768, -32768};
  WalkDlgItemRange(dialog, first, last, [&](HWND control) {
    if (IsVisibleStyle(control)) {
      RECT r = ChildRect(dialog, control);
      if (r.left < u.left) u.left = r.left;
      if (r.top < u.top) u.top = r.top;
      if (r.right > u.right) u.right = r.right;
      if (r.bottom > u.bottom) u.bottom = r.bottom;
    }
    return true;
  });
  *rect = u;
  return u.right - u.left;
}

int OffsetDlgItemRange(HWND dialog, int first, int last, int dx, int dy, HDWP* defer) {
  bool met = WalkDlgItemRange(dialog, first, last, [&](HWND control) {
    MoveChildBy(control, dx, dy, defer);
    return true;
  });
  // When the last id is never met, the controls up to the last sibling have been moved all the
  // same, although the answer is 0.
  return met ? last : 0;
}

void CenterDlgItemRangeInRect(HWND dialog, int first, int last, const RECT& rect, int dy, HDWP* defer) {
  RECT range;
  int width = GetDlgItemRangeRect(dialog, first, last, &range);
  // A visible part from 10 to 135 in a rectangle from 0 to 300 gives 0 + 175 / 2 - 10 = 77, so its
  // left edge lands on 87. Hidden controls do not count in the width but move along.
  int dx = rect.left + (rect.right - rect.left - width) / 2 - range.left;
  OffsetDlgItemRange(dialog, first, last, dx, dy, defer);
}

void CenterDlgItemRangeH(HWND dialog, int first, int last, int dy, HDWP* defer) {
  if (!dialog) return;
  RECT client{};
  GetClientRect(dialog, &client);
  CenterDlgItemRangeInRect(dialog, first, last, client, dy, defer);
}

void ShowDlgItemRange(HWND dialog, int first, int last, int show, int enable) {
  // If show is negative as well, enable stays negative and the walk changes nothing.
  if (enable < 0) enable = show;
  WalkDlgItemRange(dialog, first, last, [&](HWND control) {
    if (show >= 0) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
    if (enable >= 0) EnableWindow(control, enable != 0);
    return true;
  });
}

void EnableDlgItemRange(HWND dialog, int first, int last, int enable) {
  ShowDlgItemRange(dialog, first, last, -1, enable);
}

void AlignDlgItemRanges(HWND dialog, int first, int last, int first2, int last2) {
  RECT a, b;
  // Must be measured before the range is hidden, since hidden controls do not count in the
  // rectangle.
  GetDlgItemRangeRect(dialog, first, last, &a);
  ShowDlgItemRange(dialog, first, last, 0, 0);
  GetDlgItemRangeRect(dialog, first2, last2, &b);
  OffsetDlgItemRange(dialog, first2, last2, a.left - b.left, 0);
}

void MoveDlgItemRangeBelow(HWND dialog, int frame_id, int first, int last, int first2, int last2) {
  if (!dialog) return;
  RECT a, b;
  // Both ranges are measured before the first is hidden; afterwards its rectangle would be the
  // inverted one.
  GetDlgItemRangeRect(dialog, first, last, &a);
  GetDlgItemRangeRect(dialog, first2, last2, &b);
  ShowDlgItemRange(dialog, first, last, 0, 0);
  int dy = a.top - b.top;
  HWND frame = frame_id ? GetDlgItem(dialog, frame_id) : nullptr;
  if (frame) {
    RECT f = ChildRect(dialog, frame);
    HWND second = GetDlgItem(dialog, first2);
    RECT p = second ? ChildRect(dialog, second) : RECT{};
    // The top-left corner of the second range's first control decides; PtInRect leaves out the
    // frame's right and bottom edges.
    if (!PtInRect(&f, POINT{p.left, p.top})) {
      // The second range lies outside the frame: the frame ends below the last visible control
      // before the first range, keeping its margin under the first range.
      dy = 0;
      HWND before = GetDlgItem(dialog, first);
      // Walks backwards through the siblings, passing hidden controls, and stops at the frame
      // itself if nothing visible comes earlier.
      while (before && (before = GetWindow(before, GW_HWNDPREV)) != nullptr) {
        if (before == frame || IsVisibleStyle(before)) break;
      }
      if (before) {
        RECT c = ChildRect(dialog, before);
        // With the earlier control's bottom at 115, the frame's at 200, the first range's at 140
        // and the second range's top at 210, dy is 115 + 60 - 210 = -35, plus the edge height.
        if (PtInRect(&f, POINT{c.left, c.top})) dy = c.bottom + (f.bottom - a.bottom) + GetSystemMetrics(SM_CYEDGE) - b.top;
      }
      // Without a usable earlier control, everything moves up by the first range's height: top 120
      // and bottom 140 give -20.
      if (dy == 0) dy = a.top - a.bottom;
    }
    GrowWindow(frame, 0, dy);
  }
  OffsetDlgItemRange(dialog, first2, last2, 0, dy);
}

void OffsetDlgItem(HWND dialog, int id, int dx, int dy, HDWP* defer) {
  if (HWND control = dialog ? GetDlgItem(dialog, id) : nullptr) MoveChildBy(control, dx, dy, defer);
}

// Enabled states of a dialog's controls saved while the dialog is busy (8-bit build).
#include "common/enabledstate.h"

#include "common/dlgrange.h"

namespace {

// Saves the window's enabled state, then sets it; false when the map ran out of memory, which
// ends the walk (the windows already handled stay recorded).
bool SaveAndEnable(HWND window, int enable, CMapHandleToFlag* saved) {
  if (saved && !saved->SetAt(window, IsWindowEnabled(window) ? 1 : 0)) return false;
  EnableWindow(window, enable != 0);
  InvalidateRect(window, nullptr, TRUE);
  if (IsWindowVisible(window)) UpdateWindow(window);
  return true;
}

}  // namespace

void EnableChildWindowsSaved(HWND parent, int enable, CMapHandleToFlag* saved) {
  if (saved) saved->RemoveAll();
  if (!parent) return;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!SaveAndEnable(child, enable, saved)) break;
  }
  UpdateWindow(parent);
}

void RestoreChildWindowsEnabled(const CMapHandleToFlag& saved) {
  for (const auto& [window, enabled] : saved) {
    EnableWindow(window, enabled != 0);
    InvalidateRect(window, nullptr, TRUE);
    if (IsWindowVisible(window)) UpdateWindow(window);
  }
}

void DisableDlgItemRangeSaved(HWND dialog, int first, int last, CMapHandleToFlag* saved) {
  if (saved) saved->RemoveAll();
  if (!dialog) return;
  WalkDlgItemRange(dialog, first, last, [&](HWND control) { return SaveAndEnable(control, 0, saved); });
  UpdateWindow(dialog);
}

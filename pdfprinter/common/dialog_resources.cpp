/*
 * Looks dialogs up in a module's resources and reads their size straight from the template bytes,
 * without creating the dialog, then turns it into pixels with the help of a given window; it also
 * sets a window's icons.
 */
#include "common/dialog_resources.h"

#include <cstring>

int HasDialogResource(HMODULE module, UINT id) {
  return FindResource(module, MAKEINTRESOURCE(id), RT_DIALOG) != nullptr;
}

int GetDialogSize(HMODULE module, UINT id, HWND window, SIZE* size) {
  size->cx = size->cy = 0;
  if (!window) return 0;
  HRSRC found = FindResource(module, MAKEINTRESOURCE(id), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!data) return 0;
  short cx, cy;
  // The extended template keeps its size 8 bytes further on than the classic one.
  const bool extended = data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
  std::memcpy(&cx, data + (extended ? 22 : 14), 2);
  std::memcpy(&cy, data + (extended ? 24 : 16), 2);
  RECT r{0, 0, cx, cy};
  // Templates count in dialog units, which depend on a dialog's font, so the window has to be a
  // dialog; if the mapping fails, the size stays 0 by 0.
  if (!MapDialogRect(window, &r)) return 0;
  size->cx = r.right;
  size->cy = r.bottom;
  return 1;
}

void SetWindowIcons(HWND window, HMODULE module, UINT id) {
  HICON icon = LoadIcon(module, MAKEINTRESOURCE(id));
  SendMessage(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessage(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

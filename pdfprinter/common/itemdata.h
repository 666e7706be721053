// The search by item data that combo boxes and list boxes share (both builds; internal).
#pragma once
#include <windows.h>

// Searches the items after `index` to the end, then from item 0 up to and including `index`;
// the index of the first whose data is `value`, or -1. The messages name the control's kind.
inline int FindItemDataFrom(HWND control, UINT count_message, UINT data_message, int index, LPARAM value) {
  int count = static_cast<int>(SendMessage(control, count_message, 0, 0));
  if (count <= 0) return -1;
  for (int step = 1; step <= count; ++step) {
    int i = ((index + step) % count + count) % count;
    if (SendMessage(control, data_message, static_cast<WPARAM>(i), 0) == value) return i;
  }
  return -1;
}

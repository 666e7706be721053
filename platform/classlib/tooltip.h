// The class library's tool tip of each thread: the tool-tip control the thread's windows share,
// which the thread that creates it records here.
#pragma once

#include <windows.h>

namespace classlib {

inline HWND& ThreadToolTipSlot() {
  thread_local HWND tool_tip = nullptr;
  return tool_tip;
}
// The calling thread's tool-tip control, or null when it has none.
inline HWND GetThreadToolTip() { return ThreadToolTipSlot(); }
inline void SetThreadToolTip(HWND tool_tip) { ThreadToolTipSlot() = tool_tip; }

}  // namespace classlib

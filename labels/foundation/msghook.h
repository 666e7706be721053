// Subclassing of a form's window for chosen messages (the mouse wheel, 522): Before runs ahead of
// the window's previous procedure and may change the message or swallow it (uMsg = 0, the window
// procedure then returns retVal); After runs behind it.
//
// One program-wide table of slots serves every hooked window. Slots 1 to 9 have window procedures
// of their own; the table grows to 18, 36, ... and windows above slot 9 find their slot by handle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class MsgHook {
 public:
  using BeforeHandler = std::function<void(UINT& uMsg, WPARAM& wParam, LPARAM& lParam, LRESULT& retVal)>;
  using AfterHandler = std::function<void(UINT& uMsg, WPARAM& wParam, LPARAM& lParam)>;

  MsgHook();
  ~MsgHook();
  MsgHook(const MsgHook&) = delete;
  MsgHook& operator=(const MsgHook&) = delete;

  // Starts watching the window for the given messages (none given: every message). An object that
  // is hooked already lets its first window go first. Fails, leaving the window as it was, when a
  // message number is given twice or the table cannot grow while a hooked procedure runs.
  bool Hook(HWND hWnd, std::initializer_list<UINT> messages = {});
  bool Hook(HWND hWnd, const std::vector<UINT>& messages);
  void Unhook();

  long SlotIndex() const { return slot_; }

  BeforeHandler Before;
  AfterHandler After;

 private:
  friend struct MsgHookProc;
  long slot_ = 0;
};

// The slot table, for inspection.
struct MsgHookProc {
  static long Slotanzahl();  // the table's top slot number (0 before the first hook)
  static WNDPROC Sammelprozedur();  // the procedure of every slot above 9
  static WNDPROC Slotprozedur(long slot);
};

// Test helpers for the few end-to-end window tests that send real input under Xvfb: the pointer,
// buttons and keys as a user would give them, and a drag that the system's own move loop carries
// out (a press followed by a move that makes a handler start the system drag).
#pragma once

#include <windows.h>

#include <functional>

namespace test {

// Lets window messages run until `done` holds, at most about five seconds: input arrives
// asynchronously.
bool wait_until(const std::function<bool()>& done);
POINT to_screen(HWND window, POINT client);
// The pointer to a point of the screen, as a mouse would move it.
void pointer_to(POINT screen);
// A mouse event (MOUSEEVENTF_...) when `vk` is 0, else the key `vk` down (flags 0) or up
// (KEYEVENTF_KEYUP).
void send_input(DWORD flags, WORD vk = 0);
// A key pressed and released, optionally with a modifier held.
void key_press(WORD vk, WORD with = 0);
// Whether the system's move or size loop runs on this thread.
bool in_move_loop();

// With the left button down at `start` (screen), the pointer moves a little, which is expected to
// start the system's drag; a timer running inside its loop then moves the pointer by (dx, dy)
// from `start` and releases the button. Returns how far the pointer went while the system dragged,
// and whether the system's loop ran at all.
struct SystemDrag {
  POINT moved{};
  bool ran = false;
};
SystemDrag system_drag(POINT start, int dx, int dy);

}  // namespace test

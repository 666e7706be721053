#include "tests/eingabe.h"

#include "tests/screen.h"

namespace test {

bool wait_until(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (done()) return true;
    Sleep(10);
  }
  return false;
}

POINT to_screen(HWND window, POINT p) {
  ClientToScreen(window, &p);
  return p;
}

void pointer_to(POINT p) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  // The smallest normalised value that still maps to the pixel (the system rounds down).
  in.mi.dx = static_cast<LONG>((p.x * 65536 + w - 1) / w);
  in.mi.dy = static_cast<LONG>((p.y * 65536 + h - 1) / h);
  SendInput(1, &in, sizeof in);
}

void send_input(DWORD flags, WORD vk) {
  INPUT in{};
  if (vk) {
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = flags;
  } else {
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
  }
  SendInput(1, &in, sizeof in);
}

void key_press(WORD vk, WORD with) {
  if (with) send_input(0, with);
  send_input(0, vk);
  send_input(KEYEVENTF_KEYUP, vk);
  if (with) send_input(KEYEVENTF_KEYUP, with);
}

bool in_move_loop() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMOVESIZE);
}

namespace {

// The second half of the drag: the move loop runs inside the handler that started it, so the rest
// of the input comes from a timer that runs inside that loop.
struct Drag {
  POINT target{};
  int step = 0, ticks = 0;
  bool released = false, ran = false;
} drag;

void CALLBACK Drag_on(HWND, UINT, UINT_PTR id, DWORD) {
  if (in_move_loop()) drag.ran = true;
  if (drag.ran && drag.step == 0) {
    pointer_to(drag.target);
    drag.step = 1;
  } else if ((drag.ran && drag.step == 1) || ++drag.ticks > 200) {
    send_input(MOUSEEVENTF_LEFTUP);
    drag.released = true;
    KillTimer(nullptr, id);
  }
}

}  // namespace

SystemDrag system_drag(POINT a, int dx, int dy) {
  drag = Drag{};
  drag.target = POINT{a.x + dx, a.y + dy};
  SetTimer(nullptr, 0, 20, Drag_on);
  pointer_to(POINT{a.x + 2, a.y + 1});  // the first move: the drag begins at this point
  wait_until([] { return drag.released && !in_move_loop(); });
  pump(100);
  return {POINT{dx - 2, dy - 1}, drag.ran};
}

}  // namespace test

// A fixed amount of work whose duration, measured from outside together with the start of the
// process under Wine, tells how fast this machine runs the tests at the moment
// (tools/time-factor.sh): computing in the program itself, as the tests' own work mostly is, and
// windows made, drawn and destroyed through Wine's server and the display, as the window tests do.
// Not a test and not a benchmark: its figure only scales the tests' time limits.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    TextOutA(dc, 4, 4, "probe", 5);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, w, l);
}

}  // namespace

int main() {
  std::uint32_t x = 12345, sum = 0;
  for (int round = 0; round < 6; ++round) {
    std::vector<std::uint32_t> numbers(100000);
    for (std::uint32_t& n : numbers) {
      x = x * 1664525u + 1013904223u;
      n = x;
    }
    std::sort(numbers.begin(), numbers.end());
    sum += numbers[numbers.size() / 2];
  }

  WNDCLASSA type = {};
  type.lpfnWndProc = ProbeProc;
  type.hInstance = GetModuleHandleA(nullptr);
  type.lpszClassName = "TimeProbe";
  if (!RegisterClassA(&type)) return 1;
  for (int i = 0; i < 10; ++i) {
    HWND window = CreateWindowA("TimeProbe", "probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, type.hInstance, nullptr);
    if (window == nullptr) return 1;
    UpdateWindow(window);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    DestroyWindow(window);
  }
  std::printf("%u\n", static_cast<unsigned>(sum));
  return 0;
}

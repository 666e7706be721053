#include "tests/screen.h"

namespace test {

void pump(int milliseconds) {
  DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

COLORREF client_pixel(HWND hwnd, int x, int y) {
  UpdateWindow(hwnd);
  pump(50);
  // The window's own surface, so that windows of other test programs in front of it do not count.
  HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE | DCX_PARENTCLIP);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

}  // namespace test

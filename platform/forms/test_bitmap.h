// Test helpers: the bytes of a BMP file, as a picture field of a record set holds them; a window's
// client area as it paints itself.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/gdi.h"

namespace forms::test {

// A 24-bit BMP file of w x h pixels in one colour.
inline std::string Bmp(int w, int h, COLORREF color) {
  const int stride = (w * 3 + 3) & ~3;
  const std::uint32_t size = 54 + stride * h;
  std::string b(size, '\0');
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  b[26] = 1;   // planes
  b[28] = 24;  // bits per pixel
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char* p = &b[54 + y * stride + x * 3];
      p[0] = static_cast<char>(GetBValue(color));
      p[1] = static_cast<char>(GetGValue(color));
      p[2] = static_cast<char>(GetRValue(color));
    }
  return b;
}

// The client area of a window as it paints itself (WM_PRINTCLIENT), in a memory image of its size.
inline gdi::MemoryImage PrintedClient(HWND window) {
  RECT rc{};
  GetClientRect(window, &rc);
  gdi::MemoryImage image(rc.right, rc.bottom);
  if (image) SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(image.dc()), PRF_CLIENT);
  return image;
}

}  // namespace forms::test

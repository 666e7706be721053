// Device-independent bitmaps made in memory for the tests that draw or convert pictures.
#pragma once

#include <windows.h>

#include <cstring>
#include <vector>

// A DIB in memory: its BITMAPINFO (header and colour table or masks) and its rows.
struct TestDib {
  std::vector<BYTE> info;
  std::vector<BYTE> bits;
  const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// A bottom-up DIB of the depth whose pixel (x, y) (y from the top) is pixel(x, y): a palette index
// below 16 bits, 0x00RRGGBB above; `palette` as 0x00RRGGBB.
template <typename Pixel>
TestDib MakeTestDib(int width, int height, int bits, const std::vector<DWORD>& palette, Pixel pixel) {
  TestDib d;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = BI_RGB;
  h.biClrUsed = static_cast<DWORD>(palette.size());
  d.info.resize(sizeof h + 4 * palette.size());
  std::memcpy(d.info.data(), &h, sizeof h);
  for (size_t i = 0; i < palette.size(); ++i) std::memcpy(&d.info[sizeof h + 4 * i], &palette[i], 4);
  const int stride = (width * bits + 31) / 32 * 4;
  d.bits.assign(static_cast<size_t>(stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    BYTE* row = &d.bits[static_cast<size_t>(height - 1 - y) * stride];
    for (int x = 0; x < width; ++x) {
      const DWORD v = pixel(x, y);
      if (bits < 8) {
        const int per = 8 / bits, shift = (per - 1 - x % per) * bits;
        row[x / per] = static_cast<BYTE>(row[x / per] | (v << shift));
      } else {
        for (int k = 0; k < bits / 8; ++k) row[x * (bits / 8) + k] = static_cast<BYTE>(v >> (8 * k));
      }
    }
  }
  return d;
}

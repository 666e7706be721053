// A white 32-bit bitmap selected into its own device context: what GDI draws there is the
// reference a played, printed or converted page is compared with. Rows run from the top; a
// pixel is 0x00RRGGBB.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace test {

class WhiteCanvas {
 public:
  WhiteCanvas(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader = Header();
    dc = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old_ = SelectObject(dc, bitmap_);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
  }
  ~WhiteCanvas() {
    SelectObject(dc, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
  }
  WhiteCanvas(const WhiteCanvas&) = delete;
  WhiteCanvas& operator=(const WhiteCanvas&) = delete;

  DWORD Pixel(int i) const { return bits[i] & 0xFFFFFF; }
  std::vector<DWORD> Pixels() const {
    GdiFlush();
    std::vector<DWORD> pixels(bits, bits + width * height);
    for (DWORD& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }
  // As a BMP file.
  void Save(const std::string& path) const {
    GdiFlush();
    const BITMAPINFOHEADER info = Header();
    const DWORD size = 4 * width * height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + size;
    std::string out(reinterpret_cast<const char*>(&file), sizeof file);
    out.append(reinterpret_cast<const char*>(&info), sizeof info);
    out.append(reinterpret_cast<const char*>(bits), size);
    write_file(path, out);
  }
  // As a binary PPM (P6), for comparisons on the host with a PDF's rendering.
  bool WritePpm(const std::string& path) const {
    GdiFlush();
    std::string data = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i) {
      const DWORD p = bits[i];
      data += static_cast<char>((p >> 16) & 0xFF);
      data += static_cast<char>((p >> 8) & 0xFF);
      data += static_cast<char>(p & 0xFF);
    }
    write_file(path, data);
    return read_file(path).size() == data.size();
  }

  const int width, height;
  HDC dc;
  DWORD* bits = nullptr;

 private:
  BITMAPINFOHEADER Header() const {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    return h;
  }

  HBITMAP bitmap_;
  HGDIOBJ old_;
};

}  // namespace test

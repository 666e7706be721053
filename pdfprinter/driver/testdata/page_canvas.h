// A white 32-bit bitmap of the test page's size, selected into its own device context: what GDI
// draws there is the reference a played-back page is compared with.
#pragma once

#include <windows.h>

#include <string>

#include "driver/testdata/test_page.h"
#include "tests/temp_folder.h"

namespace driver_test {

class PageCanvas {
 public:
  PageCanvas() {
    BITMAPINFO info{};
    info.bmiHeader = Header();
    dc = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc, bitmap_);
    PatBlt(dc, 0, 0, kPageWidth, kPageHeight, WHITENESS);
  }
  ~PageCanvas() {
    SelectObject(dc, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
  }
  PageCanvas(const PageCanvas&) = delete;
  PageCanvas& operator=(const PageCanvas&) = delete;

  DWORD Pixel(int i) const { return bits_[i] & 0xFFFFFF; }
  // The canvas as a BMP file (rows from the top).
  void Save(const std::string& path) const {
    const BITMAPINFOHEADER info = Header();
    const DWORD size = 4 * kPageWidth * kPageHeight;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + size;
    std::string out(reinterpret_cast<const char*>(&file), sizeof file);
    out.append(reinterpret_cast<const char*>(&info), sizeof info);
    out.append(reinterpret_cast<const char*>(bits_), size);
    test::write_file(path, out);
  }

  HDC dc;

 private:
  static BITMAPINFOHEADER Header() {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = kPageWidth;
    h.biHeight = -kPageHeight;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    return h;
  }

  HBITMAP bitmap_;
  HGDIOBJ old_;
  DWORD* bits_ = nullptr;
};

}  // namespace driver_test

// Test fixtures of the conversion: the job-file generator of the job file's tests (pages of
// records, play_fixture.h), and the bitmap that the tests' GDI player (jobfile/gdi_job_player.h)
// plays a page onto, the reference a converted PDF page is compared with.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "jobfile/jobformat.h"
#include "jobfile/play_fixture.h"
#include "jobfile/qffile.h"
#include "jobfile/records.h"

namespace convert_fixture {

using play_fixture::Bytes;
using play_fixture::Put16;
using play_fixture::Put32;
using play_fixture::PutRect;
inline QfColor Rgb(COLORREF c) { return kQfRgbColor | (c & 0xFFFFFF); }

// The advances GDI gives the characters of the text in the face.
inline std::vector<std::int16_t> GdiWidths(const LOGFONTW& font, const std::wstring& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(dc, f);
  std::vector<std::int16_t> widths;
  for (wchar_t c : text) {
    INT width = 0;
    GetCharWidth32W(dc, c, c, &width);
    widths.push_back(static_cast<std::int16_t>(width));
  }
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  return widths;
}

using play_fixture::Box;
using play_fixture::JobPage;
using play_fixture::Polygon;
using play_fixture::WriteConvertJob;

// A white 32-bit bitmap selected into its own device context.
struct Canvas {
  Canvas(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // As a binary PPM (P6) for the host's comparison with the PDF's rendering.
  bool WritePpm(const std::string& path) const {
    GdiFlush();
    std::string data = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i) {
      const DWORD p = bits[i];
      data += static_cast<char>((p >> 16) & 0xFF);
      data += static_cast<char>((p >> 8) & 0xFF);
      data += static_cast<char>(p & 0xFF);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  DWORD* bits = nullptr;
};

}  // namespace convert_fixture

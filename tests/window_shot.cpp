#include "tests/window_shot.h"

#include <cstdio>
#include <vector>

#include "platform/base/gdi.h"

namespace test {

bool SaveWindowShot(HWND window, const std::string& path) {
  RECT area = {};
  if (!window || !GetWindowRect(window, &area)) return false;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;
  // Windows of tests running beside this one must not cover it while it is read back: it stays
  // on top for the moment, and finishes painting first.
  struct OnTop {
    HWND top;
    bool raised;
    ~OnTop() {
      if (raised) SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  };
  HWND top = GetAncestor(window, GA_ROOT);
  const OnTop on_top = {top, !(GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_TOPMOST) &&
                                 SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE)};
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as the file keeps its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const DWORD row = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD image_size = row * static_cast<DWORD>(height);
  info.bmiHeader.biSizeImage = image_size;

  std::vector<unsigned char> pixels;
  {
    gdi::WindowDC screen;
    gdi::MemoryImage memory(1, 1);
    void* bits = nullptr;
    gdi::Bitmap dib(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!screen.get() || !memory || !dib || !bits) return false;
    gdi::Selection selected(memory.dc(), dib.get());
    if (!BitBlt(memory.dc(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY)) return false;
    GdiFlush();
    const auto* first = static_cast<const unsigned char*>(bits);
    pixels.assign(first, first + image_size);
  }

  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + image_size;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                 std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
                 std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  written = std::fclose(out) == 0 && written;
  return written;
}

}  // namespace test

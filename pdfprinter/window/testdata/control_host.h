// What the tests of the library's own controls share: the library started once (with the resource
// library), a window object that hosts controls and records their commands, and the pixels of a
// window's client area as they are on the screen. Included by one source of each test program.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "base/gdi.h"
#include "classlib/window.h"
#include "common/globals.h"
#include "tests/screen.h"

namespace own_controls {

inline void StartLibrary() {
  static const bool started = [] {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&controls);
    return InitCommonLibrary(GetModuleHandleA(nullptr)) == 1;
  }();
  ASSERT_TRUE(started);
  ASSERT_TRUE(CommonGlobals.ResourceModuleIsLibrary) << "the tests need the resource library beside them";
}

// A top-level window object: the parent that hands its controls' drawing and colours back to them.
class Host : public CWnd {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  explicit Host(int width = 420, int height = 300) {
    static const bool registered = [] {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = ::DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      wc.lpszClassName = "QfOwnControlsHost";
      return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    CreateEx(0, "QfOwnControlsHost", "Own controls", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN,
             RECT{40, 40, 40 + width, 40 + height}, nullptr, 0);
  }
  ~Host() override {
    if (m_hWnd) ::DestroyWindow(m_hWnd);
  }
  HWND Child(const char* window_class, const char* text, DWORD style, RECT rect, int id) {
    HWND child = CreateWindowA(window_class, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return child;
  }

  std::vector<WPARAM> commands;  // the WM_COMMAND wParams the controls sent

 protected:
  bool OnAnyCommand(Message& m) {
    commands.push_back(m.wparam);
    m.result = 0;
    return true;
  }
};

CLASSLIB_BEGIN_MESSAGE_MAP(Host, CWnd)
  OnCommandRange(1, 0xFFFF, &Host::OnAnyCommand),
CLASSLIB_END_MESSAGE_MAP()

// A window's client area as it shows after painting, row by row from the top.
struct ClientImage {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<std::size_t>(y * width + x)] : CLR_INVALID;
  }
  // The smallest rectangle around the pixels that are not `ground` within `area` (empty when none).
  RECT InkBox(COLORREF ground, RECT area) const {
    RECT box = {area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if (at(x, y) == ground) continue;
        if (x < box.left) box.left = x;
        if (y < box.top) box.top = y;
        if (x + 1 > box.right) box.right = x + 1;
        if (y + 1 > box.bottom) box.bottom = y + 1;
      }
    }
    return box;
  }
  RECT Area() const { return RECT{0, 0, width, height}; }
  int Count(COLORREF colour, RECT area) const {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) n += at(x, y) == colour;
    }
    return n;
  }
};

// A 32-bit picture of w x h pixels, rows from the top.
inline BITMAPINFO TopDownBitmapInfo(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

inline ClientImage CaptureClient(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  test::pump(30);
  ClientImage image;
  RECT client = {};
  GetClientRect(window, &client);
  image.width = client.right;
  image.height = client.bottom;
  if (image.width <= 0 || image.height <= 0) return image;
  BITMAPINFO info = TopDownBitmapInfo(image.width, image.height);
  const gdi::WindowDC dc(window);
  const gdi::DC memory(CreateCompatibleDC(dc.get()));
  void* bits = nullptr;
  const gdi::Bitmap bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const gdi::Selection selected(memory.get(), bitmap.get());
  BitBlt(memory.get(), 0, 0, image.width, image.height, dc.get(), 0, 0, SRCCOPY);
  GdiFlush();
  const auto* p = static_cast<const DWORD*>(bits);
  image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
  }
  return image;
}

}  // namespace own_controls

// Test helper: a dialog-class window with child controls placed in client coordinates, in the
// sibling order they are added. It goes with the object.
#pragma once

#include <windows.h>

class TestDialog {
 public:
  TestDialog(int width = 400, int height = 320)
      : window_(CreateWindow(TEXT("#32770"), TEXT("Test"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, width, height,
                             nullptr, nullptr, nullptr, nullptr)) {}
  ~TestDialog() { DestroyWindow(window_); }
  TestDialog(const TestDialog&) = delete;
  TestDialog& operator=(const TestDialog&) = delete;
  HWND Add(const TCHAR* cls, const TCHAR* text, DWORD style, int x, int y, int w, int h, int id) {
    return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  HWND operator*() const { return window_; }
  HWND Item(int id) const { return GetDlgItem(window_, id); }
  // The control's rectangle in the dialog's client coordinates.
  RECT Rect(int id) const {
    RECT r{};
    GetWindowRect(Item(id), &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

 private:
  HWND window_;
};

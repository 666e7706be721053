// Several objects watching the messages of one window, before and after its own window procedure,
// chained through a window property.
#pragma once

#include <windows.h>

class CSubclassWindow {
 public:
  static constexpr int kMaxPerWindow = 16;

  CSubclassWindow();
  virtual ~CSubclassWindow();
  CSubclassWindow(const CSubclassWindow&) = delete;
  CSubclassWindow& operator=(const CSubclassWindow&) = delete;

  // 1 when attached (also when it already was); 0 when the window property cannot be set or the
  // window already carries kMaxPerWindow objects (reported unless quiet).
  int Subclass(HWND window, int auto_delete, int quiet);
  void Unsubclass();
  HWND GetWindow() const { return window_; }

  // Non-zero lets the message go on; a derived class returns 0 to swallow it after setting result.
  virtual int BeforeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // Called after the window's own procedure; result holds its answer and may be changed.
  virtual void AfterMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

 private:
  friend LRESULT CALLBACK SubclassWndProc(HWND, UINT, WPARAM, LPARAM);
  CSubclassWindow* next_ = nullptr;
  HWND window_ = nullptr;
  WNDPROC previous_ = nullptr;
  int auto_delete_ = 0;
};

LRESULT CALLBACK SubclassWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

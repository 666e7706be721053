// What the tests of the mini sheet and of its host page share: pages that log what they are told
// and may refuse to be left, a top-level window that reflects its children's notifications, and
// a click on a tab as the tab control receives it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "window/mini_sheet.h"

namespace mini_fixture {

// Templates and captions of testdata/mini_sheet_test.rc.
constexpr UINT kPageBig = 600, kPageSmall = 601, kPageWide = 602;
constexpr UINT kCaptionJobs = 500, kCaptionBookmarks = 501, kCaptionNotes = 502;
constexpr UINT kCaptionMissing = 599;

inline void InitControls() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_COOL_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
}

class LoggingPage : public CMiniPropertyPage {
 public:
  LoggingPage(std::string* log, const char* name) : log_(log), name_(name) {}
  BOOL OnKillActive(BOOL tab_change) override {
    *log_ += name_ + ":leave" + std::to_string(tab_change) + " ";
    return !refuse;
  }
  BOOL OnSetActive(BOOL tab_change) override {
    *log_ += name_ + ":active" + std::to_string(tab_change) + " ";
    return TRUE;
  }
  void OnSizeChanged(int dx, int dy) override {
    last_dx = dx;
    last_dy = dy;
    ++size_changes;
  }
  bool refuse = false;
  int last_dx = 0, last_dy = 0, size_changes = 0;

 private:
  std::string* log_;
  std::string name_;
};

// A top-level window whose object reflects its children's notifications to theirs.
class Frame : public CWnd {
 public:
  bool Make(int width, int height) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MiniSheetTestFrame";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    return CreateEx(0, wc.lpszClassName, "Mini sheet", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                    RECT{40, 40, 40 + width, 40 + height}, nullptr, 0);
  }
};

// A click on the tab as the tab control receives it from the mouse.
inline void ClickTab(HWND tabs, int index) {
  RECT item = {};
  SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(tabs, WM_LBUTTONUP, 0, at);
}

// A child's rectangle in its parent's client coordinates.
inline RECT ChildRect(HWND child) {
  RECT rect = {};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Shown by its own style, whatever its parents.
inline bool Shown(HWND window) { return window && (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE); }

}  // namespace mini_fixture

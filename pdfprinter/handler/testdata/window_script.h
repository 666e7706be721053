// Steps that a thread timer runs one after the other while a window's modal loop runs: a step
// answers true when it is done. A step that is not done within a minute and a half fails the test
// and closes the window it names (its Cancel command), so that the modal loop ends.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "classlib/window.h"

namespace windowtest {

// The path made whole against the current folder (which saving through a file dialog may change).
inline std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return full;
}

inline std::string WindowText(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

class Script {
 public:
  static constexpr DWORD kStepMs = 90000;

  // The window may have no handle yet: it is looked at only when a step runs late.
  // `on_late` closes what else a late step leaves open (a dialog the window's loop waits for).
  Script(CWnd* window, std::vector<std::function<bool()>> steps, std::function<void()> on_late = {})
      : window_(window), steps_(std::move(steps)), on_late_(std::move(on_late)) {
    current_ = this;
    deadline_ = GetTickCount() + kStepMs;
    timer_ = SetTimer(nullptr, 0, 100, Tick);
  }
  explicit Script(std::vector<std::function<bool()>> steps) : Script(nullptr, std::move(steps)) {}
  ~Script() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;
  bool Finished() const { return next_ >= steps_.size(); }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* s = current_;
    if (!s || s->busy_ || s->Finished()) return;
    s->busy_ = true;
    if (static_cast<LONG>(GetTickCount() - s->deadline_) > 0) {
      ADD_FAILURE() << "step " << s->next_ << " was not done in time";
      s->next_ = s->steps_.size();
      if (s->on_late_) s->on_late_();
      if (s->window_ && s->window_->m_hWnd) PostMessageA(s->window_->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    } else if (s->steps_[s->next_]()) {
      ++s->next_;
      s->deadline_ = GetTickCount() + kStepMs;
    }
    s->busy_ = false;
  }
  static inline Script* current_ = nullptr;
  CWnd* window_;
  std::vector<std::function<bool()>> steps_;
  std::function<void()> on_late_;
  std::size_t next_ = 0;
  DWORD deadline_ = 0;
  UINT_PTR timer_ = 0;
  bool busy_ = false;
};

}  // namespace windowtest

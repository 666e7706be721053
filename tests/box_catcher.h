// Test helper: the message boxes of a package module loaded into the test process. Such a module
// (the handler library, the spooler-side job writer) shows its messages itself, through its own
// common library and not this program's recorder, on whichever of its threads meets the failure:
// a watcher thread looks at this process's top-level windows, records each message box's text and
// closes the box. A box would otherwise wait for a click that never comes while the test waits.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace test {

class BoxCatcher {
 public:
  BoxCatcher() {
    InitializeCriticalSection(&lock_);
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &BoxCatcher::Watch, this, 0, nullptr);
  }
  ~BoxCatcher() {
    SetEvent(stop_);
    if (thread_) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    CloseHandle(stop_);
    DeleteCriticalSection(&lock_);
  }
  BoxCatcher(const BoxCatcher&) = delete;
  BoxCatcher& operator=(const BoxCatcher&) = delete;
  // Marks the start and the end of one job's way through the dispatcher: a job still on its way
  // after a minute gets this process's windows written to the error output, once, so that a
  // hang says what it waits for.
  void JobBegins() { job_began_ = GetTickCount(); job_told_ = 0; }
  void JobEnds() { job_began_ = 0; }
  // The texts of the boxes closed so far, in the order they appeared.
  std::vector<std::string> texts() const {
    EnterCriticalSection(&lock_);
    std::vector<std::string> copy = texts_;
    LeaveCriticalSection(&lock_);
    return copy;
  }

 private:
  static DWORD WINAPI Watch(void* parameter) {
    auto* self = static_cast<BoxCatcher*>(parameter);
    while (WaitForSingleObject(self->stop_, 20) == WAIT_TIMEOUT) {
      EnumWindows(&BoxCatcher::Look, reinterpret_cast<LPARAM>(self));
      const DWORD began = self->job_began_;
      if (began && !self->job_told_ && GetTickCount() - began > 60000) {
        self->job_told_ = 1;
        std::fprintf(stderr, "a job is still on its way after a minute; this process's windows:\n");
        EnumWindows(&BoxCatcher::Tell, 0);
        std::fflush(stderr);
      }
      // A closed box's handle may come back for another window.
      std::erase_if(self->closed_, [](HWND box) { return !IsWindow(box); });
    }
    return 0;
  }
  static BOOL CALLBACK Tell(HWND window, LPARAM) {
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId()) return TRUE;
    char name[64] = {}, title[256] = {}, text[512] = {};
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, title, sizeof title);
    if (GetDlgItem(window, 0xFFFF)) GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    std::fprintf(stderr, "  thread %lu class \"%s\" title \"%s\" %s %s\n", static_cast<unsigned long>(thread), name,
                 title, IsWindowVisible(window) ? "shown" : "hidden", text);
    return TRUE;
  }
  static BOOL CALLBACK Look(HWND window, LPARAM parameter) {
    auto* self = reinterpret_cast<BoxCatcher*>(parameter);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    // A message box (its text is the static control 0xFFFF), not the conversion window.
    if (std::strcmp(name, "#32770") != 0 || !GetDlgItem(window, 0xFFFF)) return TRUE;
    if (std::find(self->closed_.begin(), self->closed_.end(), window) != self->closed_.end()) return TRUE;
    char text[1024] = {};
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    EnterCriticalSection(&self->lock_);
    self->texts_.push_back(text);
    LeaveCriticalSection(&self->lock_);
    self->closed_.push_back(window);
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  mutable CRITICAL_SECTION lock_;
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
  std::vector<std::string> texts_;
  std::vector<HWND> closed_;  // the watcher thread's own
  volatile DWORD job_began_ = 0;
  volatile LONG job_told_ = 0;
};

}  // namespace test

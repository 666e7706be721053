/*
 * Drives other processes from a test through the Win32 API: starts and ends them, finds them by
 * program file, and reads and answers their windows. Window lookups go from a process id through
 * its visible top-level windows to their child controls. Windows of class #32770 are taken as
 * message boxes, and buttons are looked for in the others. process_of, box_of and press look at
 * least once and then about every 100 ms, so a wait of 0 is a single look.
 */
#include "launcher/starter_testutil.h"

#include <tlhelp32.h>

#include <vector>

#include "tests/wine_printer.h"

namespace starter_test {

namespace {

std::string class_of(HWND h) {
  char c[64] = {};
  GetClassNameA(h, c, sizeof c);
  return c;
}

std::string text_of(HWND h) {
  char t[2048] = {};
  GetWindowTextA(h, t, sizeof t);
  return t;
}

// Carried through the LPARAM of the enumeration callbacks. Only add_top reads pid, so children
// passes 0.
struct Search {
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK add_top(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(h, &owner);
  if (owner == s->pid && IsWindowVisible(h)) s->found.push_back(h);
  return TRUE;
}

BOOL CALLBACK add_child(HWND h, LPARAM p) {
  reinterpret_cast<Search*>(p)->found.push_back(h);
  return TRUE;
}

std::vector<HWND> top_windows(DWORD pid) {
  Search s{pid, {}};
  // The pointer to the local s stays valid because EnumWindows returns only after its last
  // callback.
  EnumWindows(add_top, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::vector<HWND> children(HWND parent) {
  Search s{0, {}};
  EnumChildWindows(parent, add_child, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND button_of(DWORD pid, const std::string& start) {
  for (HWND top : top_windows(pid)) {
    // Message boxes have buttons too; without this skip a caption could match inside a box.
    if (class_of(top) == "#32770") continue;
    for (HWND c : children(top))
      if (_stricmp(class_of(c).c_str(), "Button") == 0 && text_of(c).rfind(start, 0) == 0) return c;
  }
  return nullptr;
}

}  // namespace

std::string starter_exe() { return test::WindowsPathOf(VARO_LAUNCH_EXE); }
std::string stand_in_exe() { return test::WindowsPathOf(STAND_IN_EXE); }

bool copy(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0; }
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

Process start(const std::string& command_line) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessA takes a non-const command line, so it gets a copy of its own.
  std::string line = command_line;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  CloseHandle(pi.hThread);
  return {pi.hProcess, pi.dwProcessId};
}

bool ended(Process& p, DWORD ms) { return p.handle && WaitForSingleObject(p.handle, ms) == WAIT_OBJECT_0; }

void close(Process& p) {
  if (!p.handle) return;
  // The zero wait only asks whether the process has already ended; one still running is killed
  // with exit code 1.
  if (WaitForSingleObject(p.handle, 0) != WAIT_OBJECT_0) TerminateProcess(p.handle, 1);
  CloseHandle(p.handle);
  // A null handle turns a second close into a no-op, so a test may close early and again in its
  // clean-up.
  p.handle = nullptr;
}

std::optional<DWORD> process_of(const std::string& path, DWORD wait_ms) {
  const DWORD until = GetTickCount() + wait_ms;
  do {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 e{};
    e.dwSize = sizeof e;
    for (BOOL more = Process32First(snap, &e); more; more = Process32Next(snap, &e)) {
      HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.th32ProcessID);
      if (!h) continue;
      char image[MAX_PATH * 2];
      DWORD n = sizeof image;
      // n goes in as the buffer's capacity. The full path is compared, so the same program in
      // another folder does not match.
      const bool same = QueryFullProcessImageNameA(h, 0, image, &n) && _stricmp(image, path.c_str()) == 0;
      CloseHandle(h);
      if (same) {
        CloseHandle(snap);
        return e.th32ProcessID;
      }
    }
    CloseHandle(snap);
    Sleep(100);
  } while (GetTickCount() < until);
  return std::nullopt;
}

std::optional<Box> box_of(DWORD pid, DWORD wait_ms) {
  const DWORD until = GetTickCount() + wait_ms;
  do {
    for (HWND top : top_windows(pid)) {
      if (class_of(top) != "#32770") continue;
      Box b{top, {}};
      for (HWND c : children(top))
        if (_stricmp(class_of(c).c_str(), "Static") == 0) b.text += text_of(c);
      // A box without any static text yet is passed over and read again on the next round.
      if (!b.text.empty()) return b;
    }
    Sleep(100);
  } while (GetTickCount() < until);
  return std::nullopt;
}

void answer(const Box& box, int button) {
  PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  // Wait until the box is gone, so that the next look does not find it again.
  for (int i = 0; i < 100 && IsWindow(box.window); ++i) Sleep(50);
}

bool press(DWORD pid, const std::string& start, DWORD wait_ms) {
  const DWORD until = GetTickCount() + wait_ms;
  do {
    if (HWND b = button_of(pid, start)) {
      // Posted, not sent: true means the button was found, not that its click has been handled.
      PostMessageA(b, BM_CLICK, 0, 0);
      return true;
    }
    Sleep(100);
  } while (GetTickCount() < until);
  return false;
}

std::string button_caption(DWORD pid, const std::string& start) {
  HWND b = button_of(pid, start);
  return b ? text_of(b) : std::string();
}

}  // namespace starter_test

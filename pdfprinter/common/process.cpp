/*
 * Starts programs and waits for kernel objects while the calling thread keeps handling its
 * messages. RunProcess and MyCreateProcess share one start routine; the first then waits behind a
 * progress window that can cancel, the second with the plain message pump or not at all. Both wait
 * loops pump, work out what is left of the whole time-out and sleep until an object or new input
 * wakes them. Ending a wait does not end the child.
 */
#include "common/process.h"

#include <cstdlib>
#include <tchar.h>
#include <vector>

#include "base/handle.h"
#include "common/cursor.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/progress.h"
#include "common/reports.h"
#include <shellapi.h>

namespace {

// Milliseconds left of a time-out that started at start; kInfinite stays infinite. Elapsed time
// is taken by subtraction, so a wrap of the tick counter does not end the wait early.
DWORD Remaining(DWORD start, DWORD timeout) {
  if (timeout == kInfinite) return INFINITE;
  // Started at 0xFFFFFF00 and read at 0x100, the difference is 0x200 = 512, so a time-out of 1000
  // has 488 left.
  const DWORD elapsed = GetTickCount() - start;
  return elapsed >= timeout ? 0 : timeout - elapsed;
}

// Starts the program; on success `process` owns the new process (its first thread is let go).
int StartProcess(const TCHAR* command_line, int show, int tries, int quiet, const TCHAR* copy_failure,
                 base::Handle* process) {
  PROCESS_INFORMATION started{};
  PROCESS_INFORMATION* pi = &started;
  // CreateProcess may write into the command line, so it gets a copy of its own.
  TCHAR* line = _tcsdup(command_line ? command_line : TEXT(""));
  if (!line) {
    if (!quiet) ReportInternalText(copy_failure);
    return 0;
  }
  STARTUPINFO si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  BOOL ok = FALSE;
  // At least one try is made. The pause comes before each further try, so 3 tries sleep up to 6
  // seconds, with no messages handled meanwhile.
  for (int i = 0; i < (tries < 1 ? 1 : tries); ++i) {
    if (i > 0) Sleep(3000);
    ok = CreateProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi);
    if (ok) break;
  }
  // Read before free, which could change the last error.
  const DWORD error = GetLastError();
  std::free(line);
  if (!ok) {
    if (!quiet) ReportSystemError(TEXT("CreateProcess"), error);
    return 0;
  }
  base::Handle(pi->hThread).reset();
  process->reset(pi->hProcess);
  return 1;
}

}  // namespace

int PumpMessages(HWND window, UINT first, UINT last) {
  MSG msg;
  while (PeekMessage(&msg, window, first, last, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit message has been taken off the queue; posting it again lets the caller's message
      // loop see it too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return 0;
    }
    if (window && IsDialogMessage(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return 1;
}

int RunProcess(const TCHAR* command_line, int show, int tries, DWORD timeout, const TCHAR* class_name,
               const TCHAR* title, const TCHAR* status, const TCHAR* button_text) {
  base::Handle process;
  if (!StartProcess(command_line, show, tries, 0, TEXT("could not allocate buffer for CreateProcess"), &process))
    return 0;
  const HANDLE handle = process.get();
  // A failed start, a cancel and a time-out all return 0; 1 means the child has ended.
  return WaitForMultipleObjectsWithProgress(&handle, 1, 0, timeout, class_name, title, status, button_text);
}

int MyCreateProcess(const TCHAR* command_line, int show, int tries, int wait, DWORD timeout, int quiet) {
  base::Handle process;
  if (!StartProcess(command_line, show, tries, quiet, TEXT("MyCreateProcess _tcsdup"), &process)) return 0;
  HANDLE handle = process.get();
  if (wait) {
    const DWORD start = GetTickCount();
    for (;;) {
      // The queue must be emptied before each wait: MsgWaitForMultipleObjects wakes only for input
      // that arrived since the queue was last looked at.
      if (!PumpMessages(nullptr, 0, 0)) break;
      const DWORD left = Remaining(start, timeout);
      if (left == 0) break;
      const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_ALLINPUT);
      if (r != WAIT_OBJECT_0 + 1) break;  // ended, failed or timed out
    }
  }
  return 1;
}

int WaitForMultipleObjectsWithProgress(const HANDLE* handles, int count, int wait_all, DWORD timeout,
                                       const TCHAR* class_name, const TCHAR* title, const TCHAR* status,
                                       const TCHAR* button_text) {
  if (count <= 0) return 1;
  // This probe takes no object unless all are signalled, and then no window appears.
  if (wait_all && WaitForMultipleObjects(static_cast<DWORD>(count), handles, TRUE, 0) == WAIT_OBJECT_0)
    return 1;
  std::vector<HANDLE> left(handles, handles + count);
  const DWORD start = GetTickCount();
  HMODULE resources = CommonGlobals.ResourceModule ? CommonGlobals.ResourceModule : GetModuleHandle(nullptr);
  CProgressWindow progress(GetModuleHandle(nullptr), resources, class_name, title, 11, 11, 1, button_text);
  progress.SetStatusTextF(TEXT("%s"), status ? status : TEXT(""));
  const bool timed = timeout != kInfinite;
  if (timed) {
    progress.SetRange(0, static_cast<int>(timeout));
    // The timer's messages count as input and wake the wait below each second, so the bar moves
    // even when nothing else happens.
    if (progress.GetWindow()) SetTimer(progress.GetWindow(), 2, 1000, nullptr);
  }
  progress.Show(1);
  int result = 0;
  while (progress.PumpMessages()) {
    if (timed) progress.SetPos(static_cast<int>(GetTickCount() - start));
    const DWORD wait = Remaining(start, timeout);
    if (timed && wait == 0) break;
    const DWORD r = MsgWaitForMultipleObjects(static_cast<DWORD>(left.size()), left.data(), FALSE, wait,
                                              QS_ALLINPUT);
    // A mutex given up by an owner that ended counts as taken.
    const bool abandoned = r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + left.size();
    // With two handles left, 1 and WAIT_ABANDONED_0 + 1 both give index 1. A result of 2 means
    // input, and time-out or failure codes lie beyond the range.
    const DWORD index = abandoned ? r - WAIT_ABANDONED_0 : r - WAIT_OBJECT_0;
    if (index < left.size()) {
      if (!wait_all || left.size() == 1) {
        result = 1;
        break;
      }
      // A manual-reset event stays signalled and would end every further wait at once. Objects are
      // thus taken one by one, and those already taken stay so if the wait later returns 0.
      left.erase(left.begin() + index);
      continue;
    }
    if (r == WAIT_OBJECT_0 + left.size()) continue;  // input: pump and wait for the rest
    break;                                           // time-out or failure
  }
  progress.Destroy();
  return result;
}

void HideOwnConsole() {
  using GetConsoleWindowFn = HWND(WINAPI*)();
  // Looked up at run time, so the program still loads where kernel32 lacks this function.
  auto get = reinterpret_cast<GetConsoleWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandle(TEXT("kernel32.dll")), "GetConsoleWindow")));
  if (!get) return;
  HWND console = get();
  DWORD process = 0;
  const DWORD thread = console ? GetWindowThreadProcessId(console, &process) : 0;
  // A console window that belongs to another process or thread stays visible.
  if (console && process == GetCurrentProcessId() && thread == GetCurrentThreadId()) ShowWindow(console, SW_HIDE);
}

int OpenDocument(const TCHAR* file, HWND owner) {
  CWaitCursor wait;
  const BOOL was_enabled = owner ? IsWindowEnabled(owner) : FALSE;
  if (owner) EnableWindow(owner, FALSE);
  const INT_PTR result =
      reinterpret_cast<INT_PTR>(ShellExecute(owner, TEXT("open"), file, nullptr, nullptr, SW_SHOWNORMAL));
  // Restores the earlier state, so an owner that was already disabled stays disabled.
  if (owner) EnableWindow(owner, was_enabled);
  // ShellExecute reports success by a value above 32; lower ones are error codes.
  return result > 32 ? 1 : 0;
}

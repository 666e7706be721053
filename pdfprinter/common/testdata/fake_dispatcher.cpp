// A stand-in dispatcher for the client's tests, run as a process of its own: a hidden window that
// answers WM_COPYDATA and a message-mode pipe server (user and system only), both checking each
// request's length and writing every request into a log file, one line each:
//   <W|P> <code> <length> <data in hex>    or    A <own command line>    at the start.
// Settings come from the environment (the test sets them before it or the client starts us):
//   QF_FAKE_LOG    log file                 QF_FAKE_CLASS  window class (empty: no window)
//   QF_FAKE_PIPE   full pipe name (empty: no pipe)
//   QF_FAKE_REPLY  reply to a start of document   QF_FAKE_JOB_PATH  reply to 200   QF_FAKE_HIVE  reply to 201
//   QF_FAKE_ENDING_ONCE  a file: while it exists, the next start is answered "ending" (the file is
//                  removed) and the stand-in ends, as a dispatcher whose idle time was up
// It ends when the named event "QfFakeDispatcherQuit" is set.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/byte_cursor.h"
#include "base/handle.h"
#include "common/dispatchrequest.h"
#include "common/security.h"

namespace {

std::string Env(const char* name) {
  char value[1024];
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n && n < sizeof value ? std::string(value, n) : std::string();
}

CRITICAL_SECTION g_log_lock;
volatile LONG g_end_now = 0;

void Log(const std::string& line) {
  EnterCriticalSection(&g_log_lock);
  base::File f(CreateFileA(Env("QF_FAKE_LOG").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, 0, nullptr));
  if (f) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  LeaveCriticalSection(&g_log_lock);
}

void LogRequest(char channel, DWORD code, const BYTE* data, DWORD length) {
  std::string line = std::string(1, channel) + " " + std::to_string(code) + " " + std::to_string(length) + " ";
  char hex[3];
  for (DWORD i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", data[i]);
    line += hex;
  }
  Log(line);
}

// The dispatcher's u32 answer to a request whose length was checked; 0 refuses.
DWORD Answer(DWORD code, const BYTE* data, DWORD length) {
  if (!IsValidRequestLength(code, length)) return 0;
  switch (code) {
    case kDispStartDoc: {
      ByteCursor cursor(data, length);
      const std::uint16_t format = cursor.U16();
      const std::uint16_t version = cursor.U16();
      if (!cursor.ok() || format != kRequestFormat || version != kRequestVersion) return 0;
      const std::string ending = Env("QF_FAKE_ENDING_ONCE");
      if (!ending.empty() && DeleteFileA(ending.c_str())) {
        InterlockedExchange(&g_end_now, 1);
        return kDispStartEnding;
      }
      return static_cast<DWORD>(std::strtoul(Env("QF_FAKE_REPLY").c_str(), nullptr, 10));
    }
    case kDispHouseKeeping:
      return 7;
    default:
      return 1;
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    const DWORD code = static_cast<DWORD>(copy->dwData);
    LogRequest('W', code, static_cast<const BYTE*>(copy->lpData), copy->cbData);
    // The window takes only the document requests.
    if (code < kDispStartDoc || code > kDispAbortDoc) return 0;
    return Answer(code, static_cast<const BYTE*>(copy->lpData), copy->cbData);
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

DWORD WINAPI Serve(void* parameter) {
  const base::File owned_pipe(parameter);  // handed over by Listen
  HANDLE pipe = parameter;
  BYTE message[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(pipe, message, sizeof message, &n, nullptr)) {
      if (GetLastError() != ERROR_MORE_DATA) break;
      // Longer than any request: drained and refused.
      BYTE rest[4096];
      while (!ReadFile(pipe, rest, sizeof rest, &n, nullptr) && GetLastError() == ERROR_MORE_DATA) {
      }
      Log("P refused oversized");
      const DWORD zero = 0;
      DWORD written = 0;
      WriteFile(pipe, &zero, 4, &written, nullptr);
      continue;
    }
    ByteCursor cursor(message, n);
    const DWORD code = cursor.U32();
    const DWORD length = cursor.ok() ? cursor.left() : 0;
    const BYTE* data = cursor.ok() ? cursor.Take(length) : nullptr;
    LogRequest('P', code, data, length);
    DWORD written = 0;
    if (IsValidRequestLength(code, length) && (code == kDispNewJobFile || code == kDispUserHive)) {
      const std::string text = Env(code == kDispNewJobFile ? "QF_FAKE_JOB_PATH" : "QF_FAKE_HIVE");
      std::wstring wide(text.begin(), text.end());
      WriteFile(pipe, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)), &written, nullptr);
    } else {
      const DWORD reply = Answer(code, data, length);
      WriteFile(pipe, &reply, 4, &written, nullptr);
    }
  }
  DisconnectNamedPipe(pipe);
  return 0;
}

DWORD WINAPI Listen(void*) {
  const std::string name = Env("QF_FAKE_PIPE");
  CNullDacl security(0);  // the session's user and the system
  for (;;) {
    base::File pipe(CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX,
                                     PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                     4096, 4096, 0, security.Get()));
    if (!pipe) return 1;
    if (!ConnectNamedPipe(pipe.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) continue;
    base::Handle thread(CreateThread(nullptr, 0, Serve, pipe.get(), 0, nullptr));
    if (thread) pipe.release();  // Serve owns it now
  }
}

}  // namespace

int main() {
  InitializeCriticalSection(&g_log_lock);
  Log(std::string("A ") + GetCommandLineA());
  HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, "QfFakeDispatcherQuit");
  const std::string cls = Env("QF_FAKE_CLASS");
  if (!cls.empty()) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = cls.c_str();
    RegisterClassA(&wc);
    CreateWindowA(cls.c_str(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  }
  if (!Env("QF_FAKE_PIPE").empty()) base::Handle(CreateThread(nullptr, 0, Listen, nullptr, 0, nullptr)).reset();
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(1, &quit, FALSE, 100, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (g_end_now) break;
  }
  ExitProcess(0);
}

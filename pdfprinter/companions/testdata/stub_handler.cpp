// A handler library as the printer's property sheets see it: it gives the number of pages that
// QF_STUB_HANDLER_PAGES names (1 when unset), and logs every call it gets into the process's
// environment variable QF_STUB_HANDLER_CALLS, which outlives the library being freed.
#include <windows.h>
#include <prsht.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HINSTANCE g_module = nullptr;

void Log(const std::string& call) {
  char old[4096] = {};
  GetEnvironmentVariableA("QF_STUB_HANDLER_CALLS", old, sizeof old);
  std::string calls = old;
  if (!calls.empty()) calls += ";";
  calls += call;
  SetEnvironmentVariableA("QF_STUB_HANDLER_CALLS", calls.c_str());
}

INT_PTR CALLBACK StubPageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

ULONG_PTR WINAPI CreateHandlerW(const wchar_t*, int, int mode, PROPSHEETPAGEW_V2* pages, int* count) {
  char wanted[16] = "1";
  GetEnvironmentVariableA("QF_STUB_HANDLER_PAGES", wanted, sizeof wanted);
  const int n = std::atoi(wanted);
  Log("create " + std::to_string(mode));
  for (int i = 0; i < n; ++i) {
    PROPSHEETPAGEW_V2 page{};
    page.dwSize = sizeof page;
    page.hInstance = g_module;
    page.pszTemplate = MAKEINTRESOURCEW(500);
    page.pfnDlgProc = StubPageProc;
    pages[i] = page;
  }
  *count = n;
  return 0x5A5A;
}

void WINAPI DeleteHandler(ULONG_PTR handle) { Log(handle == 0x5A5A ? "delete" : "delete other"); }

void WINAPI PreUnload() { Log("preunload"); }

int WINAPI PendingThreads(int wait) {
  Log("pending " + std::to_string(wait));
  return 0;
}

void WINAPI EmailSettingsW(HWND, const wchar_t* printer) {
  char name[260] = {};
  WideCharToMultiByte(CP_ACP, 0, printer, -1, name, sizeof name, nullptr, nullptr);
  Log(std::string("email ") + name);
}

}  // extern "C"

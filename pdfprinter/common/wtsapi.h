// Terminal services: whether they are present, the session this process runs in, whether it is
// a remote one and its client's computer name, and the terminal server's install mode. The
// terminal-services library is bound by name, so every file of the package also starts on
// systems without it. Both builds.
#pragma once

#include <windows.h>
#include <wtsapi32.h>

class CDll;

// The platform calls terminal services are asked through (the library's entries and the remote
// session metric). Tests put their own in place, since there are no remote sessions to ask.
struct WtsCalls {
  BOOL(WINAPI* EnumerateProcesses)(HANDLE server, DWORD reserved, DWORD version, PWTS_PROCESS_INFO* list,
                                   DWORD* count) = nullptr;
  void(WINAPI* FreeMemory)(void* memory) = nullptr;
  BOOL(WINAPI* QuerySessionInformation)(HANDLE server, DWORD session, WTS_INFO_CLASS what, LPTSTR* buffer,
                                        DWORD* bytes) = nullptr;
  BOOL(WINAPI* QueryUserToken)(ULONG session, PHANDLE token) = nullptr;
  int(WINAPI* GetSystemMetrics)(int index) = nullptr;
};
// Null goes back to the platform. Objects built while calls are set use them instead of loading
// the library.
void SetWtsCallsForTests(const WtsCalls* calls);

class CWtsApi {
 public:
  static constexpr DWORD kNoSession = 0xFFFFFFFF;
  CWtsApi();
  ~CWtsApi();
  CWtsApi(const CWtsApi&) = delete;
  CWtsApi& operator=(const CWtsApi&) = delete;

  int IsLoaded() const { return loaded_; }
  // kNoSession until read; read only when terminal services are present.
  DWORD GetSessionId() const { return session_id_; }
  const WtsCalls& Calls() const { return calls_; }
  // The session's client computer name (an empty one is reported); the first character.
  TCHAR GetClientName(TCHAR* buffer, int size);
  TCHAR GetInitialProgram(TCHAR* buffer, int size);
  // 1 when a process of the current user, in any session, runs the program's file name.
  int IsProcessOfUser(const TCHAR* program_path);
  // 1 or 0, -1 when it cannot be told (no library, another Windows version, no entry).
  int IsInstallMode();
  // The platform's answer; 0 without the library or the entry, -1 on other Windows versions.
  int SetInstallMode(int on);

 private:
  TCHAR QueryText(WTS_INFO_CLASS what, TCHAR* buffer, int size);
  void Unload();

  CDll* library_ = nullptr;
  int loaded_ = 0;
  DWORD session_id_ = kNoSession;
  WtsCalls calls_;
};

int IsTerminalServer();
int ProductSuiteHasTerminalServer();
int SuiteHasTerminal();
int IsTermServiceRunning();
int IsRemoteSession();

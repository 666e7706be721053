#include "common/process.h"

#include <cstdlib>
#include <cstring>
#include <tchar.h>
#include <vector>

#include "common/globals.h"
#include "common/memory.h"
#include <winspool.h>
#include <string>
#include "common/msgbox.h"
#include "common/progress.h"
#include "common/cursor.h"
#include "common/strconv.h"
#include "common/titles.h"
#include <shellapi.h>
#include "qfx_ids.h"

namespace {

// Milliseconds left of a time-out that started at start; kInfinite stays infinite. Elapsed time
// is taken by subtraction, so a wrap of the tick counter does not end the wait early.
DWORD Remaining(DWORD start, DWORD timeout) {
  if (timeout == kInfinite) return INFINITE;
  const DWORD elapsed = GetTickCount() - start;
  return elapsed >= timeout ? 0 : timeout - elapsed;
}

int StartProcess(const TCHAR* command_line, int show, int tries, int quiet, const TCHAR* copy_failure,
                 PROCESS_INFORMATION* pi) {
  TCHAR* line = _tcsdup(command_line ? command_line : TEXT(""));
  if (!line) {
    if (!quiet) MsgBoxInternalError(copy_failure);
    return 0;
  }
  STARTUPINFO si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  BOOL ok = FALSE;
  for (int i = 0; i < (tries < 1 ? 1 : tries); ++i) {
    if (i > 0) Sleep(3000);
    ok = CreateProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi);
    if (ok) break;
  }
  const DWORD error = GetLastError();
  std::free(line);
  if (!ok) {
    if (!quiet) MsgBoxSystemError(TEXT("CreateProcess"), error);
    return 0;
  }
  CloseHandle(pi->hThread);
  return 1;
}

}  // namespace

int PumpMessages(HWND window, UINT first, UINT last) {
  MSG msg;
  while (PeekMessage(&msg, window, first, last, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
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
  PROCESS_INFORMATION pi{};
  if (!StartProcess(command_line, show, tries, 0, TEXT("could not allocate buffer for CreateProcess"), &pi))
    return 0;
  const int result =
      WaitForMultipleObjectsWithProgress(&pi.hProcess, 1, 0, timeout, class_name, title, status, button_text);
  CloseHandle(pi.hProcess);
  return result;
}

int MyCreateProcess(const TCHAR* command_line, int show, int tries, int wait, DWORD timeout, int quiet) {
  PROCESS_INFORMATION pi{};
  if (!StartProcess(command_line, show, tries, quiet, TEXT("MyCreateProcess _tcsdup"), &pi)) return 0;
  if (wait) {
    const DWORD start = GetTickCount();
    for (;;) {
      if (!PumpMessages(nullptr, 0, 0)) break;
      const DWORD left = Remaining(start, timeout);
      if (left == 0) break;
      const DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, left, QS_ALLINPUT);
      if (r != WAIT_OBJECT_0 + 1) break;  // ended, failed or timed out
    }
  }
  CloseHandle(pi.hProcess);
  return 1;
}

int WaitForMultipleObjectsWithProgress(const HANDLE* handles, int count, int wait_all, DWORD timeout,
                                       const TCHAR* class_name, const TCHAR* title, const TCHAR* status,
                                       const TCHAR* button_text) {
  if (count <= 0) return 1;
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
    const DWORD index = abandoned ? r - WAIT_ABANDONED_0 : r - WAIT_OBJECT_0;
    if (index < left.size()) {
      if (!wait_all || left.size() == 1) {
        result = 1;
        break;
      }
      left.erase(left.begin() + index);
      continue;
    }
    if (r == WAIT_OBJECT_0 + left.size()) continue;  // input: pump and wait for the rest
    break;                                           // time-out or failure
  }
  progress.Destroy();
  return result;
}

void WaitForPrinterIdle(const TCHAR* printer, DWORD flag) {
  if (!printer || !*printer || !flag) return;
  HANDLE handle = nullptr;
  if (!OpenPrinter(const_cast<TCHAR*>(printer), &handle, nullptr)) return;
  std::vector<BYTE> info(1024);
  for (;;) {
    DWORD needed = 0;
    if (!GetPrinter(handle, 2, info.data(), static_cast<DWORD>(info.size()), &needed)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= info.size()) break;
      info.resize(needed);
      continue;
    }
    if (reinterpret_cast<const PRINTER_INFO_2*>(info.data())->cJobs == 0) break;
    PumpMessages(nullptr, 0, 0);
    Sleep(250);
  }
  ClosePrinter(handle);
}

void WaitForJobDone(const TCHAR* printer, DWORD job) {
  if (!printer || !*printer || !job) return;
  HANDLE handle = nullptr;
  if (!OpenPrinter(const_cast<TCHAR*>(printer), &handle, nullptr)) return;
  std::vector<BYTE> info(1024);
  for (;;) {
    DWORD needed = 0;
    if (!GetJob(handle, job, 2, info.data(), static_cast<DWORD>(info.size()), &needed)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= info.size()) break;  // gone
      info.resize(needed);
      continue;
    }
    if (reinterpret_cast<const JOB_INFO_2*>(info.data())->Status & JOB_STATUS_PRINTED) break;
    PumpMessages(nullptr, 0, 0);
    Sleep(250);
  }
  ClosePrinter(handle);
}

void WaitForPrintJob(const TCHAR* printer, DWORD job) {
  if (CommonGlobals.OsVersionGlobals.Kind9x)
    WaitForPrinterIdle(printer, job);
  else
    WaitForJobDone(printer, job);
}

int EnablePrivilege(const TCHAR* name, int on) {
  if (CommonGlobals.OsVersionGlobals.Kind9x) return 1;
  LUID luid;
  if (!LookupPrivilegeValue(nullptr, name, &luid)) return 0;
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, FALSE, &token) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    return 0;
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Luid = luid;
  tp.Privileges[0].Attributes = on ? SE_PRIVILEGE_ENABLED : 0;
  const BOOL ok = AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(token);
  return ok && error == ERROR_SUCCESS ? 1 : 0;
}

void* CheckedMalloc(size_t size, int zero) {
  void* block = std::malloc(size ? size : 1);
  if (!block) {
    MsgBoxInternalError(TEXT("malloc failed"));
    return nullptr;
  }
  if (zero) std::memset(block, 0, size);
  return block;
}

void SafeFree(void* block) {
  if (block) std::free(block);
}

int MyDeleteKeyW(HKEY parent, const wchar_t* name) {
  if (CommonGlobals.OsVersionGlobals.Kind9x) {
    MsgBoxErrorId(IDS_PLAIN_MESSAGE, TEXT("MyDeleteKeyW is not available on this version of Windows."));
    return 0;
  }
  HKEY key;
  LONG r = RegOpenKeyExW(parent, name, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &key);
  if (r == ERROR_FILE_NOT_FOUND) return 1;
  if (r != ERROR_SUCCESS) {
    MsgBoxSystemError(TEXT("RegOpenKeyExW"), static_cast<DWORD>(r));
    return 0;
  }
  for (;;) {
    wchar_t sub[512];
    DWORD size = 512;
    r = RegEnumKeyExW(key, 0, sub, &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) {
      MsgBoxSystemError(TEXT("RegEnumKeyExW"), static_cast<DWORD>(r));
      RegCloseKey(key);
      return 0;
    }
    if (!MyDeleteKeyW(key, sub)) {
      RegCloseKey(key);
      return 0;
    }
  }
  RegCloseKey(key);
  return RegDeleteKeyW(parent, name) == ERROR_SUCCESS ? 1 : 0;
}

int DeleteRegistryTree(HKEY parent, const TCHAR* name) {
  if (CommonGlobals.OsVersionGlobals.Kind9x) return RegDeleteKey(parent, name) == ERROR_SUCCESS;
#ifdef UNICODE
  wchar_t wide[512];
  WStrCopyBounded(wide, 512, name);
#else
  wchar_t wide[512];
  AnsiToWide(wide, 512, name, CP_ACP);
#endif
  return MyDeleteKeyW(parent, wide);
}

TCHAR* MyExpandEnvironmentStrings(const TCHAR* text) {
  const DWORD size = ExpandEnvironmentStrings(text, nullptr, 0);
  if (size == 0) return nullptr;
  TCHAR* out = static_cast<TCHAR*>(std::malloc((size + 16) * sizeof(TCHAR)));
  if (!out) {
    MsgBoxInternalError(TEXT("MyExpandEnvironmentStrings"));
    return nullptr;
  }
  ExpandEnvironmentStrings(text, out, size + 16);
  return out;
}

TCHAR* ExpandInPlace(TCHAR* buffer, int size) {
  TCHAR* expanded = MyExpandEnvironmentStrings(buffer);
  if (expanded) {
    TStrCopyBounded(buffer, size, expanded);
    std::free(expanded);
  }
  return buffer;
}

TCHAR* GetModuleDirectory(TCHAR* buffer) {
  GetModuleFileName(nullptr, buffer, MAX_PATH);
  buffer[MAX_PATH - 1] = 0;
  TCHAR* slash = _tcsrchr(buffer, '\\');
  if (slash) slash[1] = 0;
  return buffer;
}

const TCHAR* StripNtPathPrefix(const TCHAR* path) {
  struct Prefix {
    const TCHAR* text;
    int skip;
  } prefixes[] = {{TEXT("\\\\?\\UNC\\"), 8}, {TEXT("!\\??\\"), 5}, {TEXT("\\\\?\\"), 4}, {TEXT("\\??\\"), 4}};
  for (const Prefix& p : prefixes) {
    if (_tcsnicmp(path, p.text, _tcslen(p.text)) == 0) return path + p.skip;
  }
  return path;
}

int PipeExists(const TCHAR* name) {
  if (WaitNamedPipe(name, NMPWAIT_USE_DEFAULT_WAIT)) return 1;
  const DWORD e = GetLastError();
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_BAD_NETPATH || e == ERROR_UNEXP_NET_ERR ? 0 : 1;
}

HANDLE OpenPipe(const TCHAR* name, DWORD timeout) {
  if (!WaitNamedPipe(name, timeout)) return nullptr;
  HANDLE pipe = CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return nullptr;
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr)) {
    CloseHandle(pipe);
    return nullptr;
  }
  return pipe;
}

void* ReadFromPipe(HANDLE pipe, DWORD n) {
  if (n == 0) return nullptr;
  char* buffer = static_cast<char*>(std::malloc(n));
  if (!buffer) {
    MsgBoxInternalError(TEXT("ReadFromPipe cannot allocate a buffer"));
    return nullptr;
  }
  DWORD have = 0;
  while (have < n) {
    DWORD got = 0;
    if (!ReadFile(pipe, buffer + have, n - have, &got, nullptr) && GetLastError() != ERROR_MORE_DATA) {
      MsgBoxLastError(TEXT("ReadFile"));
      std::free(buffer);
      return nullptr;
    }
    if (got == 0) {
      std::free(buffer);
      return nullptr;
    }
    have += got;
  }
  return buffer;
}

int WriteToPipe(HANDLE pipe, const void* data, DWORD n, DWORD chunk) {
  if (chunk == 0) chunk = 2048;  // a chunk of 0 bytes would never finish
  DWORD written = 0;
  if (!WriteFile(pipe, &n, 4, &written, nullptr) || written != 4) {
    MsgBoxLastError(TEXT("WriteFile"));
    return 0;
  }
  const char* p = static_cast<const char*>(data);
  for (DWORD done = 0; done < n;) {
    const DWORD slice = n - done < chunk ? n - done : chunk;
    if (!WriteFile(pipe, p + done, slice, &written, nullptr)) {
      MsgBoxLastError(TEXT("WriteFile"));
      return 0;
    }
    done += written;
  }
  return 1;
}

int WriteWholeFile(const TCHAR* path, const void* data, DWORD n) {
  HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, data, n, &written, nullptr);
  CloseHandle(file);
  return ok ? 1 : 0;
}

// ---- access list for kernel objects ----

CNullDacl::CNullDacl(int with_administrators) {
  if (CommonGlobals.OsVersionGlobals.Kind9x) return;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system_);
  if (with_administrators)
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                             &admins_);
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size ? size : 1);
    if (size && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
      PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
      const DWORD length = GetLengthSid(sid);
      user_ = std::malloc(length);
      if (user_) CopySid(length, user_, sid);
    }
    CloseHandle(token);
  }
  if (!system_ || (with_administrators && !admins_) || !user_) return;
  const DWORD aces = admins_ ? 3 : 2;
  const DWORD acl_size = sizeof(ACL) + aces * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(system_) +
                         (admins_ ? GetLengthSid(admins_) : 0) + GetLengthSid(user_);
  acl_ = static_cast<PACL>(std::malloc(acl_size));
  if (!acl_ || !InitializeAcl(acl_, acl_size, ACL_REVISION) ||
      !AddAccessAllowedAce(acl_, ACL_REVISION, GENERIC_ALL, system_) ||
      (admins_ && !AddAccessAllowedAce(acl_, ACL_REVISION, GENERIC_ALL, admins_)) ||
      !AddAccessAllowedAce(acl_, ACL_REVISION, GENERIC_ALL, user_))
    return;
  if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl_, FALSE))
    return;
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = TRUE;
  valid_ = 1;
}

CNullDacl::~CNullDacl() {
  std::free(acl_);
  std::free(user_);
  if (system_) FreeSid(system_);
  if (admins_) FreeSid(admins_);
}

// ---- system paths, names, printers and the clipboard ----

int RebootWindows() {
  if (!EnablePrivilege(SE_SHUTDOWN_NAME, 1)) return 0;
  ExitWindowsEx(EWX_REBOOT, 0);
  return 1;
}

int UnloadLibraryCompletely(const TCHAR* name) {
  HMODULE module = LoadLibrary(name);
  if (module) {
    while (FreeLibrary(module)) {
    }
  }
  return 0;
}

void HideOwnConsole() {
  using GetConsoleWindowFn = HWND(WINAPI*)();
  auto get = reinterpret_cast<GetConsoleWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandle(TEXT("kernel32.dll")), "GetConsoleWindow")));
  if (!get) return;
  HWND console = get();
  DWORD process = 0;
  const DWORD thread = console ? GetWindowThreadProcessId(console, &process) : 0;
  if (console && process == GetCurrentProcessId() && thread == GetCurrentThreadId()) ShowWindow(console, SW_HIDE);
}

TCHAR* GetSystemPath() {
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, TEXT("System\\CurrentControlSet\\Control\\Session Manager\\Environment"), 0,
                   KEY_READ, &key) != ERROR_SUCCESS)
    return nullptr;
  DWORD type = 0, size = 0;
  TCHAR* text = nullptr;
  if (RegQueryValueEx(key, TEXT("Path"), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<TCHAR> raw(size / sizeof(TCHAR) + 2);
    if (RegQueryValueEx(key, TEXT("Path"), nullptr, &type, reinterpret_cast<BYTE*>(raw.data()), &size) ==
        ERROR_SUCCESS) {
      raw[size / sizeof(TCHAR)] = 0;
      TCHAR* expanded = type == REG_EXPAND_SZ ? MyExpandEnvironmentStrings(raw.data()) : nullptr;
      const TCHAR* value = expanded ? expanded : raw.data();
      const size_t len = _tcslen(value);
      if (len) {
        text = static_cast<TCHAR*>(std::malloc((len + 2) * sizeof(TCHAR)));
        if (!text) {
          MsgBoxInternalError(TEXT("GetSystemPath new TCHAR [] failed"));
        } else {
          _tcscpy(text, value);
          if (text[len - 1] != ';') _tcscat(text, TEXT(";"));
        }
      }
      std::free(expanded);
    }
  }
  RegCloseKey(key);
  return text;
}

TCHAR GetDevicePath(TCHAR* buffer) {
  buffer[0] = 0;
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, TEXT("Software\\Microsoft\\Windows\\CurrentVersion"), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return 0;
  DWORD largest = 0;
  RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &largest, nullptr,
                  nullptr);
  std::vector<TCHAR> work(2 * largest / sizeof(TCHAR) + 2);
  DWORD size = static_cast<DWORD>(work.size() * sizeof(TCHAR)) - sizeof(TCHAR), type = 0;
  if (RegQueryValueEx(key, TEXT("DevicePath"), nullptr, &type, reinterpret_cast<BYTE*>(work.data()), &size) ==
      ERROR_SUCCESS) {
    work[size / sizeof(TCHAR)] = 0;
    TCHAR* expanded = MyExpandEnvironmentStrings(work.data());
    tstring value = expanded ? expanded : work.data();
    std::free(expanded);
    TStrCopyBounded(buffer, MAX_PATH, value.substr(0, value.find(';')).c_str());
  }
  RegCloseKey(key);
  return buffer[0];
}

int GetUserEnvironmentString(const TCHAR* name, TCHAR* buffer) {
  buffer[0] = 0;
  HKEY key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, TEXT("Environment"), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD size = 256 - sizeof(TCHAR), type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ))
    buffer[size / sizeof(TCHAR)] = 0;
  else
    buffer[0] = 0;
  RegCloseKey(key);
  return static_cast<int>(_tcslen(buffer));
}

TCHAR GetComputerName(TCHAR* buffer) {
  DWORD size = 65;
  if (!::GetComputerName(buffer, &size)) {
    buffer[0] = 0;
    MsgBoxLastError(TEXT("GetComputerName"));
  }
  return buffer[0];
}

TCHAR GetUserName(TCHAR* buffer) {
  DWORD size = 257;
  if (!::GetUserName(buffer, &size)) buffer[0] = 0;
  return buffer[0];
}

TCHAR GetDefaultPrinterName(TCHAR* buffer, int name_only) {
  GetProfileString(TEXT("Windows"), TEXT("Device"), TEXT(""), buffer, MAX_PATH);
  if (name_only) {
    TCHAR* comma = _tcschr(buffer, ',');
    if (comma) *comma = 0;
  }
  return buffer[0];
}

int PrinterExists(const TCHAR* name) {
  TCHAR entry[MAX_PATH];
  if (GetProfileString(TEXT("Devices"), name, TEXT(""), entry, MAX_PATH) > 0) return 1;
  DWORD needed = 0, count = 0;
  EnumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
  if (!needed) return 0;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buffer.data(), needed, &needed,
                    &count))
    return 0;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (lstrcmpi(printers[i].pPrinterName, name) == 0) return 1;
  }
  return 0;
}

// ---- versions of the package's printer driver ----

namespace {

TCHAR g_installed_version[4];
TCHAR g_directory_version[4];

}  // namespace

const TCHAR* GetInstalledDriverVersion() {
  if (*g_installed_version) return g_installed_version;
  int found = 0;
  DWORD needed = 0, count = 0;
  TCHAR environment[] = TEXT("Windows NT x86");
  EnumPrinterDrivers(nullptr, environment, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (needed && EnumPrinterDrivers(nullptr, environment, 2, buffer.data(), needed, &needed, &count)) {
    const auto* drivers = reinterpret_cast<const DRIVER_INFO_2*>(buffer.data());
    for (DWORD version : {3u, 2u}) {
      for (DWORD i = 0; i < count && !found; ++i) {
        if (drivers[i].cVersion == version && drivers[i].pName &&
            lstrcmpi(drivers[i].pName, CommonGlobals.DriverName) == 0)
          found = static_cast<int>(version);
      }
      if (found) break;
    }
  }
  g_installed_version[0] = static_cast<TCHAR>('0' + (found ? found : 3));
  g_installed_version[1] = 0;
  return g_installed_version;
}

const TCHAR* GetDriverDirectoryVersion() {
  if (*g_directory_version) return g_directory_version;
  TCHAR driver_dir[MAX_PATH] = {};
  DWORD needed = 0;
  TCHAR program_dir[MAX_PATH];
  GetModuleDirectory(program_dir);
  int version = 0;
  if (GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(driver_dir), sizeof driver_dir,
                                &needed) &&
      *driver_dir && _tcsnicmp(program_dir, driver_dir, _tcslen(driver_dir)) == 0) {
    // The program folder ends in a backslash; its last component names the version.
    tstring folder(program_dir);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const std::size_t slash = folder.rfind('\\');
    const tstring last = slash == tstring::npos ? folder : folder.substr(slash + 1);
    int number = 0;
    for (TCHAR c : last) {
      if (c < '0' || c > '9' || number > 99) {
        number = 0;
        break;
      }
      number = number * 10 + (c - '0');
    }
    version = number;
  }
  if (version > 0 && version < 10) {
    g_directory_version[0] = static_cast<TCHAR>('0' + version);
    g_directory_version[1] = 0;
  } else {
    TStrCopyBounded(g_directory_version, 4, GetInstalledDriverVersion());
  }
  return g_directory_version;
}

void GetDriverVersions(TCHAR* installed, TCHAR* directory) {
  if (installed) TStrCopyBounded(installed, 4, GetInstalledDriverVersion());
  if (directory) TStrCopyBounded(directory, 4, GetDriverDirectoryVersion());
}

int OpenDocument(const TCHAR* file, HWND owner) {
  CWaitCursor wait;
  const BOOL was_enabled = owner ? IsWindowEnabled(owner) : FALSE;
  if (owner) EnableWindow(owner, FALSE);
  const INT_PTR result =
      reinterpret_cast<INT_PTR>(ShellExecute(owner, TEXT("open"), file, nullptr, nullptr, SW_SHOWNORMAL));
  if (owner) EnableWindow(owner, was_enabled);
  return result > 32 ? 1 : 0;
}

int PortExists(const TCHAR* name) {
  DWORD needed = 0, count = 0;
  EnumPorts(nullptr, 2, nullptr, 0, &needed, &count);
  if (!needed) return 0;
  std::vector<BYTE> buffer(needed);
  if (!EnumPorts(nullptr, 2, buffer.data(), needed, &needed, &count)) return 0;
  const auto* ports = reinterpret_cast<const PORT_INFO_2*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (lstrcmpi(ports[i].pPortName, name) == 0) return 1;
  }
  return 0;
}

int CopyTextToClipboard(const TCHAR* text) {
  CGlobalMem block;
  if (!block.Alloc(static_cast<DWORD>((_tcslen(text) + 1) * sizeof(TCHAR)), GMEM_MOVEABLE | GMEM_SHARE, 0)) return 0;
  std::memcpy(block.GetAddress(), text, (_tcslen(text) + 1) * sizeof(TCHAR));
#ifdef UNICODE
  return block.SetClipboard(CF_UNICODETEXT);
#else
  return block.SetClipboard(CF_TEXT);
#endif
}

int HasDialogResource(HMODULE module, UINT id) {
  return FindResource(module, MAKEINTRESOURCE(id), RT_DIALOG) != nullptr;
}

int GetDialogSize(HMODULE module, UINT id, HWND window, SIZE* size) {
  size->cx = size->cy = 0;
  if (!window) return 0;
  HRSRC found = FindResource(module, MAKEINTRESOURCE(id), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!data) return 0;
  short cx, cy;
  // The extended template keeps its size 8 bytes further on than the classic one.
  const bool extended = data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
  std::memcpy(&cx, data + (extended ? 22 : 14), 2);
  std::memcpy(&cy, data + (extended ? 24 : 16), 2);
  RECT r{0, 0, cx, cy};
  if (!MapDialogRect(window, &r)) return 0;
  size->cx = r.right;
  size->cy = r.bottom;
  return 1;
}

void SetWindowIcons(HWND window, HMODULE module, UINT id) {
  HICON icon = LoadIcon(module, MAKEINTRESOURCE(id));
  SendMessage(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessage(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

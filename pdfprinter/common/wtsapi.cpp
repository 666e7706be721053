/*
 * Asks Windows about terminal services through entry points looked up by name, so a missing
 * library or export becomes a neutral answer instead of a failed start. The CWtsApi constructor
 * fills one table of calls, from the library or from the test seam, and reads the session number
 * if a terminal server is present; the member queries go through that table. The free functions
 * decide that presence from the Windows family kept in CommonGlobals.
 */
#include "common/reports.h"
#include "common/wtsapi.h"

#include <tchar.h>

#include <cstdlib>

#include "common/dll.h"
#include "common/driverdirectory.h"
#include "common/file.h"
#include "common/folders.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/msgbox.h"
#include "common/registry.h"
#include "common/services.h"
#include "common/strconv.h"
#include "common/winver.h"
#include "qfx_ids.h"

namespace {

// Not owned: the table must stay alive while it is set. Objects copy it when they are built, but
// IsRemoteSession reads it at the time of the call.
const WtsCalls* g_test_calls = nullptr;

#ifdef UNICODE
#define QF_WTS_NAME(name) name "W"
#else
#define QF_WTS_NAME(name) name "A"
#endif

// The signature is deduced from the table field, so WtsCalls alone describes a call. An export
// that is not there leaves null, which is why callers test an entry before using it.
template <class F>
void Bind(HMODULE module, const char* name, F* entry) {
  *entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Both kinds zero mean that the version has not been read yet; kinds already set are used as they
// stand, which lets the tests pose as another Windows family.
const OsVersionInfo& VersionKinds() {
  OsVersionInfo& v = CommonGlobals.OsVersionGlobals;
  if (!v.Kind9x && !v.KindNt) GetWindowsVersion(&v.Kind9x, &v.KindNt);
  return v;
}

template <class F>
F Kernel32Entry(HMODULE kernel, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

}  // namespace

void SetWtsCallsForTests(const WtsCalls* calls) { g_test_calls = calls; }

CWtsApi::CWtsApi() {
  if (g_test_calls) {
    calls_ = *g_test_calls;
    loaded_ = 1;
  } else {
    TCHAR path[MAX_PATH];
    GetSystemFilePath(TEXT("wtsapi32.dll"), path);
    if (!FileExists(path, 0)) TStrCopyBounded(path, MAX_PATH, TEXT("wtsapi32.dll"));
    // The package's own files beside the library are found in the printer-driver folder.
    CDriverDirectory current;
    library_ = new CDll(path, 1);
    current.Restore();
    if (library_->IsLoaded()) {
      loaded_ = 1;
      const HMODULE m = library_->Module();
      Bind(m, QF_WTS_NAME("WTSEnumerateProcesses"), &calls_.EnumerateProcesses);
      Bind(m, "WTSFreeMemory", &calls_.FreeMemory);
      Bind(m, QF_WTS_NAME("WTSQuerySessionInformation"), &calls_.QuerySessionInformation);
      Bind(m, "WTSQueryUserToken", &calls_.QueryUserToken);
    }
  }
  // Without terminal services the library stays loaded and the session stays kNoSession, so the
  // process list can still be asked for.
  if (!IsTerminalServer()) return;
  LPTSTR answer = nullptr;
  DWORD bytes = 0;
  if (loaded_ && calls_.QuerySessionInformation && calls_.FreeMemory &&
      calls_.QuerySessionInformation(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSSessionId, &answer, &bytes) &&
      answer) {
    if (bytes >= sizeof(DWORD)) session_id_ = *reinterpret_cast<const DWORD*>(answer);
    calls_.FreeMemory(answer);
    // Session 0 is valid, so kNoSession marks the missing answer, and the object then falls back
    // to unloaded.
    if (session_id_ != kNoSession) return;
  }
  Unload();
}

CWtsApi::~CWtsApi() { Unload(); }

// The entries point into the library, so they are cleared along with it; later queries find null
// and give their empty answers.
void CWtsApi::Unload() {
  delete library_;
  library_ = nullptr;
  loaded_ = 0;
  calls_ = WtsCalls();
}

TCHAR CWtsApi::QueryText(WTS_INFO_CLASS what, TCHAR* buffer, int size) {
  buffer[0] = 0;
  LPTSTR answer = nullptr;
  DWORD bytes = 0;
  if (!calls_.QuerySessionInformation ||
      !calls_.QuerySessionInformation(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, what, &answer, &bytes))
    return 0;
  // An answer of one character is just the terminator and leaves the buffer empty. In the wide
  // build PHARMACY-7 comes as 22 bytes, and a size of 5 keeps PHAR.
  if (answer && bytes > sizeof(TCHAR)) TStrCopyBounded(buffer, size, answer);
  if (answer && calls_.FreeMemory) calls_.FreeMemory(answer);
  return buffer[0];
}

TCHAR CWtsApi::GetClientName(TCHAR* buffer, int size) {
  if (!QueryText(WTSClientName, buffer, size)) ReportNumbered(QfErrorCode::kNumbered, IDS_NO_CLIENT_NAME, {});
  return buffer[0];
}

TCHAR CWtsApi::GetInitialProgram(TCHAR* buffer, int size) { return QueryText(WTSInitialProgram, buffer, size); }

int CWtsApi::IsProcessOfUser(const TCHAR* program_path) {
  PWTS_PROCESS_INFO list = nullptr;
  DWORD count = 0;
  if (!program_path || !calls_.EnumerateProcesses ||
      !calls_.EnumerateProcesses(WTS_CURRENT_SERVER_HANDLE, 0, 1, &list, &count) || !list)
    return 0;
  const TCHAR* name = FindFileName(program_path);
  PSID user = GetCurrentUserSid();
  int found = 0;
  // Without a SID for the current user the loop is skipped, but the list is still freed. An entry
  // may lack a SID or a name, so both are tested before the comparison.
  for (DWORD i = 0; user && i < count && !found; ++i) {
    const WTS_PROCESS_INFO& p = list[i];
    found = p.pUserSid && p.pProcessName && IsValidSid(p.pUserSid) && EqualSid(p.pUserSid, user) &&
            _tcsicmp(p.pProcessName, name) == 0;
  }
  std::free(user);
  if (calls_.FreeMemory) calls_.FreeMemory(list);
  return found;
}

int CWtsApi::IsInstallMode() {
  if (!loaded_) return -1;
  const HMODULE kernel = GetModuleHandle(TEXT("kernel32.dll"));
  switch (VersionKinds().Major) {
    case 4: {
      auto get = Kernel32Entry<BOOL(WINAPI*)()>(kernel, "CtxGetIniMapping");
      // This entry tells whether ini mapping is on, the opposite of install mode, hence the
      // negation here and in SetInstallMode, where on = 1 passes 0.
      return get ? !get() : -1;
    }
    case 5: {
      auto get = Kernel32Entry<BOOL(WINAPI*)()>(kernel, "TermsrvAppInstallMode");
      return get ? (get() ? 1 : 0) : -1;
    }
    default:
      return -1;
  }
}

int CWtsApi::SetInstallMode(int on) {
  if (!loaded_) return 0;
  CDll kernel(TEXT("kernel32.dll"));
  if (!kernel.IsLoaded()) return 0;
  switch (VersionKinds().Major) {
    case 4: {
      auto set = Kernel32Entry<BOOL(WINAPI*)(BOOL)>(kernel.Module(), "CtxSetIniMapping");
      return set ? set(!on) : 0;
    }
    case 5: {
      auto set = Kernel32Entry<BOOL(WINAPI*)(BOOL)>(kernel.Module(), "SetTermsrvAppInstallMode");
      return set ? set(on) : 0;
    }
    default:
      return -1;
  }
}

int IsTerminalServer() {
  const OsVersionInfo& v = VersionKinds();
  if (v.Kind9x) return 0;
  switch (v.KindNt) {
    case 0:
      return 0;
    case 1:
      return ProductSuiteHasTerminalServer();
    case 2:
      return SuiteHasTerminal();
    default:
      return IsTermServiceRunning();
  }
}

int ProductSuiteHasTerminalServer() {
  CRegistryKey key;
  if (!key.OpenReadF(HKEY_LOCAL_MACHINE, TEXT("System\\CurrentControlSet\\Control\\ProductOptions"))) return 0;
  DWORD size = 0;
  const TCHAR* suite = key.GetMultiString(TEXT("ProductSuite"), &size);
  if (!suite) return 0;
  const TCHAR* end = suite + size / sizeof(TCHAR);
  // Steps from string to string: after Enterprise, 10 characters, s moves on by 11 to the next
  // name. An empty string or the end of the data stops the walk.
  for (const TCHAR* s = suite; s < end && *s; s += _tcslen(s) + 1) {
    if (_tcsicmp(s, TEXT("Terminal Server")) == 0) return 1;
  }
  return 0;
}

int SuiteHasTerminal() {
  OSVERSIONINFOEX info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(&info))) return 0;
  return (info.wSuiteMask & VER_SUITE_TERMINAL) ? 1 : 0;
}

int IsTermServiceRunning() {
  CService service(TEXT("TermService"), 0);
  return service.IsRunning();
}

int IsRemoteSession() {
  const OsVersionInfo& v = VersionKinds();
  if (v.Kind9x || (v.KindNt == 1 && v.ServicePackMajor < 4)) return 0;
  const auto metrics = g_test_calls && g_test_calls->GetSystemMetrics ? g_test_calls->GetSystemMetrics : ::GetSystemMetrics;
  return metrics(SM_REMOTESESSION);
}

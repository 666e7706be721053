/*
 * Works Windows services through a manager handle and a service handle held by one CService
 * object, and polls until a start or stop has really happened. The manager must be open before a
 * service can be opened or created. StopAll records the active dependents, stops them and then the
 * service; StartAll later brings back what that record holds, so Restart depends on both using the
 * same object. The polling loops share one time limit and one progress window, kept in globals for
 * all objects.
 */
#include "common/reports.h"
#include "common/services.h"

#include <tchar.h>

#include <cstdlib>
#include <string>

#include "common/globals.h"
#include "common/identity.h"
#include "common/msgbox.h"
#include "common/progress.h"
#include "qfx_ids.h"

namespace {

constexpr DWORD kWaitLimit = 30000;
constexpr DWORD kStartPoll = 100;
constexpr DWORD kSettle = 250;
// Queries of a service that has not reached its state yet pause as a start does, so that a wait
// does not keep a whole core busy for half a minute.
constexpr DWORD kWaitPoll = 100;

DWORD g_wait_limit = kWaitLimit;
// Each poll calls through this pointer, so it has to be set back to null before the window is
// destroyed.
CProgressWindow* g_progress = nullptr;


void KeepProgressAlive() {
  if (g_progress) g_progress->PumpMessages();
}

// Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFF00 and a
// present count of 0x100 give 0x200, 512 ms.
bool PastDeadline(DWORD start) { return GetTickCount() - start > g_wait_limit; }

int TimedOut(const TCHAR* function) {
  ReportNumbered(QfErrorCode::kNumbered, IDS_CALL_FAILED, {function, TEXT("--timed out waiting for service")});
  return 0;
}

}  // namespace

void SetServiceProgressWindow(CProgressWindow* window) { g_progress = window; }
void SetServiceWaitLimitForTests(DWORD milliseconds) { g_wait_limit = milliseconds ? milliseconds : kWaitLimit; }

// A failure shows only as a null GetService(); the methods that need the service then return 0.
CService::CService(const TCHAR* name, int full_access) {
  if (OpenManager(full_access)) Open(name, full_access);
}

CService::~CService() { free(dependents_); }

void CService::Clear() {
  service_.reset();
  manager_.reset();
  free(dependents_);
  dependents_ = nullptr;
  dependent_count_ = 0;
}

int CService::OpenManager(int full_access) {
  if (Is9x()) return 0;
  // A manager that is already open is kept with the access it was first opened with; full_access
  // counts only when none is open.
  if (manager_) return 1;
  manager_.reset(OpenSCManager(nullptr, nullptr, full_access ? SC_MANAGER_ALL_ACCESS : GENERIC_READ));
  return manager_ ? 1 : 0;
}

int CService::Open(const TCHAR* name, int full_access) {
  if (!manager_ || !name) return 0;
  service_.reset();
  service_.reset(OpenService(manager_.get(), name, full_access ? SERVICE_ALL_ACCESS : GENERIC_READ));
  return service_ ? 1 : 0;
}

int CService::Create(const TCHAR* name, const TCHAR* display_name, const TCHAR* program,
                     const TCHAR* dependencies, int interactive) {
  // An open service counts as success without its name or program being compared. One that exists
  // under this name is opened below and keeps its configuration.
  if (service_.get()) return 1;
  if (!OpenManager(1)) return 0;
  if (Open(name, 1)) return 1;
  if (!program) return 0;
  // The service manager reads an unquoted path with spaces up to each space in turn, so a program
  // below "C:\Program Files" could be taken for "C:\Program.exe". A path without quotes is quoted.
  tstring path = program;
  // A quote anywhere leaves the text as it is, so a caller that passes arguments must quote the
  // program itself: C:\a b\x.exe /s would become one quoted path, arguments included.
  if (path.find(TEXT('"')) == tstring::npos) path = TEXT("\"") + path + TEXT("\"");
  // The service shows no windows of its own: it is never made an interactive one, whatever the
  // caller asks, so that no window of the local system account reaches the user's desktop.
  (void)interactive;
  service_.reset(CreateService(manager_.get(), name, display_name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr,
                                dependencies, nullptr, nullptr));
  return service_ ? 1 : 0;
}

int CService::Delete() {
  if (!service_) return 0;
  StopAll();
  if (!DeleteService(service_.get())) return 0;
  // Windows removes a service marked for deletion only once it has stopped and its open handles
  // are closed, so this one is given up at once.
  service_.reset();
  return 1;
}

int CService::IsRunning() {
  if (!service_) return 0;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service_.get(), &status)) {
    ReportLastError(TEXT("QueryServiceStatus"));
    return 0;
  }
  // A service that is still starting or stopping counts as not running.
  return status.dwCurrentState == SERVICE_RUNNING;
}

int CService::EnumDependents() {
  if (!service_) return 0;
  DWORD needed = 0;
  DWORD count = 0;
  // The call without a buffer only asks for the size. It succeeds when there are no dependents,
  // and otherwise fails with ERROR_MORE_DATA and sets needed.
  if (!EnumDependentServices(service_.get(), SERVICE_ACTIVE, nullptr, 0, &needed, &count)) {
    if (GetLastError() != ERROR_MORE_DATA) {
      ReportLastError(TEXT("EnumDependentServices"));
      return 0;
    }
  }
  free(dependents_);
  dependents_ = nullptr;
  dependent_count_ = 0;
  // One byte at least, so that a service without dependents still holds a list.
  dependents_ = static_cast<ENUM_SERVICE_STATUS*>(malloc(needed ? needed : 1));
  if (!dependents_) {
    ReportInternalText(TEXT("could not allocate service list"));
    return 0;
  }
  if (needed == 0) return 1;
  if (!EnumDependentServices(service_.get(), SERVICE_ACTIVE, dependents_, needed, &needed, &count)) {
    ReportLastError(TEXT("EnumDependentServices"));
    return 0;
  }
  // Set only after the list is filled, so a failed second call leaves a count of 0 and no unfilled
  // record is read.
  dependent_count_ = count;
  return 1;
}

int CService::Start() { return service_ ? MyStartService(service_.get()) : 0; }

int CService::StartDependent(const ENUM_SERVICE_STATUS* record) {
  base::Service dependent(
      OpenService(manager_.get(), record->lpServiceName, SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS));
  if (!dependent) {
    ReportLastError(TEXT("OpenService"));
    return 0;
  }
  return MyStartService(dependent.get());
}

int CService::StartDependents() {
  // Windows lists dependents in the reverse of their start order. If C needs B, the list is C, B:
  // stopping runs forwards, starting runs backwards. Counting down to 1 and indexing i - 1 keeps
  // the unsigned counter from wrapping.
  for (DWORD i = dependent_count_; i > 0; --i)
    if (!StartDependent(&dependents_[i - 1])) return 0;
  return 1;
}

int CService::StartAll() { return service_ && Start() && StartDependents(); }

int CService::Stop() { return service_ ? StopService(service_.get()) : 0; }

int CService::StopDependent(const ENUM_SERVICE_STATUS* record) {
  // This is the state noted when the record was filled, not a fresh query.
  if (record->ServiceStatus.dwCurrentState == SERVICE_STOPPED) return 1;
  base::Service dependent(
      OpenService(manager_.get(), record->lpServiceName, SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS));
  if (!dependent) {
    ReportLastError(TEXT("OpenService"));
    return 0;
  }
  return StopService(dependent.get());
}

int CService::StopDependents() {
  for (DWORD i = 0; i < dependent_count_; ++i)
    if (!StopDependent(&dependents_[i])) return 0;
  return 1;
}

int CService::StopAll() { return service_ && EnumDependents() && StopDependents() && Stop(); }

int CService::Restart() { return service_ && StopAll() && StartAll(); }

int CService::WaitState(DWORD state) { return service_ ? WaitService(service_.get(), state) : 0; }

int CService::MyStartService(SC_HANDLE service) {
  const DWORD start = GetTickCount();
  KeepProgressAlive();
  for (;;) {
    if (PastDeadline(start)) return TimedOut(TEXT("MyStartService"));
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service, &status)) {
      ReportLastError(TEXT("QueryServiceStatus"));
      return 0;
    }
    // A service still stopping is polled until it is stopped and only then started; one that drops
    // back to stopped is started again, until the limit passes.
    if (status.dwCurrentState == SERVICE_STOPPED) {
      if (!::StartService(service, 0, nullptr)) {
        ReportLastError(TEXT("StartService"));
        return 0;
      }
    } else if (status.dwCurrentState == SERVICE_RUNNING) {
      Sleep(kSettle);
      return 1;
    }
    Sleep(kStartPoll);
    KeepProgressAlive();
  }
}

int CService::StopService(SC_HANDLE service) {
  SERVICE_STATUS status{};
  // Success means only that the request was accepted, hence the wait for the stopped state.
  if (ControlService(service, SERVICE_CONTROL_STOP, &status)) return WaitService(service, SERVICE_STOPPED);
  if (GetLastError() == ERROR_SERVICE_NOT_ACTIVE) return 1;
  ReportLastError(TEXT("ControlService"));
  return 0;
}

int CService::WaitService(SC_HANDLE service, DWORD state) {
  const DWORD start = GetTickCount();
  KeepProgressAlive();
  for (;;) {
    if (PastDeadline(start)) return TimedOut(TEXT("WaitService"));
    SERVICE_STATUS status{};
    // A failed query counts as not there yet and is retried until the limit, whereas
    // MyStartService gives up at once.
    if (QueryServiceStatus(service, &status) && status.dwCurrentState == state) {
      Sleep(kSettle);
      return 1;
    }
    Sleep(kWaitPoll);
    KeepProgressAlive();
  }
}

int IsSpoolerRunning() {
  if (Is9x()) return 1;
  CService spooler(TEXT("spooler"), 0);
  return spooler.IsRunning();
}

int RestartSpooler() {
  if (Is9x()) return 1;
  // Zero and negative answers both end here, before full access is requested.
  if (IsUserAdmin() <= 0) return 0;
  CService spooler(TEXT("spooler"), 1);
  return spooler.Restart();
}

int ServiceExists(const TCHAR* name) {
  CService service(name, 0);
  // The answer is whether the service could be opened for reading, so one that denies access also
  // gives 0.
  return service.GetService() != nullptr;
}

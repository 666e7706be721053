// The service control manager: whether the print spooler or the terminal services run, and creating,
// deleting, starting, stopping and restarting a service together with the services that depend on
// it. Starts and stops wait for the wanted state (at most 30 seconds) and keep the current progress
// window alive meanwhile. Windows 9x has no service manager: the spooler questions answer 1 there
// and every other operation fails. Failures are reported through the package's message boxes.
#pragma once

#include <windows.h>

#include "base/handle.h"

class CProgressWindow;

class CService {
 public:
  CService() = default;
  CService(const TCHAR* name, int full_access);
  ~CService();
  CService(const CService&) = delete;
  CService& operator=(const CService&) = delete;

  // Closes the service and the manager and forgets the dependents.
  void Clear();
  int OpenManager(int full_access);
  int Open(const TCHAR* name, int full_access);
  int Create(const TCHAR* name, const TCHAR* display_name, const TCHAR* program, const TCHAR* dependencies,
             int interactive);
  int Delete();
  int IsRunning();
  int EnumDependents();
  int Start();
  int StartDependent(const ENUM_SERVICE_STATUS* record);
  int StartDependents();
  int StartAll();
  int Stop();
  int StopDependent(const ENUM_SERVICE_STATUS* record);
  int StopDependents();
  int StopAll();
  int Restart();
  int WaitState(DWORD state);

  static int MyStartService(SC_HANDLE service);
  static int StopService(SC_HANDLE service);
  static int WaitService(SC_HANDLE service, DWORD state);

  SC_HANDLE GetManager() const { return manager_.get(); }
  SC_HANDLE GetService() const { return service_.get(); }
  const ENUM_SERVICE_STATUS* GetDependents() const { return dependents_; }
  DWORD GetDependentCount() const { return dependent_count_; }

 private:
  // Declared before the service, so that the service is closed first.
  base::Service manager_;
  base::Service service_;
  ENUM_SERVICE_STATUS* dependents_ = nullptr;
  DWORD dependent_count_ = 0;
};

int IsSpoolerRunning();
int RestartSpooler();
int ServiceExists(const TCHAR* name);

// The progress window that service waits keep alive (null: none); the caller owns it.
void SetServiceProgressWindow(CProgressWindow* window);
// Test seam: the longest wait for a service state in milliseconds (0 restores 30 seconds).
void SetServiceWaitLimitForTests(DWORD milliseconds);

// The dispatcher as a Windows service: a small framework that hands the process to the service
// control manager (CNtService) and the dispatcher's own service object (CDispatchService). The
// control handler runs on the manager's dispatcher thread and only posts the control code to a
// completion port; start, stop and every status report happen on the service thread, one control
// at a time, in the order received.
#pragma once

#include <windows.h>

class CNtService {
 public:
  CNtService(const TCHAR* name, int self_delete);
  virtual ~CNtService();
  CNtService(const CNtService&) = delete;
  CNtService& operator=(const CNtService&) = delete;

  // 0 only when the copy of the name could not be made; an empty name leaves none.
  int SetName(const TCHAR* name);
  const TCHAR* Name() const { return name_; }
  // 1 when the service ran (returns after it stopped); 0 when the process was not started by the
  // service control manager; a self-deleting object is then gone.
  int Run();

  virtual void OnStop();
  // Non-zero when the service's work started.
  virtual int OnStart();

  static void WINAPI ServiceMain(DWORD argc, LPTSTR* argv);
  static void WINAPI Handler(DWORD control);

  // The process's current service object, or null.
  static CNtService* Current();

  // Reports one status to whoever watches the service (the manager, or a test).
  using StatusSink = void (*)(void* context, const SERVICE_STATUS& status);
  // The control loop of ServiceMain on a given port: starts, waits for controls, stops; each
  // status goes to the sink. Separate from ServiceMain so that the states can be followed without
  // a service manager.
  static void ControlLoop(CNtService* service, HANDLE port, StatusSink sink, void* context);

 private:
  TCHAR* name_ = nullptr;
  int self_delete_ = 0;
};

class CDispatchWork;

class CDispatchService : public CNtService {
 public:
  CDispatchService(const TCHAR* name, int self_delete);
  ~CDispatchService() override;
  void OnStop() override;
  int OnStart() override;

 private:
  CDispatchWork* work_ = nullptr;
};

// The dispatcher's start in service mode: runs the service under the dispatcher's versioned name
// until the manager stops it. 1 when it ran.
int RunDispatcherService();

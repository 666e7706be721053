#include "dispatcher/service.h"

#include <objbase.h>
#include <tchar.h>

#include <cstring>
#include <new>

#include "base/handle.h"
#include "common/globals.h"
#include "dispatcher/dispatchapp.h"

namespace {

constexpr DWORD kServiceType = SERVICE_WIN32_OWN_PROCESS;
constexpr DWORD kAcceptedControls = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
constexpr DWORD kPendingWaitHintMs = 500;

CNtService* g_current = nullptr;
HANDLE g_port = nullptr;

void ReportToManager(void* context, const SERVICE_STATUS& status) {
  auto handle = static_cast<SERVICE_STATUS_HANDLE>(context);
  if (handle) {
    SERVICE_STATUS copy = status;
    SetServiceStatus(handle, &copy);
  }
}

}  // namespace

// The work of a running service: the dispatcher's window and its pipe under the name that
// clients without a session dispatcher reach, on a thread of their own (the service thread must
// stay free for the manager's controls). Jobs that arrive are handed to the handler library in
// this process, as a session's dispatcher would.
class CDispatchWork {
 public:
  explicit CDispatchWork(CDispatchApp* app) : app_(app) {}
  ~CDispatchWork() { End(); }
  CDispatchWork(const CDispatchWork&) = delete;
  CDispatchWork& operator=(const CDispatchWork&) = delete;

  // 1 when the window and the pipe run.
  int Start() {
    ready_.reset(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    if (!ready_) return 0;
    thread_.reset(CreateThread(nullptr, 0, &CDispatchWork::ThreadMain, this, 0, &thread_id_));
    if (!thread_) return 0;
    HANDLE waits[2] = {ready_.get(), thread_.get()};
    // A start that does not come back in time counts as failed; the manager is told so.
    WaitForMultipleObjects(2, waits, FALSE, kStartWaitMs);
    return started_;
  }

 private:
  static constexpr DWORD kStartWaitMs = 30000;
  static constexpr DWORD kEndWaitMs = 30000;

  void End() {
    if (thread_) {
      // The loop also ends when the window went first (it posts the quit itself).
      PostThreadMessage(thread_id_, WM_QUIT, 0, 0);
      if (WaitForSingleObject(thread_.get(), kEndWaitMs) == WAIT_TIMEOUT) {
        // A handler that keeps the thread (a conversion that does not end) must not keep the
        // manager's stop: the thread is left to the end of the process.
      }
      thread_.reset();
    }
    ready_.reset();
  }

  static DWORD WINAPI ThreadMain(void* context) {
    auto* self = static_cast<CDispatchWork*>(context);
    const int com = SUCCEEDED(CoInitialize(nullptr));
    MSG msg;
    // The thread's queue exists before anybody can post the quit to it.
    PeekMessage(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    self->started_ = self->app_ && self->app_->StartServiceWork();
    SetEvent(self->ready_.get());
    if (self->started_) {
      int idle = 1, count = 0;
      for (;;) {
        while (idle && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
          if (!self->app_->OnIdle(count++)) idle = 0;
        if (GetMessage(&msg, nullptr, 0, 0) <= 0) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        idle = 1;
        count = 0;
      }
      self->app_->Shutdown();
    }
    if (com) CoUninitialize();
    return 0;
  }

  CDispatchApp* app_;
  base::Handle ready_;
  base::Handle thread_;
  DWORD thread_id_ = 0;
  volatile int started_ = 0;
};

CNtService::CNtService(const TCHAR* name, int self_delete) : self_delete_(self_delete) {
  SetName(name);
  g_current = this;
}

CNtService::~CNtService() {
  delete[] name_;
  if (g_current == this) g_current = nullptr;
}

int CNtService::SetName(const TCHAR* name) {
  delete[] name_;
  name_ = nullptr;
  if (!name || !*name) return 1;
  const size_t length = _tcslen(name);
  name_ = new (std::nothrow) TCHAR[length + 1];
  if (!name_) return 0;
  std::memcpy(name_, name, (length + 1) * sizeof(TCHAR));
  return 1;
}

CNtService* CNtService::Current() { return g_current; }

int CNtService::Run() {
  static TCHAR empty[1] = {};
  SERVICE_TABLE_ENTRY table[2] = {{name_ ? name_ : empty, &CNtService::ServiceMain}, {nullptr, nullptr}};
  if (StartServiceCtrlDispatcher(table)) return 1;
  if (self_delete_) delete this;
  return 0;
}

void CNtService::OnStop() {}

int CNtService::OnStart() { return 1; }

void WINAPI CNtService::Handler(DWORD control) {
  // Only the posting happens here: the manager's thread must not wait for our work.
  if (g_port) PostQueuedCompletionStatus(g_port, control, 0, nullptr);
}

void CNtService::ControlLoop(CNtService* service, HANDLE port, StatusSink sink, void* context) {
  SERVICE_STATUS status = {};
  status.dwServiceType = kServiceType;
  status.dwCurrentState = SERVICE_START_PENDING;
  status.dwControlsAccepted = kAcceptedControls;
  status.dwWaitHint = kPendingWaitHintMs;
  DWORD control = 0;
  for (;;) {
    if (control == 0 || control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
      status.dwCurrentState = control == 0 ? SERVICE_START_PENDING : SERVICE_STOP_PENDING;
      status.dwWaitHint = kPendingWaitHintMs;
    }
    sink(context, status);
    status.dwWaitHint = 0;
    status.dwCheckPoint = 0;
    if (control == 0) {
      if (service && service->OnStart()) {
        status.dwCurrentState = SERVICE_RUNNING;
        sink(context, status);
      } else {
        if (service) service->OnStop();
        status.dwCurrentState = SERVICE_STOPPED;
      }
    } else if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
      if (service) service->OnStop();
      status.dwCurrentState = SERVICE_STOPPED;
    }
    if (status.dwCurrentState == SERVICE_STOPPED) break;
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    // A port that fails can deliver no more controls; the service then stops rather than spin.
    if (!GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, INFINITE)) bytes = SERVICE_CONTROL_STOP;
    control = bytes;
  }
  CNtService* current = service;
  if (current && current->self_delete_) delete current;
  g_current = nullptr;
  sink(context, status);
}

void WINAPI CNtService::ServiceMain(DWORD, LPTSTR*) {
  CNtService* service = g_current;
  g_port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  static TCHAR empty[1] = {};
  SERVICE_STATUS_HANDLE handle =
      RegisterServiceCtrlHandler(service && service->name_ ? service->name_ : empty, &CNtService::Handler);
  base::Handle port(g_port);
  if (port) {
    ControlLoop(service, port.get(), &ReportToManager, handle);
  } else {
    // Without a port no control could reach the loop: report the end at once.
    SERVICE_STATUS status = {kServiceType, SERVICE_STOPPED, kAcceptedControls, ERROR_NOT_ENOUGH_MEMORY, 0, 0, 0};
    if (service && service->self_delete_) delete service;
    g_current = nullptr;
    ReportToManager(handle, status);
    return;
  }
  g_port = nullptr;
  port.reset();
}

CDispatchService::CDispatchService(const TCHAR* name, int self_delete) : CNtService(name, self_delete) {}

CDispatchService::~CDispatchService() {
  delete work_;
  work_ = nullptr;
}

void CDispatchService::OnStop() {
  delete work_;
  work_ = nullptr;
}

int CDispatchService::OnStart() {
  delete work_;
  work_ = new (std::nothrow) CDispatchWork(TheDispatchApp());
  return work_ && work_->Start();
}

int RunDispatcherService() {
  auto* service = new (std::nothrow) CDispatchService(nullptr, 1);
  if (!service) return 0;
  if (!service->SetName(CommonGlobals.DispatcherTitleVersion)) {
    delete service;
    return 0;
  }
  return service->Run();
}

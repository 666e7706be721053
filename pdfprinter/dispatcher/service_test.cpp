// The service framework without a service manager: the states its control loop reports for the
// controls posted to its port, and a start of a process the manager did not start.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dispatcher/service.h"

namespace {

// The service's callbacks and the status sink write into the same list, so the order between a
// callback and a report can be checked too.
struct Log {
  std::vector<std::string> events;
};

// A service that writes its start, stop and end into a log and answers its start as told.
class CLoggingService : public CNtService {
 public:
  CLoggingService(Log* log, int self_delete, int start_answer)
      : CNtService(TEXT("Testdienst"), self_delete), log_(log), start_answer_(start_answer) {}
  // Writes through the log pointer, so the log must outlive the service, even one that deletes
  // itself inside the loop.
  ~CLoggingService() override { log_->events.push_back("deleted"); }
  int OnStart() override {
    log_->events.push_back("start");
    return start_answer_;
  }
  void OnStop() override { log_->events.push_back("stop"); }

 private:
  Log* log_;
  int start_answer_;
};

void Record(void* context, const SERVICE_STATUS& s) {
  auto* log = static_cast<Log*>(context);
  EXPECT_EQ(s.dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
  EXPECT_EQ(s.dwControlsAccepted, static_cast<DWORD>(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN));
  log->events.push_back("state " + std::to_string(s.dwCurrentState) + " hint " + std::to_string(s.dwWaitHint));
}

// An empty list gives an empty string; "start" and "stop" give "start, stop".
std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& e : v) out += (out.empty() ? "" : ", ") + e;
  return out;
}

TEST(DispatcherService, TheControlLoopReportsTheStatesOfEachControlInOrder) {
  struct Case {
    const char* name;
    std::vector<DWORD> controls;  // posted before the loop runs
    int start_answer;
    int self_delete;
    // States are the Windows values: 1 stopped, 2 start pending, 3 stop pending, 4 running. A
    // start answering 0 goes from 2 straight to 1, yet OnStop still runs.
    const char* expect;
  } cases[] = {
      {"stop while running", {SERVICE_CONTROL_STOP}, 1, 0,
       "state 2 hint 500, start, state 4 hint 0, state 3 hint 500, stop, state 1 hint 0"},
      {"interrogate reports again, then shutdown", {SERVICE_CONTROL_INTERROGATE, SERVICE_CONTROL_SHUTDOWN}, 1, 1,
       "state 2 hint 500, start, state 4 hint 0, state 4 hint 0, state 3 hint 500, stop, deleted, state 1 hint 0"},
      {"failed start", {}, 0, 1, "state 2 hint 500, start, stop, deleted, state 1 hint 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    ASSERT_NE(port, nullptr);
    // The control code travels in the packet's byte count, with key 0 and no OVERLAPPED. Packets
    // queue in posting order, so the loop finds them waiting.
    for (DWORD control : c.controls) PostQueuedCompletionStatus(port, control, 0, nullptr);
    auto* service = new CLoggingService(&log, c.self_delete, c.start_answer);
    // Construction alone makes the object current, before any loop runs.
    EXPECT_EQ(CNtService::Current(), service);
    CNtService::ControlLoop(service, port, &Record, &log);
    EXPECT_EQ(CNtService::Current(), nullptr);
    EXPECT_EQ(Join(log.events), c.expect);
    // A self-deleting service is already gone here, and a second delete would corrupt the heap.
    if (!c.self_delete) delete service;
    CloseHandle(port);
  }
}

TEST(DispatcherService, AStartOutsideTheServiceManagerAnswersZeroAndASelfDeletingObjectIsGone) {
  for (int self_delete : {0, 1}) {
    Log log;
    auto* service = new CLoggingService(&log, self_delete, 1);
    EXPECT_EQ(service->Run(), 0);
    // No "start" or "stop" appears in either round: the service's work is never begun.
    EXPECT_EQ(Join(log.events), self_delete ? "deleted" : "");
    if (!self_delete) delete service;
  }
}

TEST(DispatcherService, TheNameIsACopyAndAnEmptyNameLeavesNone) {
  TCHAR name[] = TEXT("Erster");
  CNtService service(name, 0);
  // Had only the pointer been kept, Name() would now read "Xrster".
  name[0] = TEXT('X');
  EXPECT_STREQ(service.Name(), TEXT("Erster"));
  EXPECT_EQ(service.SetName(TEXT("")), 1);
  EXPECT_EQ(service.Name(), nullptr);
}

}  // namespace

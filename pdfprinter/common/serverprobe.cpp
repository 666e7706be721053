#include "common/reports.h"
#include "base/handle.h"
#include "common/serverprobe.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/msgbox.h"
#include "common/workerthread.h"

namespace {

ServerQueryFunction g_query = nullptr;
DWORD g_least_wait = 0;

// The answer the worker gives. It lives as long as either side still holds it, so that a worker
// given up after the time-out can still write into it harmlessly; the caller no longer reads it.
struct ServerAnswer {
  volatile LONG result = -1;
  volatile LONG attached = 1;
};

class CServerExistsThread : public CThread {
 public:
  CServerExistsThread(const char* server, std::shared_ptr<ServerAnswer> answer)
      : server_(server), answer_(std::move(answer)) {}
  int DoWork() override;
  void Detach() { InterlockedExchange(&answer_->attached, 0); }

 private:
  void Answer(LONG value) {
    if (answer_->attached) InterlockedExchange(&answer_->result, value);
  }
  std::string server_;
  std::shared_ptr<ServerAnswer> answer_;
};

int CServerExistsThread::DoWork() {
  std::string remote = server_;
  if (remote.compare(0, 2, "\\\\") != 0) remote = "\\\\" + remote;
  NETRESOURCEA resource{};
  resource.dwScope = RESOURCE_GLOBALNET;
  resource.dwType = RESOURCETYPE_ANY;
  resource.lpRemoteName = remote.data();
  DWORD size = 160;
  for (;;) {
    if (WaitForSingleObject(GetStopEvent(), 0) == WAIT_OBJECT_0) break;
    void* buffer = malloc(size);
    if (!buffer) break;
    char* system = nullptr;
    DWORD needed = size;
    const DWORD e = g_query ? g_query(&resource, buffer, &needed, &system)
                            : WNetGetResourceInformationA(&resource, buffer, &needed, &system);
    free(buffer);
    if (e == NO_ERROR) {
      Answer(1);
      break;
    }
    if (e == ERROR_MORE_DATA && needed > size) {
      size = needed;
      continue;
    }
    Answer(0);
    break;
  }
  return 0;
}

std::string ThisComputer() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) name[0] = 0;
  return name;
}

}  // namespace

void SetServerQueryForTests(ServerQueryFunction query, DWORD least_wait_ms) {
  g_query = query;
  g_least_wait = least_wait_ms;
}

int ServerExists(const char* name, DWORD timeout, int quiet) {
  const char* plain = name ? name : "";
  if (plain[0] == '\\' && plain[1] == '\\') plain += 2;
  if (_stricmp(plain, ThisComputer().c_str()) == 0) return 1;

  auto answer = std::make_shared<ServerAnswer>();
  auto* worker = new (std::nothrow) CServerExistsThread(name ? name : "", answer);
  if (!worker) {
    if (!quiet) ReportInternalText(TEXT("ServerExists"));
    return -1;
  }
  CRITICAL_SECTION* lock = nullptr;
  HANDLE done = nullptr;
  if (!worker->Start(THREAD_PRIORITY_NORMAL, 1, &lock, &done)) {
    delete worker;
    return -1;
  }
  // The event is the waiter's to give back unless the worker is abandoned; without the lock the
  // worker never touches it.
  base::Handle done_owner(done);
  if (!lock || !done) return -1;  // the worker ends on its own; its end cannot be learnt
  LONG result = -1;
  bool finished = WaitForSingleObject(done, timeout < g_least_wait ? g_least_wait : timeout) == WAIT_OBJECT_0;
  if (!finished) {
    EnterCriticalSection(lock);
    finished = WaitForSingleObject(done, 0) == WAIT_OBJECT_0;
    if (!finished) {
      // Given up: from now on the worker's own end disposes of the lock and the event. It cannot
      // end before the lock is released, so it is still there to be told.
      worker->SetAbandoned();
      worker->Detach();
      done_owner.release();
      result = 0;
    }
    LeaveCriticalSection(lock);
  }
  if (finished) {
    result = answer->result;
    EnterCriticalSection(lock);
    done_owner.reset();
    LeaveCriticalSection(lock);
    DeleteCriticalSection(lock);
    delete lock;
  }
  return static_cast<int>(result);
}


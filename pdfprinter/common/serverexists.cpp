#include "common/serverexists.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/msgbox.h"
#include "common/process.h"
#include "common/workerthread.h"

namespace {

ServerQueryFunction g_query = nullptr;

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
  CString server_;
  std::shared_ptr<ServerAnswer> answer_;
};

int CServerExistsThread::DoWork() {
  std::string remote = server_.c_str();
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

}  // namespace

void SetServerQueryForTests(ServerQueryFunction query) { g_query = query; }

CString GetComputerNameCS() {
  char name[65];
  GetComputerName(name);
  return CString(name);
}

CString GetUserNameCS() {
  char name[257];
  GetUserName(name);
  return CString(name);
}

int ServerExists(const char* name, DWORD timeout, int quiet) {
  const char* plain = name ? name : "";
  if (plain[0] == '\\' && plain[1] == '\\') plain += 2;
  if (_stricmp(plain, GetComputerNameCS()) == 0) return 1;

  auto answer = std::make_shared<ServerAnswer>();
  auto* worker = new (std::nothrow) CServerExistsThread(name ? name : "", answer);
  if (!worker) {
    if (!quiet) MsgBoxInternalError("ServerExists");
    return -1;
  }
  CRITICAL_SECTION* lock = nullptr;
  HANDLE done = nullptr;
  if (!worker->Start(THREAD_PRIORITY_NORMAL, 1, &lock, &done)) {
    delete worker;
    return -1;
  }
  if (!lock || !done) return -1;  // the worker ends on its own; its end cannot be learnt
  LONG result = -1;
  bool finished = WaitForSingleObject(done, timeout) == WAIT_OBJECT_0;
  if (!finished) {
    EnterCriticalSection(lock);
    finished = WaitForSingleObject(done, 0) == WAIT_OBJECT_0;
    if (!finished) {
      // Given up: from now on the worker's own end disposes of the lock and the event. It cannot
      // end before the lock is released, so it is still there to be told.
      worker->SetAbandoned();
      worker->Detach();
      result = 0;
    }
    LeaveCriticalSection(lock);
  }
  if (finished) {
    result = answer->result;
    EnterCriticalSection(lock);
    CloseHandle(done);
    LeaveCriticalSection(lock);
    DeleteCriticalSection(lock);
    delete lock;
  }
  return static_cast<int>(result);
}

namespace {

// Puts the quoted path in place of every placeholder, a quoted one with its quotes, and goes on
// behind each inserted path, so that a path that itself holds "%1" is not found again.
void ReplacePlaceholders(std::string& text, const std::string& quoted) {
  size_t at = 0;
  while ((at = text.find("%1", at)) != std::string::npos) {
    size_t start = at, length = 2;
    if (at > 0 && text[at - 1] == '"' && at + 2 < text.size() && text[at + 2] == '"') {
      start = at - 1;
      length = 4;
    }
    text.replace(start, length, quoted);
    at = start + quoted.size();
  }
}

}  // namespace

CString BuildExecCommandLine(const char* command, const char* path) {
  std::string line = command ? command : "";
  const std::string quoted = std::string("\"") + (path ? path : "") + "\"";
  ReplacePlaceholders(line, quoted);
  return CString(line.c_str());
}

void RunExecCommand(const char* command, const char* path) {
  if (!command || !command[0]) return;
  MyCreateProcess(BuildExecCommandLine(command, path), SW_SHOWNORMAL, 1, 0, 0, 1);
}

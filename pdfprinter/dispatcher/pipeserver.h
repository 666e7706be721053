// The dispatcher's named pipe for the processes that cannot reach its window (the spooler side,
// other sessions): one server thread keeps one instance waiting for the next client; each client
// that connects gets a conversation thread of its own, which reads request messages (u32 code and
// data, at most 2048 bytes) and writes one reply to each. The pipe admits only the session's user
// and the system, refuses remote clients, and is created as the first instance of its name, so
// that no other process can have taken the name before the dispatcher.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "base/handle.h"
#include "common/workerthread.h"

inline constexpr DWORD kPipeBufferSize = 2048;

class CPipeConversation : public CThread {
 public:
  // Takes the connected instance (closed with the conversation).
  explicit CPipeConversation(HANDLE pipe);
  ~CPipeConversation() override;
  int DoWork() override;
  int OnThreadExit() override;
  // 0 ends the conversation.
  virtual int OnMessage(const BYTE* data, DWORD length);

 protected:
  int WriteReply(const void* data, DWORD length);

 private:
  void ClosePipe();
  base::File pipe_;
  base::Handle io_event_;
  BYTE* buffer_ = nullptr;
};

class CPipeServer : public CThread {
 public:
  explicit CPipeServer(const TCHAR* pipe_name);
  ~CPipeServer() override;
  int DoWork() override;
  int OnThreadExit() override;
  // A conversation holding the connected instance, or null.
  virtual CPipeConversation* NewConversation(HANDLE pipe);
  const TCHAR* GetPipeName() const { return name_; }

 private:
  void ClosePending();
  void ReapConversations(int all);

  base::File pending_;
  // The connection's event, owned here and lent to overlapped_.
  base::Handle connect_event_;
  OVERLAPPED overlapped_{};
  int first_instance_ = 1;
  std::vector<CPipeConversation*> conversations_;
  TCHAR name_[MAX_PATH] = {};
};

// What a conversation asks of the dispatcher it serves: house-keeping now, staying resident, and
// the window that answers every other request. Handed in as calls so that the pipe knows nothing
// of the dispatcher's application object.
struct PipeDispatchHost {
  std::function<int()> house_keeping;
  std::function<void()> stay_resident;
  std::function<HWND()> window;
};

// The dispatcher's conversation: requests 200, 201, 205 and 206 are answered here; every other
// request goes to the dispatcher window as WM_COPYDATA and its reply comes back.
class CPipeConversationDispatch : public CPipeConversation {
 public:
  CPipeConversationDispatch(HANDLE pipe, const PipeDispatchHost& host);
  ~CPipeConversationDispatch() override;
  int OnMessage(const BYTE* data, DWORD length) override;

 private:
  PipeDispatchHost host_;
};

class CPipeServerDispatch : public CPipeServer {
 public:
  CPipeServerDispatch(const TCHAR* pipe_name, PipeDispatchHost host);
  ~CPipeServerDispatch() override;
  CPipeConversation* NewConversation(HANDLE pipe) override;

 private:
  PipeDispatchHost host_;
};

#include "dispatcher/pipeserver.h"

#include <cstring>
#include <new>
#include <utility>

#include "base/byte_cursor.h"
#include "common/dispatcherclient.h"
#include "common/file.h"
#include "common/identity.h"
#include "common/msgbox.h"
#include "common/reports.h"
#include "common/security.h"
#include "common/strconv.h"

namespace {

constexpr DWORD kServerWaitMs = 1000;

#ifndef PIPE_REJECT_REMOTE_CLIENTS
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008
#endif

// The whole transfer of an overlapped read or write on the conversation's own event.
BOOL Complete(HANDLE pipe, OVERLAPPED* ov, BOOL started, DWORD* done) {
  if (!started && GetLastError() != ERROR_IO_PENDING) return FALSE;
  return GetOverlappedResult(pipe, ov, done, TRUE);
}

}  // namespace

CPipeConversation::CPipeConversation(HANDLE pipe)
    : pipe_(pipe), io_event_(CreateEvent(nullptr, TRUE, FALSE, nullptr)), buffer_(new (std::nothrow) BYTE[kPipeBufferSize]) {}

CPipeConversation::~CPipeConversation() {
  Stop(1, 0);
  ClosePipe();
  delete[] buffer_;
  buffer_ = nullptr;
}

void CPipeConversation::ClosePipe() {
  if (!pipe_.get()) return;
  FlushFileBuffers(pipe_.get());
  DisconnectNamedPipe(pipe_.get());
  pipe_.reset();
}

// The next message is waited for, not looked for now and then: a client's request is answered as
// soon as it arrives (a look every 10 ms kept every request of a printing program waiting for the
// rest of a sleep), and an idle client costs nothing. The thread's stop ends the wait.
int CPipeConversation::DoWork() {
  if (!pipe_ || !buffer_ || !io_event_.get()) return 0;
  OVERLAPPED ov{};
  ov.hEvent = io_event_.get();
  DWORD n = 0;
  if (!ReadFile(pipe_.get(), buffer_, kPipeBufferSize, &n, &ov)) {
    // A client that is gone, or a message longer than the buffer (more data): the conversation ends.
    if (GetLastError() != ERROR_IO_PENDING) return 0;
    HANDLE waits[2] = {io_event_.get(), GetStopEvent()};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
      CancelIo(pipe_.get());
      GetOverlappedResult(pipe_.get(), &ov, &n, TRUE);
      return 0;
    }
    if (!GetOverlappedResult(pipe_.get(), &ov, &n, FALSE)) return 0;
  }
  return OnMessage(buffer_, n);
}

int CPipeConversation::OnThreadExit() {
  ClosePipe();
  delete[] buffer_;
  buffer_ = nullptr;
  return CThread::OnThreadExit();
}

int CPipeConversation::OnMessage(const BYTE*, DWORD) { return 1; }

int CPipeConversation::WriteReply(const void* data, DWORD length) {
  OVERLAPPED ov{};
  ov.hEvent = io_event_.get();
  DWORD n = 0;
  if (!Complete(pipe_.get(), &ov, WriteFile(pipe_.get(), data, length, &n, &ov), &n) || n != length) return 0;
  // The reply reaches the client before the next read.
  FlushFileBuffers(pipe_.get());
  return 1;
}

CPipeServer::CPipeServer(const TCHAR* pipe_name) { TStrCopyBounded(name_, MAX_PATH, pipe_name ? pipe_name : TEXT("")); }

CPipeServer::~CPipeServer() {
  Stop(1, 0);
  ClosePending();
  ReapConversations(1);
}

void CPipeServer::ClosePending() {
  if (!pending_) return;
  FlushFileBuffers(pending_.get());
  DisconnectNamedPipe(pending_.get());
  pending_.reset();
}

void CPipeServer::ReapConversations(int all) {
  for (size_t i = 0; i < conversations_.size();) {
    CPipeConversation* c = conversations_[i];
    if (all || !c->IsRunning()) {
      conversations_.erase(conversations_.begin() + static_cast<std::ptrdiff_t>(i));
      delete c;  // stops and waits for its thread
    } else {
      ++i;
    }
  }
}

CPipeConversation* CPipeServer::NewConversation(HANDLE pipe) {
  CPipeConversation* c = new (std::nothrow) CPipeConversation(pipe);
  if (!c) ReportInternalText(TEXT("CPipeServer::NewConversation"));
  return c;
}

int CPipeServer::DoWork() {
  if (!overlapped_.hEvent) {
    connect_event_.reset(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    overlapped_.hEvent = connect_event_.get();
    if (!overlapped_.hEvent) {
      ReportLastError(TEXT("CreateEvent"));
      return 0;
    }
  }
  if (!pending_) {
    // Only the session's user and the system may connect.
    CNullDacl security(0);
    const DWORD open_mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first_instance_ ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    pending_.reset(CreateNamedPipe(name_, open_mode,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_REJECT_REMOTE_CLIENTS,
                                   PIPE_UNLIMITED_INSTANCES, kPipeBufferSize, kPipeBufferSize, 0, security.Get()));
    if (!pending_) {
      ReportLastError(TEXT("CreateNamedPipe"));
      return 0;
    }
    first_instance_ = 0;
    ResetEvent(overlapped_.hEvent);
    // A client that came between the creation and this call counts as connected.
    if (!ConnectNamedPipe(pending_.get(), &overlapped_) && GetLastError() == ERROR_PIPE_CONNECTED) SetEvent(overlapped_.hEvent);
    return 1;
  }
  ReapConversations(0);
  HANDLE waits[2] = {overlapped_.hEvent, GetStopEvent()};
  const DWORD r = WaitForMultipleObjects(2, waits, FALSE, kServerWaitMs);
  if (r != WAIT_OBJECT_0) return 1;  // time-out, or the stop that the next step sees
  CPipeConversation* c = NewConversation(pending_.get());
  if (!c) return 0;
  pending_.release();  // the conversation owns the pipe now
  if (c->Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr))
    conversations_.push_back(c);
  else
    delete c;
  return 1;
}

int CPipeServer::OnThreadExit() {
  overlapped_ = OVERLAPPED{};
  connect_event_.reset();
  ClosePending();
  ReapConversations(1);
  return CThread::OnThreadExit();
}

CPipeConversationDispatch::CPipeConversationDispatch(HANDLE pipe, const PipeDispatchHost& host)
    : CPipeConversation(pipe), host_(host) {}

CPipeConversationDispatch::~CPipeConversationDispatch() { Stop(1, 0); }

int CPipeConversationDispatch::OnMessage(const BYTE* data, DWORD length) {
  if (length <= 3) return 0;
  ByteCursor cursor(data, length);
  const DWORD code = cursor.U32();
  const DWORD size = cursor.left();
  const BYTE* rest = cursor.Take(size);
  switch (code) {
    case kDispNewJobFile:
    case kDispUserHive: {
      TCHAR text[MAX_PATH] = {};
      if (code == kDispNewJobFile)
        MakeTempFileWithExt(kJobFileExtension, text);
      else
        TStrCopyBounded(text, MAX_PATH, GetCurrentUserHiveName());
      wchar_t wide[MAX_PATH] = {};
#ifdef UNICODE
      WStrCopyBounded(wide, MAX_PATH, text);
#else
      AnsiToWide(wide, MAX_PATH, text, CP_ACP);
#endif
      return WriteReply(wide, static_cast<DWORD>((wcslen(wide) + 1) * sizeof(wchar_t)));
    }
    case kDispHouseKeeping: {
      const DWORD answer = static_cast<DWORD>(host_.house_keeping());
      return WriteReply(&answer, sizeof answer);
    }
    case kDispStayResident: {
      host_.stay_resident();
      const DWORD answer = 1;
      return WriteReply(&answer, sizeof answer);
    }
    default: {
      HWND window = host_.window();
      if (!window) return 0;
      DWORD reply = 0;
      // What the window could not take (unknown codes, wrong lengths) is not sent and answers 0.
      SendDispatcherRequest(code, rest, size, &reply, window, nullptr);
      return WriteReply(&reply, sizeof reply);
    }
  }
}

CPipeServerDispatch::CPipeServerDispatch(const TCHAR* pipe_name, PipeDispatchHost host)
    : CPipeServer(pipe_name), host_(std::move(host)) {}

CPipeServerDispatch::~CPipeServerDispatch() { Stop(1, 0); }

CPipeConversation* CPipeServerDispatch::NewConversation(HANDLE pipe) {
  CPipeConversation* c = new (std::nothrow) CPipeConversationDispatch(pipe, host_);
  if (!c) ReportInternalText(TEXT("CPipeServer::NewConversation"));
  return c;
}

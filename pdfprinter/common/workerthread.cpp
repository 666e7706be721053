#include "common/workerthread.h"

#include <algorithm>
#include <vector>

#include "base/handle.h"
#include "common/cursor.h"
#include "common/progress.h"

namespace {

// The pending-thread list holds a duplicate of each registered thread's handle, so that a wait
// for them stays valid while the threads end and close their own handles.
struct PendingThreadList {
  PendingThreadList() { InitializeCriticalSection(&lock); }
  ~PendingThreadList() { DeleteCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  std::vector<HANDLE> handles;
};

PendingThreadList& Pending() {
  static PendingThreadList list;
  return list;
}

// Made when the module is loaded, before any worker can start.
const PendingThreadList& g_pending_at_load = Pending();

void RemovePending(HANDLE handle) {
  if (!handle) return;
  PendingThreadList& list = Pending();
  EnterCriticalSection(&list.lock);
  auto it = std::find(list.handles.begin(), list.handles.end(), handle);
  if (it != list.handles.end()) list.handles.erase(it);
  LeaveCriticalSection(&list.lock);
  base::Handle(handle).reset();
}

void FreeCompletionLock(CRITICAL_SECTION* lock) {
  DeleteCriticalSection(lock);
  delete lock;
}

// How long a waiter without a progress window sleeps between looks: the end of the thread or of
// its step wakes it earlier.
constexpr DWORD kRunAndWaitSlice = 50;

}  // namespace

CThread::CThread() {
  stop_.reset(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  suspend_request_.reset(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  suspended_.reset(CreateEvent(nullptr, TRUE, FALSE, nullptr));
}

CThread::~CThread() {
  Stop(1, 0);
  DeleteThreadObject();
}

void CThread::DeleteThreadObject() {
  if (!thread_) return;
  delete thread_;
  thread_ = nullptr;
}

int CThread::DoWork() { return 0; }

int CThread::Start(int priority, int register_thread, CRITICAL_SECTION** completion_lock, HANDLE* completion_event) {
  if (completion_lock) *completion_lock = nullptr;
  if (completion_event) *completion_event = nullptr;
  if (IsRunning()) return 1;
  if (!stop_.get() || !suspend_request_.get() || !suspended_.get()) return 0;
  ResetEvent(stop_.get());
  auto* object = new (std::nothrow) ThreadObject;
  if (!object) return 0;
  object->handle.reset(CreateThread(nullptr, 0, WorkerThreadProc, this, CREATE_SUSPENDED, &object->id));
  if (!object->handle.get()) {
    delete object;
    return 0;
  }
  SetThreadPriority(object->handle.get(), priority);
  thread_ = object;
  registered_ = register_thread ? 1 : 0;
  abandoned_ = 0;
  completion_lock_ = nullptr;
  completion_event_ = nullptr;
  list_handle_ = nullptr;
  if (registered_) {
    if (completion_lock) {
      completion_lock_ = new (std::nothrow) CRITICAL_SECTION;
      if (completion_lock_) InitializeCriticalSection(completion_lock_);
      *completion_lock = completion_lock_;
    }
    if (completion_event) {
      completion_event_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
      *completion_event = completion_event_;
    }
    DuplicateHandle(GetCurrentProcess(), object->handle.get(), GetCurrentProcess(), &list_handle_, SYNCHRONIZE, FALSE, 0);
    PendingThreadList& list = Pending();
    EnterCriticalSection(&list.lock);
    list.handles.push_back(list_handle_);
    LeaveCriticalSection(&list.lock);
  }
  if (ResumeThread(object->handle.get()) == static_cast<DWORD>(-1)) {
    if (registered_) {
      RemovePending(list_handle_);
      list_handle_ = nullptr;
      base::Handle(completion_event_).reset();
      if (completion_lock_) FreeCompletionLock(completion_lock_);
      completion_event_ = nullptr;
      completion_lock_ = nullptr;
      if (completion_lock) *completion_lock = nullptr;
      if (completion_event) *completion_event = nullptr;
    }
    TerminateThread(object->handle.get(), 0);  // never ran a line of the worker
    DeleteThreadObject();
    return 0;
  }
  return 1;
}

DWORD WINAPI CThread::WorkerThreadProc(void* parameter) {
  auto* self = static_cast<CThread*>(parameter);
  while (WaitForSingleObject(self->stop_.get(), 0) != WAIT_OBJECT_0) {
    if (WaitForSingleObject(self->suspend_request_.get(), 0) == WAIT_OBJECT_0) self->Suspend(0);
    if (!self->DoWork()) break;
  }
  // A registered thread's object is gone after this call.
  return static_cast<DWORD>(self->OnThreadExit());
}

int CThread::OnThreadExit() {
  if (!registered_) return 0;
  RemovePending(list_handle_);
  list_handle_ = nullptr;
  CRITICAL_SECTION* lock = completion_lock_;
  if (lock) EnterCriticalSection(lock);
  if (abandoned_) {
    // The waiter has given up: the completion objects are this thread's to dispose of.
    base::Handle(completion_event_).reset();
    if (lock) {
      LeaveCriticalSection(lock);
      FreeCompletionLock(lock);
      lock = nullptr;
    }
  } else if (lock && completion_event_) {
    SetEvent(completion_event_);
  }
  if (lock) LeaveCriticalSection(lock);
  DeleteThreadObject();
  delete this;
  return 0;
}

int CThread::IsRunning() {
  if (!thread_) return 0;
  if (WaitForSingleObject(thread_->handle.get(), 0) == WAIT_TIMEOUT) return 1;
  DeleteThreadObject();
  return 0;
}

int CThread::IsSuspended() { return IsRunning() && WaitForSingleObject(suspended_.get(), 0) == WAIT_OBJECT_0; }

void CThread::Stop(int wait, int wait_cursor) {
  if (!IsRunning()) return;
  SetEvent(stop_.get());
  // A suspended thread could never see the request.
  if (IsSuspended()) Resume();
  if (wait) WaitForExit(wait_cursor);
}

void CThread::WaitForExit(int wait_cursor) {
  if (!IsRunning()) return;
  CWaitCursor cursor(wait_cursor);
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the caller's thread gets its message queue
  WaitForSingleObject(thread_->handle.get(), INFINITE);
  DeleteThreadObject();
}

void CThread::Suspend(int wait_cursor) {
  if (!IsRunning()) return;
  if (GetCurrentThreadId() == thread_->id) {
    SetEvent(suspended_.get());
    SuspendThread(GetCurrentThread());
    return;
  }
  if (WaitForSingleObject(suspended_.get(), 0) == WAIT_OBJECT_0) return;
  SetEvent(suspend_request_.get());
  CWaitCursor cursor(wait_cursor);
  HANDLE handles[2] = {suspended_.get(), thread_->handle.get()};
  // A worker may be sending a message to this thread's windows: it reaches its suspension only
  // once the message was taken, so sent messages are let in while it is awaited.
  while (MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 2) {
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

void CThread::SetPriority(int priority) {
  if (thread_ && thread_->handle.get()) SetThreadPriority(thread_->handle.get(), priority);
}

void CThread::Resume() {
  if (!IsSuspended()) return;
  ResetEvent(suspend_request_.get());
  ResetEvent(suspended_.get());
  // The worker sets its event just before it suspends itself: until it has, there is nothing to
  // resume yet, and a resume now would be lost.
  for (int i = 0; i < 5000; ++i) {
    const DWORD previous = ResumeThread(thread_->handle.get());
    if (previous != 0) break;
    if (WaitForSingleObject(thread_->handle.get(), 0) != WAIT_TIMEOUT) break;
    Sleep(1);
  }
}

int CThread::RunAndWait(CProgressWindow* progress, int priority, int register_thread) {
  CRITICAL_SECTION* lock = nullptr;
  HANDLE done = nullptr;
  if (!Start(priority, register_thread, register_thread ? &lock : nullptr, register_thread ? &done : nullptr))
    return -1;
  // The waiter gives the completion event back unless it abandons the thread, which then does.
  base::Handle done_owner(done);
  if (register_thread && (!lock || !done)) {
    // Without both the end cannot be learnt safely: wait for the thread's own end.
    WaitForPendingThreads();
    done_owner.reset();
    if (lock) FreeCompletionLock(lock);
    return 1;
  }
  for (;;) {
    HANDLE wake = nullptr;
    if (register_thread) {
      EnterCriticalSection(lock);
      if (WaitForSingleObject(done, 0) == WAIT_OBJECT_0) {
        done_owner.reset();
        LeaveCriticalSection(lock);
        FreeCompletionLock(lock);
        return 1;
      }
      wake = done;
    } else {
      if (!IsRunning()) return 1;
      wake = thread_->handle.get();
    }
    if (progress && !progress->PumpMessages()) {
      if (register_thread) {
        // The thread cannot finish its end while the lock is held, so this object is still there.
        Stop(0, 0);
        abandoned_ = 1;
        done_owner.release();  // the thread gives it back at its end
        LeaveCriticalSection(lock);
      } else {
        Stop(1, 1);
      }
      return 0;
    }
    if (register_thread) LeaveCriticalSection(lock);
    // Instead of spinning, sleep until the thread ends, a message arrives or a slice has passed.
    if (progress)
      MsgWaitForMultipleObjects(1, &wake, FALSE, kRunAndWaitSlice, QS_ALLINPUT);
    else
      WaitForSingleObject(wake, kRunAndWaitSlice);
  }
}

void WaitForPendingThreads() {
  PendingThreadList& list = Pending();
  std::vector<HANDLE> copies;
  std::vector<base::Handle> owned;
  EnterCriticalSection(&list.lock);
  owned.reserve(list.handles.size());
  for (HANDLE h : list.handles) {
    HANDLE copy = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0)) {
      copies.push_back(copy);
      owned.emplace_back(copy);
    }
  }
  LeaveCriticalSection(&list.lock);
  // One wait covers at most 64 handles: wait group by group.
  for (size_t i = 0; i < copies.size(); i += MAXIMUM_WAIT_OBJECTS) {
    const DWORD n = static_cast<DWORD>(std::min<size_t>(MAXIMUM_WAIT_OBJECTS, copies.size() - i));
    WaitForMultipleObjects(n, copies.data() + i, TRUE, INFINITE);
  }
}

int PendingThreadCount(int wait) {
  if (wait) WaitForPendingThreads();
  PendingThreadList& list = Pending();
  EnterCriticalSection(&list.lock);
  const int n = static_cast<int>(list.handles.size());
  LeaveCriticalSection(&list.lock);
  return n;
}

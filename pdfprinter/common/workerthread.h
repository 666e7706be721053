// A worker thread that calls one step of work (DoWork) again and again until the step returns 0 or
// the owner stops it; it can be suspended from outside or suspend itself. Threads started with
// registration delete their own object when they end and stay in a process-wide list until then,
// so that a library about to be unloaded can count and wait for them (PendingThreadCount).
#pragma once

#include <windows.h>

#include "base/handle.h"
#include "common/sharedmemory.h"

class CProgressWindow;

class CThread {
 public:
  CThread();
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // 1 when the thread runs (also when it ran already), 0 when it could not be started. With
  // register the object deletes itself when the thread ends; the completion lock and event are
  // made only when asked for and then belong to whoever learns of the end last.
  int Start(int priority, int register_thread, CRITICAL_SECTION** completion_lock, HANDLE* completion_event);
  // One step of work; nonzero asks for the next call.
  virtual int DoWork();
  // The thread's last act; its result is the thread's exit code.
  virtual int OnThreadExit();

  int IsRunning();
  int IsSuspended();
  void Stop(int wait, int wait_cursor);
  void WaitForExit(int wait_cursor);
  void Suspend(int wait_cursor);
  void Resume();
  // The running thread's priority (a waiter raises it while it waits); nothing without a thread.
  void SetPriority(int priority);
  // 1 finished, 0 cancelled through the progress window, -1 not started.
  int RunAndWait(CProgressWindow* progress, int priority, int register_thread);

  // Set by a waiter that gave up on a registered thread, under the completion lock.
  void SetAbandoned() { abandoned_ = 1; }
  HANDLE GetStopEvent() const { return stop_.get(); }
  // Set while the owner waits for the worker to suspend itself (the worker looks between steps).
  HANDLE GetSuspendRequestEvent() const { return suspend_request_.get(); }

 protected:
  // Guards the data a subclass shares with its thread.
  CSharedMemory lock_;

 private:
  struct ThreadObject {
    base::Handle handle;
    DWORD id = 0;
  };
  static DWORD WINAPI WorkerThreadProc(void* parameter);
  void DeleteThreadObject();

  ThreadObject* thread_ = nullptr;
  base::Handle stop_;
  base::Handle suspend_request_;
  base::Handle suspended_;
  int registered_ = 1;
  CRITICAL_SECTION* completion_lock_ = nullptr;
  // Handed to the waiter; whichever of the two finishes last gives it back (see OnThreadExit).
  HANDLE completion_event_ = nullptr;
  volatile LONG abandoned_ = 0;
  HANDLE list_handle_ = nullptr;  // this thread's entry in the pending-thread list
};

// The number of registered threads that have not ended; with wait, after waiting for all of them.
int PendingThreadCount(int wait);
void WaitForPendingThreads();

// Worker threads: the step loop, stopping, suspending from outside and from the worker itself,
// registered threads that delete themselves, the pending-thread count and waiting with a
// progress window that the user cancels.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "common/globals.h"
#include "common/progress.h"
#include "common/testdata/held_thread.h"
#include "common/workerthread.h"

namespace {

std::atomic<int> g_destroyed{0};

// A worker whose steps are counted; each step may wait for a gate, and it can suspend itself once.
class Counting : public CThread {
 public:
  explicit Counting(int steps, HANDLE gate = nullptr, DWORD step_ms = 0) : steps_(steps), gate_(gate), step_ms_(step_ms) {}
  ~Counting() override { ++g_destroyed; }
  int DoWork() override {
    thread_id = GetCurrentThreadId();
    entered = true;
    if (gate_) WaitForSingleObject(gate_, INFINITE);
    if (step_ms_) Sleep(step_ms_);
    if (suspend_self_.exchange(false)) Suspend(0);
    ++calls;
    step_done = calls.load();
    return calls < steps_;
  }
  int OnThreadExit() override {
    ++exits;
    return CThread::OnThreadExit();
  }
  std::atomic<int> calls{0};
  std::atomic<bool> entered{false};
  std::atomic<DWORD> thread_id{0};
  std::atomic<int> exits{0};
  std::atomic<int> step_done{0};
  std::atomic<bool> suspend_self_{false};

 private:
  int steps_;
  HANDLE gate_;
  DWORD step_ms_;
};

TEST(WorkerThread, AStepThatReturnsZeroEndsTheThread) {
  Counting worker(1);
  ASSERT_EQ(worker.Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr), 1);
  worker.WaitForExit(0);
  EXPECT_EQ(worker.calls, 1);
  EXPECT_EQ(worker.exits, 1);
  EXPECT_EQ(worker.IsRunning(), 0);
  // Stopping an ended thread does nothing; the object can be started again.
  worker.Stop(1, 0);
  ASSERT_EQ(worker.Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr), 1);
  worker.WaitForExit(0);
  EXPECT_EQ(worker.calls, 2);
}

TEST(WorkerThread, StopEndsAnEndlessWorker) {
  Counting worker(1 << 30, nullptr, 1);
  ASSERT_EQ(worker.Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr), 1);
  EXPECT_EQ(worker.IsRunning(), 1);
  worker.Stop(1, 1);
  EXPECT_EQ(worker.IsRunning(), 0);
  EXPECT_EQ(worker.exits, 1);
}

TEST(WorkerThread, SuspendsFromOutsideAfterTheStepAndFromItself) {
  Counting worker(1 << 30, nullptr, 300);
  ASSERT_EQ(worker.Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr), 1);
  // Inside the first, long step (a loaded machine may start the thread late).
  for (int i = 0; i < 500 && !worker.entered; ++i) Sleep(10);
  worker.Suspend(0);
  EXPECT_EQ(worker.IsSuspended(), 1);
  EXPECT_GE(worker.step_done, 1);  // the step under way was finished first
  const int at_suspend = worker.calls;
  // Held by the system between two steps: it cannot take another one.
  EXPECT_TRUE(test::WaitUntilHeld(worker.thread_id, 30000)) << "the paused worker still runs";
  EXPECT_EQ(worker.calls, at_suspend);
  worker.Resume();
  EXPECT_EQ(worker.IsSuspended(), 0);
  for (int i = 0; i < 500 && worker.calls == at_suspend; ++i) Sleep(10);
  EXPECT_GT(worker.calls, at_suspend);

  // The worker suspends itself inside its step, until another thread resumes it.
  worker.suspend_self_ = true;
  for (int i = 0; i < 200 && !worker.IsSuspended(); ++i) Sleep(10);
  ASSERT_EQ(worker.IsSuspended(), 1);
  const int while_suspended = worker.calls;
  EXPECT_TRUE(test::WaitUntilHeld(worker.thread_id, 30000)) << "the worker that paused itself still runs";
  EXPECT_EQ(worker.calls, while_suspended);
  worker.Resume();
  for (int i = 0; i < 200 && worker.calls == while_suspended; ++i) Sleep(10);
  EXPECT_GT(worker.calls, while_suspended);

  // A suspended worker still ends when it is stopped.
  worker.Suspend(0);
  ASSERT_EQ(worker.IsSuspended(), 1);
  worker.Stop(1, 0);
  EXPECT_EQ(worker.IsRunning(), 0);
}

// A worker that sends a message to the owner's window while the owner asks it to suspend: the
// message is taken during the wait, and the worker suspends after its step.
class Sending : public CThread {
 public:
  Sending(HWND window, HANDLE sending) : window_(window), sending_(sending) {}
  ~Sending() override;
  int DoWork() override {
    if (sent_++ == 0) {
      SetEvent(sending_);
      SendMessage(window_, WM_USER + 7, 0, 0);
    }
    return 1;
  }

 private:
  HWND window_;
  HANDLE sending_;
  int sent_ = 0;
};
Sending::~Sending() = default;

int g_taken = 0;
LRESULT CALLBACK TakingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER + 7) ++g_taken;
  return DefWindowProc(window, message, wparam, lparam);
}

TEST(WorkerThread, SuspendingLetsTheWorkersSentMessageIn) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = TakingProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = TEXT("WorkerThreadTaker");
  RegisterClass(&wc);
  HWND window = CreateWindow(wc.lpszClassName, TEXT(""), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  HANDLE sending = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  Sending worker(window, sending);
  g_taken = 0;
  ASSERT_EQ(worker.Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr), 1);
  // The worker is on its way into the send; nothing here takes it but the wait for its suspension.
  WaitForSingleObject(sending, INFINITE);
  worker.Suspend(0);
  EXPECT_EQ(g_taken, 1);
  EXPECT_EQ(worker.IsSuspended(), 1);
  worker.Stop(1, 0);
  CloseHandle(sending);
  DestroyWindow(window);
}

TEST(WorkerThread, RegisteredThreadsArePendingUntilTheyEnd) {
  ASSERT_EQ(PendingThreadCount(1), 0);
  HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const int destroyed_before = g_destroyed;
  // More than one wait can cover.
  const int n = 70;
  for (int i = 0; i < n; ++i) {
    auto* worker = new Counting(1, gate);
    ASSERT_EQ(worker->Start(THREAD_PRIORITY_NORMAL, 1, nullptr, nullptr), 1);
  }
  EXPECT_EQ(PendingThreadCount(0), n);
  std::thread opener([&] {
    Sleep(300);
    SetEvent(gate);
  });
  EXPECT_EQ(PendingThreadCount(1), 0);
  opener.join();
  // Each object deleted itself.
  for (int i = 0; i < 200 && g_destroyed - destroyed_before < n; ++i) Sleep(10);
  EXPECT_EQ(g_destroyed - destroyed_before, n);
  CloseHandle(gate);
}

TEST(WorkerThread, RunAndWaitReportsTheEndOrTheCancel) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
  {
    Counting worker(3);
    EXPECT_EQ(worker.RunAndWait(nullptr, THREAD_PRIORITY_NORMAL, 0), 1);
    EXPECT_EQ(worker.calls, 3);
  }
  {
    auto* worker = new Counting(3);
    const int destroyed = g_destroyed;
    EXPECT_EQ(worker->RunAndWait(nullptr, THREAD_PRIORITY_NORMAL, 1), 1);
    // Gone with its thread, which signals the end just before it deletes the object.
    for (int i = 0; i < 200 && g_destroyed == destroyed; ++i) Sleep(10);
    EXPECT_EQ(g_destroyed, destroyed + 1);
  }
  CProgressWindow progress(GetModuleHandleA(nullptr), CommonGlobals.ResourceModule, "QfTestRunAndWaitClass",
                           "Working", 11, 11, 1, nullptr);
  ASSERT_NE(progress.GetWindow(), nullptr);
  HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  {
    // Cancelled while a registered worker is held: the answer comes at once, and the worker
    // disposes of the completion objects and itself when it ends later.
    auto* worker = new Counting(1, gate);
    const int destroyed = g_destroyed;
    // The cancel comes once the worker is held inside its step: a thread stopped before its first
    // step would end at once, and this case is about one that ends later.
    const HWND window = progress.GetWindow();
    std::atomic<DWORD> cancelled_at{0};
    std::thread canceller([worker, window, &cancelled_at] {
      for (int i = 0; i < 1000 && !worker->entered; ++i) Sleep(5);
      cancelled_at = GetTickCount();
      PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(worker->RunAndWait(&progress, THREAD_PRIORITY_NORMAL, 1), 0);
    const DWORD answered_at = GetTickCount();
    canceller.join();
    EXPECT_LT(answered_at - cancelled_at, 2000u);
    EXPECT_EQ(g_destroyed, destroyed);
    EXPECT_EQ(PendingThreadCount(0), 1);
    SetEvent(gate);
    EXPECT_EQ(PendingThreadCount(1), 0);
    for (int i = 0; i < 200 && g_destroyed == destroyed; ++i) Sleep(10);
    EXPECT_EQ(g_destroyed, destroyed + 1);
  }
  CloseHandle(gate);
}

}  // namespace

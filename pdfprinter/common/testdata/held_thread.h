// Test helper: whether the system holds a thread of this process. A paused worker thread suspends
// itself, and a suspended thread cannot run a line: so a test sees that a paused worker stays where
// it is from the thread's state, without watching it for a while. The worker says that it pauses
// just before it suspends itself, hence the wait.
#pragma once

#include <windows.h>

#include "base/handle.h"

namespace test {

// True when the thread's suspend count is above zero. The look suspends the thread once more and
// resumes it at once.
inline bool HeldBySystem(DWORD thread_id) {
  const base::Handle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread_id));
  if (!thread) return false;
  const DWORD previous = SuspendThread(thread.get());
  if (previous != static_cast<DWORD>(-1)) ResumeThread(thread.get());
  return previous != static_cast<DWORD>(-1) && previous > 0;
}

// Waits up to `timeout_ms` until the system holds the thread; false when it never does.
inline bool WaitUntilHeld(DWORD thread_id, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  while (!HeldBySystem(thread_id)) {
    if (GetTickCount() - start >= timeout_ms) return false;
    Sleep(1);
  }
  return true;
}

}  // namespace test

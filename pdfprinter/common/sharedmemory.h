// A named block of shared memory backed by the page file and guarded by a named mutex (or, for a
// block used inside one process, by a critical section), and a 4-byte counter on such a block:
// the dispatchers of all sessions count themselves in one.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/handle.h"

class CProgressWindow;

class CSharedMemory {
 public:
  CSharedMemory();
  ~CSharedMemory();
  CSharedMemory(const CSharedMemory&) = delete;
  CSharedMemory& operator=(const CSharedMemory&) = delete;

  void Close();
  // 0 failure, 1 created, 2 the mutex existed already; the handle is held in both cases.
  int CreateMutex(const TCHAR* name, int initially_owned);
  // An existing mutex, for waiting only; 1 or 0.
  int OpenMutex(const TCHAR* name);
  // 1 a new block was created, 2 an existing one was opened, 0 failure (the object is closed).
  int Map(int create, const TCHAR* name, DWORD size);
  void Lock();
  void Unlock();
  // 1 once the mutex is ours; 0 when the second handle was signalled, the user cancelled the
  // progress window, the thread is to quit or the wait failed.
  int WaitLock(CProgressWindow* progress, HANDLE second);

  void* GetView() const { return view_.get(); }
  HANDLE GetMutex() const { return mutex_.get(); }
  const TCHAR* GetName() const { return name_; }

 protected:
  base::Handle mutex_;
  TCHAR* name_ = nullptr;
  CRITICAL_SECTION section_;
  base::Handle mapping_;
  base::View view_;
};

class CSharedCounter : public CSharedMemory {
 public:
  int Open(const TCHAR* block_name, int create_mutex, const TCHAR* mutex_name);
  std::uint32_t Increment();
  std::uint32_t Decrement();
  std::uint32_t Get();

 private:
  volatile std::uint32_t* Counter() const { return static_cast<volatile std::uint32_t*>(view_.get()); }
};

// Failures of Map and WaitLock are reported once per process; tests start counting afresh.
void ResetSharedMemoryFailuresForTests();

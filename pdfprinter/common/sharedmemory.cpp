#include "common/reports.h"
#include "common/sharedmemory.h"

#include <tchar.h>

#include <cstdlib>

#include "common/msgbox.h"
#include "common/progress.h"

namespace {

// Failures of mapping and waiting, counted over the whole process; only the first is shown, so
// that a broken kernel-object setup does not flood the user with boxes. Not guarded: two threads
// failing at once may both report.
int g_failures = 0;

void ReportFailure(const TCHAR* call) {
  const DWORD code = GetLastError();
  if (g_failures++ == 0) ReportSystemError(call, code);
}

}  // namespace

void ResetSharedMemoryFailuresForTests() { g_failures = 0; }

CSharedMemory::CSharedMemory() { InitializeCriticalSection(&section_); }

CSharedMemory::~CSharedMemory() {
  DeleteCriticalSection(&section_);
  Close();
}

void CSharedMemory::Close() {
  if (mutex_) {
    CloseHandle(mutex_);
    mutex_ = nullptr;
  }
  if (view_) {
    UnmapViewOfFile(view_);
    view_ = nullptr;
  }
  if (mapping_) {
    CloseHandle(mapping_);
    mapping_ = nullptr;
  }
  if (name_) {
    free(name_);
    name_ = nullptr;
  }
}

int CSharedMemory::CreateMutex(const TCHAR* name, int initially_owned) {
  mutex_ = ::CreateMutex(nullptr, initially_owned ? TRUE : FALSE, name);
  if (!mutex_) return 0;
  return GetLastError() == ERROR_ALREADY_EXISTS ? 2 : 1;
}

int CSharedMemory::OpenMutex(const TCHAR* name) {
  mutex_ = ::OpenMutex(SYNCHRONIZE, FALSE, name);
  return mutex_ ? 1 : 0;
}

int CSharedMemory::Map(int create, const TCHAR* name, DWORD size) {
  const TCHAR* mapping_name = name && name[0] ? name : nullptr;
  int created = 0;
  if (create) {
    mapping_ = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, mapping_name);
    if (!mapping_) {
      ReportFailure(TEXT("CreateFileMapping"));
      Close();
      return 0;
    }
    created = GetLastError() != ERROR_ALREADY_EXISTS;
  } else {
    mapping_ = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, mapping_name);
    if (!mapping_) {
      ReportFailure(TEXT("OpenFileMapping"));
      Close();
      return 0;
    }
  }
  view_ = MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (!view_) {
    ReportFailure(TEXT("MapViewOfFile"));
    Close();
    return 0;
  }
  if (mapping_name) {
    name_ = _tcsdup(mapping_name);
    if (!name_ && g_failures == 0) {
      ReportInternalText(TEXT("_tcsdup failed"));
      Close();
      return 0;
    }
  }
  return created ? 1 : 2;
}

void CSharedMemory::Lock() {
  if (mutex_)
    WaitForSingleObject(mutex_, INFINITE);
  else
    EnterCriticalSection(&section_);
}

void CSharedMemory::Unlock() {
  if (mutex_)
    ReleaseMutex(mutex_);
  else
    LeaveCriticalSection(&section_);
}

int CSharedMemory::WaitLock(CProgressWindow* progress, HANDLE second) {
  if (!mutex_) {
    Lock();
    return 1;
  }
  // A mutex left behind by a process that ended while holding it is handed to the waiter, who
  // owns it from then on: it counts as taken.
  const DWORD first = WaitForSingleObject(mutex_, 0);
  if (first == WAIT_OBJECT_0 || first == WAIT_ABANDONED_0) return 1;
  HANDLE handles[2] = {mutex_, second};
  const DWORD count = second ? 2 : 1;
  if (progress) progress->Show(1);
  int result = 0;
  while (PumpProgress(progress)) {
    const DWORD r = MsgWaitForMultipleObjects(count, handles, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) {
      result = 1;
      break;
    }
    if (second && r == WAIT_OBJECT_0 + 1) break;
    if (r == WAIT_OBJECT_0 + count) continue;
    ReportFailure(TEXT("MsgWaitForMultipleObjects"));
    break;
  }
  if (progress) progress->Show(0);
  return result;
}

int CSharedCounter::Open(const TCHAR* block_name, int create_mutex, const TCHAR* mutex_name) {
  if (create_mutex && !mutex_) {
    const int made = CreateMutex(mutex_name, 1);
    if (made == 0) return 0;
    // An existing mutex is not taken by its creation; take it now, so that the block is set up
    // under the lock and the release below gives back only what this call took.
    if (made == 2) Lock();
  } else {
    Lock();
  }
  if (!view_) {
    // A failed mapping closes the object; the mutex is kept out of that until it is released.
    HANDLE held = mutex_;
    mutex_ = nullptr;
    const int mapped = Map(1, block_name, sizeof(std::uint32_t));
    mutex_ = held;
    if (!mapped) {
      Unlock();
      Close();
      return 0;
    }
    // Every opening starts the count afresh, for a new and for an existing block alike.
    *Counter() = 0;
  }
  Unlock();
  return 1;
}

std::uint32_t CSharedCounter::Increment() {
  if (!view_) return 0;
  Lock();
  const std::uint32_t value = *Counter() + 1;
  *Counter() = value;
  Unlock();
  return value;
}

std::uint32_t CSharedCounter::Decrement() {
  if (!view_) return 0;
  Lock();
  const std::uint32_t value = *Counter() - 1;
  *Counter() = value;
  Unlock();
  return value;
}

std::uint32_t CSharedCounter::Get() {
  if (!view_) return 0;
  Lock();
  const std::uint32_t value = *Counter();
  Unlock();
  return value;
}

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
  mutex_.reset();
  view_.reset();
  mapping_.reset();
  if (name_) {
    free(name_);
    name_ = nullptr;
  }
}

int CSharedMemory::CreateMutex(const TCHAR* name, int initially_owned) {
  // A mutex held from an earlier call is given back once the new one is there.
  HANDLE made = ::CreateMutex(nullptr, initially_owned ? TRUE : FALSE, name);
  const DWORD error = GetLastError();
  mutex_.reset(made);
  if (!mutex_) return 0;
  return error == ERROR_ALREADY_EXISTS ? 2 : 1;
}

int CSharedMemory::OpenMutex(const TCHAR* name) {
  mutex_.reset(::OpenMutex(SYNCHRONIZE, FALSE, name));
  return mutex_ ? 1 : 0;
}

int CSharedMemory::Map(int create, const TCHAR* name, DWORD size) {
  const TCHAR* mapping_name = name && name[0] ? name : nullptr;
  int created = 0;
  if (create) {
    HANDLE made = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, mapping_name);
    if (!made) {
      ReportFailure(TEXT("CreateFileMapping"));
      Close();
      return 0;
    }
    created = GetLastError() != ERROR_ALREADY_EXISTS;
    view_.reset();
    mapping_.reset(made);
  } else {
    view_.reset();
    mapping_.reset(OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, mapping_name));
    if (!mapping_) {
      ReportFailure(TEXT("OpenFileMapping"));
      Close();
      return 0;
    }
  }
  view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view_) {
    ReportFailure(TEXT("MapViewOfFile"));
    Close();
    return 0;
  }
  if (mapping_name) {
    free(name_);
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
  if (mutex_.get())
    WaitForSingleObject(mutex_.get(), INFINITE);
  else
    EnterCriticalSection(&section_);
}

void CSharedMemory::Unlock() {
  if (mutex_.get())
    ReleaseMutex(mutex_.get());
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
  const DWORD first = WaitForSingleObject(mutex_.get(), 0);
  if (first == WAIT_OBJECT_0 || first == WAIT_ABANDONED_0) return 1;
  HANDLE handles[2] = {mutex_.get(), second};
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
    base::Handle held = std::move(mutex_);
    const int mapped = Map(1, block_name, sizeof(std::uint32_t));
    mutex_ = std::move(held);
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

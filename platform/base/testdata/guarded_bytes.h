// Test helper: a copy of some bytes whose last byte touches a page the process may not read, so
// that a reader that runs past their end faults instead of passing unseen.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "base/byte_cursor.h"

class GuardedBytes {
 public:
  explicit GuardedBytes(const std::string& bytes) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    page_ = si.dwPageSize;
    base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
    data_ = base_ + page_ - bytes.size();
    std::memcpy(data_, bytes.data(), bytes.size());
    size_ = static_cast<DWORD>(bytes.size());
  }
  ~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  ByteCursor Cursor() const { return ByteCursor(data_, size_); }

 private:
  BYTE* base_ = nullptr;
  BYTE* data_ = nullptr;
  DWORD page_ = 0, size_ = 0;
};

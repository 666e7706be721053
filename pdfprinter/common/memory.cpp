/*
 * Keeps a movable global block with a write position, maps whole files, and wraps malloc. The
 * block stays locked between calls, so its address is at hand. Each append first asks for room,
 * which may move the block and make earlier addresses stale. Unlocking comes before anything that
 * resizes the block or gives it away. A file mapping is built as file, mapping, view and taken
 * down in reverse.
 */
#include "common/memory.h"

#include <cstdlib>
#include <cstring>
#include <tchar.h>

#include "common/msgbox.h"
#include "common/reports.h"

// ---- global memory ----

void CGlobalMem::Reset() {
  handle_.release();
  address_ = nullptr;
  size_ = growth_step_ = position_ = 0;
  flags_ = 0;
}

// On a block already held this is only a request for capacity: flags and step are ignored, and the
// answer may be 2 (grown) instead of 1, so test for nonzero.
int CGlobalMem::Alloc(DWORD size, UINT flags, DWORD growth_step) {
  if (handle_) return EnsureTotal(size);
  // A movable block of zero bytes could not be locked, so at least one byte is asked for; size_
  // still says 0.
  HGLOBAL handle = GlobalAlloc(flags, size ? size : 1);
  if (!handle) {
    ReportInternalText(TEXT("GlobalAlloc failed"));
    return 0;
  }
  handle_.reset(handle);
  size_ = size;
  growth_step_ = growth_step;
  flags_ = flags;
  position_ = 0;
  if (!Lock()) {
    handle_.reset();
    Reset();
    return 0;
  }
  return 1;
}

int CGlobalMem::Attach(HGLOBAL handle) {
  // The old block goes first, even if the new handle then cannot be locked. In that case the
  // handle stays with the caller.
  Free();
  void* address = GlobalLock(handle);
  if (!address) {
    ReportInternalText(TEXT("GlobalLock failed"));
    return 0;
  }
  handle_.reset(handle);
  address_ = static_cast<BYTE*>(address);
  // The system may round a block up, so this can exceed the size first asked for.
  size_ = static_cast<DWORD>(GlobalSize(handle));
  growth_step_ = 0;
  // GlobalFlags also carries the lock count, which is not a property to keep.
  flags_ = GlobalFlags(handle) & ~GMEM_LOCKCOUNT;
  position_ = 0;
  return 1;
}

HGLOBAL CGlobalMem::Detach() {
  Unlock();
  HGLOBAL handle = handle_.release();
  Reset();
  return handle;
}

void CGlobalMem::Free() {
  if (!handle_) return;
  Unlock();
  handle_.reset();
  Reset();
}

int CGlobalMem::Lock() {
  if (!handle_) return 0;
  if (address_) return 1;
  address_ = static_cast<BYTE*>(GlobalLock(handle_.get()));
  if (!address_) {
    ReportInternalText(TEXT("GlobalLock failed"));
    return 0;
  }
  return 1;
}

void CGlobalMem::Unlock() {
  if (handle_ && address_) GlobalUnlock(handle_.get());
  address_ = nullptr;
}

int CGlobalMem::Grow(DWORD n) {
  // With flags 0 a locked movable block could not be moved to a larger place, so the lock goes
  // first.
  Unlock();
  HGLOBAL grown = GlobalReAlloc(handle_.get(), size_ + n, 0);
  if (!grown) {
    ReportInternalText(TEXT("GlobalReAlloc failed"));
    return 0;
  }
  handle_.release();  // the reallocation took the old handle over
  handle_.reset(grown);
  size_ += n;
  return Lock();
}

// Answers 1 when the size suffices, 2 when the block grew and may have moved, 0 on failure. With
// size 100 and step 4096, a total of 101 lacks 1 byte and the block grows to 4196.
int CGlobalMem::EnsureTotal(DWORD total) {
  if (total <= size_) return 1;
  const DWORD missing = total - size_;
  return Grow(missing > growth_step_ ? missing : growth_step_) ? 2 : 0;
}

int CGlobalMem::EnsureRoomAt(const void* address, DWORD length) {
  if (!address_) return 0;
  // `address` must point into the block. After an answer of 2 the caller has to work it out again
  // from GetAddress.
  const DWORD offset = static_cast<DWORD>(static_cast<const BYTE*>(address) - address_);
  return EnsureTotal(offset + length);
}

int CGlobalMem::EnsureRoom(DWORD n) { return EnsureTotal(position_ + n); }

int CGlobalMem::SetPos(DWORD position) {
  if (position > size_) return 0;
  position_ = position;
  return 1;
}

int CGlobalMem::Append(const void* data, DWORD n) {
  // Without a block, the first append creates one of exactly n bytes with step 0, so later appends
  // grow it only by what is missing.
  if (!handle_ && !Alloc(n, GMEM_MOVEABLE, 0)) return 0;
  if (!EnsureRoom(n)) return 0;
  if (n) std::memcpy(address_ + position_, data, n);
  position_ += n;
  return 1;
}

int CGlobalMem::AppendString(const TCHAR* text, int with_terminator) {
  const DWORD chars = static_cast<DWORD>(_tcslen(text)) + (with_terminator ? 1 : 0);
  return Append(text, chars * sizeof(TCHAR));
}

void CGlobalMem::CopyFrom(const CGlobalMem& other) {
  // `other` must be a different object, because this one's block is dropped before the copy. An
  // empty or unlocked source leaves this one empty.
  Free();
  if (!other.handle_ || !other.address_) return;
  if (!Alloc(other.size_, other.flags_, other.growth_step_)) return;
  std::memcpy(address_, other.address_, other.size_);
  position_ = other.position_;
}

int CGlobalMem::SetClipboard(UINT format) {
  if (!OpenClipboard(nullptr)) {
    ReportLastError(TEXT("OpenClipboard"));
    return 0;
  }
  EmptyClipboard();
  int result = 1;
  // With no block the call just empties the clipboard and succeeds.
  if (handle_) {
    Unlock();
    if (SetClipboardData(format, handle_.get())) {
      Reset();  // the clipboard owns the block now
    } else {
      ReportLastError(TEXT("SetClipboardData"));
      // The clipboard refused the block, so it is still ours and is locked again for further use.
      Lock();
      result = 0;
    }
  }
  if (!CloseClipboard()) {
    ReportLastError(TEXT("CloseClipboard"));
    result = 0;
  }
  return result;
}

// ---- file mapping ----

void* CFileMapping::Map(int writable, DWORD maximum) {
  size_ = GetFileSize(file_, nullptr);
  if (size_ == INVALID_FILE_SIZE) size_ = 0;
  mapping_.reset(
      CreateFileMapping(file_, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, maximum, nullptr));
  if (mapping_)
    view_.reset(MapViewOfFile(mapping_.get(), writable ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ, 0, 0, 0));
  // An empty file ends here too when `maximum` is 0, since it cannot be mapped.
  if (!view_) {
    Close(1);
    return nullptr;
  }
  return view_.get();
}

void* CFileMapping::MapFile(const TCHAR* path, int writable, DWORD maximum) {
  Close(1);
  file_ = CreateFile(path, writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                     writable ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return nullptr;
  own_file_.reset(file_);
  return Map(writable, maximum);
}

void* CFileMapping::MapHandle(HANDLE file, int writable, DWORD maximum) {
  Close(1);
  file_ = file;
  return Map(writable, maximum);
}

void CFileMapping::Close(int close_file) {
  // A view rests on its mapping and the mapping on the file, hence this order. With close_file 0
  // the file stays for Truncate.
  view_.reset();
  mapping_.reset();
  if (close_file) {
    own_file_.reset();
    file_ = INVALID_HANDLE_VALUE;
    size_ = 0;
  }
}

int CFileMapping::Truncate(DWORD size) {
  // Windows does not shorten a file while a section of it is mapped. The old view pointer is dead
  // afterwards.
  Close(0);
  if (file_ == INVALID_HANDLE_VALUE) return 0;
  if (SetFilePointer(file_, static_cast<LONG>(size), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !SetEndOfFile(file_))
    return 0;
  size_ = size;
  return 1;
}

void* CheckedMalloc(size_t size, int zero) {
  // One byte for a zero size, so that null means failure and nothing else.
  void* block = std::malloc(size ? size : 1);
  if (!block) {
    ReportInternalText(TEXT("malloc failed"));
    return nullptr;
  }
  if (zero) std::memset(block, 0, size);
  return block;
}

void SafeFree(void* block) {
  if (block) std::free(block);
}

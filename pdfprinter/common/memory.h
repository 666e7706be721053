// Memory blocks: a growable block of global memory that can go to the clipboard, a whole file
// mapped into memory, and checked allocation that reports when the heap is exhausted.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/handle.h"
#include "common/globals.h"

#ifndef UNICODE
#include "classlib/classlib.h"
#endif

class CGlobalMem {
 public:
  CGlobalMem() = default;
  ~CGlobalMem() { Free(); }
  CGlobalMem(const CGlobalMem&) = delete;
  CGlobalMem& operator=(const CGlobalMem&) = delete;

  // Forgets the block without freeing it: its new owner (the clipboard, a caller) frees it.
  void Reset();
  int Alloc(DWORD size, UINT flags, DWORD growth_step);
  int Attach(HGLOBAL handle);
  HGLOBAL Detach();
  void Free();
  int Lock();
  void Unlock();
  int EnsureRoomAt(const void* address, DWORD length);
  int EnsureRoom(DWORD n);
  int Grow(DWORD n);
  int SetPos(DWORD position);
  int Append(const void* data, DWORD n);
  int AppendByte(BYTE value) { return Append(&value, 1); }
  int AppendWord(WORD value) { return Append(&value, 2); }
  int AppendDword(DWORD value) { return Append(&value, 4); }
  int AppendPointer(const void* value) { return Append(&value, 4); }
  int AppendString(const TCHAR* text, int with_terminator);
  void CopyFrom(const CGlobalMem& other);
  int SetClipboard(UINT format);

  HGLOBAL GetHandle() const { return handle_.get(); }
  BYTE* GetAddress() const { return address_; }
  DWORD GetSize() const { return size_; }
  DWORD GetPos() const { return position_; }

 private:
  int EnsureTotal(DWORD total);
  base::Global handle_;
  BYTE* address_ = nullptr;
  DWORD size_ = 0;
  DWORD growth_step_ = 0;
  UINT flags_ = 0;
  DWORD position_ = 0;
};

class CFileMapping {
 public:
  CFileMapping() = default;
  ~CFileMapping() { Close(1); }
  CFileMapping(const CFileMapping&) = delete;
  CFileMapping& operator=(const CFileMapping&) = delete;
  void* MapFile(const TCHAR* path, int writable, DWORD maximum);
  void* MapHandle(HANDLE file, int writable, DWORD maximum);
  void Close(int close_file);
  int Truncate(DWORD size);
  void* GetView() const { return view_.get(); }
  DWORD GetSize() const { return size_; }

 private:
  void* Map(int writable, DWORD maximum);
  // The file mapped: the caller's (MapHandle) or own_file_ (MapFile).
  HANDLE file_ = INVALID_HANDLE_VALUE;
  base::File own_file_;
  base::Handle mapping_;
  base::View view_;
  DWORD size_ = 0;
};

// malloc that reports an exhausted heap through the package's box; SafeFree takes null too.
void* CheckedMalloc(size_t size, int zero);
void SafeFree(void* block);

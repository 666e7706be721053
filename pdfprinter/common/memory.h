// A growable block of global memory that can go to the clipboard, a whole file mapped into
// memory, the MD5 digest (RFC 1321) and the colour bit fields of 16- and 24-bit bitmaps.
#pragma once

#include <windows.h>

#include <cstdint>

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

  HGLOBAL GetHandle() const { return handle_; }
  BYTE* GetAddress() const { return address_; }
  DWORD GetSize() const { return size_; }
  DWORD GetPos() const { return position_; }

 private:
  int EnsureTotal(DWORD total);
  HGLOBAL handle_ = nullptr;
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
  void* GetView() const { return view_; }
  DWORD GetSize() const { return size_; }

 private:
  void* Map(int writable, DWORD maximum);
  HANDLE file_ = INVALID_HANDLE_VALUE;
  int owns_file_ = 0;
  HANDLE mapping_ = nullptr;
  void* view_ = nullptr;
  DWORD size_ = 0;
};

class CMd5 {
 public:
  CMd5() = default;
  CMd5(const void* data, DWORD length, BYTE* digest = nullptr) { Update(data, length, digest); }
  void Update(const void* data, DWORD length, BYTE* digest = nullptr);
  void UpdateString(const char* text);
#ifndef UNICODE
  void UpdateCString(const CString& text);
#endif
  const BYTE* GetDigest();
  void CopyDigest(BYTE* out);

  void MD5Init();
  void MD5Update(const BYTE* data, DWORD length);
  void MD5Final(BYTE digest[16]);
  void MD5Transform(const BYTE block[64]);

 private:
  std::uint32_t count_[2] = {};
  std::uint32_t state_words_[4] = {};
  BYTE buffer_[64] = {};
  BYTE digest_[16] = {};
  int state_ = 0;  // 0 fresh, 1 taking data, 2 finished
};

// 1 with the digest of the file's bytes; 0 and zeros for a missing, unreadable or empty file.
int Md5OfFile(const TCHAR* path, BYTE digest[16]);

class CRgbBitFields16 {
 public:
  CRgbBitFields16() { SetDefault(); }
  void SetDefault();
  int IsDefault() const;
  static void GetMaskShift(DWORD mask, WORD* mask_out, int* shift_out);
  WORD Pack(BYTE red, BYTE green, BYTE blue) const;
  void Unpack(WORD pixel, int scale, BYTE* red, BYTE* green, BYTE* blue) const;
  COLORREF ToColorRef(WORD pixel) const;
  WORD red_mask, green_mask, blue_mask;
  int red_shift, green_shift, blue_shift;
};

class CRgbBitFields24 {
 public:
  CRgbBitFields24() { SetDefault(); }
  void SetDefault();
  void ConvertRows(SIZE size, const BYTE* source, int stride, BYTE* dest) const;
  DWORD red_mask, green_mask, blue_mask;
  int red_shift, green_shift, blue_shift;
  int mode;
};

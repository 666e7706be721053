// The MD5 digest (RFC 1321) of bytes, texts and whole files.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/globals.h"

#ifndef UNICODE
#include "classlib/classlib.h"
#endif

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

// INI-style files: win.ini through the system's profile functions (CProfile) and one INI file of
// the package's (CPrivateProfile). Reads never report; they answer null, 0 or the default.
#pragma once

#include <windows.h>

#include "common/globals.h"
#include "common/memory.h"

#ifndef UNICODE
#include "classlib/classlib.h"
#endif

class CProfile {
 public:
  CProfile();
  virtual ~CProfile();
  CProfile(const CProfile&) = delete;
  CProfile& operator=(const CProfile&) = delete;

  // The section's key names, loaded whole; null for an empty or missing section.
  const TCHAR* GetFirstKey(const TCHAR* section);
  const TCHAR* GetNextKey();
#ifndef UNICODE
  int GetKeyNames(const char* section, CStringArray& names);
#endif
  int GetInt(const TCHAR* section, const TCHAR* key, int default_value);
  // The value in the object's buffer, or the caller's default when nothing was copied.
  const TCHAR* GetString(const TCHAR* section, const TCHAR* key, const TCHAR* default_text);
  int GetStringTo(const TCHAR* section, const TCHAR* key, TCHAR* buffer, int size);

 private:
  CGlobalMem keys_;
  const TCHAR* cursor_ = nullptr;
  TCHAR* value_ = nullptr;
};

class CPrivateProfile {
 public:
  static constexpr int kValueSize = 512;
  CPrivateProfile();
  explicit CPrivateProfile(const TCHAR* path);
  virtual ~CPrivateProfile();
  CPrivateProfile(const CPrivateProfile&) = delete;
  CPrivateProfile& operator=(const CPrivateProfile&) = delete;

  const TCHAR* GetPath() const { return path_; }
  const TCHAR* GetFirstKey(const TCHAR* section);
  const TCHAR* GetNextKey();
#ifndef UNICODE
  int GetSectionNames(CStringArray& names);
  int GetKeyNames(const char* section, CStringArray& names);
#endif
  int GetKeyCount(const TCHAR* section);
  // The whole section ("key=value" lines, each ended by a zero, the list by a second one) in a
  // block the caller frees with free(); null for an empty or missing section.
  TCHAR* GetSection(const TCHAR* section);
  int GetInt(const TCHAR* section, const TCHAR* key, int default_value);
  // Null when the key is missing or its value empty.
  const TCHAR* GetString(const TCHAR* section, const TCHAR* key);
  int GetStringTo(const TCHAR* section, const TCHAR* key, TCHAR* buffer, int size);
  int WriteString(const TCHAR* section, const TCHAR* key, const TCHAR* text);
  int WriteStringF(const TCHAR* section, const TCHAR* key, const TCHAR* format, ...);
  int WriteInt(const TCHAR* section, const TCHAR* key, int value);
  int WriteSection(const TCHAR* section, const TCHAR* text);
  int DeleteKey(const TCHAR* section, const TCHAR* key);
  int DeleteSection(const TCHAR* section);
  // Makes the system write its cached copy of the file.
  int Flush();
  // Lines anywhere in the file that start with the old key and "=" get the new key instead (the
  // section is not consulted); the number of lines changed. An unreadable file is reported.
  int RenameKeyInFile(const TCHAR* section, const TCHAR* old_key, const TCHAR* new_key);

 private:
  TCHAR path_[MAX_PATH] = {};
  CGlobalMem keys_;
  const TCHAR* cursor_ = nullptr;
  TCHAR* value_ = nullptr;
};

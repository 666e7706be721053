/*
 * Reads and writes INI-style settings through the Windows profile functions, for win.ini and for
 * one file whose path is given at construction. Lists of key and section names pass through
 * LoadList, which repeats the read with a larger block until the answer fits. GetFirstKey and
 * GetNextKey walk a list held in the object, while GetString uses a second buffer, so a later call
 * on the same object overwrites what an earlier one returned. RenameKeyInFile goes round the
 * profile functions and rewrites the text of the file itself.
 */
#include "common/profile.h"

#include <tchar.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file.h"
#include "common/msgbox.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "common/textsearch.h"
#include "qfx_ids.h"

namespace {

// Key and section lists grow by this many characters per try.
constexpr DWORD kListStep = 32767;
// Windows 9x profile functions take no buffer above 64 KB.
constexpr DWORD kLimit9x = 65535;


// Reads a double-zero-terminated list into the block, growing it while the list does not fit.
// With `limited` the growth stops at the Windows 9x limit; `keep_partial` then keeps what was read,
// otherwise the answer is 0. The number of characters read, 0 for an empty list.
template <typename Read>
DWORD LoadList(CGlobalMem& block, bool limited, bool keep_partial, Read read) {
  // The profile functions answer size - 2 for a list they had to cut, so only a smaller count
  // proves that the list is whole. Limited growth tries 32767 and 65534 characters and then stops,
  // because 98301 would pass 65535.
  DWORD size = kListStep;
  for (;;) {
    if (!block.Alloc(size * sizeof(TCHAR), GMEM_MOVEABLE, 0)) return 0;
    TCHAR* buffer = reinterpret_cast<TCHAR*>(block.GetAddress());
    const DWORD got = read(buffer, size);
    if (got == 0) return 0;
    // A list cut at the buffer's end is ended here, so that no walk runs into older contents.
    buffer[got < size ? got : size - 1] = 0;
    if (got + 1 < size) buffer[got + 1] = 0;
    if (got < size - 2) return got;
    if (limited && size + kListStep > kLimit9x) return keep_partial ? got : 0;
    size += kListStep;
  }
}

}  // namespace

// ---- win.ini ----

CProfile::CProfile() : value_(static_cast<TCHAR*>(calloc(CPrivateProfile::kValueSize, sizeof(TCHAR)))) {}

CProfile::~CProfile() { free(value_); }

// The names point into keys_ and last until the next GetFirstKey on this object. The cursor is
// cleared first so that GetNextKey answers null after a failed load.
const TCHAR* CProfile::GetFirstKey(const TCHAR* section) {
  cursor_ = nullptr;
  // On Windows 9x a list that is too long is walked as far as it was read, so its last name may be
  // cut short.
  const DWORD got = LoadList(keys_, Is9x(), true, [&](TCHAR* buffer, DWORD size) {
    return GetProfileString(section, nullptr, TEXT(""), buffer, size);
  });
  if (got == 0) return nullptr;
  cursor_ = reinterpret_cast<const TCHAR*>(keys_.GetAddress());
  return GetNextKey();
}

// Steps over one name and its zero: a list of "ab" and "c" gives "ab", "c" and then null. The
// empty text that ends the list is not passed, so further calls keep giving null.
const TCHAR* CProfile::GetNextKey() {
  if (!cursor_ || !*cursor_) return nullptr;
  const TCHAR* name = cursor_;
  cursor_ += _tcslen(cursor_) + 1;
  return name;
}

#ifndef UNICODE
int CProfile::GetKeyNames(const char* section, CStringArray& names) {
  names.RemoveAll();
  CGlobalMem block;
  const DWORD got = LoadList(block, false, false, [&](char* buffer, DWORD size) {
    return GetProfileStringA(section, nullptr, "", buffer, size);
  });
  // The count is tested before *p, because after a failed load there is no list to read.
  for (const char* p = reinterpret_cast<const char*>(block.GetAddress()); got && *p; p += std::strlen(p) + 1)
    names.Add(p);
  return names.GetSize();
}
#endif

int CProfile::GetInt(const TCHAR* section, const TCHAR* key, int default_value) {
  return static_cast<int>(GetProfileInt(section, key, default_value));
}

const TCHAR* CProfile::GetString(const TCHAR* section, const TCHAR* key, const TCHAR* default_text) {
  if (!value_) return default_text;
  // A non-empty default is copied into value_ just like a stored text. An empty result gives the
  // caller's own pointer, which may be null, so a key stored with an empty value also yields the
  // default.
  if (GetProfileString(section, key, default_text ? default_text : TEXT(""), value_, CPrivateProfile::kValueSize))
    return value_;
  return default_text;
}

int CProfile::GetStringTo(const TCHAR* section, const TCHAR* key, TCHAR* buffer, int size) {
  return static_cast<int>(GetProfileString(section, key, TEXT(""), buffer, static_cast<DWORD>(size)));
}

// ---- one INI file ----

CPrivateProfile::CPrivateProfile() : value_(static_cast<TCHAR*>(calloc(kValueSize, sizeof(TCHAR)))) {}

CPrivateProfile::CPrivateProfile(const TCHAR* path) : CPrivateProfile() {
  TStrCopyBounded(path_, MAX_PATH, path ? path : TEXT(""));
}

CPrivateProfile::~CPrivateProfile() { free(value_); }

const TCHAR* CPrivateProfile::GetFirstKey(const TCHAR* section) {
  cursor_ = nullptr;
  const DWORD got = LoadList(keys_, Is9x(), true, [&](TCHAR* buffer, DWORD size) {
    return GetPrivateProfileString(section, nullptr, TEXT(""), buffer, size, path_);
  });
  if (got == 0) return nullptr;
  cursor_ = reinterpret_cast<const TCHAR*>(keys_.GetAddress());
  return GetNextKey();
}

const TCHAR* CPrivateProfile::GetNextKey() {
  if (!cursor_ || !*cursor_) return nullptr;
  const TCHAR* name = cursor_;
  cursor_ += _tcslen(cursor_) + 1;
  return name;
}

#ifndef UNICODE
int CPrivateProfile::GetSectionNames(CStringArray& names) {
  names.RemoveAll();
  CGlobalMem block;
  // Unlike GetFirstKey, a list too long for Windows 9x gives no names at all here instead of its
  // first part.
  const DWORD got = LoadList(block, Is9x(), false, [&](char* buffer, DWORD size) {
    return GetPrivateProfileSectionNamesA(buffer, size, path_);
  });
  for (const char* p = reinterpret_cast<const char*>(block.GetAddress()); got && *p; p += std::strlen(p) + 1)
    names.Add(p);
  return names.GetSize();
}

int CPrivateProfile::GetKeyNames(const char* section, CStringArray& names) {
  names.RemoveAll();
  CGlobalMem block;
  const DWORD got = LoadList(block, Is9x(), false, [&](char* buffer, DWORD size) {
    return GetPrivateProfileStringA(section, nullptr, "", buffer, size, path_);
  });
  for (const char* p = reinterpret_cast<const char*>(block.GetAddress()); got && *p; p += std::strlen(p) + 1)
    names.Add(p);
  return names.GetSize();
}
#endif

// Counting reloads keys_ and leaves the cursor at the end, so it must not be called during a
// GetFirstKey walk on the same object.
int CPrivateProfile::GetKeyCount(const TCHAR* section) {
  int count = 0;
  for (const TCHAR* key = GetFirstKey(section); key; key = GetNextKey()) ++count;
  return count;
}

TCHAR* CPrivateProfile::GetSection(const TCHAR* section) {
  for (DWORD size = kListStep;; size += kListStep) {
    // The third size, 98301, is above the limit, so on Windows 9x a section that does not fit
    // 65534 characters gives null, not a part.
    if (Is9x() && size > kLimit9x) return nullptr;
    auto* block = static_cast<TCHAR*>(malloc(size * sizeof(TCHAR)));
    if (!block) {
      ReportInternalText(TEXT("CPrivateProfile::GetSection could not allocate a buffer"));
      return nullptr;
    }
    const DWORD got = GetPrivateProfileSection(section, block, size, path_);
    if (got == 0) {
      free(block);
      return nullptr;
    }
    if (got < size - 2) return block;
    free(block);
  }
}

int CPrivateProfile::GetInt(const TCHAR* section, const TCHAR* key, int default_value) {
  return static_cast<int>(GetPrivateProfileInt(section, key, default_value, path_));
}

// The buffer is reused by the next call; a caller that needs two values at once must copy the
// first.
const TCHAR* CPrivateProfile::GetString(const TCHAR* section, const TCHAR* key) {
  if (!value_) return nullptr;
  return GetPrivateProfileString(section, key, TEXT(""), value_, kValueSize, path_) ? value_ : nullptr;
}

int CPrivateProfile::GetStringTo(const TCHAR* section, const TCHAR* key, TCHAR* buffer, int size) {
  return static_cast<int>(GetPrivateProfileString(section, key, TEXT(""), buffer, static_cast<DWORD>(size), path_));
}

// A null text deletes the key and a null key deletes the whole section; DeleteKey and
// DeleteSection are built on this.
int CPrivateProfile::WriteString(const TCHAR* section, const TCHAR* key, const TCHAR* text) {
  return WritePrivateProfileString(section, key, text, path_) ? 1 : 0;
}

int CPrivateProfile::WriteStringF(const TCHAR* section, const TCHAR* key, const TCHAR* format, ...) {
  TCHAR text[kValueSize];
  va_list args;
  va_start(args, format);
  // _vsntprintf writes no final zero when the text fills the count, so the last element is set by
  // hand. Longer text is cut to 511 characters.
  _vsntprintf(text, kValueSize - 1, format, args);
  va_end(args);
  text[kValueSize - 1] = 0;
  return WriteString(section, key, text);
}

int CPrivateProfile::WriteInt(const TCHAR* section, const TCHAR* key, int value) {
  return WriteStringF(section, key, TEXT("%d"), value);
}

int CPrivateProfile::WriteSection(const TCHAR* section, const TCHAR* text) {
  return WritePrivateProfileSection(section, text, path_) ? 1 : 0;
}

// A null key is refused here, because WriteString would take it as an order to delete the whole
// section.
int CPrivateProfile::DeleteKey(const TCHAR* section, const TCHAR* key) {
  return key ? WriteString(section, key, nullptr) : 0;
}

int CPrivateProfile::DeleteSection(const TCHAR* section) { return WriteString(section, nullptr, nullptr); }

int CPrivateProfile::Flush() {
  // The call answers FALSE on some systems even when the cache was written.
  WritePrivateProfileString(nullptr, nullptr, nullptr, path_);
  return 1;
}

// Copies the file line by line into a temporary file, changing the matching lines on the way, and
// copies the result back over the original at the end.
int CPrivateProfile::RenameKeyInFile(const TCHAR* section, const TCHAR* old_key, const TCHAR* new_key) {
  (void)section;
  // INI files are 8-bit text in both builds; the keys are compared in the ANSI code page.
#ifdef UNICODE
  char old_a[kValueSize];
  char new_a[kValueSize];
  WideToAnsi(old_a, kValueSize, old_key, CP_ACP);
  WideToAnsi(new_a, kValueSize, new_key, CP_ACP);
#else
  const char* old_a = old_key;
  const char* new_a = new_key;
#endif
  FILE* in = _tfopen(path_, TEXT("r"));
  if (!in) {
    ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_OPEN_FAILED, {path_, GetLastErrorText()});
    return 0;
  }
  constexpr int kLine = 32760;
  char* line = static_cast<char*>(malloc(kLine));
  File temp;
  // When the allocation fails no temporary file is created, and free() accepts the null pointer.
  if (!line || !temp.Create(TEXT(""))) {
    free(line);
    fclose(in);
    return 0;
  }
  const size_t old_length = std::strlen(old_a);
  int count = 0;
  bool failed = false;
  while (!failed && fgets(line, kLine - 1, in)) {
    std::string out;
    // The "=" must follow the key at once, which keeps longer keys out: for NUL12, the line
    // "NUL123=x" has a 3 at index 5 and stays. The comparison is case-sensitive.
    if (std::strlen(line) > old_length && std::strncmp(line, old_a, old_length) == 0 && line[old_length] == '=') {
      // The rest of the line starts at the "=", so the value and the line end are carried over:
      // "NUL12=C:\X" becomes "NUL=C:\X" for the new key NUL.
      out = std::string(new_a) + (line + old_length);
      ++count;
    } else {
      out = line;
    }
    std::string text;
    for (char c : out) {
      // Reading in text mode turned CR LF into LF, so the CR is put back here. A file with bare LF
      // ends comes out with CR LF.
      if (c == '\n') text += '\r';
      text += c;
    }
    failed = !temp.WriteString(text.c_str(), static_cast<int>(text.size()));
  }
  free(line);
  fclose(in);
  if (failed) {
    // The original has only been read so far, so a failed write leaves it as it was.
    temp.CloseAndDelete(1);
    return count;
  }
  TCHAR temp_path[MAX_PATH];
  // The path is saved before the close, because the copy and the deletion come after it.
  TStrCopyBounded(temp_path, MAX_PATH, temp.GetPath());
  temp.Close();
  CopyFile(temp_path, path_, FALSE);
  DeleteFile(temp_path);
  return count;
}

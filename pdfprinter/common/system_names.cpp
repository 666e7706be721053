/*
 * Reads paths and names from Windows and the registry. The registry readers fetch raw bytes and
 * add the terminator themselves, because stored text need not have one. Functions that return
 * allocated text leave it to the caller to free, while the others fill a buffer whose size the
 * caller must guarantee.
 */
#include "common/reports.h"
#include "base/handle.h"
#include "common/system_names.h"

#include <cstdlib>
#include <string>
#include <tchar.h>
#include <vector>
#include "common/msgbox.h"
#include "common/strconv.h"
#include "common/strings.h"

// The first call only asks for the length, the second fills the buffer. Returns null when either
// the length query or the allocation fails.
TCHAR* MyExpandEnvironmentStrings(const TCHAR* text) {
  const DWORD size = ExpandEnvironmentStrings(text, nullptr, 0);
  if (size == 0) return nullptr;
  TCHAR* out = static_cast<TCHAR*>(std::malloc((size + 16) * sizeof(TCHAR)));
  if (!out) {
    ReportInternalText(TEXT("MyExpandEnvironmentStrings"));
    return nullptr;
  }
  ExpandEnvironmentStrings(text, out, size + 16);
  return out;
}

// Expands into a separate buffer, since the Windows call must not read and write the same one. If
// that fails, the text stays as it was.
TCHAR* ExpandInPlace(TCHAR* buffer, int size) {
  TCHAR* expanded = MyExpandEnvironmentStrings(buffer);
  if (expanded) {
    TStrCopyBounded(buffer, size, expanded);
    std::free(expanded);
  }
  return buffer;
}

TCHAR* GetModuleDirectory(TCHAR* buffer) {
  GetModuleFileName(nullptr, buffer, MAX_PATH);
  buffer[MAX_PATH - 1] = 0;
  TCHAR* slash = _tcsrchr(buffer, '\\');
  // Cuts behind the last backslash and keeps it: "C:\App\x.exe" becomes "C:\App\", ready for a
  // file name.
  if (slash) slash[1] = 0;
  return buffer;
}

// The result points into path, so it lives only as long as path and must not be freed. Text
// without a known prefix comes back unchanged.
const TCHAR* StripNtPathPrefix(const TCHAR* path) {
  struct Prefix {
    const TCHAR* text;
    int skip;
  } prefixes[] = {{TEXT("\\\\?\\UNC\\"), 8}, {TEXT("!\\??\\"), 5}, {TEXT("\\\\?\\"), 4}, {TEXT("\\??\\"), 4}};
  for (const Prefix& p : prefixes) {
    if (_tcsnicmp(path, p.text, _tcslen(p.text)) == 0) return path + p.skip;
  }
  return path;
}

TCHAR* GetSystemPath() {
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, TEXT("System\\CurrentControlSet\\Control\\Session Manager\\Environment"), 0,
                   KEY_READ, &key) != ERROR_SUCCESS)
    return nullptr;
  const base::Key owned_key(key);
  DWORD type = 0, size = 0;
  TCHAR* text = nullptr;
  if (RegQueryValueEx(key, TEXT("Path"), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // size is in bytes; the extra elements leave room for the terminator set below.
    std::vector<TCHAR> raw(size / sizeof(TCHAR) + 2);
    if (RegQueryValueEx(key, TEXT("Path"), nullptr, &type, reinterpret_cast<BYTE*>(raw.data()), &size) ==
        ERROR_SUCCESS) {
      raw[size / sizeof(TCHAR)] = 0;
      TCHAR* expanded = type == REG_EXPAND_SZ ? MyExpandEnvironmentStrings(raw.data()) : nullptr;
      // Falls back to the unexpanded text when expansion fails or the value is plain REG_SZ.
      const TCHAR* value = expanded ? expanded : raw.data();
      const size_t len = _tcslen(value);
      if (len) {
        // Two extra characters, for the semicolon and the terminator. An empty value allocates
        // nothing and yields null.
        text = static_cast<TCHAR*>(std::malloc((len + 2) * sizeof(TCHAR)));
        if (!text) {
          ReportInternalText(TEXT("GetSystemPath new TCHAR [] failed"));
        } else {
          _tcscpy(text, value);
          if (text[len - 1] != ';') _tcscat(text, TEXT(";"));
        }
      }
      std::free(expanded);
    }
  }
  return text;
}

// Returns the first character of the buffer, so zero means that no path was found.
TCHAR GetDevicePath(TCHAR* buffer) {
  buffer[0] = 0;
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, TEXT("Software\\Microsoft\\Windows\\CurrentVersion"), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return 0;
  const base::Key owned_key(key);
  DWORD largest = 0;
  RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &largest, nullptr,
                  nullptr);
  std::vector<TCHAR> work(2 * largest / sizeof(TCHAR) + 2);
  // Holds back one character, so that the terminator fits even behind a value that fills the rest.
  DWORD size = static_cast<DWORD>(work.size() * sizeof(TCHAR)) - sizeof(TCHAR), type = 0;
  if (RegQueryValueEx(key, TEXT("DevicePath"), nullptr, &type, reinterpret_cast<BYTE*>(work.data()), &size) ==
      ERROR_SUCCESS) {
    work[size / sizeof(TCHAR)] = 0;
    TCHAR* expanded = MyExpandEnvironmentStrings(work.data());
    tstring value = expanded ? expanded : work.data();
    std::free(expanded);
    // Keeps the first folder of the list: "C:\a;D:\b" gives "C:\a". Without a semicolon, find
    // returns npos and the whole text is kept.
    TStrCopyBounded(buffer, MAX_PATH, value.substr(0, value.find(';')).c_str());
  }
  return buffer[0];
}

int GetUserEnvironmentString(const TCHAR* name, TCHAR* buffer) {
  buffer[0] = 0;
  HKEY key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, TEXT("Environment"), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  const base::Key owned_key(key);
  // Counted in bytes, less one character for the terminator. A longer value makes the query fail
  // and the result is empty.
  DWORD size = 256 - sizeof(TCHAR), type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ))
    buffer[size / sizeof(TCHAR)] = 0;
  else
    buffer[0] = 0;
  return static_cast<int>(_tcslen(buffer));
}

TCHAR GetComputerName(TCHAR* buffer) {
  DWORD size = 65;
  // The two arguments select the Windows function, not this one of the same name.
  if (!::GetComputerName(buffer, &size)) {
    buffer[0] = 0;
    ReportLastError(TEXT("GetComputerName"));
  }
  return buffer[0];
}

// Buffer must hold 257 characters. Unlike GetComputerName, a failure is not reported and shows
// only as an empty text.
TCHAR GetUserName(TCHAR* buffer) {
  DWORD size = 257;
  if (!::GetUserName(buffer, &size)) buffer[0] = 0;
  return buffer[0];
}

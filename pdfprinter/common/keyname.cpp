/*
 * Asks the kernel for the name of an open registry key and swaps a known root for its short form.
 * The class's path methods pass their key to GetRegistryKeyName, which empties the buffer first
 * and fills it only on success, so an empty string is the sign of failure.
 */
#include "common/keyname.h"

#ifndef UNICODE
#include <cstring>
#include <string>

#include "base/handle.h"
#include "classlib/classlib.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/registry.h"
#include "common/strconv.h"

char GetRegistryKeyName(HKEY key, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (CommonGlobals.OsVersionGlobals.Kind9x) return 0;
  base::Library ntdll(LoadLibraryA("ntdll.dll"));
  if (!ntdll) return 0;
  using QueryObject = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  auto query = reinterpret_cast<QueryObject>(reinterpret_cast<void*>(GetProcAddress(ntdll.get(), "NtQueryObject")));
  alignas(8) BYTE info[528] = {};
  ULONG got = 0;
  // A name that doesn't fit into the 528 bytes together with its structure makes the query fail,
  // and the buffer stays empty.
  if (query && query(key, 1, info, sizeof info, &got) >= 0) {
    struct Name {
      USHORT length;
      USHORT maximum;
      wchar_t* text;
    };
    const Name* name = reinterpret_cast<const Name*>(info);
    // The length counts bytes, so 34 means 17 characters.
    std::wstring text(name->text ? name->text : L"", name->text ? name->length / 2 : 0);
    char full[1024];
    WideToAnsi(full, sizeof full, text.c_str(), CP_ACP);
    const std::string user = std::string("\\REGISTRY\\USER\\") + GetCurrentUserHiveName();
    // The first match wins, so the Classes entry must stand before the shorter MACHINE one, which
    // would also match its keys: \REGISTRY\MACHINE\SOFTWARE\Classes\.txt becomes HKCR\.txt.
    struct Prefix {
      std::string kernel;
      const char* brief;
    } prefixes[] = {{user, "HKCU"}, {"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes", "HKCR"}, {"\\REGISTRY\\MACHINE", "HKLM"}};
    std::string result = full;
    for (const Prefix& p : prefixes) {
      if (*GetCurrentUserHiveName() == 0 && p.brief[2] == 'C' && p.brief[3] == 'U') continue;
      if (_strnicmp(full, p.kernel.c_str(), p.kernel.size()) == 0) {
        result = std::string(p.brief) + (full + p.kernel.size());
        break;
      }
    }
    StrCopyBounded(buffer, size, result.c_str());
  }
  return buffer[0];
}

// A key's path is its kernel name: the registry key class asks for it here, above the hive lookup.
CString CRegistryKey::GetFullPath() {
  char buffer[513];
  GetFullPathTo(buffer, sizeof buffer);
  return CString(buffer);
}

int CRegistryKey::GetFullPathTo(char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!key_) return 0;
  return GetRegistryKeyName(key_.get(), buffer, size) != 0;
}
#endif

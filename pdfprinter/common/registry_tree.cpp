/*
 * Deletes registry keys, either a whole tree or a single key that must be empty.
 * DeleteRegistryTree leaves the work to one RegDeleteKey call on Windows 9x, where that call
 * removes sub-keys too; elsewhere it widens the name and lets MyDeleteKeyW empty the key depth
 * first. Failures to open or list a key during that recursion are reported, while the deletions
 * themselves just answer 0.
 */
#include "common/registry_tree.h"

#include "base/handle.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "qfx_ids.h"

int DeleteRegistryTree(HKEY parent, const TCHAR* name) {
  if (CommonGlobals.OsVersionGlobals.Kind9x) return RegDeleteKey(parent, name) == ERROR_SUCCESS;
#ifdef UNICODE
  wchar_t wide[512];
  WStrCopyBounded(wide, 512, name);
#else
  wchar_t wide[512];
  AnsiToWide(wide, 512, name, CP_ACP);
#endif
  return MyDeleteKeyW(parent, wide);
}

int MyDeleteKeyW(HKEY parent, const wchar_t* name) {
  if (CommonGlobals.OsVersionGlobals.Kind9x) {
    ReportNumbered(QfErrorCode::kNumbered, IDS_PLAIN_MESSAGE,
                   {TEXT("MyDeleteKeyW is not available on this version of Windows.")});
    return 0;
  }
  HKEY opened;
  LONG r = RegOpenKeyExW(parent, name, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &opened);
  // A key that is already gone counts as deleted.
  if (r == ERROR_FILE_NOT_FOUND) return 1;
  if (r != ERROR_SUCCESS) {
    ReportSystemError(TEXT("RegOpenKeyExW"), static_cast<DWORD>(r));
    return 0;
  }
  base::Key key(opened);
  for (;;) {
    wchar_t sub[512];
    DWORD size = 512;
    // The index stays 0 because the sub-key found is deleted before the next round, which moves
    // the following one to the front.
    r = RegEnumKeyExW(key.get(), 0, sub, &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) {
      ReportSystemError(TEXT("RegEnumKeyExW"), static_cast<DWORD>(r));
      return 0;
    }
    if (!MyDeleteKeyW(key.get(), sub)) return 0;
  }
  key.reset();
  return RegDeleteKeyW(parent, name) == ERROR_SUCCESS ? 1 : 0;
}

int DeleteKeyIfEmpty(HKEY parent, const TCHAR* name) {
  HKEY opened = nullptr;
  if (RegOpenKeyEx(parent, name, 0, KEY_READ, &opened) != ERROR_SUCCESS) return 0;
  base::Key key(opened);
  // Starting at 1 means that the key counts as filled until the query says otherwise.
  DWORD subkeys = 1, values = 1;
  if (RegQueryInfoKey(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                      nullptr, nullptr) != ERROR_SUCCESS ||
      subkeys != 0 || values != 0)
    return 0;
  key.reset();
  return RegDeleteKey(parent, name) == ERROR_SUCCESS ? 1 : 0;
}

/*
 * Answers with one-digit version texts, worked out on first use and then kept for the life of the
 * process. The installed version comes from the spooler's driver list, the directory version from
 * the last component of the program's own folder. The second falls back on the first when the
 * program does not run from a numbered folder below the driver directory.
 */
#include "common/driver_versions.h"

#include <string>
#include <tchar.h>
#include <vector>
#include <winspool.h>
#include "common/globals.h"
#include "common/strconv.h"
#include "common/strings.h"
#include "common/system_names.h"

namespace {

// An empty text means not worked out yet.
TCHAR g_installed_version[4];
TCHAR g_directory_version[4];

}  // namespace

const TCHAR* GetInstalledDriverVersion() {
  if (*g_installed_version) return g_installed_version;
  int found = 0;
  DWORD needed = 0, count = 0;
  TCHAR environment[] = TEXT("Windows NT x86");
  // This first call only learns the buffer size.
  EnumPrinterDrivers(nullptr, environment, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (needed && EnumPrinterDrivers(nullptr, environment, 2, buffer.data(), needed, &needed, &count)) {
    const auto* drivers = reinterpret_cast<const DRIVER_INFO_2*>(buffer.data());
    // Versions form the outer loop, so 3 wins over 2 whatever order the spooler lists them in.
    for (DWORD version : {3u, 2u}) {
      for (DWORD i = 0; i < count && !found; ++i) {
        if (drivers[i].cVersion == version && drivers[i].pName &&
            lstrcmpi(drivers[i].pName, CommonGlobals.DriverName) == 0)
          found = static_cast<int>(version);
      }
      if (found) break;
    }
  }
  // The fallback '3' is kept too, so a driver installed later goes unnoticed by this process.
  g_installed_version[0] = static_cast<TCHAR>('0' + (found ? found : 3));
  g_installed_version[1] = 0;
  return g_installed_version;
}

const TCHAR* GetDriverDirectoryVersion() {
  if (*g_directory_version) return g_directory_version;
  TCHAR driver_dir[MAX_PATH] = {};
  DWORD needed = 0;
  TCHAR program_dir[MAX_PATH];
  GetModuleDirectory(program_dir);
  int version = 0;
  if (GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(driver_dir), sizeof driver_dir,
                                &needed) &&
      *driver_dir && _tcsnicmp(program_dir, driver_dir, _tcslen(driver_dir)) == 0) {
    // The program folder ends in a backslash; its last component names the version.
    tstring folder(program_dir);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const std::size_t slash = folder.rfind('\\');
    const tstring last = slash == tstring::npos ? folder : folder.substr(slash + 1);
    int number = 0;
    for (TCHAR c : last) {
      // One non-digit voids the whole name, and the limit stops long numbers: "3" gives 3,
      // "w32x86" gives 0, "1000" gives 0 at its fourth digit.
      if (c < '0' || c > '9' || number > 99) {
        number = 0;
        break;
      }
      number = number * 10 + (c - '0');
    }
    version = number;
  }
  // Only 1 to 9 fit the single digit; anything else takes the installed version.
  if (version > 0 && version < 10) {
    g_directory_version[0] = static_cast<TCHAR>('0' + version);
    g_directory_version[1] = 0;
  } else {
    TStrCopyBounded(g_directory_version, 4, GetInstalledDriverVersion());
  }
  return g_directory_version;
}

void GetDriverVersions(TCHAR* installed, TCHAR* directory) {
  if (installed) TStrCopyBounded(installed, 4, GetInstalledDriverVersion());
  if (directory) TStrCopyBounded(directory, 4, GetDriverDirectoryVersion());
}

/*
 * Finds and stores the folders the package works with. The getters for the jobs, automatic-saving
 * and data folders end in LookupFolder, which searches the registry by precedence and then builds
 * a default; their setters end in SetFolder, which writes only to the current user's keys. Driver
 * paths come from the spooler's driver directory or a server's print$ share. CommonGlobals must be
 * filled before, since it supplies the Windows version, the printer environment and the default
 * folder name.
 */
#include "common/packagefolders.h"

#include <tchar.h>
#include <winspool.h>

#include <cstdlib>
#include <new>

#include "common/file.h"
#include "common/fileversion.h"
#include "common/folders.h"
#include "common/msgbox.h"
#include "common/system_names.h"
#include "common/driver_versions.h"
#include "common/registry.h"
#include "common/strconv.h"
#include "common/wtsapi.h"
#include "qfx_ids.h"

namespace {

const TCHAR kJobsDir[] = TEXT("JobsDir");
const TCHAR kAutoSaveDir[] = TEXT("AutoSaveDir");
const TCHAR kDataDir[] = TEXT("DataDir");
const TCHAR kCurDir[] = TEXT("CurDir");

int Finish(TCHAR* out) { return out[0] != 0; }

int SetOut(TCHAR* out, const tstring& text) {
  // A path of 260 characters or more is refused and not cut, because a cut path would name a
  // different folder.
  if (text.size() >= MAX_PATH) {
    out[0] = 0;
    return 0;
  }
  TStrCopyBounded(out, MAX_PATH, text.c_str());
  return Finish(out);
}

// The folder and its name, or the folder alone without a name.
int JoinOrCopy(const TCHAR* folder, const TCHAR* name, TCHAR* out) {
  if (name && *name) {
    CombinePath(folder, name, out);
    return Finish(out);
  }
  return SetOut(out, folder);
}

// An empty value counts as not found, so LookupFolder goes on to the next key.
int ReadFolderValue(CRegistryKey& key, const TCHAR* name, TCHAR* out, int expand) {
  if (!key.GetKey() || !key.ValueExists(name)) return 0;
  key.GetString(name, out, MAX_PATH, expand);
  return out[0] != 0;
}

// The lookup of the jobs, automatic-saving and data folders, in the order of precedence.
int LookupFolder(const TCHAR* name, HKEY root, const TCHAR* printer, int create, TCHAR* out, int expand) {
  out[0] = 0;
  const bool has_printer = printer && *printer;
  bool found = false;
  {
    // The machine-wide value comes first and therefore overrides whatever a user or printer has
    // set.
    CProductRegistryKeyLM machine(0);
    found = ReadFolderValue(machine, name, out, expand);
  }
  if (!found && has_printer) {
    // The printer's own value is read from the current user whatever root was passed; only the
    // general value below follows root.
    CPrinterKey own(printer, 0, HKEY_CURRENT_USER);
    found = ReadFolderValue(own, name, out, expand);
  }
  if (!found) {
    CProductRegistryKey user(0, root);
    found = ReadFolderValue(user, name, out, expand);
  }
  if (!found) {
    out[0] = 0;
    if (_tcscmp(name, kAutoSaveDir) == 0) {
      TCHAR jobs[MAX_PATH];
      TCHAR folder[81] = {};
      LoadStringArgs(folder, 81, IDS_AUTOSAVE_FOLDER_NAME);
      // The default for automatic saving is a subfolder of the jobs folder. The recursion ends
      // after one level, because the inner call asks for kJobsDir and takes the other branch; it
      // creates nothing itself.
      if (LookupFolder(kJobsDir, root, printer, 0, jobs, 1) && folder[0]) CombinePath(jobs, folder, out);
    } else {
      TCHAR personal[MAX_PATH];
      // The jobs and data folders share this default: the package's folder name below the user's
      // Personal folder.
      if (GetShellFolder(root, TEXT("Personal"), personal) && CommonGlobals.JobsFolderName[0])
        CombinePath(personal, CommonGlobals.JobsFolderName, out);
    }
  }
  // When the folder cannot be created, the result is 0 although out still holds the path, so
  // callers must go by the result.
  if (create && out[0] && !CreateDirectoryPath(out, 1)) return 0;
  return out[0] != 0;
}

// A null path removes the value, after which LookupFolder falls through to the next source.
// REG_EXPAND_SZ lets a path keep environment variables until it is read.
int StoreFolder(CRegistryKey& key, const TCHAR* name, const TCHAR* path) {
  if (!key.GetKey()) return 0;
  if (!path) {
    key.DeleteValue(name);
    return 1;
  }
  return key.SetString(name, path, REG_EXPAND_SZ);
}

int SetFolder(const TCHAR* printer, const TCHAR* name, const TCHAR* path) {
  // The folder is created before it is stored, so a path that cannot be made never reaches the
  // registry.
  if (path && *path && !CreateDirectoryPath(path, 1)) return 0;
  if (printer && *printer) {
    CPrinterKey key(printer, 1, HKEY_CURRENT_USER);
    return StoreFolder(key, name, path);
  }
  CProductRegistryKey key(1, HKEY_CURRENT_USER);
  return StoreFolder(key, name, path);
}

// The driver folder's version part: none on Windows 9x, "2" on NT 4, else the directory version.
tstring DriverVersionFolder() {
  const OsVersionInfo& os = CommonGlobals.OsVersionGlobals;
  if (os.Kind9x) return tstring();
  if (os.KindNt == 1) return TEXT("2");
  return GetDriverDirectoryVersion();
}

}  // namespace

int GetDriverFilePath(const TCHAR* name, TCHAR* out) {
  out[0] = 0;
  TCHAR directory[MAX_PATH] = {};
  DWORD needed = 0;
  // The spooler takes the buffer's size in bytes and not in characters, hence sizeof.
  if (!GetPrinterDriverDirectory(nullptr, const_cast<TCHAR*>(CommonGlobals.PrinterEnvironment), 1,
                                 reinterpret_cast<BYTE*>(directory), sizeof directory, &needed) ||
      !directory[0])
    return 0;
  tstring folder = directory;
  const tstring version = DriverVersionFolder();
  if (!version.empty()) folder += TEXT("\\") + version;
  return JoinOrCopy(folder.c_str(), name, out);
}

// The server is given without leading backslashes, which the formats add: "PC1" and "a.dll" on NT
// 4 give \\PC1\print$\w32x86\2\a.dll.
int GetServerDriverPath(const TCHAR* server, const TCHAR* name, TCHAR* out) {
  out[0] = 0;
  if (!server) return 0;
  const OsVersionInfo& os = CommonGlobals.OsVersionGlobals;
  TCHAR folder[MAX_PATH];
  if (os.Kind9x)
    _sntprintf(folder, MAX_PATH - 1, TEXT("\\\\%s\\print$\\win40\\0"), server);
  else if (os.KindNt == 1)
    _sntprintf(folder, MAX_PATH - 1, TEXT("\\\\%s\\print$\\w32x86\\2"), server);
  else
    _sntprintf(folder, MAX_PATH - 1, TEXT("\\\\%s\\print$\\w32x86\\%s"), server, GetDriverDirectoryVersion());
  // _sntprintf writes no terminator when the text fills its count, so the last character is set by
  // hand.
  folder[MAX_PATH - 1] = 0;
  return JoinOrCopy(folder, name, out);
}

int GetDriverDir9x(const TCHAR* name, TCHAR* out) {
  out[0] = 0;
  TCHAR directory[MAX_PATH] = {};
  DWORD needed = 0;
  // Asks for the Windows 9x environment by name, whichever system is running.
  if (!GetPrinterDriverDirectory(nullptr, const_cast<TCHAR*>(TEXT("Windows 4.0")), 1,
                                 reinterpret_cast<BYTE*>(directory), sizeof directory, &needed) ||
      !directory[0])
    return 0;
  // The literal is a backslash and the digit 0, the version folder of 9x drivers, and not a
  // terminator.
  const tstring folder = tstring(directory) + TEXT("\\0");
  return JoinOrCopy(folder.c_str(), name, out);
}

DWORD GetDispatcherFileVersion() {
  TCHAR path[MAX_PATH];
  if (!CommonGlobals.DispatcherFile || !GetDriverFilePath(CommonGlobals.DispatcherFile, path)) return 0;
  int major = 0;
  int minor = 0;
  if (!GetFileVersionStrings(path, &major, &minor, nullptr)) return 0;
  // The major number goes into the upper 16 bits: 2 and 5 give 131077. A result of 0 means that no
  // version could be read.
  return static_cast<DWORD>(major) * 65536 + static_cast<DWORD>(minor);
}

int GetJobsDir(HKEY root, const TCHAR* printer, int create, TCHAR* out, int expand) {
  return LookupFolder(kJobsDir, root, printer, create, out, expand);
}
int GetJobsDirUser(int create, TCHAR* out, int expand) { return GetJobsDir(HKEY_CURRENT_USER, nullptr, create, out, expand); }
int GetJobsDirRoot(HKEY root, int create, TCHAR* out, int expand) { return GetJobsDir(root, nullptr, create, out, expand); }
int GetPrinterJobsDir(const TCHAR* printer, int create, TCHAR* out, int expand) {
  return GetJobsDir(HKEY_CURRENT_USER, printer, create, out, expand);
}
int GetAutoSaveDir(HKEY root, const TCHAR* printer, int create, TCHAR* out, int expand) {
  return LookupFolder(kAutoSaveDir, root, printer, create, out, expand);
}
int GetAutoSaveDirUser(int create, TCHAR* out, int expand) {
  return GetAutoSaveDir(HKEY_CURRENT_USER, nullptr, create, out, expand);
}
int GetAutoSaveDirRoot(HKEY root, int create, TCHAR* out, int expand) {
  return GetAutoSaveDir(root, nullptr, create, out, expand);
}
int GetPrinterAutoSaveDir(const TCHAR* printer, int create, TCHAR* out, int expand) {
  return GetAutoSaveDir(HKEY_CURRENT_USER, printer, create, out, expand);
}
int GetDataDir(HKEY root, int create, TCHAR* out, int expand) {
  return LookupFolder(kDataDir, root, nullptr, create, out, expand);
}
int GetDataDirUser(int create, TCHAR* out, int expand) { return GetDataDir(HKEY_CURRENT_USER, create, out, expand); }

// Tries the stored folder, then the jobs folder, which is created if needed, then Personal. Each
// candidate must exist on disk, so a stored folder that has since been deleted falls through to
// the next.
int GetCurDir(TCHAR* out, int size) {
  TCHAR folder[MAX_PATH] = {};
  {
    CProductRegistryKey user(0, HKEY_CURRENT_USER);
    // Read without expansion, matching the plain REG_SZ that SetCurDir writes.
    if (user.GetKey() && user.ValueExists(kCurDir)) user.GetString(kCurDir, folder, MAX_PATH, 0);
  }
  if (folder[0] && !DirectoryExists(folder)) folder[0] = 0;
  if (!folder[0] && !GetJobsDirUser(1, folder, 1)) GetShellFolder(HKEY_CURRENT_USER, TEXT("Personal"), folder);
  if (folder[0] && !DirectoryExists(folder)) folder[0] = 0;
  TStrCopyBounded(out, size, folder);
  return out[0] != 0;
}

int GetDataFilePath(const TCHAR* name, TCHAR* out) {
  TCHAR folder[MAX_PATH];
  if (!GetDataDirUser(0, folder, 1)) {
    out[0] = 0;
    return 0;
  }
  return JoinOrCopy(folder, name, out);
}

int GetJobFilesDir(int create, TCHAR* out) { return GetDataDirUser(create, out, 1); }

int GetAppDirUserFolder(const TCHAR* name, TCHAR* out) {
  out[0] = 0;
  if (!CommonGlobals.AppDir[0]) return 0;
  // Windows user names have at most 256 characters, plus the terminator.
  TCHAR user[257];
  if (!GetUserName(user)) return 0;
  TCHAR users[MAX_PATH];
  TCHAR folder[MAX_PATH];
  CombinePath(CommonGlobals.AppDir, TEXT("users"), users);
  CombinePath(users, user, folder);
  if (!DirectoryExists(folder)) return 0;
  return JoinOrCopy(folder, name, out);
}

TCHAR GetClientComputerName(TCHAR* buffer) {
  buffer[0] = 0;
  // In a remote session the local name would be the server's, so the name of the client machine is
  // asked for instead.
  if (IsRemoteSession()) {
    CWtsApi terminal_services;
    return terminal_services.GetClientName(buffer, kComputerNameChars);
  }
  return GetComputerName(buffer);
}

tstring GetComputerNameString() {
  TCHAR name[kComputerNameChars];
  GetClientComputerName(name);
  // Running out of memory while the string is built gives an empty name and no exception to the
  // caller.
  try {
    return name;
  } catch (const std::bad_alloc&) {
    return tstring();
  }
}

int SetJobsDir(const TCHAR* path) { return SetFolder(nullptr, kJobsDir, path); }
int SetAutoSaveDirDefault(const TCHAR* path) { return SetFolder(nullptr, kAutoSaveDir, path); }
int SetDataDir(const TCHAR* path) { return SetFolder(nullptr, kDataDir, path); }
int SetPrinterJobsDir(const TCHAR* printer, const TCHAR* path) { return SetFolder(printer, kJobsDir, path); }
int SetPrinterAutoSaveDir(const TCHAR* printer, const TCHAR* path) { return SetFolder(printer, kAutoSaveDir, path); }

// Unlike SetFolder, this neither creates nor checks the folder; GetCurDir tests it when reading. A
// null path forgets the stored one.
int SetCurDir(const TCHAR* path) {
  CProductRegistryKey key(1, HKEY_CURRENT_USER);
  if (!key.GetKey()) return 0;
  if (!path) {
    key.DeleteValue(kCurDir);
    return 1;
  }
  return key.SetString(kCurDir, path, REG_SZ);
}

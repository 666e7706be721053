/*
 * Creates, tests, copies and deletes folders, opens their access lists and looks up well-known
 * folder paths in the registry. Copying and deleting walk a tree in two searches per level through
 * ForEachEntry, first the files and then the subfolders, which recurse. The security walk uses a
 * CFileList per level instead. None of these walks descends into a subfolder that is a link, which
 * keeps them inside the tree they were given. The registry getters share one convention: they fill
 * the caller's MAX_PATH buffer and return its first character, so zero means not found.
 */
#include "common/folders.h"

#include <aclapi.h>
#include <tchar.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "base/handle.h"
#include "common/dll.h"
#include "common/file.h"
#include "common/filelist.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/reports.h"
#include "common/system_names.h"
#include "common/registry.h"
#include "common/strconv.h"
#include "qfx_ids.h"

namespace {

constexpr const TCHAR* kShellFoldersKey = TEXT("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

bool IsFolder(const WIN32_FIND_DATA& d) { return (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsLink(const WIN32_FIND_DATA& d) { return (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Searches a pattern and calls visit for every entry; the search's final error (ERROR_NO_MORE_FILES
// when it ran through), or ERROR_SUCCESS when visit ended it. A search that cannot start gives
// ERROR_FILE_NOT_FOUND-like codes that callers treat as "nothing there".
template <class Visit>
DWORD ForEachEntry(const TCHAR* pattern, bool* started, Visit visit) {
  WIN32_FIND_DATA data;
  base::Find find(FindFirstFile(pattern, &data));
  *started = static_cast<bool>(find);
  if (!*started) return GetLastError();
  DWORD error = ERROR_NO_MORE_FILES;
  // The comma expression in the loop condition stores the error right after the failed step and
  // then yields false to end the loop.
  do {
    if (!visit(data)) {
      error = ERROR_SUCCESS;
      break;
    }
  } while (FindNextFile(find.get(), &data) || ((error = GetLastError()), false));
  return error;
}

// Where the first folder to create begins: behind the drive's root, or behind the share of a
// \\server\share path; null when the path has no such place.
TCHAR* FirstFolderToCreate(TCHAR* full) {
  // For "\\srv\share\a\b" the two searches stop at the backslashes behind srv and share, and the
  // result points to "a\b". A bare "\\srv\share" gives null. "C:\a\b" takes the path below and
  // also gives "a\b".
  if (full[0] == '\\' && full[1] == '\\') {
    TCHAR* share = _tcschr(full + 2, '\\');
    if (!share) return nullptr;
    TCHAR* behind = _tcschr(share + 1, '\\');
    return behind ? behind + 1 : nullptr;
  }
  TCHAR* root = _tcschr(full, '\\');
  return root ? root + 1 : nullptr;
}

// Testing first avoids a create call on an upper folder that exists but where the user may not
// create anything.
int EnsureFolder(const TCHAR* path) { return DirectoryExists(path) || CreateDirectoryQuiet(path, 0); }

// The access list that opens a tree: inheritable full control for the system and
// administrators, and modify for authenticated users.
class CSharedTreeAcl {
 public:
  // A constructor cannot return an error, so acl_ stays null unless all three entries were added,
  // and callers test Get(). SIDs allocated before a failure are freed by the destructor.
  CSharedTreeAcl() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system_) ||
        !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &admins_) ||
        !AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &users_))
      return;
    // ACCESS_ALLOWED_ACE already contains the first DWORD of its SID, so that is taken off before
    // the full SID lengths are added. With SIDs of 12, 16 and 12 bytes this is 8 + 3 * 8 + 40 =
    // 72; a smaller size would make adding the last entry fail.
    const DWORD size = sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(system_) +
                       GetLengthSid(admins_) + GetLengthSid(users_);
    acl_ = static_cast<ACL*>(std::calloc(1, size));
    // Both flags are needed for files and subfolders created later to inherit the entries.
    constexpr DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    // Unlike FILE_ALL_ACCESS this leaves out WRITE_DAC and WRITE_OWNER, so the entry does not let
    // users change the access list itself.
    constexpr DWORD modify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    if (!acl_ || !InitializeAcl(acl_, size, ACL_REVISION) ||
        !AddAccessAllowedAceEx(acl_, ACL_REVISION, inherit, FILE_ALL_ACCESS, system_) ||
        !AddAccessAllowedAceEx(acl_, ACL_REVISION, inherit, FILE_ALL_ACCESS, admins_) ||
        !AddAccessAllowedAceEx(acl_, ACL_REVISION, inherit, modify, users_)) {
      std::free(acl_);
      acl_ = nullptr;
    }
  }
  ~CSharedTreeAcl() {
    std::free(acl_);
    if (system_) FreeSid(system_);
    if (admins_) FreeSid(admins_);
    if (users_) FreeSid(users_);
  }
  CSharedTreeAcl(const CSharedTreeAcl&) = delete;
  CSharedTreeAcl& operator=(const CSharedTreeAcl&) = delete;
  ACL* Get() const { return acl_; }

 private:
  PSID system_ = nullptr, admins_ = nullptr, users_ = nullptr;
  ACL* acl_ = nullptr;
};

using SetNamedSecurityInfoFn = SetNamedSecurityInfoCall;
#ifdef UNICODE
// GetProcAddress takes the export name as char text in both builds; the suffix has to match the
// TCHAR width of the path handed to the function.
constexpr const char* kSetNamedSecurityInfo = "SetNamedSecurityInfoW";
#else
constexpr const char* kSetNamedSecurityInfo = "SetNamedSecurityInfoA";
#endif
// When set, SetFileSecurityTree calls this instead of the function found in the DLL.
SetNamedSecurityInfoCall g_test_set_security = nullptr;

// Works from the top down, so the new rights on a folder are in place before its contents are
// listed. The first failure ends the whole walk with 0, and what was already changed stays
// changed.
int SetSecurityOn(SetNamedSecurityInfoFn set, ACL* acl, const TCHAR* path, bool descend) {
  TCHAR name[MAX_PATH];
  // The API takes a non-const name, so it gets a writable copy.
  TStrCopyBounded(name, MAX_PATH, path);
  if (set(name, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr) != ERROR_SUCCESS) return 0;
  if (!descend || !IsDirectoryPath(path)) return 1;
  // Keeping the list on the heap spares the stack its two MAX_PATH buffers at each level of the
  // recursion.
  std::unique_ptr<CFileList> list(new (std::nothrow) CFileList);
  if (!list || list->Build(path, 1, 1) < 0) return 0;
  for (int i = 0; i < list->GetCount(); ++i) {
    const bool link = IsLink(*list->GetEntry(i));
    // A link is passed to the call but not walked: it may lead out of the tree or back to a
    // parent, which would recurse without end.
    if (!SetSecurityOn(set, acl, list->GetPath(i), !link)) return 0;
  }
  return 1;
}

}  // namespace

CCurrentDirectory::CCurrentDirectory(const TCHAR* folder) {
  // An empty saved_ marks that there is nothing to go back to, and Restore then does nothing.
  if (!GetCurrentDirectory(MAX_PATH, saved_)) saved_[0] = 0;
  if (folder) SetCurrentDirectory(folder);
}

CCurrentDirectory::~CCurrentDirectory() { Restore(); }

// May be called early; the destructor calls it again and so returns to the saved folder even if
// the current one changed in between.
void CCurrentDirectory::Restore() {
  if (saved_[0]) SetCurrentDirectory(saved_);
}

int DirectoryExists(const TCHAR* path) {
  if (!path || !*path) return 0;
  const DWORD a = GetFileAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int CreateDirectoryQuiet(const TCHAR* path, int quiet) {
  // An existing folder counts as success, which also covers one that another process created since
  // the caller's check.
  if (CreateDirectory(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 1;
  if (!quiet) ReportNumbered(QfErrorCode::kNumbered, IDS_FOLDER_CREATE_FAILED, {path});
  return 0;
}

int CreateDirectoryPath(const TCHAR* path, int expand) {
  // An empty path needs no folder and counts as success.
  if (!path || !*path) return 1;
  tstring given = path;
  if (expand) {
    // The expanded text is malloc memory that belongs to this function. If expansion gives null,
    // the path is used as given.
    TCHAR* expanded = MyExpandEnvironmentStrings(path);
    if (expanded) {
      given = expanded;
      std::free(expanded);
    }
  }
  TCHAR full[MAX_PATH];
  if (!GetFullPathName(given.c_str(), MAX_PATH, full, nullptr)) return 0;
  if (DirectoryExists(full)) return 1;
  TCHAR* start = FirstFolderToCreate(full);
  if (!start) return 0;
  // Ends the string at one backslash after another and puts each back before going on. "C:\a\b\c"
  // makes "C:\a" and then "C:\a\b"; the last part has no backslash behind it and is made by the
  // final call.
  for (TCHAR* at = _tcschr(start, '\\'); at; at = _tcschr(at + 1, '\\')) {
    *at = 0;
    const int made = EnsureFolder(full);
    *at = '\\';
    if (!made) return 0;
  }
  return CreateDirectoryQuiet(full, 0);
}

int IsDirectoryEmpty(const TCHAR* folder) {
  TCHAR pattern[MAX_PATH];
  CombinePath(folder, TEXT("*.*"), pattern);
  bool started = false, empty = true;
  // The visit ends the search at the first entry that is not a dot entry. A folder that cannot be
  // searched leaves started false and so does not count as empty.
  ForEachEntry(pattern, &started, [&empty](const WIN32_FIND_DATA& d) {
    empty = IsDotEntry(d);
    return empty;
  });
  return started && empty ? 1 : 0;
}

// Returns the number of files copied, folders not counted, or -1 after a failure, with the files
// copied so far left in place. The target folder must already exist; only those of subfolders are
// created here.
int CopyDirectoryTree(const TCHAR* source, const TCHAR* target, int recursive) {
  TCHAR pattern[MAX_PATH], folder[MAX_PATH];
  if (IsDirectoryPath(source)) {
    CombinePath(source, TEXT("*.*"), pattern);
  } else {
    TStrCopyBounded(pattern, MAX_PATH, source);
  }
  TStrCopyBounded(folder, MAX_PATH, pattern);
  // Cutting at the name keeps the trailing backslash: "C:\src\*.txt" leaves "C:\src\", so file
  // names can simply be appended.
  TCHAR* name_part = const_cast<TCHAR*>(FindFileName(folder));
  *name_part = 0;

  int count = 0;
  bool failed = false, started = false;
  DWORD error = ForEachEntry(pattern, &started, [&](const WIN32_FIND_DATA& d) {
    if (IsFolder(d)) return true;
    TCHAR from[MAX_PATH], to[MAX_PATH];
    CombinePath(target, d.cFileName, to);
    tstring joined = tstring(folder) + d.cFileName;
    TStrCopyBounded(from, MAX_PATH, joined.c_str());
    if (!CopyFile(from, to, FALSE)) {
      ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_COPY_FAILED, {d.cFileName, to});
      failed = true;
      return false;
    }
    ++count;
    return true;
  });
  if (failed) return -1;
  // A search that did not start means nothing matched and is no error; one that broke off midway
  // is.
  if (started && error != ERROR_NO_MORE_FILES) {
    SetLastError(error);
    ReportLastError(TEXT("FindNextFile"));
    return -1;
  }
  if (!recursive) return count;
  // Uses the same pattern again, so with "*.txt" only subfolders whose names match are entered.
  // Below them everything is copied, because the recursion passes a folder, not a pattern.
  ForEachEntry(pattern, &started, [&](const WIN32_FIND_DATA& d) {
    // Without the dot test the recursion would copy the folder into itself.
    if (!IsFolder(d) || IsDotEntry(d) || IsLink(d)) return true;
    TCHAR from[MAX_PATH], to[MAX_PATH];
    tstring joined = tstring(folder) + d.cFileName;
    TStrCopyBounded(from, MAX_PATH, joined.c_str());
    CombinePath(target, d.cFileName, to);
    // The result is not checked because the folder may already be there from an earlier copy.
    CreateDirectory(to, nullptr);
    const int sub = CopyDirectoryTree(from, to, 1);
    if (sub < 0) {
      failed = true;
      return false;
    }
    count += sub;
    return true;
  });
  return failed ? -1 : count;
}

int DeleteDirectoryTree(const TCHAR* folder, int quiet) {
  // Each level needs its own buffer: the recursive call receives this one as its folder argument
  // and reads it while building its own paths.
  std::unique_ptr<TCHAR[]> path(new (std::nothrow) TCHAR[MAX_PATH]);
  if (!path) {
    if (!quiet) ReportInternalText(TEXT("could not allocate MAX_PATH buffer"));
    return 0;
  }
  TCHAR pattern[MAX_PATH];
  CombinePath(folder, TEXT("*.*"), pattern);
  int failures = 0;
  bool stopped = false, started = false;
  DWORD error = ForEachEntry(pattern, &started, [&](const WIN32_FIND_DATA& d) {
    if (IsFolder(d)) return true;
    CombinePath(folder, d.cFileName, path.get());
    if (DeleteFileQuiet(path.get(), 1)) return true;
    TCHAR short_path[MAX_PATH];
    // Second try by the 8.3 name, which can work where the long name does not. Volumes without
    // short names leave the field empty.
    if (d.cAlternateFileName[0] && DeleteFileQuiet(CombinePath(folder, d.cAlternateFileName, short_path), 1))
      return true;
    // A loud call reports the first stubborn file and stops there; a quiet one counts it and goes
    // on to delete as much as it can.
    if (!quiet) {
      ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_DELETE_FAILED, {path.get(), GetLastErrorText()});
      stopped = true;
      return false;
    }
    ++failures;
    return true;
  });
  if (!started || stopped) return 0;
  if (error != ERROR_NO_MORE_FILES) {
    if (!quiet) {
      SetLastError(error);
      ReportLastError(TEXT("FindNextFile"));
    }
    return 0;
  }
  ForEachEntry(pattern, &started, [&](const WIN32_FIND_DATA& d) {
    if (!IsFolder(d) || IsDotEntry(d)) return true;
    CombinePath(folder, d.cFileName, path.get());
    // A junction goes as a link: what it points to belongs to someone else.
    if (IsLink(d) ? RemoveDirectory(path.get()) : DeleteDirectoryTree(path.get(), 0)) return true;
    stopped = true;
    return false;
  });
  // With files left over the folder cannot be empty, so removing it is not attempted.
  if (stopped || failures) return 0;
  // Both searches were closed when ForEachEntry returned; an open search handle would keep the
  // folder from going away.
  RemoveDirectory(folder);
  return 1;
}

int SetFileSecurityTree(const TCHAR* path) {
  if (!CommonGlobals.OsVersionGlobals.KindNt) return 0;
  // Must stay in scope during the whole walk, since set points into this module.
  CDll advapi(TEXT("advapi32.dll"));
  if (!advapi.IsLoaded()) return 0;
  auto set = reinterpret_cast<SetNamedSecurityInfoFn>(
      reinterpret_cast<void*>(GetProcAddress(advapi.Module(), kSetNamedSecurityInfo)));
  if (g_test_set_security) set = g_test_set_security;
  if (!set) return 0;
  CSharedTreeAcl acl;
  if (!acl.Get()) return 0;
  return SetSecurityOn(set, acl.Get(), path, true);
}

void SetNamedSecurityInfoCallForTests(SetNamedSecurityInfoCall call) { g_test_set_security = call; }

TCHAR GetShellFolder(HKEY root, const TCHAR* name, TCHAR* out) {
  out[0] = 0;
  CRegistryKey key;
  // The key path goes in as an argument of "%s", so its text is not itself read as a format.
  if (key.OpenReadF(root, TEXT("%s"), kShellFoldersKey)) key.GetString(name, out, MAX_PATH, 0);
  return out[0];
}

TCHAR GetUserShellFolder(const TCHAR* name, TCHAR* out) { return GetShellFolder(HKEY_CURRENT_USER, name, out); }

TCHAR GetCommonProgramsFolder(TCHAR* out) {
  return GetShellFolder(HKEY_LOCAL_MACHINE, TEXT("Common Programs"), out);
}

TCHAR GetCommonStartupFolder(TCHAR* out) { return GetShellFolder(HKEY_LOCAL_MACHINE, TEXT("Common Startup"), out); }

TCHAR GetDefaultSpoolDirectory(TCHAR* out) {
  out[0] = 0;
  CRegistryKey key;
  if (key.OpenReadF(HKEY_LOCAL_MACHINE, TEXT("System\\CurrentControlSet\\Control\\Print\\Printers")))
    key.GetString(TEXT("DefaultSpoolDirectory"), out, MAX_PATH, 0);
  return out[0];
}

TCHAR GetWindowsCurrentVersionValue(const TCHAR* name, TCHAR* out, int expand) {
  out[0] = 0;
  CRegistryKey key;
  if (key.OpenReadF(HKEY_LOCAL_MACHINE, TEXT("Software\\Microsoft\\Windows\\CurrentVersion")))
    key.GetString(name, out, MAX_PATH, expand);
  return out[0];
}

int ShellFolderExists(const TCHAR* path) {
  if (!path) return 0;
  CRegistryKey key;
  if (!key.OpenReadF(HKEY_LOCAL_MACHINE, TEXT("%s"), kShellFoldersKey)) return 0;
  const TCHAR* text = nullptr;
  // Compares the data of the values, not their names. Case is ignored but the text must otherwise
  // match exactly, so a path with an extra trailing backslash is not found.
  for (const TCHAR* name = key.FirstStringValue(&text); name; name = key.NextStringValue(&text)) {
    if (text && _tcsicmp(text, path) == 0) return 1;
  }
  return 0;
}

/*
 * Writes, finds and removes the records a printer-driver package keeps in Windows: App Paths and
 * uninstall entries, logon start values, shared-file counts, the program group and shell links.
 * Registry entries are recognised by content, not by key name: a lower-cased program name is
 * searched for in the stored command, and matching entries are deleted or renamed. Shared files
 * are booked twice, in the package's own record and in the system-wide counts, and releasing walks
 * the own record. The shortcut removers read links through one COM shell-link object, walk folders
 * depth first and delete what the version's name list claims.
 */
#include "common/installation.h"

#include <tchar.h>
#include <winspool.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/dispatcherclient.h"
#include "common/file.h"
#include "common/filelist.h"
#include "common/folders.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/packageprinters.h"
#include "common/printerdrivers.h"
#include "common/process.h"
#include "common/reports.h"
#include "common/spooler_queries.h"
#include "common/registry_tree.h"
#include "common/system_names.h"
#include "common/reboot.h"
#include "common/settings_import.h"
#include "common/shelllink.h"
#include "common/strconv.h"
#include "common/strings.h"
#include "common/textsearch.h"
#include "qfx_ids.h"

namespace {

const TCHAR kRunKey[] = TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const TCHAR kAppPathsKey[] = TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths");
const TCHAR kUninstallKey[] = TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
// Name of the sub-key, below the product key or a key the caller gives, that remembers which files
// this package has already counted.
const TCHAR kSharedDllsRecord[] = TEXT("SharedDlls");
const TCHAR kUninstaller[] = TEXT("dududed2.exe");
// Compatibility bit: no program group for the package.
constexpr DWORD kCompatNoProgramGroup = 0x4000000;
constexpr int kRunValueNameChars = 80;

// A lower-case copy of the program's name (free()); null after the internal-error report.
TCHAR* LowerCopy(const TCHAR* program, const TCHAR* where) {
  TCHAR* copy = program ? _tcsdup(program) : nullptr;
  if (!copy) {
    ReportInternalText(where);
    return nullptr;
  }
  CharLower(copy);
  return copy;
}

// Whether the text, lower-cased, contains the lower-case name (double-byte characters whole).
bool NamesProgram(const TCHAR* text, const TCHAR* lower_program, TCHAR* lowered, int size) {
  // The result stays in the caller's buffer after the search; FindExeInRegKey hands it on as the
  // command text. Text beyond the buffer size is cut off and not searched.
  TStrCopyBounded(lowered, size, text ? text : TEXT(""));
  CharLower(lowered);
#ifdef UNICODE
  // Wide texts have no double-byte characters to keep whole.
  return _tcsstr(lowered, lower_program) != nullptr;
#else
  return StrStrDbcs(lowered, lower_program, -1) != nullptr;
#endif
}

// The folder of the package's programs in the printer-driver directory, without a backslash.
int GetPackageFolder(TCHAR* out) {
  // The folder is derived from the dispatcher's full path by cutting at the last backslash, so
  // C:\drv\3\prog.exe gives C:\drv\3. A path without a backslash counts as failure and leaves the
  // output untouched.
  TCHAR path[MAX_PATH] = {};
  if (!BuildDispatcherCommandLine(nullptr, path)) return 0;
  TCHAR* slash = _tcsrchr(path, TEXT('\\'));
  if (!slash) return 0;
  *slash = 0;
  TStrCopyBounded(out, MAX_PATH, path);
  return 1;
}

// Level 1 of the spooler call returns the directory as plain text, and the size is passed in
// bytes, not characters. The output is emptied again on failure, so that callers may test its
// first character instead of the result.
int DriverDirectoryOf(const TCHAR* environment, TCHAR* out) {
  out[0] = 0;
  DWORD needed = 0;
  if (!GetPrinterDriverDirectory(nullptr, const_cast<TCHAR*>(environment), 1, reinterpret_cast<BYTE*>(out),
                                 MAX_PATH * sizeof(TCHAR), &needed)) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

bool Join(const TCHAR* folder, const TCHAR* name, TCHAR* out) {
  // When the text is too long, _sntprintf returns a negative number, or exactly MAX_PATH when only
  // the terminator does not fit. Both count as failure: 259 characters pass, 260 do not. A cut
  // path could name a different file, so the output is emptied.
  const int n = _sntprintf(out, MAX_PATH, TEXT("%s\\%s"), folder, name);
  if (n < 0 || n >= MAX_PATH) {
    out[0] = 0;
    return false;
  }
  return true;
}

// Walks the sub-keys of an HKLM list key from the last to the first; the callback gets the list
// key and a sub-key's name and answers 1 when it changed or deleted something.
template <class Visit>
int WalkSubKeysBackwards(const TCHAR* list_key, Visit visit) {
  CRegistryKey list;
  if (!list.Open(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, list_key)) return 0;
  int changes = 0;
  // Deleting a sub-key moves the later ones down by one index. Counting downwards, only indexes
  // already visited move: after deleting number 5 of 8, number 4 is still the next one to look at.
  for (int i = static_cast<int>(list.GetSubKeyCount()) - 1; i >= 0; --i) {
    const TCHAR* found = list.EnumSubKey(i);
    if (!found) continue;
    TCHAR name[MAX_PATH];
    // The callback deletes or renames keys on the same list, so it gets its own copy of the name
    // rather than the pointer from the enumeration.
    TStrCopyBounded(name, MAX_PATH, found);
    changes += visit(list, name);
  }
  return changes;
}

// The text of a value of a sub-key (REG_SZ or REG_EXPAND_SZ, not expanded); empty when missing.
void ReadSubKeyText(CRegistryKey& list, const TCHAR* sub_key, const TCHAR* value, TCHAR* out, int size) {
  out[0] = 0;
  CRegistryKey key;
  if (!key.Open(KEY_READ, list.GetKey(), sub_key)) return;
  BYTE* data = nullptr;
  DWORD type = 0, bytes = 0;
  // A value of another type, such as a number, is treated like a missing one, because its bytes
  // must not be read as text.
  if (key.QueryValue(value, &data, &type, &bytes) && data && (type == REG_SZ || type == REG_EXPAND_SZ))
    TStrCopyBounded(out, size, reinterpret_cast<const TCHAR*>(data));
}

// Deletes each sub-key of the list whose given value mentions the program, and returns how many
// went. The test is a substring search, so full paths, quotes and arguments around the name do not
// matter, but a longer file name that contains it matches as well.
int RemoveListedPrograms(const TCHAR* list_key, const TCHAR* value, const TCHAR* program, const TCHAR* where) {
  TCHAR* lower = LowerCopy(program, where);
  if (!lower) return 0;
  const int deleted = WalkSubKeysBackwards(list_key, [&](CRegistryKey& list, const TCHAR* name) {
    TCHAR text[1024], lowered[1024];
    ReadSubKeyText(list, name, value, text, 1024);
    if (!NamesProgram(text, lower, lowered, 1024)) return 0;
    return DeleteRegistryTree(list.GetKey(), name) ? 1 : 0;
  });
  free(lower);
  return deleted;
}

// An empty first folder equals nothing, so a link target without a folder is not taken for one in
// a directory that could not be determined. Only the 8-bit part calls this, hence the attribute
// for the wide build.
[[maybe_unused]] bool SameFolder(const TCHAR* a, const TCHAR* b) { return a[0] && _tcsicmp(a, b) == 0; }

}  // namespace

// ---- application paths ----

int CQfInstallation::WriteAppPathsKey(const TCHAR* sub_key) {
  // Both texts are obtained before the key is created, so a failure here leaves no empty App Paths
  // key behind.
  TCHAR program[MAX_PATH] = {}, folder[MAX_PATH] = {};
  if (!BuildDispatcherCommandLine(nullptr, program) || !GetPackageFolder(folder)) return 0;
  CRegistryKey key;
  if (!key.Create(HKEY_LOCAL_MACHINE, sub_key)) return 0;
  return key.SetDefaultString(program) && key.SetString(TEXT("Path"), folder) ? 1 : 0;
}

int CQfInstallation::WriteAppPaths() {
  const TCHAR* file = CommonGlobals.DispatcherFile ? CommonGlobals.DispatcherFile : TEXT("");
  TCHAR path[MAX_PATH];
  _sntprintf(path, MAX_PATH, TEXT("%s\\%s"), kAppPathsKey, file);
  path[MAX_PATH - 1] = 0;
  if (!WriteAppPathsKey(path)) return 0;
  // The same program is also known by its name without the "a" of the 8-bit build.
  const size_t n = _tcslen(path);
  // The length test keeps the pointer inside the text for short paths. A name with another ending
  // needs no second key, so the first one is already full success.
  if (n < 5 || _tcsicmp(path + n - 5, TEXT("a.exe")) != 0) return 1;
  // Moves ".exe" and its terminator, five characters, one place to the left over the "a": a path
  // ending in qfxdis2a.exe then ends in qfxdis2.exe.
  memmove(path + n - 5, path + n - 4, 5 * sizeof(TCHAR));
  return WriteAppPathsKey(path);
}

// ---- the logon start ----

int CQfInstallation::FindExeInRegKey(HKEY key, const TCHAR* program, TCHAR* name, int name_size, TCHAR* command,
                                     int command_size) {
  // Searches the text values of an open key for the first one that mentions the program. Name and
  // command are optional outputs, filled only on a match, so callers must preset them if they read
  // them after a result of 0.
  TCHAR* lower = LowerCopy(program, TEXT("CQfInstallation::FindExeInRegKey: _tcsdup failed"));
  if (!lower) return 0;
  CRegistryKey walker;
  // The walker only borrows the handle, so each way out after this line has to pass the Detach
  // below.
  walker.Attach(key);
  int found = 0;
  const TCHAR* text = nullptr;
  for (const TCHAR* value = walker.FirstStringValue(&text); value && !found; value = walker.NextStringValue(&text)) {
    TCHAR lowered[1024];
    if (!NamesProgram(text, lower, lowered, 1024)) continue;
    // The copy is made at once, because the loop steps on to the next value before it notices that
    // the search is over.
    if (name && name_size > 0) TStrCopyBounded(name, name_size, value);
    // The command is handed out in its lower-cased form, good for comparing and showing but not a
    // faithful copy of the stored text.
    if (command && command_size > 0) TStrCopyBounded(command, command_size, lowered);
    found = 1;
  }
  // The caller's handle stays open.
  walker.Detach();
  free(lower);
  return found;
}

int CQfInstallation::FindRunEntry(HKEY root, const TCHAR* program, TCHAR* name, int name_size, TCHAR* command,
                                  int command_size) {
  CRegistryKey run;
  if (!run.Open(KEY_READ, root, kRunKey)) return 0;
  return FindExeInRegKey(run.GetKey(), program, name, name_size, command, command_size);
}

int CQfInstallation::RemoveRunEntries(HKEY root, const TCHAR* program) {
  CRegistryKey run;
  if (!run.Open(KEY_READ | KEY_SET_VALUE, root, kRunKey)) return 0;
  int deleted = 0;
  TCHAR name[MAX_PATH];
  // The search starts afresh after each deletion, since deleting a value shifts the enumeration.
  // It ends when nothing matches any more.
  while (FindExeInRegKey(run.GetKey(), program, name, MAX_PATH, nullptr, 0)) {
    // A value that cannot be deleted would be found again at the next turn, so without this break
    // the loop would not end.
    if (!run.DeleteValue(name)) break;
    ++deleted;
  }
  return deleted;
}

int CQfInstallation::WriteRunEntry(HKEY root, int report) {
  TCHAR name[kRunValueNameChars] = {};
  // An existing entry keeps its value name, whatever it is, and gets the new command. Writing
  // under the standard name instead would leave two entries that both start the program at logon.
  if (!FindRunEntry(root, CommonGlobals.DispatcherFile, name, kRunValueNameChars, nullptr, 0) || !name[0])
    TStrCopyBounded(name, kRunValueNameChars, CommonGlobals.DispatcherTitleVersion);
  int written = 0;
  CRegistryKey run;
  TCHAR command[MAX_PATH] = {};
  // The program's path is quoted: a folder with blanks must not name another program.
  if (run.Create(root, kRunKey) &&
      BuildDispatcherCommandLine(root == HKEY_LOCAL_MACHINE ? TEXT("/source=HKLM") : TEXT("/source=HKCU"), command)) {
    BYTE* data = nullptr;
    DWORD type = 0, size = 0;
    // An entry that already holds this command, upper and lower case aside, counts as written
    // without touching the registry. The type has to be REG_SZ too, so the same text stored as
    // REG_EXPAND_SZ is written again.
    const bool equal = run.QueryValue(name, &data, &type, &size) && type == REG_SZ && data &&
                       _tcsicmp(reinterpret_cast<const TCHAR*>(data), command) == 0;
    written = equal || run.SetString(name, command) ? 1 : 0;
  }
  if (!written && report) ReportNumbered(QfErrorCode::kNumbered, IDS_RUN_ENTRY_FAILED,
                                         {CommonGlobals.AppTitle, CommonGlobals.DispatcherTitle});
  return written;
}

// ---- the uninstall entry ----

int CQfInstallation::WriteUninstallEntry() {
  TCHAR path[MAX_PATH];
  _sntprintf(path, MAX_PATH, TEXT("%s\\%s"), kUninstallKey, CommonGlobals.AppTitleFull);
  path[MAX_PATH - 1] = 0;
  CRegistryKey key;
  // Only a failure to create the key is reported as 0; the two values below do not influence the
  // result.
  if (!key.Create(HKEY_LOCAL_MACHINE, path)) return 0;
  key.SetString(TEXT("DisplayName"), CommonGlobals.AppTitleFull);
  // Quoted, so that a driver folder with blanks cannot start another program.
  TCHAR command[MAX_PATH] = {};
  // RemoveUninstall and RenameUninstall recognise an entry by the program named in this value, so
  // an entry without it is invisible to them.
  if (BuildProgramCommandLine(kUninstaller, TEXT("/uninstall"), command))
    key.SetString(TEXT("UninstallString"), command);
  return 1;
}

int CQfInstallation::RemoveAppPaths(const TCHAR* program) {
  // The null value name stands for the key's default value, which is where WriteAppPathsKey puts
  // the program's path.
  return RemoveListedPrograms(kAppPathsKey, nullptr, program, TEXT("CQfInstallation::RemoveAppPaths: _tcsdup failed"));
}

int CQfInstallation::RemoveUninstall(const TCHAR* program) {
  return RemoveListedPrograms(kUninstallKey, TEXT("UninstallString"), program,
                              TEXT("CQfInstallation::RemoveUninstall: _tcsdup failed"));
}

// Marks the uninstall entries of a program by appending the suffix to the display name and to the
// key name. The result counts changes, not entries: one entry that gets both renamed adds 2.
int CQfInstallation::RenameUninstall(const TCHAR* program, const TCHAR* suffix) {
  if (!suffix) return 0;
  TCHAR* lower = LowerCopy(program, TEXT("CQfInstallation::RenameUninstall: _tcsdup failed"));
  if (!lower) return 0;
  const int changes = WalkSubKeysBackwards(kUninstallKey, [&](CRegistryKey& list, const TCHAR* name) {
    int done = 0;
    {
      // This key object lives only in the inner block, so the entry is closed again before the key
      // itself is renamed below.
      CRegistryKey entry;
      if (!entry.Open(KEY_ALL_ACCESS, list.GetKey(), name)) return 0;
      TCHAR text[1024], lowered[1024];
      ReadSubKeyText(list, name, TEXT("UninstallString"), text, 1024);
      if (!NamesProgram(text, lower, lowered, 1024)) return 0;
      TCHAR display[512] = {};
      entry.GetString(TEXT("DisplayName"), display, 512, 0);
      // A display name that already contains the suffix is left alone, so a second run does not
      // append it twice. With the suffix "(old)", "Printer" becomes "Printer (old)" once and then
      // stays.
      if (display[0] && !_tcsstr(display, suffix)) {
        TCHAR renamed[1024];
        _sntprintf(renamed, 1024, TEXT("%s %s"), display, suffix);
        renamed[1023] = 0;
        done += entry.SetString(TEXT("DisplayName"), renamed) ? 1 : 0;
      }
    }
    // The key name is checked on its own, because an earlier run may have changed the display name
    // and then failed to rename the key.
    if (!_tcsstr(name, suffix)) {
      TCHAR renamed[MAX_PATH];
      _sntprintf(renamed, MAX_PATH, TEXT("%s %s"), name, suffix);
      renamed[MAX_PATH - 1] = 0;
      done += list.RenameSubKey(name, renamed) ? 1 : 0;
    }
    return done;
  });
  free(lower);
  return changes;
}

// ---- folder settings ----

int CQfInstallation::NormalizeFolderSettings(HKEY root, const TCHAR*) {
  // Drops stored folder settings that say no more than the default does. The folders in force are
  // read, the stored values deleted and the folders read again; a folder that came out different
  // is written back. Without a root key there is nothing to do, which counts as success.
  if (!root) return 1;
  TCHAR jobs_before[MAX_PATH] = {}, auto_before[MAX_PATH] = {};
  GetJobsDirRoot(root, 0, jobs_before, 0);
  GetAutoSaveDirRoot(root, 0, auto_before, 0);
  {
    // The inner block closes this key before the folders are read for the second time.
    CProductRegistryKey key(1, root);
    if (key.GetKey()) {
      key.DeleteValue(TEXT("JobsDir"));
      key.DeleteValue(TEXT("AutoSaveDir"));
    }
  }
  TCHAR jobs_after[MAX_PATH] = {}, auto_after[MAX_PATH] = {};
  GetJobsDirRoot(root, 0, jobs_after, 0);
  GetAutoSaveDirRoot(root, 0, auto_after, 0);
  const bool jobs_differ = _tcsicmp(jobs_before, jobs_after) != 0;
  const bool auto_differ = _tcsicmp(auto_before, auto_after) != 0;
  if (jobs_differ || auto_differ) {
    CProductRegistryKey key(1, root);
    // Only the setting that differs returns. If the jobs folder was a custom one and the auto-save
    // folder equalled the default, JobsDir is stored again and AutoSaveDir stays deleted.
    if (jobs_differ) key.SetString(TEXT("JobsDir"), jobs_before, REG_EXPAND_SZ);
    if (auto_differ) key.SetString(TEXT("AutoSaveDir"), auto_before, REG_EXPAND_SZ);
  }
  return 1;
}

int CQfInstallation::NormalizeUserFolderSettings() {
  TCHAR user[257] = {};
  GetUserName(user);
  return NormalizeFolderSettings(HKEY_CURRENT_USER, user);
}

// ---- shortcuts ----
// The shell links are read with the 8-bit programs' helpers only; the wide build (the printer
// interface library) keeps only the records above.
#ifndef UNICODE

int CQfInstallation::RemoveSendToShortcuts(HKEY root, const TCHAR* printer) {
  TCHAR folder[MAX_PATH] = {}, pattern[MAX_PATH];
  if (!GetShellFolder(root, TEXT("SendTo"), folder) || !Join(folder, TEXT("*.lnk"), pattern)) return 0;
  CFileList links;
  if (links.Build(pattern, 1, 0) <= 0) return 0;
  int deleted = 0;
  for (int i = 0; i < links.GetCount(); ++i) {
    TCHAR link[MAX_PATH], target[MAX_PATH] = {};
    TStrCopyBounded(link, MAX_PATH, links.GetPath(i));
    // Links that do not lead to a printer belong to other programs or the user and are skipped.
    if (!GetShortcutPrinter(link, target, MAX_PATH) || !target[0]) continue;
    // A link whose printer no longer exists is deleted even when the caller named a different
    // printer. For existing printers the driver has to be the package's, and the name has to match
    // if one was given.
    const bool gone = !PrinterExists(target);
    const bool ours = !gone && IsPackageDriverPrinter(target) && (!printer || _tcsicmp(printer, target) == 0);
    if ((gone || ours) && DeleteFileQuiet(link, 1)) ++deleted;
  }
  return deleted;
}

// The machine root leads to the common Programs folder, other roots to the Programs folder
// recorded for that user. On failure the buffer is left empty, also when the joined path would be
// too long.
int CQfInstallation::GetProgramsGroupPath(HKEY root, TCHAR* buffer) {
  buffer[0] = 0;
  TCHAR programs[MAX_PATH] = {};
  if (root == HKEY_LOCAL_MACHINE) {
    GetCommonProgramsFolder(programs);
  } else {
    GetShellFolder(root, TEXT("Programs"), programs);
  }
  return programs[0] && Join(programs, CommonGlobals.AppTitleFull, buffer) ? 1 : 0;
}

int CQfInstallation::GetUserProgramsGroupPath(TCHAR* buffer) { return GetProgramsGroupPath(HKEY_CURRENT_USER, buffer); }

int CQfInstallation::IsProgramGroupForbidden() {
  return GetProductPolicyDword(TEXT("NoProgramGroup"), 0) || (CommonGlobals.Compatibility & kCompatNoProgramGroup)
             ? 1
             : 0;
}

namespace {

// One link of the program group: its name, and its target with arguments and icon.
struct GroupLink {
  TCHAR name[MAX_PATH];
  TCHAR target[MAX_PATH];
  // Only the pointer is kept, not the text. This holds because ProgramGroupLinks passes string
  // literals or null; a local buffer here would dangle once the list is returned.
  const TCHAR* arguments;
  // Empty means that no icon of its own is set, and MakeUserProgramGroup then passes null to
  // CreateShortcut.
  TCHAR icon[MAX_PATH];
  int icon_index;
};

// The links of this version in their order; a missing sample PDF has none.
std::vector<GroupLink> ProgramGroupLinks(int admin) {
  std::vector<GroupLink> links;
  auto add = [&](const TCHAR* name, const TCHAR* target_file, const TCHAR* arguments, const TCHAR* icon,
                 int icon_index) {
    GroupLink link{};
    TStrCopyBounded(link.name, MAX_PATH, name);
    // A target whose path cannot be built drops just this link; the rest of the group is still
    // made.
    if (!GetDriverFilePath(target_file, link.target)) return;
    link.arguments = arguments;
    if (icon) TStrCopyBounded(link.icon, MAX_PATH, icon);
    link.icon_index = icon_index;
    links.push_back(link);
  };
  TCHAR name[MAX_PATH], resources[MAX_PATH] = {};
  GetDriverFilePath(CommonGlobals.ResourceFileName, resources);
  // The lambda copies the name into the link before it returns, so the same buffer can serve one
  // call after another.
  add(LoadStringArgs(name, MAX_PATH, IDS_LINK_README, CommonGlobals.AppTitle), TEXT("qfxread2.txt"), nullptr, nullptr,
      0);
  add(LoadStringArgs(name, MAX_PATH, IDS_LINK_HELP, CommonGlobals.AppTitle), CommonGlobals.HelpFileName, nullptr,
      nullptr, 0);
  TCHAR sample[MAX_PATH];
  // The sample is looked up in the system directory, not among the driver files, so it cannot go
  // through the lambda.
  if (GetSystemFilePath(TEXT("qfxe2.pdf"), sample) && FileExists(sample, 0)) {
    GroupLink link{};
    LoadStringArgs(link.name, MAX_PATH, IDS_LINK_SAMPLE);
    TStrCopyBounded(link.target, MAX_PATH, sample);
    links.push_back(link);
  }
  add(CommonGlobals.DispatcherTitle, CommonGlobals.DispatcherFile, TEXT("/verbose /restart /autoexit=0"), resources,
      1);
  TCHAR windows[MAX_PATH] = {}, explorer[MAX_PATH] = {};
  GetWindowsDirectory(windows, MAX_PATH);
  Join(windows, TEXT("explorer.exe"), explorer);
  add(LoadStringArgs(name, MAX_PATH, IDS_LINK_PDF_FILES, CommonGlobals.AppTitle), CommonGlobals.DispatcherFile,
      TEXT("/explore=1"), explorer, 0);
  // The uninstall link is offered only when the caller asks for the administrator's set of links.
  if (admin)
    add(LoadStringArgs(name, MAX_PATH, IDS_LINK_UNINSTALL, CommonGlobals.AppTitle), kUninstaller, TEXT("/uninstall"),
        resources, 3);
  return links;
}

}  // namespace

// Returns 1 when the group is complete, 0 when the folder or a link could not be made, and -1 when
// there was nothing to make: no folder path, group forbidden, or this version's group already
// recorded.
int CQfInstallation::MakeUserProgramGroup(int admin) {
  TCHAR folder[MAX_PATH] = {};
  if (!GetUserProgramsGroupPath(folder)) return -1;
  // This check comes before the version check, so that a group made earlier is also removed once a
  // policy forbids it.
  if (IsProgramGroupForbidden()) {
    DeleteDirectoryTree(folder, 1);
    return -1;
  }
  CProductRegistryKey user(1);
  if (user.GetDword(TEXT("ProgramGroupVersion"), 0) == kInstalledVersion) return -1;
  if (!CreateDirectoryPath(folder, 0)) return 0;
  // What the folder held before: links of earlier versions, unless one of ours takes the name.
  CFileList earlier;
  // The list has to be taken before the first link is written; otherwise it would contain the new
  // links too.
  earlier.Build(folder, 1, 0);
  // CoInitialize also succeeds when COM was already started on this thread in the same mode, and
  // each success needs one CoUninitialize. After a failure there must be none, hence the test
  // below.
  const HRESULT com = CoInitialize(nullptr);
  int complete = 1;
  for (const GroupLink& link : ProgramGroupLinks(admin)) {
    TCHAR file[MAX_PATH], path[MAX_PATH];
    _sntprintf(file, MAX_PATH, TEXT("%s.lnk"), link.name);
    file[MAX_PATH - 1] = 0;
    if (!Join(folder, file, path) ||
        !CreateShortcut(link.target, path, nullptr, nullptr, SW_SHOWNORMAL, link.arguments,
                        link.icon[0] ? link.icon : nullptr, link.icon_index)) {
      complete = 0;
      break;
    }
    // The name is in use again, so the file must not be deleted with the leftovers at the end.
    earlier.Remove(file);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  // After a failed link the older files stay, so the user keeps the links that were there before.
  if (complete) {
    for (int i = 0; i < earlier.GetCount(); ++i) DeleteFileQuiet(earlier.GetPath(i), 1);
  }
  user.SetDword(TEXT("ProgramGroupVersion"), kInstalledVersion);
  return complete;
}

#endif  // UNICODE

// ---- shared files ----

int CQfInstallation::IsImagingLibraryName(const TCHAR* path) {
  if (!path) return 0;
  const TCHAR* slash = _tcsrchr(path, TEXT('\\'));
  TCHAR pattern[32];
  _sntprintf(pattern, 32, TEXT("l????%dn.dll"), 12);
  pattern[31] = 0;
  return MatchWildcard(pattern, slash ? slash + 1 : path) ? 1 : 0;
}

int CQfInstallation::AddSharedDllRef(CRegistryKey& record, CSharedDllsKey& counts, const TCHAR* file) {
  // A file already in the package's record has been counted before, so repeated installations
  // raise the system-wide count only once.
  if (!file || !FileExists(file, 0) || record.ValueExists(file)) return 0;
  // The record is written before the count is raised. In the other order a failed record would
  // leave a count that ReleaseSharedDllReferences could not find and take back.
  if (!record.SetDword(file, 1)) return 0;
  return counts.AddRef(file) > 0 ? 1 : 0;
}

int CQfInstallation::AddSharedDllRefForKey(const TCHAR* key_path, const TCHAR* file) {
  CRegistryKey record;
  CSharedDllsKey counts;
  if (!record.CreateF(HKEY_LOCAL_MACHINE, TEXT("%s\\%s"), key_path ? key_path : QF_PRODUCT_KEY, kSharedDllsRecord) ||
      !counts.GetKey())
    return 0;
  return AddSharedDllRef(record, counts, file);
}

int CQfInstallation::AddSharedDllRefsForEnvironment(const TCHAR* environment, const TCHAR* directory) {
  CRegistryKey record;
  CSharedDllsKey counts;
  record.CreateF(HKEY_LOCAL_MACHINE, TEXT("%s\\%s"), QF_PRODUCT_KEY, kSharedDllsRecord);
  if (!counts.GetKey() || !record.GetKey()) return 0;
  int added = 0;
  CPrinterDrivers drivers(environment);
  for (const DRIVER_INFO_3* d = drivers.First(); d; d = drivers.Next()) {
    if (!d->pName || _tcsicmp(d->pName, CommonGlobals.DriverName) != 0) continue;
    // The dependent files are one block of texts, each with its own terminator, closed by an empty
    // text. For "a.dll" the step is 5 + 1 characters to the next name. A null block means no
    // files.
    for (const TCHAR* f = d->pDependentFiles; f && *f; f += _tcslen(f) + 1) {
      if (!IsImagingLibraryName(f)) continue;
      const TCHAR* slash = _tcsrchr(f, TEXT('\\'));
      TCHAR path[MAX_PATH];
      // Only the file name is taken from the driver's list; the folder is the one the caller gave.
      // AddSharedDllRef then skips names that do not exist there.
      if (Join(directory, slash ? slash + 1 : f, path)) added += AddSharedDllRef(record, counts, path);
    }
  }
  // AddSharedDllReferences can come here twice, once per environment. The resource file is still
  // counted once, because the second pass finds it in the record.
  if (CommonGlobals.OsVersionGlobals.KindNt != 0 && CommonGlobals.ResourceFileName) {
    TCHAR system[MAX_PATH] = {}, path[MAX_PATH];
    if (GetSystemDirectory(system, MAX_PATH) && Join(system, CommonGlobals.ResourceFileName, path))
      added += AddSharedDllRef(record, counts, path);
  }
  return added;
}

int CQfInstallation::AddSharedDllReferences() {
  int added = 0;
  TCHAR folder[MAX_PATH] = {};
  if (GetPackageFolder(folder)) added += AddSharedDllRefsForEnvironment(CommonGlobals.PrinterEnvironment, folder);
  if (CommonGlobals.OsVersionGlobals.KindNt != 0) {
    // On NT the files of a Windows 9x driver, kept for clients that fetch it from this machine,
    // are in the sub-folder "0" of that environment's directory.
    TCHAR directory[MAX_PATH] = {}, folder9x[MAX_PATH];
    if (DriverDirectoryOf(TEXT("Windows 4.0"), directory) && Join(directory, TEXT("0"), folder9x))
      added += AddSharedDllRefsForEnvironment(TEXT("Windows 4.0"), folder9x);
  }
  return added;
}

// Takes back the references noted in the record and deletes files nobody else counts. If a file
// cannot be deleted, mode 1 schedules it for the next restart and reports only when that fails
// too, mode 2 stays silent, and other modes report at once. The result counts files deleted or
// scheduled.
int CQfInstallation::ReleaseSharedDllReferences(const TCHAR* key_path, int mode) {
  CRegistryKey record;
  if (!record.OpenWriteF(HKEY_LOCAL_MACHINE, TEXT("%s\\%s"), key_path ? key_path : QF_PRODUCT_KEY, kSharedDllsRecord))
    return 0;
  CSharedDllsKey counts;
  if (!counts.GetKey()) return 0;
  int done = 0;
  // Values are deleted during the walk, so it runs from the last index down to keep the remaining
  // indexes valid.
  for (int i = static_cast<int>(record.GetValueCount()) - 1; i >= 0; --i) {
    DWORD type = 0;
    const TCHAR* found = record.EnumValue(i, nullptr, &type);
    if (!found || type != REG_DWORD) continue;
    TCHAR file[MAX_PATH];
    TStrCopyBounded(file, MAX_PATH, found);
    // The count is lowered only after the note is gone. If the note stayed, the next run would
    // release the same reference a second time and could delete a file others still use.
    if (!record.DeleteValue(file)) continue;
    // Any result other than 0 keeps the file on the disk.
    if (counts.Release(file) != 0) continue;
    // A file that is already gone needs nothing more.
    if (!FileExists(file, 0)) continue;
    if (DeleteFileQuiet(file, 1)) {
      ++done;
    } else if (mode == 1) {
      if (RebootRename().DeleteAtReboot(file))
        ++done;
      else
        ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_DELETE_FAILED, {file});
    } else if (mode != 2) {
      ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_DELETE_FAILED, {file});
    }
  }
  return done;
}

// ---- the machine-wide installation step ----

int CQfInstallation::InstallMachineSettings(int start, const TCHAR* arguments, TCHAR* command_line) {
  {
    CProductRegistryKey machine(1, HKEY_LOCAL_MACHINE);
    machine.SetDword(TEXT("Version"), kInstalledVersion);
  }
  WriteUninstallEntry();
  TCHAR file[MAX_PATH] = {};
  // The settings are imported before the dispatcher is started, so that it finds them on its first
  // run.
  if (GetDriverFilePath(kSettingsFileName, file)) ImportSettingsFile(file, HKEY_LOCAL_MACHINE, nullptr);
  if (start) StartDispatcher(arguments, command_line);
  return 1;
}

// ---- closing windows ----

namespace {

struct CloseRequest {
  const TCHAR* class_name;
  DWORD wait_ms;
};

void WaitWhileWindowLives(HWND window, DWORD wait_ms) {
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000010
  // it gives 32 milliseconds.
  while (IsWindow(window) && GetTickCount() - start < wait_ms) {
    if (!PumpMessages(nullptr, 0, 0)) return;  // this thread is told to end
    // Sleeps for at most 50 milliseconds but wakes early for a message, so this thread's own
    // windows keep reacting while it waits.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

BOOL CALLBACK CloseIfOfClass(HWND window, LPARAM param) {
  const auto* request = reinterpret_cast<const CloseRequest*>(param);
  TCHAR name[256] = {};
  if (GetClassName(window, name, 256) > 0 && _tcsicmp(name, request->class_name) == 0) {
    // WM_QUIT ends the message loop of the window's thread, so the window gets no WM_CLOSE that it
    // could refuse. It vanishes when its program winds up, which is what the wait below looks for.
    PostMessage(window, WM_QUIT, 0, 0);
    if (request->wait_ms) WaitWhileWindowLives(window, request->wait_ms);
  }
  // TRUE continues the enumeration, so further windows of the class are reached as well. The
  // waiting time applies to each window: three stubborn ones with 1000 milliseconds take about
  // three seconds.
  return TRUE;
}

}  // namespace

void CloseWindowsOfClass(const TCHAR* class_name, DWORD wait_ms) {
  if (!class_name || !*class_name) return;
  // The request may live on the stack, because EnumWindows returns only after the last callback.
  CloseRequest request{class_name, wait_ms};
  EnumWindows(CloseIfOfClass, reinterpret_cast<LPARAM>(&request));
}

void CloseDispatcherWindows(DWORD wait_ms) { CloseWindowsOfClass(CommonGlobals.Names.DispWndClass, wait_ms); }

// ---- the shortcut removers ----
#ifndef UNICODE

CShortcut::CShortcut() {
  GetSystemDirectory(system_dir_, MAX_PATH);
  if (CommonGlobals.OsVersionGlobals.KindNt != 0) {
    TCHAR directory[MAX_PATH] = {};
    if (DriverDirectoryOf(TEXT("Windows NT x86"), directory)) {
      Join(directory, TEXT("2"), driver_dir2_);
      Join(directory, TEXT("3"), driver_dir3_);
    }
  }
  const HRESULT init = CoInitialize(nullptr);
  com_ = SUCCEEDED(init);
  // Tried even if CoInitialize failed, since that also happens when COM already runs on this
  // thread in another mode. Success is judged by the two interface pointers in IsValid.
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLink,
                                 reinterpret_cast<void**>(&link_))) &&
      link_) {
    // Both interfaces belong to the same object: file_ loads a link from disk, and link_ then
    // answers questions about it.
    if (FAILED(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)))) file_ = nullptr;
  }
}

CShortcut::~CShortcut() {
  // The interfaces must be released before CoUninitialize, which may unload the library that
  // implements them.
  if (file_) file_->Release();
  if (link_) link_->Release();
  if (com_) CoUninitialize();
}

int CShortcut::IsValid() const {
  // The NT driver directory is required only on NT. The version 2 folder is not tested, because
  // IsListedShortcut simply finds no match with an empty one.
  const bool directories = system_dir_[0] && (CommonGlobals.OsVersionGlobals.KindNt == 0 || driver_dir3_[0]);
  return directories && link_ && file_ ? 1 : 0;
}

int CShortcut::ReadShortcut(const TCHAR* link, TCHAR* target, TCHAR* work_dir) {
  if (!IsValid() || !link) return 0;
  // IPersistFile::Load takes a wide path, so the 8-bit name is converted first. A path that does
  // not fit makes the call fail.
  wchar_t wide[MAX_PATH];
  if (!MultiByteToWideChar(CP_ACP, 0, link, -1, wide, MAX_PATH)) return 0;
  if (FAILED(file_->Load(wide, STGM_READ))) return 0;
  if (target) {
    target[0] = 0;
    // Unreadable parts come back as empty texts, while the result still says 1 because the link
    // itself was loaded. Buffers that are given must hold MAX_PATH characters.
    if (FAILED(link_->GetPath(target, MAX_PATH, nullptr, 0))) target[0] = 0;
  }
  if (work_dir) {
    work_dir[0] = 0;
    if (FAILED(link_->GetWorkingDirectory(work_dir, MAX_PATH))) work_dir[0] = 0;
  }
  return 1;
}

void CShortcut::RemoveQfxShortcuts(HKEY root) {
  if (!IsValid()) return;
  TCHAR programs[MAX_PATH] = {};
  if (GetShellFolder(root, TEXT("Programs"), programs)) RemoveLinksInFolder(programs);
  // Version 2 gives qfxdis2.exe and qfxdis2a.exe. Two searches are needed, because neither name is
  // contained in the other.
  if (version_ > 0) {
    TCHAR name[32];
    _sntprintf(name, 32, TEXT("qfxdis%d.exe"), version_);
    CQfInstallation::RemoveRunEntries(root, name);
    _sntprintf(name, 32, TEXT("qfxdis%da.exe"), version_);
    CQfInstallation::RemoveRunEntries(root, name);
  }
}

void CShortcut::RemoveCommonProgramsShortcuts() {
  if (!IsValid()) return;
  TCHAR programs[MAX_PATH] = {};
  if (GetCommonProgramsFolder(programs)) RemoveLinksInFolder(programs);
}

int CShortcut::RemoveLinksInFolder(const TCHAR* folder) {
  if (!IsValid() || !folder || !DirectoryExists(folder)) return 0;
  int deleted = 0;
  {
    CFileList folders;
    // Sub-folders are handled before the folder's own files. One that is emptied and removed here
    // lets the parent pass the emptiness test below, and its deletions count towards the parent's
    // total.
    if (folders.Build(folder, 0, 1) > 0) {
      for (int i = 0; i < folders.GetCount(); ++i) {
        TCHAR sub[MAX_PATH];
        TStrCopyBounded(sub, MAX_PATH, folders.GetPath(i));
        deleted += RemoveLinksInFolder(sub);
      }
    }
  }
  CFileList files;
  if (files.Build(folder, 1, 0) > 0) {
    for (int i = 0; i < files.GetCount(); ++i) {
      const TCHAR* name = files.GetName(i);
      const size_t n = name ? _tcslen(name) : 0;
      // Only link files are opened through COM; a name must have at least one character before
      // ".lnk".
      if (n <= 4 || _tcsicmp(name + n - 4, TEXT(".lnk")) != 0) continue;
      TCHAR link[MAX_PATH];
      TStrCopyBounded(link, MAX_PATH, files.GetPath(i));
      if (IsOwnShortcut(link) && DeleteFileQuiet(link, 1)) ++deleted;
    }
  }
  // Only a folder that our deletions emptied goes, and never one the shell keeps (the machine's
  // or the user's, such as the user's Startup folder): other programs' empty folders stay.
  if (deleted > 0 && !ShellFolderExists(folder) && IsDirectoryEmpty(folder)) {
    bool shell = false;
    CRegistryKey key;
    // The user's shell folders are compared value by value with this folder, and the first match
    // is enough to keep it.
    if (key.OpenReadF(HKEY_CURRENT_USER, TEXT("%s"),
                      TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"))) {
      const TCHAR* text = nullptr;
      for (const TCHAR* name = key.FirstStringValue(&text); name && !shell; name = key.NextStringValue(&text))
        shell = text && _tcsicmp(text, folder) == 0;
    }
    if (!shell) RemoveDirectory(folder);
  }
  return deleted;
}

// The base class claims no link, so RemoveLinksInFolder deletes nothing until a derived class
// supplies its names.
int CShortcut::IsOwnShortcut(const TCHAR*) { return 0; }

// A link is claimed in two ways: its target is a listed file in the system or a driver directory,
// or it opens Explorer with a working folder that belongs to the package. The name list must end
// with a null pointer.
int CShortcut::IsListedShortcut(const TCHAR* link, const TCHAR* const* names) {
  TCHAR target[MAX_PATH] = {}, work_dir[MAX_PATH] = {};
  if (!ReadShortcut(link, target, work_dir)) return 0;
  TCHAR* slash = _tcsrchr(target, TEXT('\\'));
  const TCHAR* file = slash ? slash + 1 : target;
  TCHAR directory[MAX_PATH] = {};
  // The size includes the terminator: for C:\a\b.exe the backslash is at offset 4, so size 5
  // copies C:\a.
  if (slash) TStrCopyBounded(directory, static_cast<int>(slash - target) + 1, target);
  if (SameFolder(directory, system_dir_) || SameFolder(directory, driver_dir2_) || SameFolder(directory, driver_dir3_)) {
    for (const TCHAR* const* name = names; *name; ++name)
      if (_tcsicmp(file, *name) == 0) return 1;
  }
  // Explorer links say nothing by their target, so the working folder decides. Without a known
  // application folder they are left alone.
  if (_tcsicmp(file, TEXT("explorer.exe")) != 0 || !CommonGlobals.AppDir[0]) return 0;
  const size_t n = _tcslen(CommonGlobals.AppDir);
  // A prefix comparison, so sub-folders of the application folder count too.
  if (_tcsnicmp(work_dir, CommonGlobals.AppDir, n) == 0) return 1;
  if (!CommonGlobals.JobsFolderName[0]) return 0;
  TCHAR lower_dir[MAX_PATH], lower_name[80];
  TStrCopyBounded(lower_dir, MAX_PATH, work_dir);
  TStrCopyBounded(lower_name, 80, CommonGlobals.JobsFolderName);
  CharLower(lower_dir);
  CharLower(lower_name);
  // Failing that, the jobs folder's name anywhere in the working folder is enough. Both texts were
  // lower-cased, so case does not matter.
  return StrStrDbcs(lower_dir, lower_name, -1) ? 1 : 0;
}

CShortcutV1::CShortcutV1() = default;
CShortcutV1::~CShortcutV1() = default;

int CShortcutV1::IsOwnShortcut(const TCHAR* link) {
  // The file name alone does not condemn a link: IsListedShortcut also checks the directory. The
  // closing null pointer ends its loop and must stay last.
  static const TCHAR* const kNames[] = {TEXT("qfx1.chm"),     TEXT("qfx1.hlp"),  TEXT("qfxdis1.exe"),
                                        TEXT("qfxdis1a.exe"), TEXT("qfxe1.doc"), TEXT("qfxinst1.exe"),
                                        TEXT("qfxread1.txt"), nullptr};
  return IsListedShortcut(link, kNames);
}

CShortcutV2::CShortcutV2() = default;
CShortcutV2::~CShortcutV2() = default;

int CShortcutV2::IsOwnShortcut(const TCHAR* link) {
  // Names added here make further links deletable, for the user's and the common Programs folders
  // alike.
  static const TCHAR* const kNames[] = {TEXT("qfx2.chm"),  TEXT("qfx2.hlp"),     TEXT("qfxdis2a.exe"),
                                        TEXT("qfxe2.doc"), TEXT("qfxe2.pdf"),    TEXT("dududed2.exe"),
                                        TEXT("qfxread2.txt"), nullptr};
  return IsListedShortcut(link, kNames);
}

#endif  // UNICODE

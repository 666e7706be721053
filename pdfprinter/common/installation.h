// The package's records in the places where Windows and the shell look for installed programs:
// the dispatcher's application paths, its start at logon, the uninstall entry, the reference
// counts of shared files, the shortcuts in Send To and in the Start menu, and the per-user folder
// settings. Every operation opens what it needs and closes it again; none throws. The shortcuts
// belong to the 8-bit build only.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include "common/devmode.h"
#include "common/registry.h"

class CQfInstallation {
 public:
  // App Paths of the dispatcher (qfxdis2a.exe and qfxdis2.exe): its unquoted path and its folder.
  static int WriteAppPaths();
  static int WriteAppPathsKey(const TCHAR* sub_key);

  // The dispatcher's logon start under the root's Run key: "<quoted path>" /source=HKLM|HKCU.
  // An existing value that names the dispatcher is rewritten under its own name; one equal to the
  // command except for case is left alone. Report shows message 10068 on failure.
  static int WriteRunEntry(HKEY root, int report);
  // The first Run value (REG_SZ) whose text names the program (without regard to case); its name
  // and its lower-cased text go into the buffers (either may be null), cut to their sizes.
  static int FindRunEntry(HKEY root, const TCHAR* program, TCHAR* name, int name_size, TCHAR* command,
                          int command_size);
  static int FindExeInRegKey(HKEY key, const TCHAR* program, TCHAR* name, int name_size, TCHAR* command,
                             int command_size);
  // The number of Run values deleted that named the program.
  static int RemoveRunEntries(HKEY root, const TCHAR* program);

  // Uninstall\<full title>: DisplayName and "<quoted path of dududed2.exe>" /uninstall.
  static int WriteUninstallEntry();
  // Whole App Paths / Uninstall sub-keys whose program text names the program; the number deleted.
  static int RemoveAppPaths(const TCHAR* program);
  static int RemoveUninstall(const TCHAR* program);
  // Appends " <suffix>" to the display name and the sub-key name of the program's uninstall
  // entries that lack it; the number of changes.
  static int RenameUninstall(const TCHAR* program, const TCHAR* suffix);

  // Keeps JobsDir and AutoSaveDir of the root's product key only where they differ from what the
  // root would have without them. A null root does nothing. The user name is not used.
  static int NormalizeFolderSettings(HKEY root, const TCHAR* user);
  static int NormalizeUserFolderSettings();

  // Send To links to printers that are gone, or to the package's printers (all, or the named one).
  static int RemoveSendToShortcuts(HKEY root, const TCHAR* printer);
  // The user's program group of this version in the Programs folder (GetUserProgramsGroupPath):
  // links to the read-me, the help file, the sample PDF (when the system folder holds it), the
  // dispatcher, the folder of the saved PDFs and, for an administrator, the uninstaller, made in
  // that order until one fails; once all are made, older files in the folder go. It is made once
  // per version (ProgramGroupVersion, set even after a failed link). Where the NoProgramGroup
  // policy or the Compatibility setting forbids the group, its folder goes instead. 1 when every
  // link was made, 0 when the folder or a link could not be made, -1 when there was nothing to
  // make (no Programs folder, the group forbidden or made already).
  static int MakeUserProgramGroup(int admin);
  // Whether the policy or the Compatibility setting forbids the program group.
  static int IsProgramGroupForbidden();
  // The root's Programs folder (HKLM: Common Programs) joined with the full title; MAX_PATH buffer.
  static int GetProgramsGroupPath(HKEY root, TCHAR* buffer);
  static int GetUserProgramsGroupPath(TCHAR* buffer);

  // Shared-file references: the package's record (<key>\SharedDlls, a value 1 per counted file)
  // keeps the system counts from being raised twice for one file.
  static int AddSharedDllReferences();
  static int AddSharedDllRefsForEnvironment(const TCHAR* environment, const TCHAR* directory);
  static int AddSharedDllRefForKey(const TCHAR* key_path, const TCHAR* file);
  static int AddSharedDllRef(CRegistryKey& record, CSharedDllsKey& counts, const TCHAR* file);
  // Mode 1 schedules an undeletable file for the next restart, 2 leaves it quietly, others report.
  static int ReleaseSharedDllReferences(const TCHAR* key_path, int mode);
  static int IsImagingLibraryName(const TCHAR* path);

  // The machine-wide installation step: the machine's Version of this package, the uninstall entry
  // and the driver folder's qfx2.ini imported into HKLM; with start set, then the dispatcher
  // started with the arguments (with a command-line buffer, only its command line is built).
  static int InstallMachineSettings(int start, const TCHAR* arguments, TCHAR* command_line);
};

// The version the installation records mark as installed: the package's own (2.46).
inline constexpr DWORD kInstalledVersion = kDevModeDriverVersion;

// Posts a quit message to every top-level window of the class; with a wait time, pumps this
// thread's messages until each window is gone or the time has passed.
void CloseWindowsOfClass(const TCHAR* class_name, DWORD wait_ms);
void CloseDispatcherWindows(DWORD wait_ms);

// Removes the Start-menu shortcuts of one package version (the subclasses say which are its own).
class CShortcut {
 public:
  CShortcut();
  virtual ~CShortcut();
  CShortcut(const CShortcut&) = delete;
  CShortcut& operator=(const CShortcut&) = delete;

  int IsValid() const;
  // Target and working directory (MAX_PATH buffers, either may be null); 1 when the link was read.
  int ReadShortcut(const TCHAR* link, TCHAR* target, TCHAR* work_dir);
  // The root's Programs folder; with a version set, also that version's Run entries of the root.
  void RemoveQfxShortcuts(HKEY root);
  void RemoveCommonProgramsShortcuts();
  // Deletes the own links of the folder and its subfolders; a folder emptied this way goes too,
  // unless it is one of the machine's or the user's shell folders. The number of links deleted.
  int RemoveLinksInFolder(const TCHAR* folder);
  virtual int IsOwnShortcut(const TCHAR* link);

  void SetVersion(int version) { version_ = version; }

 protected:
  // 1 when the link belongs to the package whose file names are listed (null-terminated).
  int IsListedShortcut(const TCHAR* link, const TCHAR* const* names);

 private:
  TCHAR system_dir_[MAX_PATH] = {};
  TCHAR driver_dir2_[MAX_PATH] = {};
  TCHAR driver_dir3_[MAX_PATH] = {};
  IShellLink* link_ = nullptr;
  IPersistFile* file_ = nullptr;
  int version_ = 0;
  bool com_ = false;
};

class CShortcutV1 : public CShortcut {
 public:
  CShortcutV1();
  ~CShortcutV1() override;
  int IsOwnShortcut(const TCHAR* link) override;
};

class CShortcutV2 : public CShortcut {
 public:
  CShortcutV2();
  ~CShortcutV2() override;
  int IsOwnShortcut(const TCHAR* link) override;
};

// Folder work: saving and restoring the current directory, creating whole folder paths, copying
// and deleting folder trees, opening a tree to every account, and the system's well-known folders
// as the registry names them. Both builds. Tree walks never descend through junctions or other
// reparse points: the link itself is handled, its target is left alone.
#pragma once

#include <windows.h>
#include <accctrl.h>

class CCurrentDirectory {
 public:
  // Saves the current directory and, when a folder is given, makes it current.
  explicit CCurrentDirectory(const TCHAR* folder = nullptr);
  virtual ~CCurrentDirectory();
  CCurrentDirectory(const CCurrentDirectory&) = delete;
  CCurrentDirectory& operator=(const CCurrentDirectory&) = delete;
  void Restore();

 private:
  TCHAR saved_[MAX_PATH] = {};
};

int DirectoryExists(const TCHAR* path);
// 1 when created or already there; otherwise, unless quiet, message 10018.
int CreateDirectoryQuiet(const TCHAR* path, int quiet);
// Creates every missing folder of the path (never the share of a \\server\share path);
// expand first expands environment variables.
int CreateDirectoryPath(const TCHAR* path, int expand);
int IsDirectoryEmpty(const TCHAR* folder);
// Copies the files of a folder (or of a pattern) into the target folder, with the subfolders when
// recursive; the number of files copied, or -1 after a reported failure.
int CopyDirectoryTree(const TCHAR* source, const TCHAR* target, int recursive);
// 1 when the folder and everything below it is gone. Quiet holds back the reports about the
// folder's own files only: subfolders are deleted with reports.
int DeleteDirectoryTree(const TCHAR* folder, int quiet);
// Lets every account use a file or a folder tree: the system and administrators have full control,
// authenticated users may read, write and delete, but not change permissions or take ownership.
// Folders pass the same on to what is later created in them. 1 or 0; 0 outside the NT family.
int SetFileSecurityTree(const TCHAR* path);
// Test seam: the platform's SetNamedSecurityInfo in the build's character width is replaced
// (null: the real one again). Wine accepts access lists on files but does not keep them.
using SetNamedSecurityInfoCall = DWORD(WINAPI*)(TCHAR* path, SE_OBJECT_TYPE type, SECURITY_INFORMATION what,
                                                PSID owner, PSID group, PACL dacl, PACL sacl);
void SetNamedSecurityInfoCallForTests(SetNamedSecurityInfoCall call);

// Well-known folders, read into out (MAX_PATH characters); the first character, 0 when not found.
TCHAR GetShellFolder(HKEY root, const TCHAR* name, TCHAR* out);
TCHAR GetUserShellFolder(const TCHAR* name, TCHAR* out);
TCHAR GetCommonProgramsFolder(TCHAR* out);
TCHAR GetCommonStartupFolder(TCHAR* out);
TCHAR GetDefaultSpoolDirectory(TCHAR* out);
TCHAR GetWindowsCurrentVersionValue(const TCHAR* name, TCHAR* out, int expand);
// 1 when the path is one of the machine's shell folders (compared ignoring case).
int ShellFolderExists(const TCHAR* path);

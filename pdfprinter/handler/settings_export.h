// The settings export file qfx2.ini: the package's registry settings written as a profile (INI)
// file, for the printer-driver folders (so that clients installing the driver from a print server
// get the server's settings) and for the user's jobs folder. A digest of the file (MD5 of its bytes
// without the Hash key) lies in the file and, where the importer created them, in the registry's
// IniHash values: it tells whether a file was edited by hand since it was written.
//
// Machine-specific folders stay out of the files for the driver folders, and the PDF passwords
// stay out of every file: the file is read by every client of a print server.
#pragma once

#include <windows.h>

// Driver kinds: the bits of GetInstalledDriverFlags, and 0 for the jobs folder's file.
enum : DWORD { kDriverKind9x = 1, kDriverKindNt4 = 4, kDriverKindNt5 = 8, kDriverKindAll = 1 | 4 | 8 };

// 1 written, 0 the user kept a file that was changed by hand (check set), -1 a write failed.
int ExportSettingsFile(const char* path, int check, DWORD kind);
// One key's values into section Registry ("label\key path\value"); with recurse its sub-keys too,
// except those named in left_out_keys. Null-ended name lists. 1 when every write succeeded.
int ExportSettingsValues(HKEY root, const char* key_path, const char* label, const char* file,
                         const char* const* left_out_values, DWORD kind, int recurse, const char* const* left_out_keys);
// Writes Hash into section Settings and refreshes the registry's copies; 1 written.
int WriteSettingsFileHash(const char* path);
void WriteIniHashToRegistry(const char* path);

// The file into the driver folders of the installed kinds among flags: 1 all written (a changed
// file the user kept counts as written), 0 a write failed. The second form takes the installed
// kinds as given instead of asking the spooler.
int PublishSettingsToDriverFolders(DWORD flags);
int PublishSettingsToDriverFolders(DWORD flags, DWORD installed);
// The file's path for a driver kind: the spooler's driver folder of the kind's environment, its
// sub-folder and "qfx2.ini". 0 when the spooler names no folder.
int GetDriverSettingsFilePath(DWORD kind, char* path /* MAX_PATH */);

// Compatibility bit that keeps the user's own copy from being written when the settings are saved.
inline constexpr DWORD kCompatNoJobsFolderExport = 0x10000000;
// The file into the user's jobs folder (made when missing), with every folder value and without
// asking about changes: the result of ExportSettingsFile, or 0 when the Compatibility bit above
// stops it (unless force is set), -1 without a jobs folder.
int ExportSettingsToJobsFolder(int force);

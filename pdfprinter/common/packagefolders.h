// Where the package keeps its files: the printer-driver directory of the spooler (programs,
// libraries, help file), print servers' driver folders, the jobs folder, the folder of
// automatically saved PDF files, the data folder and per-user folders below the program folder.
// Folder values live under the product key; a machine-wide value beats every per-user and
// per-printer one, and a per-printer value beats the user's. Getters never report.
#pragma once

#include <windows.h>

#include "common/globals.h"

// Out buffers of MAX_PATH characters. Nonzero when the result is not empty.
int GetDriverFilePath(const TCHAR* name, TCHAR* out);
int GetServerDriverPath(const TCHAR* server, const TCHAR* name, TCHAR* out);
int GetDriverDir9x(const TCHAR* name, TCHAR* out);
// The dispatcher program's product version in the driver file folder, major * 65536 + minor.
DWORD GetDispatcherFileVersion();

// Folder getters: create = make the folder (and its parents) once it is known, failing with 0
// when that cannot be done; expand = expand REG_EXPAND_SZ values.
int GetJobsDir(HKEY root, const TCHAR* printer, int create, TCHAR* out, int expand);
int GetJobsDirUser(int create, TCHAR* out, int expand);
int GetJobsDirRoot(HKEY root, int create, TCHAR* out, int expand);
int GetPrinterJobsDir(const TCHAR* printer, int create, TCHAR* out, int expand);
int GetAutoSaveDir(HKEY root, const TCHAR* printer, int create, TCHAR* out, int expand);
int GetAutoSaveDirUser(int create, TCHAR* out, int expand);
int GetAutoSaveDirRoot(HKEY root, int create, TCHAR* out, int expand);
int GetPrinterAutoSaveDir(const TCHAR* printer, int create, TCHAR* out, int expand);
int GetDataDir(HKEY root, int create, TCHAR* out, int expand);
int GetDataDirUser(int create, TCHAR* out, int expand);

int GetCurDir(TCHAR* out, int size);
int GetDataFilePath(const TCHAR* name, TCHAR* out);
int GetJobFilesDir(int create, TCHAR* out);
int GetAppDirUserFolder(const TCHAR* name, TCHAR* out);
// In a remote desktop session the client computer's name, otherwise this computer's; the buffer
// holds kComputerNameChars characters. The first character, 0 for an empty name.
constexpr int kComputerNameChars = 322;
TCHAR GetClientComputerName(TCHAR* buffer);
tstring GetComputerNameString();

// Setters under HKEY_CURRENT_USER: a non-empty path is created first (nothing is stored when that
// fails) and stored unexpanded; an empty path is stored empty; null deletes the value.
int SetJobsDir(const TCHAR* path);
int SetAutoSaveDirDefault(const TCHAR* path);
int SetDataDir(const TCHAR* path);
int SetPrinterJobsDir(const TCHAR* printer, const TCHAR* path);
int SetPrinterAutoSaveDir(const TCHAR* printer, const TCHAR* path);
int SetCurDir(const TCHAR* path);

// Names and paths of this system: environment texts, this program's folder, the system's search path
// and device path, and the names of the computer and its user.
#pragma once

#include <windows.h>

TCHAR* MyExpandEnvironmentStrings(const TCHAR* text);  // free()
TCHAR* ExpandInPlace(TCHAR* buffer, int size);
TCHAR* ExpandInPlace(TCHAR* buffer, int size);
TCHAR* GetModuleDirectory(TCHAR* buffer /* MAX_PATH */);
const TCHAR* StripNtPathPrefix(const TCHAR* path);
TCHAR* GetSystemPath();  // free(); ends with ";"
TCHAR GetDevicePath(TCHAR* buffer /* MAX_PATH */);
TCHAR GetDevicePath(TCHAR* buffer /* MAX_PATH */);
int GetUserEnvironmentString(const TCHAR* name, TCHAR* buffer /* 256 bytes */);
TCHAR GetComputerName(TCHAR* buffer /* 65 */);
TCHAR GetUserName(TCHAR* buffer /* 257 */);

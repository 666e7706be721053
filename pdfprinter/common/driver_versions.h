// Which version of the package's printer driver is installed, and which version folder of the
// driver directory this program runs from.
#pragma once

#include <windows.h>

// "3" or "2": the newest version of the package's driver installed for Windows NT x86 ("3" when none).
const TCHAR* GetInstalledDriverVersion();
// The version folder of the driver directory this program runs from, else the installed version.
const TCHAR* GetDriverDirectoryVersion();
void GetDriverVersions(TCHAR* installed, TCHAR* directory);  // buffers of 4 characters or null
// 1 when the shell accepted to open the file; the owner is disabled meanwhile.
int OpenDocument(const TCHAR* file, HWND owner);

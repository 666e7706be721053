// The product version of a file, read from its version resource.
#pragma once

#include <windows.h>

// Product version (major.minor) and the file version's high word pair of a file; 1 when the file
// has a translation table, 0 (and zeros) when it has no version resource or does not exist.
int GetFileVersionStrings(const TCHAR* path, int* major, int* minor, DWORD* file_version);

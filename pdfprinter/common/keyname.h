// The names of open registry keys as people read them: the kernel's name of a key with HKCU, HKCR
// or HKLM for the usual roots (the current user's hive named as HKCU). 8-bit builds only.
#pragma once

#include <windows.h>

#ifndef UNICODE
// The key's full name with HKCU, HKCR or HKLM for the usual roots; returns the first character.
char GetRegistryKeyName(HKEY key, char* buffer, int size);
#endif

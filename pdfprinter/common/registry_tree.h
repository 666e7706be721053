// Deleting a registry key with all its subkeys (the wide form also where the 8-bit build asks).
#pragma once

#include <windows.h>

int DeleteRegistryTree(HKEY parent, const TCHAR* name);
int MyDeleteKeyW(HKEY parent, const wchar_t* name);
// Deletes the key when it holds no values and no subkeys; 1 when it was deleted.
int DeleteKeyIfEmpty(HKEY parent, const TCHAR* name);

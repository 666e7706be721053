// The current user's hive under HKEY_USERS, account SIDs, the administrator test that orders
// machine-wide and per-user policies, kernel names of registry keys, and the policy readers.
#pragma once

#include <windows.h>

#include "common/globals.h"

const TCHAR* GetCurrentUserHiveName();
int IsDefaultUserHive();
// A new SID of the account (free()), or null.
PSID GetCurrentSid(const TCHAR* account);
// The SID of the user running the process (free()), or null.
PSID GetCurrentUserSid();
// 1 administrator (or Windows 9x), 0 not, -1 unknown. Tests may force the answer (-2 = ask).
int IsUserAdmin();
void SetUserAdminForTests(int answer);
#ifndef UNICODE
// The key's full name with HKCU, HKCR or HKLM for the usual roots; returns the first character.
char GetRegistryKeyName(HKEY key, char* buffer, int size);
#endif
// CustomSettings switches: administrators read HKCU first, others HKLM; per printer first.
DWORD GetPolicyDword(const TCHAR* printer, const TCHAR* name, DWORD default_value);
DWORD GetProductPolicyDword(const TCHAR* name, DWORD default_value);

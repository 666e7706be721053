// The current user's hive under HKEY_USERS, account SIDs, the administrator test that orders
// machine-wide and per-user policies, and the policy readers.
#pragma once

#include <windows.h>

#include "common/globals.h"
#include "common/memory.h"
#include "common/registry.h"

const TCHAR* GetCurrentUserHiveName();
int IsDefaultUserHive();
// Test seam of the hive lookup: called after each attempt has set its mark and before it looks
// for it, with the attempt's number and mark; the hook may disturb the mark as another program
// would, and a non-zero answer hides every hive from that attempt's search. Setting it (or null)
// also forgets the hive found before.
using HiveMarkHook = int (*)(int attempt, DWORD marker);
void SetHiveMarkHookForTests(HiveMarkHook hook);
// A new SID of the account (free()), or null.
PSID GetCurrentSid(const TCHAR* account);
// The SID of the user running the process (free()), or null.
PSID GetCurrentUserSid();
// 1 administrator (or Windows 9x), 0 not, -1 unknown. Tests may force the answer (-2 = ask).
int IsUserAdmin();
void SetUserAdminForTests(int answer);
// CustomSettings switches: administrators read HKCU first, others HKLM; per printer first.
DWORD GetPolicyDword(const TCHAR* printer, const TCHAR* name, DWORD default_value);
DWORD GetProductPolicyDword(const TCHAR* name, DWORD default_value);

// One sub-key of the profile list (CProfileListKey), opened by the caller.
class CProfileKey : public CRegistryKey {
 public:
  CProfileKey() = default;
  ~CProfileKey() override;
  // Loads the profile's ntuser.dat under HKEY_USERS with the key's own name (the SID) as the
  // hive name, copied to hive (MAX_PATH characters, may be null); the name's length, or 0.
  int LoadHive(TCHAR* hive);
  // The account name of the profile's Sid value, or null.
  const TCHAR* GetUserName();

 private:
  TCHAR account_[MAX_PATH] = {};
};

// HKEY_USERS (attached, never closed). Mode 1 loads the hive of every profile whose user is not
// logged on at construction and unloads those it loaded at destruction; mode 0 only attaches.
class CUserHives : public CRegistryKey {
 public:
  explicit CUserHives(int mode, int unused = 0);
  ~CUserHives() override;
  int LoadAll();
  void UnloadAll();
  // The hives this object loaded, each with its terminating zero.
  const CGlobalMem& GetLoadedHives() const { return loaded_; }

 private:
  int mode_;
  int unused_;
  CGlobalMem loaded_;
};

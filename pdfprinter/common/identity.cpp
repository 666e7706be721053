/*
 * Works out which hive under HKEY_USERS belongs to the current user, resolves account SIDs, tests
 * for administrators, loads the hives of absent users and reads policy values. The hive is
 * recognised by writing a mark through HKEY_CURRENT_USER and finding the same value below
 * HKEY_USERS; the name found is kept for the process. The administrator test decides which
 * registry root a policy is read from first. Hive loading walks the profile list, and each hive it
 * adds is recorded so that the same object can unload just those.
 */
#include "common/identity.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <tchar.h>
#include <string>
#include <vector>

#include "base/handle.h"
#include "common/msgbox.h"
#include "common/reports.h"
#include "common/security.h"
#include "common/system_names.h"
#include "common/textsearch.h"
#include "common/registry.h"
#include "common/strconv.h"

namespace {
// Empty means not found yet, so a failed lookup is repeated by the next caller, while a found name
// is returned without touching the registry.
TCHAR g_hive_name[256] = {};
int g_admin_for_tests = -2;
HiveMarkHook g_hive_mark_hook = nullptr;
}  // namespace

namespace {
// Marks the product key of HKEY_CURRENT_USER and looks for the mark below each hive of HKEY_USERS.
bool FindHiveByMarker(CProductRegistryKey& product, DWORD marker, int attempt) {
  product.SetDword(TEXT("Sid"), marker);
  if (g_hive_mark_hook && g_hive_mark_hook(attempt, marker)) return false;
  CUserHives users(0);
  if (!users.GetKey()) return false;
  for (const TCHAR* name = users.FirstSubKey(); name; name = users.NextSubKey()) {
    const tstring hive(name);
    CRegistryKey candidate;
    // The existence test matters when the mark happens to be 0: a key without the value would
    // otherwise match through the default of 0.
    if (candidate.OpenWriteF(HKEY_USERS, TEXT("%s\\%s"), hive.c_str(), QF_PRODUCT_KEY) &&
        candidate.ValueExists(TEXT("Sid")) && candidate.GetDword(TEXT("Sid"), 0) == marker) {
      product.DeleteValue(TEXT("Sid"));
      TStrCopyBounded(g_hive_name, 256, hive.c_str());
      return true;
    }
  }
  return false;
}
}  // namespace

// Gives an empty string, not null, when the product key cannot be opened or no hive matches. The
// pointer refers to the static buffer, so callers must not free it.
const TCHAR* GetCurrentUserHiveName() {
  if (*g_hive_name) return g_hive_name;
  CProductRegistryKey product(1);
  if (!product.GetKey()) return g_hive_name;
  // Other programs of the product may be looking for their hive at the same moment and overwrite
  // or delete the mark: each process marks with its own value and, when its mark is gone, tries
  // again after a pause of its own length. A mark still in place was looked for and not found.
  const DWORD pid = GetCurrentProcessId();
  for (int attempt = 0; attempt < 20; ++attempt) {
    // The shift puts the low 12 bits of the process id on top of the tick count: id 0x1234
    // contributes 0x23400000. Processes starting in the same tick thus tend to get different
    // marks.
    const DWORD marker = GetTickCount() ^ (pid << 20);
    if (FindHiveByMarker(product, marker, attempt)) break;
    if (product.ValueExists(TEXT("Sid")) && product.GetDword(TEXT("Sid"), 0) == marker) break;
    // For process id 4660 the remainder is 6, so the pauses are 23 ms, 28 ms and so on, growing by
    // 5 ms each attempt.
    Sleep(5 + (pid % 13) * 3 + attempt * 5);
  }
  return g_hive_name;
}

void SetHiveMarkHookForTests(HiveMarkHook hook) {
  g_hive_mark_hook = hook;
  g_hive_name[0] = 0;
}

int IsDefaultUserHive() { return lstrcmpi(GetCurrentUserHiveName(), TEXT(".DEFAULT")) == 0; }

// A bare name equal to the computer's own resolves to the machine's domain instead of the user.
// The second round then asks for the qualified form: user PC1 on machine PC1 is looked up as
// PC1\PC1. Names that resolve to groups or other non-user accounts give null.
PSID GetCurrentSid(const TCHAR* account) {
  tstring name = account ? account : TEXT("");
  for (int round = 0; round < 2; ++round) {
    DWORD sid_size = 0, domain_size = 256;
    TCHAR domain[256];
    SID_NAME_USE use;
    // This call is meant to fail for want of a buffer; it only fetches the SID's size. Any other
    // error means the account cannot be resolved.
    if (!LookupAccountName(nullptr, name.c_str(), nullptr, &sid_size, domain, &domain_size, &use) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      return nullptr;
    PSID sid = std::malloc(sid_size ? sid_size : 1);
    if (!sid) {
      ReportInternalText(TEXT("GetCurrentSid: could not allocate SID"));
      return nullptr;
    }
    // The sizing call may have changed the length, so it is set back to the buffer's real
    // capacity.
    domain_size = 256;
    if (LookupAccountName(nullptr, name.c_str(), sid, &sid_size, domain, &domain_size, &use)) {
      if (use == SidTypeUser) return sid;
      TCHAR computer[MAX_COMPUTERNAME_LENGTH + 1];
      DWORD computer_size = MAX_COMPUTERNAME_LENGTH + 1;
      if (use == SidTypeDomain && round == 0 && name.find('\\') == tstring::npos &&
          GetComputerName(computer, &computer_size)) {
        std::free(sid);
        name = tstring(computer) + TEXT("\\") + name;
        continue;
      }
    }
    std::free(sid);
    return nullptr;
  }
  return nullptr;
}

PSID GetCurrentUserSid() {
  TCHAR user[257];
  DWORD size = 257;
  if (!GetUserName(user, &size) || !*user) return nullptr;
  return GetCurrentSid(user);
}

void SetUserAdminForTests(int answer) { g_admin_for_tests = answer; }

int IsUserAdmin() {
  if (g_admin_for_tests != -2) return g_admin_for_tests;
  if (CommonGlobals.OsVersionGlobals.Kind9x) return 1;
  HANDLE opened = nullptr;
  // A thread has a token of its own only while impersonating; otherwise the process token is the
  // one to ask.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &opened) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened))
    return -1;
  base::Handle token(opened);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
  std::vector<BYTE> buffer(size ? size : 1);
  if (!size || !GetTokenInformation(token.get(), TokenGroups, buffer.data(), size, &size)) return -1;
  token.reset();
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins))
    return -1;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  int result = 0;
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    if (EqualSid(groups->Groups[i].Sid, admins)) result = 1;
  }
  FreeSid(admins);
  return result;
}

// ---- profiles and the hives of users who are not logged on ----

CProfileKey::~CProfileKey() = default;

// Loading a hive needs the restore privilege, which the caller must have enabled beforehand, as
// LoadAll does.
int CProfileKey::LoadHive(TCHAR* hive) {
  if (hive) *hive = 0;
  TCHAR folder[MAX_PATH];
  BYTE* data = nullptr;
  DWORD type = 0, size = 0;
  if (!QueryValue(TEXT("ProfileImagePath"), &data, &type, &size)) return 0;
  if (type == REG_SZ) {
    TStrCopyBounded(folder, MAX_PATH, reinterpret_cast<const TCHAR*>(data));
  } else if (type == REG_EXPAND_SZ) {
    TStrCopyBounded(folder, MAX_PATH, reinterpret_cast<const TCHAR*>(data));
    ExpandInPlace(folder, MAX_PATH);
  } else {
    return 0;
  }
  TCHAR file[MAX_PATH];
  const int used = static_cast<int>(_tcslen(folder));
  TStrCopyBounded(file, MAX_PATH, folder);
  TStrCopyBounded(file + used, MAX_PATH - used,
                  used > 0 && folder[used - 1] == '\\' ? TEXT("ntuser.dat") : TEXT("\\ntuser.dat"));
  const TCHAR* path = GetPath();
  if (!path || !*path) return 0;
#ifdef UNICODE
  const TCHAR* slash = std::wcsrchr(path, L'\\');
#else
  // In double-byte code pages a trail byte can equal the backslash, so a plain byte search could
  // cut a character in half.
  const char* slash = StrRChrDbcs(path, '\\', -1);
#endif
  const TCHAR* name = slash ? slash + 1 : path;
  if (!*name) return 0;
  // Filled before the load is tried, so only the return value tells whether the hive was loaded.
  if (hive) TStrCopyBounded(hive, MAX_PATH, name);
  if (RegLoadKey(HKEY_USERS, name, file) != ERROR_SUCCESS) return 0;
  return static_cast<int>(_tcslen(name));
}

// A stored SID that claims more bytes than the value holds is refused before the account lookup.
// The name lives in this object and is overwritten by the next call.
const TCHAR* CProfileKey::GetUserName() {
  BYTE* sid = nullptr;
  DWORD size = 0;
  if (!GetBinary(TEXT("Sid"), &sid, &size) || !IsValidSid(sid) || GetLengthSid(sid) > size) return nullptr;
  DWORD name_size = MAX_PATH, domain_size = 256;
  TCHAR domain[256];
  SID_NAME_USE use;
  if (!LookupAccountSid(nullptr, sid, account_, &name_size, domain, &domain_size, &use)) return nullptr;
  return account_;
}

CUserHives::CUserHives(int mode, int unused) : mode_(mode), unused_(unused) {
  Attach(HKEY_USERS);
  // Every nonzero mode loads, but the destructor unloads for mode 1 only.
  if (mode_ != 0) LoadAll();
}

CUserHives::~CUserHives() {
  if (mode_ == 1) UnloadAll();
  Detach();  // HKEY_USERS is never closed
}

// Returns how many hives this call added. Profiles that cannot be opened or loaded are skipped
// without ending the loop.
int CUserHives::LoadAll() {
  if (CommonGlobals.OsVersionGlobals.Kind9x) return 0;
  if (!loaded_.GetHandle() && !loaded_.Alloc(1024, GMEM_MOVEABLE, 1024)) return 0;
  CProfileListKey profiles;
  if (!profiles.GetKey()) return 0;
  if (!EnablePrivilege(SE_RESTORE_NAME, 1)) return 0;
  int count = 0;
  std::vector<tstring> names;
  for (const TCHAR* name = profiles.FirstSubKey(); name; name = profiles.NextSubKey()) names.push_back(name);
  for (const tstring& name : names) {
    HKEY present;
    if (RegOpenKeyEx(HKEY_USERS, name.c_str(), 0, KEY_READ, &present) == ERROR_SUCCESS) {
      base::Key(present).reset();  // a logged-on user: the hive is there already
      continue;
    }
    CProfileKey profile;
    TCHAR hive[MAX_PATH];
    if (!profile.Open(KEY_READ, profiles.GetKey(), name.c_str()) || !profile.LoadHive(hive)) continue;
    // The terminating zero is stored too, because UnloadAll steps from name to name by it.
    if (loaded_.AppendString(hive, 1)) ++count;
  }
  EnablePrivilege(SE_RESTORE_NAME, 0);
  return count;
}

void CUserHives::UnloadAll() {
  if (CommonGlobals.OsVersionGlobals.Kind9x || !loaded_.GetHandle() || loaded_.GetPos() == 0) return;
  if (!EnablePrivilege(SE_RESTORE_NAME, 1)) return;
  const TCHAR* list = reinterpret_cast<const TCHAR*>(loaded_.GetAddress());
  // The position counts bytes, the pointer characters: a 28-character SID with its zero takes 58
  // bytes in UTF-16, and the next name starts at character 29.
  const TCHAR* end = list + loaded_.GetPos() / sizeof(TCHAR);
  for (const TCHAR* hive = list; hive < end && *hive; hive += _tcslen(hive) + 1) RegUnLoadKey(HKEY_USERS, hive);
  // Rewinding makes a second call, such as the destructor's, do nothing and lets LoadAll fill the
  // list afresh.
  loaded_.SetPos(0);
  EnablePrivilege(SE_RESTORE_NAME, 0);
}

namespace {

// The root outranks the printer: for a non-administrator, a product-wide value in HKLM wins over a
// per-printer one in HKCU. An unknown administrator state (-1) counts as not being one.
DWORD Policy(const TCHAR* printer, const TCHAR* name, DWORD default_value) {
  const bool admin = IsUserAdmin() > 0;
  HKEY first = admin ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  HKEY second = admin ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const bool per_printer = printer && *printer;
  DWORD value = default_value;
  for (HKEY root : {first, second}) {
    if (per_printer && ReadPrinterCustomDword(root, printer, name, default_value, &value)) return value;
    if (ReadProductCustomDword(root, name, default_value, &value)) return value;
  }
  return default_value;
}

}  // namespace

DWORD GetPolicyDword(const TCHAR* printer, const TCHAR* name, DWORD default_value) {
  return Policy(printer, name, default_value);
}

DWORD GetProductPolicyDword(const TCHAR* name, DWORD default_value) { return Policy(nullptr, name, default_value); }

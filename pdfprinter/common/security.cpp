/*
 * Switches single privileges in the current token and builds security attributes that grant full
 * access to the system, the process's user and, if asked, administrators. The CNullDacl
 * constructor collects the account identifiers, then fills the access list, then the descriptor; a
 * failed step leaves valid_ at 0, so Get returns null. The attributes point into the object, which
 * must outlive their use.
 */
#include "common/security.h"

#include <cstdlib>
#include <vector>
#include "base/handle.h"
#include "common/globals.h"

int EnablePrivilege(const TCHAR* name, int on) {
  if (CommonGlobals.OsVersionGlobals.Kind9x) return 1;
  LUID luid;
  if (!LookupPrivilegeValue(nullptr, name, &luid)) return 0;
  HANDLE opened = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, FALSE, &opened) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened))
    return 0;
  base::Handle token(opened);
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Luid = luid;
  tp.Privileges[0].Attributes = on ? SE_PRIVILEGE_ENABLED : 0;
  const BOOL ok = AdjustTokenPrivileges(token.get(), FALSE, &tp, 0, nullptr, nullptr);
  // The call also succeeds when the token lacks the privilege and then sets
  // ERROR_NOT_ALL_ASSIGNED, so the error is read at once, before another call can change it.
  const DWORD error = GetLastError();
  return ok && error == ERROR_SUCCESS ? 1 : 0;
}

CNullDacl::CNullDacl(int with_administrators) {
  if (CommonGlobals.OsVersionGlobals.Kind9x) return;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system_);
  if (with_administrators)
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                             &admins_);
  HANDLE opened = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
    base::Handle token(opened);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size ? size : 1);
    if (size && GetTokenInformation(token.get(), TokenUser, info.data(), size, &size)) {
      PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
      const DWORD length = GetLengthSid(sid);
      // The identifier lies inside info, which ends with this block, so it is copied.
      user_ = std::malloc(length);
      if (user_) CopySid(length, user_, sid);
    }
  }
  if (!system_ || (with_administrators && !admins_) || !user_) return;
  const DWORD aces = admins_ ? 3 : 2;
  // The entry struct already counts the first DWORD of its identifier, so that is subtracted. With
  // identifiers of 12, 16 and 28 bytes: 8 + 3 * 8 + 12 + 16 + 28 = 88.
  const DWORD acl_size = sizeof(ACL) + aces * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(system_) +
                         (admins_ ? GetLengthSid(admins_) : 0) + GetLengthSid(user_);
  acl_ = static_cast<PACL>(std::malloc(acl_size));
  if (!acl_ || !InitializeAcl(acl_, acl_size, ACL_REVISION) ||
      !AddAccessAllowedAce(acl_, ACL_REVISION, GENERIC_ALL, system_) ||
      (admins_ && !AddAccessAllowedAce(acl_, ACL_REVISION, GENERIC_ALL, admins_)) ||
      !AddAccessAllowedAce(acl_, ACL_REVISION, GENERIC_ALL, user_))
    return;
  if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl_, FALSE))
    return;
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = TRUE;
  valid_ = 1;
}

CNullDacl::~CNullDacl() {
  // Memory from malloc goes to free, identifiers from AllocateAndInitializeSid to FreeSid.
  std::free(acl_);
  std::free(user_);
  if (system_) FreeSid(system_);
  if (admins_) FreeSid(admins_);
}

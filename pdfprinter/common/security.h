// Rights of this process and of the kernel objects it makes: privileges of its token and the access
// list of objects shared with the session's user.
#pragma once

#include <windows.h>

int EnablePrivilege(const TCHAR* name, int on);

// Security attributes for kernel objects that the system, administrators and the session's user
// may use, also from other processes of that user (the spooler-side clients among them).
// Without administrators (0), only the system and the user: the form of the dispatcher's pipe.
class CNullDacl {
 public:
  explicit CNullDacl(int with_administrators = 1);
  ~CNullDacl();
  CNullDacl(const CNullDacl&) = delete;
  CNullDacl& operator=(const CNullDacl&) = delete;
  SECURITY_ATTRIBUTES* Get() { return valid_ ? &attributes_ : nullptr; }
  PACL GetAcl() const { return acl_; }

 private:
  int valid_ = 0;
  SECURITY_ATTRIBUTES attributes_{};
  SECURITY_DESCRIPTOR descriptor_{};
  PACL acl_ = nullptr;
  PSID user_ = nullptr;
  PSID system_ = nullptr;
  PSID admins_ = nullptr;
};

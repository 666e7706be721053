// Test helper: who a kernel object's access list lets in. The SIDs of its entries as text, in
// their order; "(denied)" for an entry that refuses, "(none)" when the object has no list at all
// (everybody may use it). Empty when the list cannot be read.
#pragma once

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "base/handle.h"

inline std::vector<std::string> AllowedSids(HANDLE object) {
  std::vector<std::string> sids;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr, &sd) !=
      ERROR_SUCCESS)
    return sids;
  const base::Local owned_sd(sd);
  if (!acl) sids.push_back("(none)");
  for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    char* text = nullptr;
    if (!GetAce(acl, i, reinterpret_cast<void**>(&ace))) continue;
    if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
      sids.push_back("(denied)");
    } else if (ConvertSidToStringSidA(&ace->SidStart, &text)) {
      const base::Local owned_text(text);
      sids.push_back(text);
    }
  }
  return sids;
}

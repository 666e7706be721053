// The current user's hive, SIDs, the administrator test, kernel key names and policy order.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <cstdlib>
#include <string>

#include "common/globals.h"
#include "common/identity.h"
#include "common/registry.h"

namespace {

TEST(Identity, HiveSidsAndKeyNames) {
  const std::string hive = GetCurrentUserHiveName();
  ASSERT_FALSE(hive.empty());
  EXPECT_EQ(IsDefaultUserHive(), 0);
  // The marker that found the hive is gone again.
  EXPECT_EQ(CProductRegistryKey(0).ValueExists("Sid"), 0);
  PSID sid = GetCurrentUserSid();
  ASSERT_NE(sid, nullptr);
  char* text = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidA(sid, &text));
  EXPECT_EQ(hive, text);
  LocalFree(text);
  std::free(sid);
  EXPECT_EQ(GetCurrentSid("qf-no-such-account"), nullptr);
  EXPECT_GE(IsUserAdmin(), 0);

  struct Case {
    HKEY root;
    const char* path;
    const char* name;
  } cases[] = {{HKEY_CURRENT_USER, "Software", "HKCU\\Software"},
               {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.txt", "HKCR\\.txt"},
               {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft", "HKLM\\SOFTWARE\\Microsoft"}};
  for (const Case& c : cases) {
    HKEY key;
    if (RegOpenKeyExA(c.root, c.path, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    char name[512];
    EXPECT_NE(GetRegistryKeyName(key, name, sizeof name), 0) << c.path;
    EXPECT_STRCASEEQ(name, c.name);
    RegCloseKey(key);
  }
}

TEST(Identity, PoliciesFollowTheAdministratorOrder) {
  const char path[] = "Software\\Tavrin Software\\Quillforge2\\Tavriners\\QfPolicy\\CustomSettings";
  CRegistryKey user, machine, user_product;
  ASSERT_EQ(user.Create(HKEY_CURRENT_USER, path), 1);
  ASSERT_EQ(machine.Create(HKEY_LOCAL_MACHINE, path), 1);
  ASSERT_EQ(user_product.Create(HKEY_CURRENT_USER, "Software\\Tavrin Software\\Quillforge2\\CustomSettings"), 1);
  user.SetDword("NoSendButton", 1);
  machine.SetDword("NoSendButton", 2);
  user_product.SetDword("NoHelpButton", 5);
  struct Case {
    int admin;
    const char* printer;
    const char* name;
    DWORD expected;
  } cases[] = {{1, "QfPolicy", "NoSendButton", 1}, {0, "QfPolicy", "NoSendButton", 2},
               {0, "QfPolicy", "NoHelpButton", 5}, {0, "", "NoSendButton", 9},
               {1, "Other", "NoHelpButton", 5},    {0, "QfPolicy", "NoPrintButton", 9}};
  for (const Case& c : cases) {
    SetUserAdminForTests(c.admin);
    EXPECT_EQ(GetPolicyDword(c.printer, c.name, 9), c.expected) << c.admin << c.printer << c.name;
  }
  EXPECT_EQ(GetProductPolicyDword("NoHelpButton", 9), 5u);
  SetUserAdminForTests(-2);
  user.CloseEx(1);
  machine.CloseEx(1);
  user_product.CloseEx(1);
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tavrin Software\\Quillforge2\\Tavriners\\QfPolicy");
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tavrin Software\\Quillforge2\\Tavriners\\QfPolicy");
}

}  // namespace

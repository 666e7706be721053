// The current user's hive, SIDs, the administrator test, kernel key names and policy order.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/identity.h"
#include "common/keyname.h"
#include "common/security.h"
#include "common/registry_tree.h"
#include "common/system_names.h"
#include "common/registry.h"
#include "tests/temp_folder.h"
#include "tests/windows_host.h"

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

  struct Case {
    HKEY root;
    const char* path;
    const char* name;
  } cases[] = {{HKEY_CURRENT_USER, "Software", "HKCU\\Software"},
               {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\txtfile", "HKCR\\txtfile"},
               // A 32-bit program on 64-bit Windows opens the redirected machine software key.
               {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft",
                test::windows_64bit() ? "HKLM\\SOFTWARE\\Wow6432Node\\Microsoft" : "HKLM\\SOFTWARE\\Microsoft"}};
  for (const Case& c : cases) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(c.root, c.path, 0, KEY_READ, &key), ERROR_SUCCESS) << c.path;
    char name[512];
    EXPECT_NE(GetRegistryKeyName(key, name, sizeof name), 0) << c.path;
    EXPECT_STRCASEEQ(name, c.name);
    RegCloseKey(key);
  }
}

// The administrator test reads the groups of the thread's token, else the process's, and counts the
// Administrators group whatever its attributes.
TEST(Identity, AdministratorByTheTokensGroups) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &admins));
  // The prefix's user is an administrator with the group enabled: the system's own membership
  // test says so too.
  BOOL member = FALSE;
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
  EXPECT_TRUE(member);
  EXPECT_EQ(IsUserAdmin(), 1);

  // A thread impersonating a token in which the group only denies: the system's test says no,
  // the administrator test still yes, as a filtered administrator's token is counted.
  HANDLE process = nullptr, restricted = nullptr, impersonation = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &process));
  SID_AND_ATTRIBUTES disabled = {admins, 0};
  ASSERT_TRUE(CreateRestrictedToken(process, 0, 1, &disabled, 0, nullptr, 0, nullptr, &restricted));
  ASSERT_TRUE(DuplicateToken(restricted, SecurityImpersonation, &impersonation));
  ASSERT_TRUE(CheckTokenMembership(impersonation, admins, &member));
  EXPECT_FALSE(member);
  ASSERT_TRUE(SetThreadToken(nullptr, impersonation));
  EXPECT_EQ(IsUserAdmin(), 1);
  RevertToSelf();
  for (HANDLE h : {impersonation, restricted, process}) CloseHandle(h);
  FreeSid(admins);
}

// The hive lookup marks the product key of HKEY_CURRENT_USER; other programs of the product may
// look for their hive at the same moment and overwrite or delete that mark.
TEST(Identity, HiveFoundWhileOtherProcessesLookForTheirs) {
  if (std::getenv("QF_HIVE_RACE_CHILD")) {
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, "QfHiveRaceGo");
    HANDLE ready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, "QfHiveRaceReady");
    ASSERT_NE(go, nullptr);
    ASSERT_NE(ready, nullptr);
    ASSERT_TRUE(ReleaseSemaphore(ready, 1, nullptr));
    CloseHandle(ready);
    ASSERT_EQ(WaitForSingleObject(go, 60000), WAIT_OBJECT_0);
    CloseHandle(go);
    EXPECT_STRNE(GetCurrentUserHiveName(), "");
    return;
  }
  constexpr int kChildren = 6;
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "QfHiveRaceGo");
  HANDLE ready = CreateSemaphoreA(nullptr, 0, kChildren, "QfHiveRaceReady");
  ASSERT_NE(go, nullptr);
  ASSERT_NE(ready, nullptr);
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string command = std::string("\"") + exe + "\" --gtest_filter=Identity.HiveFoundWhileOtherProcessesLookForTheirs";
  SetEnvironmentVariableA("QF_HIVE_RACE_CHILD", "1");
  std::vector<PROCESS_INFORMATION> children;
  for (int i = 0; i < kChildren; ++i) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    children.push_back(info);
  }
  SetEnvironmentVariableA("QF_HIVE_RACE_CHILD", nullptr);
  // Released together only once every child waits at the start line, however late each started.
  for (int i = 0; i < kChildren; ++i) ASSERT_EQ(WaitForSingleObject(ready, 120000), WAIT_OBJECT_0) << i;
  SetEvent(go);
  for (const PROCESS_INFORMATION& info : children) {
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 120000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  CloseHandle(go);
  CloseHandle(ready);
  EXPECT_EQ(CProductRegistryKey(0).ValueExists("Sid"), 0);
}

// The same disturbances, one at a time and in a known order: a mark another program overwrote or
// deleted is set again and found; a mark still in place but not found ends the lookup at once.
TEST(Identity, HiveLookupTriesAgainOnlyWhenItsMarkWasDisturbed) {
  const std::string hive = GetCurrentUserHiveName();
  ASSERT_FALSE(hive.empty());
  enum Disturbance { kNone, kOverwrite, kDelete, kHide };
  struct Case {
    const char* what;
    Disturbance first;  // done to the first attempt's mark
    int attempts;
    bool found;
  } cases[] = {{"undisturbed", kNone, 1, true},
               {"overwritten", kOverwrite, 2, true},
               {"deleted", kDelete, 2, true},
               {"left in place, not found", kHide, 1, false}};
  static Disturbance disturbance;
  static std::vector<DWORD> marks;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disturbance = c.first;
    marks.clear();
    SetHiveMarkHookForTests([](int attempt, DWORD marker) {
      marks.push_back(marker);
      if (attempt > 0) return 0;
      CProductRegistryKey product(1);
      if (disturbance == kOverwrite) product.SetDword("Sid", marker ^ 0x5A5A5A5A);
      if (disturbance == kDelete) product.DeleteValue("Sid");
      return disturbance == kHide ? 1 : 0;
    });
    const std::string found = GetCurrentUserHiveName();
    SetHiveMarkHookForTests(nullptr);
    EXPECT_EQ(static_cast<int>(marks.size()), c.attempts);
    EXPECT_EQ(found, c.found ? hive : std::string());
    // Found: the mark is gone again. Not found: the mark is the lookup's own, still in place.
    CProductRegistryKey product(1);
    EXPECT_EQ(product.ValueExists("Sid"), c.found ? 0 : 1);
    if (!c.found) {
      EXPECT_EQ(product.GetDword("Sid", 0), marks.back());
      product.DeleteValue("Sid");
    }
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

// Profiles of users who are not logged on: a hive file saved from a key of this user and a
// profile-list entry that points at its folder, as the system keeps them.
class Hives : public ::testing::Test {
 protected:
  static constexpr const char* kSid = "S-1-5-21-1111-2222-3333-4242";
  static constexpr const char* kList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

  void SetUp() override {
    CRegistryKey source;
    ASSERT_EQ(source.Create(HKEY_CURRENT_USER, "Software\\QfHiveSource"), 1);
    source.SetDword("Marker", 4242);
    ASSERT_EQ(EnablePrivilege(SE_BACKUP_NAME, 1), 1);
    const std::string file = folder.path() + "\\ntuser.dat";
    ASSERT_EQ(RegSaveKeyA(source.GetKey(), file.c_str(), nullptr), ERROR_SUCCESS);
    EnablePrivilege(SE_BACKUP_NAME, 0);
    source.CloseEx(1);
    SetEnvironmentVariableA("QF_HIVE_TEST", folder.path().c_str());
  }
  void TearDown() override {
    RegUnLoadKeyA(HKEY_USERS, kSid);
    CRegistryKey list;
    if (list.Open(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, kList)) {
      DeleteRegistryTree(list.GetKey(), kSid);
      DeleteRegistryTree(list.GetKey(), "S-1-5-21-1111-2222-3333-4343");
    }
  }
  // A profile-list entry; type 0 leaves the folder value out.
  void AddProfile(const char* sid, DWORD type, const std::string& folder_value) {
    CRegistryKey entry;
    ASSERT_EQ(entry.CreateF(HKEY_LOCAL_MACHINE, "%s\\%s", kList, sid), 1);
    if (type) entry.SetString("ProfileImagePath", folder_value.c_str(), type);
  }
  static bool HiveLoaded() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_USERS, kSid, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD value = 0, size = 4;
    RegQueryValueExA(key, "Marker", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return value == 4242;
  }
  test::TempFolder folder;
};

TEST_F(Hives, ProfileKeysLoadTheirHiveFromTheProfileFolder) {
  struct Case {
    DWORD type;
    std::string value;
    int loads;
  } cases[] = {
      {REG_EXPAND_SZ, "%QF_HIVE_TEST%", 1},  // expanded before ntuser.dat is appended
      {REG_SZ, folder.path() + "\\", 1},
      {REG_SZ, folder.path() + "\\missing", 0},
      {REG_BINARY, "x", 0},
      {0, "", 0},
  };
  for (const Case& c : cases) {
    AddProfile(kSid, c.type, c.value);
    CProfileKey profile;
    ASSERT_EQ(profile.OpenReadF(HKEY_LOCAL_MACHINE, "%s\\%s", kList, kSid), 1);
    EnablePrivilege(SE_RESTORE_NAME, 1);
    char hive[MAX_PATH] = "stale";
    EXPECT_EQ(profile.LoadHive(hive), c.loads ? static_cast<int>(std::strlen(kSid)) : 0) << c.value;
    EXPECT_EQ(HiveLoaded(), c.loads == 1) << c.value;
    if (c.loads) {
      EXPECT_STREQ(hive, kSid);
    }
    RegUnLoadKeyA(HKEY_USERS, kSid);
    EnablePrivilege(SE_RESTORE_NAME, 0);
    TearDown();
  }
  EXPECT_EQ(CProfileKey().LoadHive(nullptr), 0);  // no key
}

TEST_F(Hives, ProfileKeysNameTheirAccount) {
  PSID sid = GetCurrentUserSid();
  ASSERT_NE(sid, nullptr);
  char user[257];
  DWORD size = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &size));
  struct Case {
    std::string sid;  // empty: no Sid value
    const char* name;
  } cases[] = {
      {std::string(static_cast<const char*>(sid), GetLengthSid(sid)), user},
      {std::string("\x01\x05\x00", 3), nullptr},  // cut short
      {"", nullptr},
  };
  for (const Case& c : cases) {
    AddProfile(kSid, REG_SZ, folder.path());
    CProfileKey profile;
    ASSERT_EQ(profile.OpenWriteF(HKEY_LOCAL_MACHINE, "%s\\%s", kList, kSid), 1);
    if (!c.sid.empty()) profile.SetBinary("Sid", c.sid.data(), static_cast<DWORD>(c.sid.size()));
    const char* name = profile.GetUserName();
    if (c.name) {
      ASSERT_NE(name, nullptr);
      EXPECT_STRCASEEQ(name, c.name);
    } else {
      EXPECT_EQ(name, nullptr);
    }
    TearDown();
  }
  std::free(sid);
}

TEST_F(Hives, UserHivesLoadWhatIsMissingAndUnloadOnlyThat) {
  AddProfile(kSid, REG_EXPAND_SZ, "%QF_HIVE_TEST%");
  AddProfile("S-1-5-21-1111-2222-3333-4343", REG_SZ, folder.path() + "\\nowhere");  // skipped
  const std::string own_hive = GetCurrentUserHiveName();
  {
    CUserHives attached(0);
    EXPECT_EQ(attached.GetKey(), HKEY_USERS);
    EXPECT_FALSE(HiveLoaded());
    EXPECT_EQ(attached.SubKeyExists(own_hive.c_str()), 1);
  }
  {
    CUserHives hives(1);
    EXPECT_TRUE(HiveLoaded());
    // The logged-on user's hive was there already and is not in the list.
    const CGlobalMem& list = hives.GetLoadedHives();
    ASSERT_EQ(list.GetPos(), std::strlen(kSid) + 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(list.GetAddress()), kSid);
    EXPECT_EQ(hives.LoadAll(), 0);  // loaded now: nothing more to do
  }
  EXPECT_FALSE(HiveLoaded());
  CRegistryKey own;  // HKEY_USERS was never closed
  EXPECT_EQ(own.Open(KEY_READ, HKEY_USERS, own_hive.c_str()), 1);

  // Windows 9x has no hives to load.
  const OsVersionInfo saved = CommonGlobals.OsVersionGlobals;
  CommonGlobals.OsVersionGlobals.Kind9x = 2;
  {
    CUserHives hives(1);
    EXPECT_FALSE(HiveLoaded());
  }
  CommonGlobals.OsVersionGlobals = saved;
}

}  // namespace

// Terminal services in both builds: the real library under Wine (which has no remote sessions and
// a stopped TermService), presence per Windows family, and the session, client, process and
// install-mode questions answered by a fake behind the one seam.
#include <gtest/gtest.h>
#include <tchar.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/identity.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/wtsapi.h"
#include "qfx_ids.h"

namespace {

// ---- The fake terminal server. ----
struct FakeServer {
  bool query_works = true;
  DWORD session = 3;
  tstring client = TEXT("PHARMACY-7");
  tstring initial_program;
  bool enumerate_works = true;
  std::vector<std::pair<tstring, PSID>> processes;
  int metric_calls = 0;
  int remote = 1;
  int allocations = 0;
} g_fake;

BOOL WINAPI FakeQuery(HANDLE, DWORD session, WTS_INFO_CLASS what, LPTSTR* buffer, DWORD* bytes) {
  if (!g_fake.query_works || session != WTS_CURRENT_SESSION) return FALSE;
  if (what == WTSSessionId) {
    auto* id = static_cast<DWORD*>(std::malloc(sizeof(DWORD)));
    *id = g_fake.session;
    *buffer = reinterpret_cast<LPTSTR>(id);
    *bytes = sizeof(DWORD);
  } else {
    const tstring& text = what == WTSClientName ? g_fake.client : g_fake.initial_program;
    *bytes = static_cast<DWORD>((text.size() + 1) * sizeof(TCHAR));
    *buffer = static_cast<LPTSTR>(std::malloc(*bytes));
    std::memcpy(*buffer, text.c_str(), *bytes);
  }
  ++g_fake.allocations;
  return TRUE;
}

BOOL WINAPI FakeEnumerate(HANDLE, DWORD, DWORD version, PWTS_PROCESS_INFO* list, DWORD* count) {
  if (!g_fake.enumerate_works || version != 1) return FALSE;
  auto* items = static_cast<WTS_PROCESS_INFO*>(std::calloc(g_fake.processes.size() + 1, sizeof(WTS_PROCESS_INFO)));
  for (size_t i = 0; i < g_fake.processes.size(); ++i) {
    items[i].SessionId = static_cast<DWORD>(i);
    items[i].ProcessId = 100 + static_cast<DWORD>(i);
    items[i].pProcessName = const_cast<LPTSTR>(g_fake.processes[i].first.c_str());
    items[i].pUserSid = g_fake.processes[i].second;
  }
  *list = items;
  *count = static_cast<DWORD>(g_fake.processes.size());
  ++g_fake.allocations;
  return TRUE;
}

void WINAPI FakeFree(void* memory) {
  std::free(memory);
  --g_fake.allocations;
}

int WINAPI FakeMetrics(int index) {
  ++g_fake.metric_calls;
  return index == SM_REMOTESESSION ? g_fake.remote : 0;
}

// Keeps the Windows version kinds and the ProductSuite value as they were.
class TerminalServices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  void SetUp() override {
    saved_version_ = CommonGlobals.OsVersionGlobals;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, TEXT("System\\CurrentControlSet\\Control\\ProductOptions"), 0,
                             nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &options_, nullptr),
              ERROR_SUCCESS);
    DWORD type = 0, size = sizeof suite_;
    had_suite_ = RegQueryValueEx(options_, TEXT("ProductSuite"), nullptr, &type, suite_, &size) == ERROR_SUCCESS;
    suite_size_ = size;
    g_fake = FakeServer();
  }
  void TearDown() override {
    SetWtsCallsForTests(nullptr);
    CommonGlobals.OsVersionGlobals = saved_version_;
    if (had_suite_) {
      RegSetValueEx(options_, TEXT("ProductSuite"), 0, REG_MULTI_SZ, suite_, suite_size_);
    } else {
      RegDeleteValue(options_, TEXT("ProductSuite"));
    }
    RegCloseKey(options_);
    EXPECT_EQ(g_fake.allocations, 0);  // every answer freed
  }
  void Family(int kind9x, int kindnt, WORD major, WORD service_pack) {
    OsVersionInfo& v = CommonGlobals.OsVersionGlobals;
    v.Kind9x = kind9x;
    v.KindNt = kindnt;
    v.Major = major;
    v.ServicePackMajor = service_pack;
  }
  void Suite(const TCHAR* multi, size_t chars) {
    RegSetValueEx(options_, TEXT("ProductSuite"), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi),
                  static_cast<DWORD>(chars * sizeof(TCHAR)));
  }
  // An NT 4 terminal server: the product suite names it.
  void Nt4TerminalServer() {
    Family(0, 1, 4, 6);
    Suite(TEXT("Enterprise\0terminal server\0"), 28);
  }
  void UseFake() {
    calls_.EnumerateProcesses = FakeEnumerate;
    calls_.FreeMemory = FakeFree;
    calls_.QuerySessionInformation = FakeQuery;
    calls_.GetSystemMetrics = FakeMetrics;
    SetWtsCallsForTests(&calls_);
  }

  OsVersionInfo saved_version_;
  HKEY options_ = nullptr;
  bool had_suite_ = false;
  BYTE suite_[1024];
  DWORD suite_size_ = 0;
  WtsCalls calls_;
  MsgBoxRecorder boxes;
};

TEST_F(TerminalServices, TheRealLibraryUnderWine) {
  TCHAR before[MAX_PATH], after[MAX_PATH];
  GetCurrentDirectory(MAX_PATH, before);
  CWtsApi api;
  GetCurrentDirectory(MAX_PATH, after);
  EXPECT_STREQ(after, before);
  EXPECT_EQ(api.IsLoaded(), 1);
  EXPECT_NE(api.Calls().EnumerateProcesses, nullptr);
  EXPECT_NE(api.Calls().FreeMemory, nullptr);
  EXPECT_NE(api.Calls().QuerySessionInformation, nullptr);
  // Wine's TermService is stopped: no terminal services, so the session stays unread.
  EXPECT_EQ(IsTermServiceRunning(), 0);
  EXPECT_EQ(IsTerminalServer(), 0);
  EXPECT_EQ(api.GetSessionId(), CWtsApi::kNoSession);
  EXPECT_EQ(IsRemoteSession(), 0);
  // Windows XP as the prefix presents itself: Wine's kernel32 answers that the install mode is off
  // and refuses to set it.
  ASSERT_EQ(CommonGlobals.OsVersionGlobals.Major, 5);
  EXPECT_EQ(api.IsInstallMode(), 0);
  EXPECT_EQ(api.SetInstallMode(1), 0);
  EXPECT_EQ(boxes.calls.size(), 0u);
}

TEST_F(TerminalServices, PresencePerWindowsFamily) {
  struct Case {
    int kind9x, kindnt;
    const TCHAR* suite;  // ProductSuite, null for none
    size_t chars;
    int present, suite_lists_it;
  } cases[] = {
      {2, 0, TEXT("Terminal Server\0"), 17, 0, 1},             // Windows 9x never
      {0, 1, TEXT("Enterprise\0Terminal Server\0"), 28, 1, 1},  // NT 4: the product suite
      {0, 1, TEXT("TERMINAL SERVER\0"), 17, 1, 1},
      {0, 1, TEXT("Enterprise\0Terminal\0"), 21, 0, 0},
      {0, 1, nullptr, 0, 0, 0},
      {0, 3, TEXT("Terminal Server\0"), 17, 0, 1},  // XP: the service, stopped under Wine
      {0, 5, TEXT("Terminal Server\0"), 17, 0, 1},
  };
  for (const Case& c : cases) {
    Family(c.kind9x, c.kindnt, 4, 6);
    if (c.suite) {
      Suite(c.suite, c.chars);
    } else {
      RegDeleteValue(options_, TEXT("ProductSuite"));
    }
    EXPECT_EQ(IsTerminalServer(), c.present) << c.kind9x << " " << c.kindnt;
    EXPECT_EQ(ProductSuiteHasTerminalServer(), c.suite_lists_it) << c.kind9x << " " << c.kindnt;
  }
}

TEST_F(TerminalServices, SessionAndClientOfATerminalServer) {
  UseFake();
  Nt4TerminalServer();
  {
    CWtsApi api;
    EXPECT_EQ(api.IsLoaded(), 1);
    EXPECT_EQ(api.GetSessionId(), 3u);
    TCHAR text[64];
    EXPECT_EQ(api.GetClientName(text, 64), 'P');
    EXPECT_STREQ(text, TEXT("PHARMACY-7"));
    EXPECT_EQ(api.GetClientName(text, 5), 'P');
    EXPECT_STREQ(text, TEXT("PHAR"));
    EXPECT_EQ(boxes.calls.size(), 0u);
    g_fake.client.clear();
    EXPECT_EQ(api.GetClientName(text, 64), 0);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].id, static_cast<UINT>(IDS_NO_CLIENT_NAME));
    EXPECT_EQ(api.GetInitialProgram(text, 64), 0);  // empty without a report
    g_fake.initial_program = TEXT("C:\\varo\\varo.exe");
    EXPECT_EQ(api.GetInitialProgram(text, 64), 'C');
    EXPECT_STREQ(text, TEXT("C:\\varo\\varo.exe"));
    EXPECT_EQ(boxes.calls.size(), 1u);
  }
  // Session 0 is a session like any other.
  g_fake.session = 0;
  {
    CWtsApi api;
    EXPECT_EQ(api.GetSessionId(), 0u);
  }
  // A query that fails leaves the object without its library.
  g_fake.query_works = false;
  {
    CWtsApi api;
    EXPECT_EQ(api.IsLoaded(), 0);
    EXPECT_EQ(api.GetSessionId(), CWtsApi::kNoSession);
    EXPECT_EQ(api.IsInstallMode(), -1);
    EXPECT_EQ(api.SetInstallMode(1), 0);
  }
  // Windows XP with TermService stopped: not a terminal server, the session is not asked for.
  g_fake.query_works = true;
  Family(0, 3, 5, 2);
  {
    CWtsApi api;
    EXPECT_EQ(api.IsLoaded(), 1);
    EXPECT_EQ(api.GetSessionId(), CWtsApi::kNoSession);
  }
}

TEST_F(TerminalServices, ProcessesOfTheCurrentUser) {
  UseFake();
  PSID own = GetCurrentUserSid();
  ASSERT_NE(own, nullptr);
  PSID system = nullptr;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
  g_fake.processes = {{TEXT("spoolsv.exe"), system},
                      {TEXT("varo.exe"), system},
                      {TEXT("nosid.exe"), nullptr},
                      {TEXT("Qfxdisp2.EXE"), own},
                      {TEXT("explorer.exe"), own}};
  Family(0, 5, 10, 0);
  CWtsApi api;
  struct Case {
    const TCHAR* path;
    int expected;
  } cases[] = {
      {TEXT("C:\\Program Files\\Quillforge\\qfxdisp2.exe"), 1},
      {TEXT("qfxdisp2.exe"), 1},
      {TEXT("EXPLORER.EXE"), 1},
      {TEXT("C:\\varo\\varo.exe"), 0},  // a process of another user
      {TEXT("nosid.exe"), 0},
      {TEXT("qfxdisp2"), 0},
      {TEXT("notepad.exe"), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(api.IsProcessOfUser(c.path), c.expected) << c.path;
  g_fake.enumerate_works = false;
  EXPECT_EQ(api.IsProcessOfUser(TEXT("explorer.exe")), 0);
  FreeSid(system);
  std::free(own);
}

TEST_F(TerminalServices, InstallModeAndRemoteSessionsPerVersion) {
  UseFake();
  CWtsApi api;
  ASSERT_EQ(api.IsLoaded(), 1);
  struct Case {
    int kind9x, kindnt;
    WORD major, service_pack;
    // Wine's kernel32 has the entries of Windows 2000 and later (install mode off, setting it
    // refused), not those of NT 4.
    int install_mode, set_result;
    int remote;
    int metric_asked;
  } cases[] = {
      {0, 1, 4, 3, -1, 0, 0, 0},   // NT 4 before service pack 4: not asked
      {0, 1, 4, 4, -1, 0, 1, 1},
      {0, 2, 5, 0, 0, 0, 1, 1},
      {0, 3, 5, 2, 0, 0, 1, 1},
      {0, 5, 6, 0, -1, -1, 1, 1},  // Vista: neither asked nor set
      {2, 0, 4, 0, -1, 0, 0, 0},   // Windows 9x
  };
  for (const Case& c : cases) {
    Family(c.kind9x, c.kindnt, c.major, c.service_pack);
    EXPECT_EQ(api.IsInstallMode(), c.install_mode) << c.major;
    EXPECT_EQ(api.SetInstallMode(1), c.set_result) << c.major;
    g_fake.metric_calls = 0;
    EXPECT_EQ(IsRemoteSession(), c.remote) << c.kindnt << " " << c.service_pack;
    EXPECT_EQ(g_fake.metric_calls, c.metric_asked);
  }
}

}  // namespace

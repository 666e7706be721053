// The service wrapper on Wine's real service control manager: test services that the tests
// create, query, stop and delete, and the spooler.
#include <gtest/gtest.h>
#include <tchar.h>
#include <windows.h>

#include <string>

#include "common/globals.h"
#include "common/identity.h"
#include "common/services.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"

namespace {

#ifdef UNICODE
#define SVC(name) TEXT("QfTestSvcW") TEXT(name)
#else
#define SVC(name) TEXT("QfTestSvc") TEXT(name)
#endif

DWORD StateOf(const TCHAR* name) {
  SC_HANDLE manager = OpenSCManager(nullptr, nullptr, GENERIC_READ);
  SC_HANDLE service = manager ? OpenService(manager, name, SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS status{};
  const DWORD state = service && QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return state;
}

void RemoveService(const TCHAR* name) {
  SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = manager ? OpenService(manager, name, SERVICE_ALL_ACCESS) : nullptr;
  if (service) {
    SERVICE_STATUS status{};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    for (int i = 0; i < 50 && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
      Sleep(100);
    DeleteService(service);
    CloseServiceHandle(service);
  }
  if (manager) CloseServiceHandle(manager);
}

class ServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  void SetUp() override {
    for (const TCHAR* name : {SVC("Dep"), SVC("Base"), SVC("Slow")}) RemoveService(name);
  }
  void TearDown() override {
    SetServiceWaitLimitForTests(0);
    SetUserAdminForTests(-1);
    CommonGlobals.OsVersionGlobals.Kind9x = 0;
    for (const TCHAR* name : {SVC("Dep"), SVC("Base"), SVC("Slow")}) RemoveService(name);
  }
  MsgBoxRecorder boxes_;
};

// Services are created, opened, stopped and deleted for real. Wine's manager here cannot start a
// service's process in time (its own spooler times out the same way), so starts are left out.
TEST_F(ServiceTest, ACreatedServiceIsQuotedNeverInteractiveAndDeleted) {
  const tstring bare = TEXT("C:\\Program Files\\Quillforge\\qfxsvc.exe");
  struct Case {
    tstring program;
    tstring stored;
  } cases[] = {
      {bare, TEXT("\"") + bare + TEXT("\"")},
      {TEXT("\"") + bare + TEXT("\" /service"), TEXT("\"") + bare + TEXT("\" /service")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.size());
    CService service(SVC("Base"), 1);
    EXPECT_EQ(service.GetService(), nullptr);
    ASSERT_EQ(service.Create(SVC("Base"), TEXT("Quillforge test service"), c.program.c_str(), nullptr, 1), 1);
    EXPECT_EQ(ServiceExists(SVC("Base")), 1);
    BYTE buffer[8192];
    DWORD needed = 0;
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIG*>(buffer);
    ASSERT_TRUE(QueryServiceConfig(service.GetService(), config, sizeof buffer, &needed));
    EXPECT_EQ(tstring(config->lpBinaryPathName), c.stored);
    EXPECT_EQ(config->dwServiceType, DWORD{SERVICE_WIN32_OWN_PROCESS});
    EXPECT_EQ(config->dwStartType, DWORD{SERVICE_AUTO_START});
    // Creating a service that exists opens it.
    CService again(SVC("Base"), 1);
    EXPECT_EQ(again.Create(SVC("Base"), SVC("Base"), TEXT("C:\\other.exe"), nullptr, 0), 1);
    EXPECT_NE(again.GetService(), nullptr);

    EXPECT_EQ(service.IsRunning(), 0);
    // A service that does not run counts as stopped at once.
    const DWORD before = GetTickCount();
    EXPECT_EQ(service.Stop(), 1);
    EXPECT_LT(GetTickCount() - before, 200u);
    EXPECT_EQ(service.Delete(), 1);
    EXPECT_EQ(service.GetService(), nullptr);
    EXPECT_EQ(service.Delete(), 0);
    again.Open(SVC("Base"), 0);
    EXPECT_EQ(ServiceExists(SVC("Base")), 0);
    RemoveService(SVC("Base"));
  }
  EXPECT_TRUE(boxes_.calls.empty());
}

TEST_F(ServiceTest, OnlyActiveDependentsAreListed) {
  CService base(SVC("Base"), 1);
  ASSERT_EQ(base.Create(SVC("Base"), SVC("Base"), TEXT("C:\\qfbase.exe"), nullptr, 0), 1);
  const TCHAR depends[] = SVC("Base") TEXT("\0");
  CService dependent(SVC("Dep"), 1);
  ASSERT_EQ(dependent.Create(SVC("Dep"), SVC("Dep"), TEXT("C:\\qfdep.exe"), depends, 0), 1);
  ASSERT_EQ(base.EnumDependents(), 1);
  EXPECT_EQ(base.GetDependentCount(), 0u);
  // Stopping all of a stopped service stops nothing and succeeds.
  EXPECT_EQ(base.StopAll(), 1);
  EXPECT_TRUE(boxes_.calls.empty());
}

TEST_F(ServiceTest, AStoppedDependentIsSkipped) {
  CService base(SVC("Base"), 1);
  ENUM_SERVICE_STATUS record{};
  TCHAR missing[] = SVC("NoSuchService");
  record.lpServiceName = missing;
  record.ServiceStatus.dwCurrentState = SERVICE_STOPPED;
  EXPECT_EQ(base.StopDependent(&record), 1);
  EXPECT_TRUE(boxes_.calls.empty());
  // A running one is opened, and one that cannot be opened is reported.
  record.ServiceStatus.dwCurrentState = SERVICE_RUNNING;
  EXPECT_EQ(base.StopDependent(&record), 0);
  ASSERT_EQ(boxes_.calls.size(), 1u);
  EXPECT_EQ(boxes_.calls[0].inserts.at(0), tstring(TEXT("OpenService")));
}

TEST_F(ServiceTest, AWaitForAStateThatDoesNotComeEndsWithTheTimeOutMessage) {
  CService service(SVC("Slow"), 1);
  ASSERT_EQ(service.Create(SVC("Slow"), SVC("Slow"), TEXT("C:\\qfslow.exe"), nullptr, 0), 1);
  SetServiceWaitLimitForTests(1000);
  const DWORD before = GetTickCount();
  EXPECT_EQ(service.WaitState(SERVICE_RUNNING), 0);
  const DWORD took = GetTickCount() - before;
  EXPECT_GE(took, 1000u);
  EXPECT_LT(took, 3000u);
  ASSERT_EQ(boxes_.calls.size(), 1u);
  EXPECT_EQ(boxes_.calls[0].id, UINT(IDS_CALL_FAILED));
  EXPECT_EQ(boxes_.calls[0].inserts.at(0), tstring(TEXT("WaitService")));
  EXPECT_EQ(boxes_.calls[0].inserts.at(1), tstring(TEXT("--timed out waiting for service")));
  // The state it is in ends the wait at once.
  boxes_.calls.clear();
  EXPECT_EQ(service.WaitState(SERVICE_STOPPED), 1);
  EXPECT_TRUE(boxes_.calls.empty());
  CService none;
  EXPECT_EQ(none.WaitState(SERVICE_STOPPED), 0);
}

// Wine's spooler service changes its state on its own here (it is started on demand and its start
// times out), so whether it runs is not compared; what must not touch it is checked by time.
TEST_F(ServiceTest, TheSpoolerQuestions) {
  ASSERT_NE(StateOf(TEXT("spooler")), 0u);
  EXPECT_EQ(ServiceExists(TEXT("spooler")), 1);
  EXPECT_EQ(ServiceExists(SVC("NoSuchService")), 0);
  // A user who is no administrator leaves the spooler alone: no stop, no start, no wait.
  SetUserAdminForTests(0);
  DWORD start = GetTickCount();
  EXPECT_EQ(RestartSpooler(), 0);
  EXPECT_LT(GetTickCount() - start, 200u);

  // Windows 9x has no service manager: the spooler counts as running, nothing else works.
  CommonGlobals.OsVersionGlobals.Kind9x = 2;
  start = GetTickCount();
  EXPECT_EQ(IsSpoolerRunning(), 1);
  EXPECT_EQ(RestartSpooler(), 1);
  EXPECT_LT(GetTickCount() - start, 200u);
  EXPECT_EQ(ServiceExists(TEXT("spooler")), 0);
  CService none(TEXT("spooler"), 0);
  EXPECT_EQ(none.GetManager(), nullptr);
  EXPECT_EQ(none.IsRunning(), 0);
  EXPECT_TRUE(boxes_.calls.empty());
}

}  // namespace

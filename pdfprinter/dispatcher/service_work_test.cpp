// The dispatcher's service driven by a test host in place of the service manager: the host runs
// the service's control loop on a thread of its own, as the manager's service thread would. The
// running service takes a job over its pipe and hands it to the handler library; a stop ends its
// window, its pipe and its threads, and the pipe answers no more. (Under Wine with emulated 32-bit
// programs the manager gives up on a program started on demand before it reaches the dispatcher
// call, so the manager itself is left out here.) A second start while one runs ends at once. With
// the product's handler library in the driver folder the running service converts a printed job
// into its PDF, which stays in service_pdfs for the host check (pdfinfo, pdftotext).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/dispatcherclient.h"
#include "common/dispatchrequest.h"
#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/registry.h"
#include "common/registry_tree.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/reader_install.h"
#include "common/wtsapi.h"
#include "dispatcher/dispatchapp.h"
#include "dispatcher/service.h"
#include "jobfile/play_fixture.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"

namespace {

constexpr DWORD kWaitMs = 30000;
const std::string kExchange = "service_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);

struct States {
  std::mutex lock;
  std::vector<DWORD> seen;
  HANDLE running = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ~States() { CloseHandle(running); }
};

void Record(void* context, const SERVICE_STATUS& s) {
  auto* states = static_cast<States*>(context);
  std::lock_guard<std::mutex> hold(states->lock);
  states->seen.push_back(s.dwCurrentState);
  if (s.dwCurrentState == SERVICE_RUNNING) SetEvent(states->running);
}

// The service's pipe, as a client of session 0 reaches it after its own session's.
std::string ServicePipeName() {
  char name[256];
  MakeDispatcherPipeName(CommonGlobals.DispatcherPipeBase, CWtsApi::kNoSession, name);
  return name;
}

HANDLE OpenServicePipe(DWORD wait) {
  const std::string name = ServicePipeName();
  // The pipe server's thread makes the pipe shortly after the start.
  HANDLE pipe = INVALID_HANDLE_VALUE;
  const DWORD begun = GetTickCount();
  for (;;) {
    WaitNamedPipeA(name.c_str(), 100);
    pipe = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE || GetTickCount() - begun >= wait) break;
    Sleep(50);
  }
  if (pipe == INVALID_HANDLE_VALUE) return nullptr;
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  return pipe;
}

// The service's control loop on a thread of its own, as the manager's service thread runs it.
struct HostedService {
  HostedService() : port(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)) {
    if (port) loop = std::thread([this] { CNtService::ControlLoop(service, port, &Record, &states); });
  }
  ~HostedService() {
    Stop();
    if (port) CloseHandle(port);
  }
  HostedService(const HostedService&) = delete;
  HostedService& operator=(const HostedService&) = delete;
  bool Running() { return port && WaitForSingleObject(states.running, kWaitMs) == WAIT_OBJECT_0; }
  void Stop() {
    if (!loop.joinable()) return;
    PostQueuedCompletionStatus(port, SERVICE_CONTROL_STOP, 0, nullptr);
    loop.join();
  }
  CDispatchService* service = new CDispatchService(TEXT("Quillforge test service"), 1);
  HANDLE port;
  States states;
  std::thread loop;
};

// A library of the build under the handler library's name in the driver folder, where the
// dispatcher loads it from; the path it got.
std::string PutHandlerLibrary(const char* built) {
  char target[MAX_PATH];
  if (!GetDriverFilePath(CommonGlobals.HandlerFile, target)) return "";
  std::string driver_folder = target;
  driver_folder.resize(driver_folder.rfind('\\'));
  CreateDirectoryA(driver_folder.c_str(), nullptr);
  return CopyFileA((TestProgramFolder() + "\\" + built).c_str(), target, FALSE) ? target : "";
}

// Starts and ends one job over the pipe as the driver side does; the job's id, 0 when refused.
DWORD SendJob(HANDLE pipe, const char* name, const char* printer, const std::string& job_file, std::uint16_t show,
              std::uint32_t temporary) {
  CStartDoc start;
  start.SetJobId(0);
  start.SetShowDialog(show);
  start.SetString1(name);
  start.SetString2(printer);
  start.SetString3(CommonGlobals.HandlerFile);
  start.SetString4("");
  DWORD id = 0;
  if (SendDispatcherRequest(kDispStartDoc, start.GetData(), start.GetSize(), &id, nullptr, pipe) != kDispSent) return 0;
  CEndDoc end;
  end.SetJobId(id);
  end.SetEndValues(1, temporary);
  end.SetPath(job_file.c_str());
  SendDispatcherRequest(kDispEndDoc, end.GetData(), end.GetSize(), nullptr, nullptr, pipe);
  return id;
}

TEST(DispatcherServiceWork, TheRunningServiceTakesAJobOverItsPipeAndAStopEndsItsWindowAndPipe) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
  test::TempFolder folder;
  // The package's handler library is the test handler, where the dispatcher looks for it.
  const std::string target = PutHandlerLibrary("test_handler_full.dll");
  ASSERT_FALSE(target.empty()) << GetLastError();
  const std::string log = folder.path() + "\\handler.log";
  SetEnvironmentVariableA("QF_TH_LOG", log.c_str());

  CDispatchApp app;
  HostedService host;
  ASSERT_TRUE(host.Running());

  {
    // A second start while the service runs ends at once and leaves the pipe to the running one.
    auto* second = new CDispatchService(TEXT("Quillforge test service 2"), 1);
    HANDLE second_port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    States second_states;
    HANDLE wait_for_pipe = OpenServicePipe(kWaitMs);
    ASSERT_NE(wait_for_pipe, nullptr);
    CloseHandle(wait_for_pipe);
    // A stop is waiting already, so that a second service that did run would end here too.
    PostQueuedCompletionStatus(second_port, SERVICE_CONTROL_STOP, 0, nullptr);
    CNtService::ControlLoop(second, second_port, &Record, &second_states);
    CloseHandle(second_port);
    EXPECT_EQ(second_states.seen, (std::vector<DWORD>{SERVICE_START_PENDING, SERVICE_STOPPED}));
  }
  HANDLE pipe = OpenServicePipe(kWaitMs);
  EXPECT_NE(pipe, nullptr) << ServicePipeName();
  if (pipe) {
    const std::string job = folder.path() + "\\dienst.qf";
    EXPECT_NE(SendJob(pipe, "Dienstauftrag", "Quillforge Service Test", job, 0, 0), 0u);
    CloseHandle(pipe);
    const DWORD begun = GetTickCount();
    std::vector<HandlerCall> ends;
    while ((ends = ReadHandlerLog(log, "OnEndDocA")).empty() && GetTickCount() - begun < kWaitMs) Sleep(50);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NE(ends[0].rest.find("doc=Dienstauftrag file=" + job), std::string::npos) << ends[0].rest;
  }

  host.Stop();
  EXPECT_EQ(host.states.seen, (std::vector<DWORD>{SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_STOP_PENDING,
                                                  SERVICE_STOPPED}));
  // Stopped: no window of the dispatcher's class and no pipe are left.
  EXPECT_EQ(FindWindowA(CommonGlobals.Names.DispWndClass, nullptr), nullptr);
  EXPECT_FALSE(WaitNamedPipeA(ServicePipeName().c_str(), 0));
  EXPECT_EQ(OpenServicePipe(0), nullptr);
  SetEnvironmentVariableA("QF_TH_LOG", nullptr);
  app.ExitInstance();
  DeleteFileA(target.c_str());
}

TEST(DispatcherServiceWork, TheRunningServiceConvertsAPrintedJobWithTheProductsHandlerLibrary) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
  test::TempFolder folder;
  // The product's handler library and the reader it binds, where an installed printer has them.
  const std::string target = PutHandlerLibrary("qfxui2a.dll");
  ASSERT_FALSE(target.empty()) << GetLastError();
  ASSERT_TRUE(InstallReaderForTests());
  // A silent conversion: the printer saves automatically into a known folder.
  const char printer[] = "Quillforge Service Test";
  char key_path[MAX_PATH];
  DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(printer, key_path));
  CreateDirectoryA(kExchange.c_str(), nullptr);
  char exchange[MAX_PATH];
  GetFullPathNameA(kExchange.c_str(), MAX_PATH, exchange, nullptr);
  ASSERT_EQ(SetPrinterAutoSaveDir(printer, exchange), 1);
  const std::string job = folder.path() + "\\dienst.qf";
  ASSERT_TRUE(play_fixture::WriteTitledJob(job, "Dienstauftrag"));

  CDispatchApp app;
  {
    HostedService host;
    ASSERT_TRUE(host.Running());
    HANDLE pipe = OpenServicePipe(kWaitMs);
    ASSERT_NE(pipe, nullptr) << ServicePipeName();
    EXPECT_NE(SendJob(pipe, "Dienstauftrag", printer, job, 4, 1), 0u);  // 4: save only; a temporary file
    CloseHandle(pipe);
    // The job's title names the PDF; the temporary job file goes with the handler.
    const std::string pdf = std::string(exchange) + "\\Dienstauftrag.pdf";
    const DWORD begun = GetTickCount();
    while ((GetFileAttributesA(job.c_str()) != INVALID_FILE_ATTRIBUTES ||
            GetFileAttributesA(pdf.c_str()) == INVALID_FILE_ATTRIBUTES) &&
           GetTickCount() - begun < kWaitMs)
      Sleep(50);
    EXPECT_EQ(test::read_file(pdf).rfind("%PDF-1.", 0), 0u) << pdf;
    EXPECT_EQ(GetFileAttributesA(job.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  app.ExitInstance();
  DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(printer, key_path));
  RemoveReaderForTests();
  DeleteFileA(target.c_str());
}

}  // namespace

// The dispatcher program as its users meet it, in processes of its own: the driver side's client
// sends starts, ends and aborts over the window and over the pipe; a second start hands its files
// over and ends; "kill" ends the session's dispatcher or says there is none; auto-exit follows
// the last job; a handler that cannot take an end now is asked again after a pause. The package's
// handler library is the test handler, copied into the printer-driver folder for the run; it logs
// every call it receives.
#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/dispatcherclient.h"
#include "common/dispatchrequest.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/packagefolders.h"
#include "common/tempfiles.h"
#include "common/testdata/allowed_sids.h"
#include "common/testdata/msgbox_recorder.h"
#include "dispatcher/dispatchapp.h"
#include "common/testdata/handler_log.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"

namespace {

const char kPrinter[] = "Quillforge Dispatcher Test";
const char kPortFile[] = "/tmp/quillforge_dispatcher_test.ps";
constexpr DWORD kWaitMs = 30000;



class DispatcherProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
    // Job files that other tests left listed would be offered by every start of the program.
    CleanupTempFiles();
    // The package's handler library is the test handler, where the dispatcher looks for it.
    char target[MAX_PATH];
    ASSERT_TRUE(GetDriverFilePath(CommonGlobals.HandlerFile, target));
    std::string folder = target;
    folder.resize(folder.rfind('\\'));
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((TestProgramFolder() + "\\test_handler_full.dll").c_str(), target, FALSE)) << GetLastError();
    handler_copy_ = target;
    // A printer on the package's driver, for files named on the command line.
    std::string error;
    ASSERT_TRUE(test::InstallWinePrinter("Quillforge Dispatcher PS", test::WindowsPathOf(kPortFile), &error)) << error;
    ASSERT_TRUE(test::InstallStandInDriver(CommonGlobals.DriverName, TestProgramFolder() + "\\qfdrv_none.dll", &error)) << error;
    ASSERT_TRUE(test::InstallStandInPrinter(kPrinter, CommonGlobals.DriverName, test::WindowsPathOf(kPortFile), &error))
        << error;
  }
  static void TearDownTestSuite() {
    test::RemoveWinePrinter(kPrinter);
    test::RemoveWinePrinter("Quillforge Dispatcher PS");
    DeletePrinterDriverA(nullptr, const_cast<char*>("Windows NT x86"), CommonGlobals.DriverName);
    DeleteFileA(handler_copy_.c_str());
    FreeResourceDll();
  }

  void SetUp() override {
    log_ = folder_.path() + "\\handler.log";
    SetEnvironmentVariableA("QF_TH_LOG", log_.c_str());
    SetEnvironmentVariableA("QF_TH_REFUSE_ENDS", nullptr);
    SetEnvironmentVariableA("QF_TH_END_SLEEP", nullptr);
    SetEnvironmentVariableA("QF_TH_END_DIE", nullptr);
    // Jobs that an earlier test's dispatcher left in hand would be taken up by this test's.
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(QF_PRODUCT_KEY) + "\\Jobs").c_str());
    kill_ = CreateEvent(nullptr, TRUE, FALSE, CommonGlobals.Names.DispEvtLocalKill);
    ASSERT_NE(kill_, nullptr);
    MakeDispatcherPipeName(CommonGlobals.DispatcherPipeBase, GetDispatcherSession().session_id, pipe_name_);
  }
  void TearDown() override {
    // Whatever a test left running ends here.
    for (HANDLE p : processes_) {
      if (WaitForSingleObject(p, 0) == WAIT_TIMEOUT) {
        SetEvent(kill_);
        if (WaitForSingleObject(p, kWaitMs) != WAIT_OBJECT_0) TerminateProcess(p, 1);
      }
      CloseHandle(p);
    }
    ResetEvent(kill_);
    CloseHandle(kill_);
  }

  // The dispatcher with these arguments; its process handle.
  HANDLE Launch(const std::string& arguments) {
    std::string line = "\"" + TestProgramFolder() + "\\qfxdis2a.exe\" " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
    CloseHandle(pi.hThread);
    processes_.push_back(pi.hProcess);
    return pi.hProcess;
  }
  // A resident dispatcher whose window and pipe answer.
  HANDLE LaunchResident(const std::string& arguments) {
    HANDLE p = Launch(arguments);
    if (!p) return nullptr;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kWaitMs) {
      if (FindWindowA(CommonGlobals.Names.DispWndClass, nullptr) && WaitNamedPipeA(pipe_name_, 50)) return p;
      if (WaitForSingleObject(p, 50) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
  }
  static bool Ended(HANDLE p) { return WaitForSingleObject(p, kWaitMs) == WAIT_OBJECT_0; }

  std::vector<HandlerCall> Calls(const std::string& only = "") { return ReadHandlerLog(log_, only); }
  // Waits until the handler has received `count` calls of the entry.
  std::vector<HandlerCall> WaitForCalls(const std::string& entry, size_t count) {
    const DWORD start = GetTickCount();
    std::vector<HandlerCall> calls;
    while ((calls = Calls(entry)).size() < count && GetTickCount() - start < kWaitMs) Sleep(20);
    return calls;
  }

  static void Fill(CStartDoc* s, std::uint32_t id, const char* doc) {
    s->SetJobId(id);
    s->SetString1(doc);
    s->SetString2(kPrinter);
    s->SetString3(CommonGlobals.HandlerFile);
    s->SetString4("");
  }

  test::TempFolder folder_;
  std::string log_;
  HANDLE kill_ = nullptr;
  char pipe_name_[256] = {};
  std::vector<HANDLE> processes_;
  MsgBoxRecorder boxes_;
  static std::string handler_copy_;
};

std::string DispatcherProcess::handler_copy_;

TEST_F(DispatcherProcess, StartsEndsAndAbortsOverTheWindowAndThePipeBecomeJobsInOrder) {
  // The handler keeps serving after each end, so that the aborts reach it too.
  SetEnvironmentVariableA("QF_TH_END_RELEASE", "0");
  HANDLE dispatcher = LaunchResident("/autoexit=0 /silent");
  SetEnvironmentVariableA("QF_TH_END_RELEASE", nullptr);
  ASSERT_NE(dispatcher, nullptr);
  const std::string job_a = folder_.path() + "\\a.qf", job_c = folder_.path() + "\\c.qf";
  {
    // Over the window: two starts get the first two ids; the end reaches the handler, the abort too.
    CDispatcher window(CommonGlobals.Names.DispWndClass, nullptr);
    CStartDoc a;
    Fill(&a, 0, "A");
    ASSERT_EQ(window.SendStartDoc(&a, 0), 1);
    EXPECT_EQ(window.GetJobId(), 0x80000000u);
    EXPECT_NE(window.GetWindow(), nullptr);
    ASSERT_EQ(window.EndDoc(job_a.c_str()), 1);
    CStartDoc b;
    Fill(&b, 0, "B");
    ASSERT_EQ(window.SendStartDoc(&b, 0), 1);
    EXPECT_EQ(window.GetJobId(), 0x80000001u);
    window.AbortDoc();
  }
  {
    // Over the pipe: the next id, and an id of the sender's own.
    CDispatcher pipe(nullptr, CommonGlobals.DispatcherPipeBase);
    CStartDoc c;
    Fill(&c, 0, "C");
    ASSERT_EQ(pipe.SendStartDoc(&c, 0), 1);
    EXPECT_EQ(pipe.GetWindow(), nullptr);
    EXPECT_EQ(pipe.GetJobId(), 0x80000002u);
    ASSERT_EQ(pipe.EndDoc(job_c.c_str()), 1);
    CStartDoc d;
    Fill(&d, 77, "D");
    ASSERT_EQ(pipe.SendStartDoc(&d, 0), 1);
    EXPECT_EQ(pipe.GetJobId(), 77u);
    pipe.AbortDoc();
  }
  const std::vector<HandlerCall> ends = WaitForCalls("OnEndDocA", 2);
  ASSERT_EQ(ends.size(), 2u);
  std::vector<std::string> jobs;
  for (const HandlerCall& c : Calls()) {
    if (c.entry == "OnStartDocA" || c.entry == "OnEndDocA" || c.entry == "OnAbortDocA")
      jobs.push_back(c.entry + " " + c.rest.substr(c.rest.find(' ') + 1, 8));
  }
  // Each end is handed over from the dispatcher's queue, so it may come after the next request.
  auto pos = [&](const std::string& what) { return std::find(jobs.begin(), jobs.end(), what) - jobs.begin(); };
  EXPECT_EQ(jobs.size(), 8u);
  EXPECT_LT(pos("OnStartDocA 80000000"), pos("OnEndDocA 80000000"));
  EXPECT_LT(pos("OnStartDocA 80000000"), pos("OnStartDocA 80000001"));
  EXPECT_LT(pos("OnStartDocA 80000001"), pos("OnAbortDocA 80000001"));
  EXPECT_LT(pos("OnAbortDocA 80000001"), pos("OnStartDocA 80000002"));
  EXPECT_LT(pos("OnStartDocA 80000002"), pos("OnEndDocA 80000002"));
  EXPECT_LT(pos("OnStartDocA 80000002"), pos("OnStartDocA 0000004d"));
  EXPECT_LT(pos("OnStartDocA 0000004d"), pos("OnAbortDocA 0000004d"));
  EXPECT_NE(ends[0].rest.find("end=1,1 pdf=1 printer=" + std::string(kPrinter) + " doc=A file=" + job_a), std::string::npos)
      << ends[0].rest;
  EXPECT_NE(ends[1].rest.find("doc=C file=" + job_c), std::string::npos) << ends[1].rest;
  EXPECT_EQ(WaitForSingleObject(dispatcher, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // no auto-exit asked for
}

TEST_F(DispatcherProcess, ThePipeAnswersItsOwnRequestsAndAdmitsOnlyTheUserAndTheSystem) {
  ASSERT_NE(LaunchResident("/autoexit=0 /silent"), nullptr);
  HANDLE pipe = CreateFileA(pipe_name_, GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD mode = PIPE_READMODE_MESSAGE;
  ASSERT_TRUE(SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr));

  // Its access list: the system and the user who runs the dispatcher, nobody else.
  const std::vector<std::string> sids = AllowedSids(pipe);
  PSID user = GetCurrentUserSid();
  ASSERT_NE(user, nullptr);
  char* user_text = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidA(user, &user_text));
  EXPECT_EQ(sids, (std::vector<std::string>{"S-1-5-18", user_text}));
  LocalFree(user_text);
  free(user);

  wchar_t path[MAX_PATH] = {};
  ASSERT_EQ(TransactPipe(pipe, kDispNewJobFile, nullptr, 0, path, sizeof path), 1);
  const std::wstring job(path);
  const std::wstring name = job.substr(job.rfind(L'\\') + 1);
  EXPECT_EQ(name.substr(0, 3), L"~QF");  // the platform's temporary names take three letters
  EXPECT_EQ(job.substr(job.size() - 3), L".QF");
  EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);  // no placeholder left behind
  wchar_t hive[MAX_PATH] = {};
  ASSERT_EQ(TransactPipe(pipe, kDispUserHive, nullptr, 0, hive, sizeof hive), 1);
  EXPECT_NE(hive[0], 0);
  DWORD reply = 99;
  // A code that nobody knows answers 0; a request for a longer stay answers 1.
  ASSERT_EQ(TransactPipeDword(pipe, 7, nullptr, 0, &reply), 1);
  EXPECT_EQ(reply, 0u);
  ASSERT_EQ(TransactPipeDword(pipe, kDispStayResident, nullptr, 0, &reply), 1);
  EXPECT_EQ(reply, 1u);
  // A message too short for a code ends the conversation without a reply.
  DWORD got = 0;
  BYTE three[3] = {1, 0, 0};
  BYTE answer[4];
  EXPECT_FALSE(TransactNamedPipe(pipe, three, 3, answer, sizeof answer, &got, nullptr));
  CloseHandle(pipe);
}

TEST_F(DispatcherProcess, ASecondStartHandsItsFilesToTheRunningDispatcherAndEnds) {
  HANDLE first = LaunchResident("/autoexit=0 /silent");
  ASSERT_NE(first, nullptr);
  const std::string one = folder_.path() + "\\one.qf", two = folder_.path() + "\\two.qf";
  test::write_file(one, "TAVN");
  test::write_file(two, "TAVN");
  HANDLE second = Launch("/silent \"/printer=" + std::string(kPrinter) + "\" \"" + one + "\" \"" + two + "\"");
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(Ended(second));
  const std::vector<HandlerCall> ends = WaitForCalls("OnEndDocA", 2);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NE(ends[0].rest.find("80000000 action=1 end=1,0 pdf=1 printer=" + std::string(kPrinter) + " doc=" + one +
                              " file=" + one),
            std::string::npos)
      << ends[0].rest;
  EXPECT_NE(ends[1].rest.find("80000001 "), std::string::npos) << ends[1].rest;
  EXPECT_NE(ends[1].rest.find("file=" + two), std::string::npos) << ends[1].rest;
  EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

LRESULT CALLBACK EndingDispatcherProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_COPYDATA) return DefWindowProcA(window, message, wparam, lparam);
  return reinterpret_cast<const COPYDATASTRUCT*>(lparam)->dwData == kDispStartDoc ? kDispStartEnding : 1;
}

// A second start finds a dispatcher that is ending: the files it does not take stay with the
// second process, which becomes the next dispatcher with them.
TEST_F(DispatcherProcess, FilesThatAnEndingDispatcherDoesNotTakeStayWithTheSecondStart) {
  // The ending dispatcher's window: a message window that answers as one.
  HWND ending = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(ending, nullptr);
  SetWindowLongPtrA(ending, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EndingDispatcherProc));
  CDispatchApp second;
  EXPECT_EQ(second.PrintFilesToDispatcher({"one.qf", "two.qf"}, ending, nullptr, kPrinter, 1),
            (std::vector<std::string>{"one.qf", "two.qf"}));
  DestroyWindow(ending);
}

TEST_F(DispatcherProcess, KillEndsTheSessionsDispatcherOrFindsNoneToEnd) {
  // Nobody to end: the process says so and leaves the kill event alone.
  HANDLE nothing = Launch("/kill /silent");
  ASSERT_NE(nothing, nullptr);
  ASSERT_TRUE(Ended(nothing));
  EXPECT_EQ(WaitForSingleObject(kill_, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  HANDLE resident = LaunchResident("/autoexit=0 /silent");
  ASSERT_NE(resident, nullptr);
  HANDLE killer = Launch("/kill /silent");
  ASSERT_NE(killer, nullptr);
  ASSERT_TRUE(Ended(resident));
  ASSERT_TRUE(Ended(killer));
  EXPECT_EQ(FindWindowA(CommonGlobals.Names.DispWndClass, nullptr), nullptr);
  EXPECT_FALSE(WaitNamedPipeA(pipe_name_, 0));
  // Done, the request is withdrawn: the next dispatcher of the session stays.
  EXPECT_EQ(WaitForSingleObject(kill_, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  HANDLE next = LaunchResident("/autoexit=0 /silent");
  ASSERT_NE(next, nullptr);
}

struct BoxSearch {
  DWORD pid;
  HWND box = nullptr;
};

BOOL CALLBACK FindBoxOfProcess(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<BoxSearch*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[16] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (pid != s->pid || std::strcmp(cls, "#32770") != 0 || !IsWindowVisible(w)) return TRUE;
  s->box = w;
  return FALSE;
}

BOOL CALLBACK CollectText(HWND w, LPARAM p) {
  char text[512] = {};
  GetWindowTextA(w, text, sizeof text);
  *reinterpret_cast<std::string*>(p) += std::string(text) + "\n";
  return TRUE;
}

// The texts of the message box that the process shows, once it shows one within the time; the
// box is then answered with OK. Empty when none came.
std::string AnswerBoxOf(HANDLE process, DWORD timeout) {
  BoxSearch search{GetProcessId(process)};
  const DWORD start = GetTickCount();
  while (!search.box && GetTickCount() - start < timeout) {
    EnumWindows(FindBoxOfProcess, reinterpret_cast<LPARAM>(&search));
    if (!search.box) Sleep(50);
  }
  if (!search.box) return std::string();
  std::string texts;
  EnumChildWindows(search.box, CollectText, reinterpret_cast<LPARAM>(&texts));
  PostMessageA(search.box, WM_COMMAND, IDOK, 0);
  return texts;
}

// The package's text of a message, with the dispatcher's name put in.
std::string DispatcherMessage(UINT id) {
  char text[512] = {};
  LoadStringA(CommonGlobals.ResourceModule, id, text, sizeof text);
  std::string s = text;
  const size_t at = s.find("^1");
  if (at != std::string::npos) s.replace(at, 2, CommonGlobals.DispatcherTitle);
  return s;
}

// "kill" ends the session's dispatcher within seconds whatever it is doing, and says so: after a
// long run of jobs, and while its handler converts a long job (which takes its window's thread
// for minutes). Nothing is left of it, so that its program file may be replaced at once.
TEST_F(DispatcherProcess, KillEndsTheDispatcherWithinSecondsAfterManyJobsOrWhileAJobConverts) {
  constexpr int kManyJobs = 300;
  constexpr DWORD kSecondsMs = 15000;
  struct Case {
    const char* name;
    int jobs;
    const char* end_sleep;  // how long the handler takes for an end
  } cases[] = {{"after many jobs", kManyJobs, nullptr}, {"while a job converts", 1, "600000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(log_.c_str());
    SetEnvironmentVariableA("QF_TH_END_SLEEP", c.end_sleep);
    HANDLE resident = LaunchResident("/autoexit=0 /silent");
    SetEnvironmentVariableA("QF_TH_END_SLEEP", nullptr);
    ASSERT_NE(resident, nullptr);
    for (int i = 0; i < c.jobs; ++i) {
      CDispatcher client(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase);
      CStartDoc start;
      Fill(&start, 0, "Etikett");
      ASSERT_EQ(client.SendStartDoc(&start, 0), 1) << i;
      ASSERT_EQ(client.EndDoc((folder_.path() + "\\e.qf").c_str()), 1) << i;
    }
    ASSERT_EQ(WaitForCalls("OnEndDocA", static_cast<size_t>(c.jobs)).size(), static_cast<size_t>(c.jobs));

    const DWORD start = GetTickCount();
    HANDLE killer = Launch("/kill");
    ASSERT_NE(killer, nullptr);
    const std::string box = AnswerBoxOf(killer, kWaitMs + kSecondsMs);
    const DWORD took = GetTickCount() - start;
    EXPECT_NE(box.find(DispatcherMessage(IDS_DISP_ENDED)), std::string::npos) << box;
    ASSERT_TRUE(Ended(killer));
    EXPECT_EQ(WaitForSingleObject(resident, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "ended before it said so";
    std::printf("[ figures  ] %s: the kill said so after %lu ms\n", c.name, static_cast<unsigned long>(took));
    EXPECT_EQ(FindWindowA(CommonGlobals.Names.DispWndClass, nullptr), nullptr);
    EXPECT_EQ(WaitForSingleObject(kill_, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the request is withdrawn";
  }
}

// Whatever a conversion dies of ends the dispatcher's process, which hosts the handler: the next
// dispatcher of the session says that the job failed, in its message box, does not hand that job
// over again, and converts the jobs that waited behind it.
TEST_F(DispatcherProcess, AJobWhoseConversionEndsTheDispatcherIsReportedAndTheNextJobsAreConverted) {
  const std::string dies = folder_.path() + "\\dies.qf", next = folder_.path() + "\\next.qf",
                    last = folder_.path() + "\\last.qf";
  for (const std::string& f : {dies, next, last}) test::write_file(f, "TAVN");
  SetEnvironmentVariableA("QF_TH_END_DIE", "dies.qf");
  HANDLE first = Launch("/autoexit=0 /silent \"/printer=" + std::string(kPrinter) + "\" \"" + dies + "\" \"" + next + "\" \"" +
                        last + "\"");
  SetEnvironmentVariableA("QF_TH_END_DIE", nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Ended(first));
  DWORD code = 0;
  GetExitCodeProcess(first, &code);
  EXPECT_EQ(code, 9u) << "the conversion ended the process";
  ASSERT_EQ(Calls("OnEndDocA").size(), 1u);

  // The next print job, or the logon, starts the session's next dispatcher.
  HANDLE second = Launch("/autoexit=0");
  ASSERT_NE(second, nullptr);
  const std::string box = AnswerBoxOf(second, kWaitMs);
  std::string expected = DispatcherMessage(IDS_DISP_JOB_LOST);
  expected.replace(expected.find("^2"), 2, dies);
  EXPECT_NE(box.find(expected), std::string::npos) << box;
  const std::vector<HandlerCall> ends = WaitForCalls("OnEndDocA", 3);
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_NE(ends[1].rest.find("file=" + next), std::string::npos) << ends[1].rest;
  EXPECT_NE(ends[2].rest.find("file=" + last), std::string::npos) << ends[2].rest;
  // Handed over, the jobs are no longer in hand: a third dispatcher has nothing to take up.
  SetEvent(kill_);
  ASSERT_TRUE(Ended(second));
  ResetEvent(kill_);
  ASSERT_NE(LaunchResident("/autoexit=0 /silent"), nullptr);
  Sleep(1000);
  EXPECT_EQ(Calls("OnEndDocA").size(), 3u);
}

TEST_F(DispatcherProcess, WithAutoExitTheDispatcherEndsAfterTheLastJob) {
  HANDLE dispatcher = LaunchResident("/silent");
  ASSERT_NE(dispatcher, nullptr);
  CDispatcher first(CommonGlobals.Names.DispWndClass, nullptr), second(CommonGlobals.Names.DispWndClass, nullptr);
  CStartDoc a, b;
  Fill(&a, 0, "A");
  Fill(&b, 0, "B");
  ASSERT_EQ(first.SendStartDoc(&a, 0), 1);
  ASSERT_EQ(second.SendStartDoc(&b, 0), 1);
  ASSERT_EQ(first.EndDoc((folder_.path() + "\\a.qf").c_str()), 1);
  ASSERT_EQ(WaitForCalls("OnEndDocA", 1).size(), 1u);
  // One job is still open: the dispatcher stays and takes the next start.
  CDispatcher third(CommonGlobals.Names.DispWndClass, nullptr);
  CStartDoc c;
    Fill(&c, 0, "C");
  ASSERT_EQ(third.SendStartDoc(&c, 0), 1);
  EXPECT_EQ(third.GetJobId(), 0x80000002u);
  third.AbortDoc();
  EXPECT_EQ(WaitForSingleObject(dispatcher, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_EQ(second.EndDoc((folder_.path() + "\\b.qf").c_str()), 1);
  EXPECT_TRUE(Ended(dispatcher));
  EXPECT_EQ(WaitForCalls("OnEndDocA", 2).size(), 2u);
}

TEST_F(DispatcherProcess, AnEndTheHandlerCannotTakeNowIsOfferedAgainAfterAPause) {
  SetEnvironmentVariableA("QF_TH_REFUSE_ENDS", "3");
  ASSERT_NE(LaunchResident("/autoexit=0 /silent"), nullptr);
  SetEnvironmentVariableA("QF_TH_REFUSE_ENDS", nullptr);
  CDispatcher client(CommonGlobals.Names.DispWndClass, nullptr);
  CStartDoc a;
    Fill(&a, 0, "A");
  ASSERT_EQ(client.SendStartDoc(&a, 0), 1);
  ASSERT_EQ(client.EndDoc((folder_.path() + "\\a.qf").c_str()), 1);
  const std::vector<HandlerCall> ends = WaitForCalls("OnEndDocA", 4);
  ASSERT_EQ(ends.size(), 4u);
  // Three refusals, each followed by the retry pause: a loop would have offered it at once.
  for (size_t i = 1; i < ends.size(); ++i)
    EXPECT_GE(ends[i].tick - ends[i - 1].tick, kPendingRetryMs * 3 / 4) << i;
  EXPECT_EQ(Calls("OnEndDocA").size(), 4u);
}

TEST_F(DispatcherProcess, TheRunningDispatcherImportsAChangedPublishedSettingsFile) {
  char file[MAX_PATH];
  ASSERT_TRUE(GetDriverFilePath("qfx2.ini", file));
  const std::string saved = folder_.path() + "\\saved.ini";
  const bool had_file = CopyFileA(file, saved.c_str(), FALSE) != 0;
  HANDLE dispatcher = LaunchResident("/autoexit=0 /silent");
  ASSERT_NE(dispatcher, nullptr);
  // The machine's part of the check stays with this test (it holds the machine's house-keeping
  // mutex): the user's part alone imports the file, and the machine's records stay as they are.
  HANDLE machine_house = CreateMutexA(nullptr, FALSE, CommonGlobals.Names.DispMtxGlobalHouse);
  ASSERT_NE(machine_house, nullptr);
  ASSERT_EQ(WaitForSingleObject(machine_house, kWaitMs), WAIT_OBJECT_0);
  // A value the running dispatcher has not seen: it arrives through the folder's change
  // notification and the installation check, with no request from here.
  const DWORD value = 1000 + GetTickCount() % 1000;
  test::write_file(file, "[Registry]\r\nHKCU\\Software\\Tavrin Software\\Quillforge2\\WatchImport=" +
                             std::to_string(value) + "\r\n");
  const DWORD begun = GetTickCount();
  while (ReadProductDword(HKEY_CURRENT_USER, "WatchImport", 0) != value && GetTickCount() - begun < kWaitMs) Sleep(100);
  EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, "WatchImport", 0), value);
  ReleaseMutex(machine_house);
  CloseHandle(machine_house);
  if (had_file)
    CopyFileA(saved.c_str(), file, FALSE);
  else
    DeleteFileA(file);
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tavrin Software\\Quillforge2", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, "WatchImport");
    RegCloseKey(key);
  }
}

}  // namespace

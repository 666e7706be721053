// The dispatcher inside the test process: its command line, its job ids, the checks of received
// request records, and the handler objects over the test handler libraries (which log every call
// and answer as the environment says). No window: the timers' work is called directly.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/dispatcherclient.h"
#include "common/dispatchrequest.h"
#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "dispatcher/commandline.h"
#include "dispatcher/dispatchapp.h"
#include "dispatcher/handler.h"
#include "dispatcher/job.h"
#include "common/testdata/handler_log.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

namespace {

using Bytes = std::vector<BYTE>;

// ---- command line ----

TEST(DispatcherCommandLine, SwitchesSetTheirFieldsAndOtherArgumentsAreFiles) {
  struct Case {
    std::vector<std::string> args;
    int nt;
    const char* expect;  // fields as "pipe silent explore verbose kill runonce autoexit restart service housekeeping ShowDlg"
    const char* built;
  } cases[] = {
      {{}, 1, "1 0 0 0 0 0 1 0 0 2 1", " /autoexit /pipe"},
      {{}, 0, "0 0 0 0 0 0 1 0 0 2 1", " /autoexit"},
      {{"/AUTOEXIT=0", "-kill", "/runonce"}, 1, "1 0 0 0 1 1 0 0 0 2 1", " /kill /pipe /runonce"},
      {{"/killall", "/autoexit=7x", "/verbose", "/restart"}, 1, "1 0 0 1 2 0 7 1 0 2 1",
       " /killall /autoexit /pipe /restart /verbose"},
      {{"/autoexit=", "/explore=2", "/housekeeping=none"}, 1, "1 0 2 0 0 0 0 0 0 0 1", " /pipe"},
      {{"/housekeeping=minimal", "/ShowDlg=3", "/silent"}, 1, "1 1 0 0 0 0 1 0 0 1 3", " /autoexit /pipe /silent"},
      {{"/housekeeping=FULL", "/showdlg=-2"}, 1, "1 0 0 0 0 0 1 0 0 2 -2", " /autoexit /pipe"},
      {{"/service"}, 1, "1 1 0 0 0 0 1 0 1 2 1", " /autoexit /pipe /silent"},
      {{"/service", "/pipe"}, 0, "0 0 0 0 0 0 1 0 0 2 1", " /autoexit"},
      {{"/unknown", "/housekeeping=some"}, 1, "1 0 0 0 0 0 1 0 0 2 1", " /autoexit /pipe"},
  };
  for (const Case& c : cases) {
    CDispatchCommandLineInfo info(c.nt);
    info.Parse(c.args);
    std::ostringstream fields;
    fields << info.pipe << ' ' << info.silent << ' ' << info.explore << ' ' << info.verbose << ' ' << info.kill << ' '
           << info.runonce << ' ' << info.autoexit << ' ' << info.restart << ' ' << info.service << ' '
           << info.housekeeping << ' ' << info.show_dialog;
    EXPECT_EQ(fields.str(), c.expect) << c.args.size() << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(info.BuildCommandLine(), c.built);
  }
  CDispatchCommandLineInfo info;
  info.Parse({"a.qf", "/printer=Quill PDF", "/msg=%s%n 100%", "-source=HKLM", "C:\\jobs\\b.qf"});
  EXPECT_EQ(info.files, (std::vector<std::string>{"a.qf", "C:\\jobs\\b.qf"}));
  EXPECT_EQ(info.printer, "Quill PDF");
  EXPECT_EQ(info.msg, "%s%n 100%");
  EXPECT_EQ(info.source, "HKLM");
}

// ---- job ids ----

TEST(DispatcherJobIds, CountFromTheTopBitAndStartAgainThereAfterTheLast) {
  ResetJobIdsForTests();
  EXPECT_EQ(NextJobId(), 0x80000000u);
  EXPECT_EQ(NextJobId(), 0x80000001u);
  ResetJobIdsForTests(0xFFFFFFFFu);
  EXPECT_EQ(NextJobId(), 0xFFFFFFFFu);
  EXPECT_EQ(NextJobId(), 0x80000000u);
  EXPECT_EQ(NextJobId(), 0x80000001u);
}

// ---- received records and handlers ----



class DispatcherJobs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }

  void SetUp() override {
    log_ = folder_.path() + "\\handler.log";
    SetEnvironmentVariableA("QF_TH_LOG", log_.c_str());
    for (const char* v : {"QF_TH_REFUSE_ENDS", "QF_TH_END_RESULT", "QF_TH_END_RELEASE", "QF_TH_END2_ONCE",
                          "QF_TH_START_RESULT", "QF_TH_START_RELEASE", "QF_TH_ACTIVE", "QF_TH_PENDING", "QF_TH_STARTUP",
                          "QF_TH_SET_ACTION", "QF_TH_ENDS_SEEN"})
      SetEnvironmentVariableA(v, nullptr);
    SetHandlerFolderForTests(TestProgramFolder().c_str());
    ResetJobIdsForTests();
  }
  void TearDown() override { SetHandlerFolderForTests(nullptr); }

  std::vector<HandlerCall> Calls(const std::string& only = "") { return ReadHandlerLog(log_, only); }

  static Bytes Start(std::uint32_t id, const char* printer, const char* library, const char* doc = "Brief") {
    CStartDoc s;
    s.SetJobId(id);
    s.SetShowDialog(1);
    s.SetString1(doc);
    s.SetString2(printer);
    s.SetString3(library);
    s.SetString4("");
    return Bytes(s.GetData(), s.GetData() + s.GetSize());
  }
  static Bytes End(std::uint32_t id, const char* path) {
    CEndDoc e;
    e.SetJobId(id);
    e.SetEndValues(1, 1);
    e.SetPath(path);
    return Bytes(e.GetData(), e.GetData() + e.GetSize());
  }
  LRESULT Send(DWORD code, const Bytes& b) { return app_.DispatchCopyData(code, b.data(), static_cast<DWORD>(b.size())); }
  LRESULT Abort(std::uint32_t id) {
    return app_.DispatchCopyData(kDispAbortDoc, reinterpret_cast<const BYTE*>(&id), sizeof id);
  }

  test::TempFolder folder_;
  std::string log_;
  MsgBoxRecorder boxes_;
  CDispatchApp app_;
};

const char kFull[] = "test_handler_full.dll";
const char kLean[] = "test_handler_lean.dll";

TEST_F(DispatcherJobs, StartsGetTheDispatchersIdsOrKeepTheirsAndEndsReachTheHandlerFromTheQueue) {
  EXPECT_EQ(Send(kDispStartDoc, Start(0, "PDF A", kFull)), 0x80000000);
  EXPECT_EQ(Send(kDispStartDoc, Start(0, "PDF A", kFull)), 0x80000001);
  EXPECT_EQ(Send(kDispStartDoc, Start(4711, "pdf a", kFull)), 1);  // the sender's id; same printer
  EXPECT_EQ(app_.OpenIds(), (std::vector<std::uint32_t>{0x80000000u, 0x80000001u, 4711u}));
  // One handler serves one printer and library, whatever the case of the names.
  EXPECT_EQ(Calls("CreateHandlerA").size(), 1u);
  EXPECT_EQ(Calls("OnStartDocA").size(), 3u);

  // Ends are queued, never handed over inside the request.
  EXPECT_EQ(Send(kDispEndDoc, End(4711, "C:\\jobs\\c.qf")), 1);
  EXPECT_EQ(Send(kDispEndDoc, End(0x80000000u, "C:\\jobs\\a.qf")), 1);
  EXPECT_TRUE(Calls("OnEndDocA").empty());
  EXPECT_EQ(app_.PendingJobs().size(), 2u);
  app_.ProcessPendingJobs();
  const std::vector<HandlerCall> ends = Calls("OnEndDocA");
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NE(ends[0].rest.find("00001267 action=1 end=1,1 pdf=1 printer=pdf a doc=Brief file=C:\\jobs\\c.qf"),
            std::string::npos)
      << ends[0].rest;
  EXPECT_NE(ends[1].rest.find("80000000 "), std::string::npos);
  EXPECT_EQ(app_.OpenIds(), (std::vector<std::uint32_t>{0x80000001u}));
  EXPECT_TRUE(app_.PendingJobs().empty());
  // Each end released its handler (the preset): the second end and the next start got new ones.
  EXPECT_EQ(Calls("DeleteHandler").size(), 2u);
  EXPECT_TRUE(app_.Handlers().empty());
  EXPECT_EQ(Send(kDispStartDoc, Start(0, "PDF A", kFull)), 0x80000002);
  EXPECT_EQ(Calls("CreateHandlerA").size(), 3u);

  // An abort ends the job (through its handler when it has one); a later end is ignored.
  EXPECT_EQ(Abort(0x80000002u), 0);
  EXPECT_EQ(Abort(0x80000001u), 0);
  EXPECT_EQ(Calls("OnAbortDocA").size(), 1u);
  EXPECT_TRUE(app_.OpenIds().empty());
  EXPECT_EQ(Send(kDispEndDoc, End(0x80000001u, "C:\\jobs\\b.qf")), 1);
  EXPECT_TRUE(app_.PendingJobs().empty());
  // Unknown requests do nothing.
  EXPECT_EQ(Send(7, Bytes(4)), 0);
  EXPECT_TRUE(boxes_.calls.empty());
}

TEST_F(DispatcherJobs, RecordsThatBreakTheirBoundsAreRefusedBeforeUse) {
  Bytes good = Start(0, "PDF A", kFull);
  Bytes too_long = good;
  too_long.resize(sizeof(StartDocRecord) + 1, 'x');  // more than any start record holds
  Bytes unterminated = good;
  unterminated.resize(60, 'x');                        // the texts run to the end of what arrived
  unterminated.resize(60);
  std::fill(unterminated.begin() + 18, unterminated.end(), 'x');
  Bytes long_name = Start(0, "PDF A", kFull);
  {
    // A document name of 300 bytes, laid out by hand: the sender's record would cut it.
    long_name.assign(good.begin(), good.begin() + 18);
    long_name.insert(long_name.end(), 300, 'd');
    long_name.push_back(0);
    for (const char* t : {"PDF A", kFull, ""}) {
      long_name.insert(long_name.end(), t, t + std::strlen(t));
      long_name.push_back(0);
    }
  }
  Bytes bad_version = good;
  bad_version[2] = 0x2D;
  struct Case {
    const char* what;
    Bytes bytes;
  } starts[] = {
      {"too short", Bytes(good.begin(), good.begin() + 17)},
      {"too long", too_long},
      {"text without end", unterminated},
      {"document name past its field", long_name},
      {"library with a folder", Start(0, "PDF A", "..\\test_handler_full.dll")},
      {"library with a drive", Start(0, "PDF A", "C:test_handler_full.dll")},
      {"library with a slash", Start(0, "PDF A", "sub/test_handler_full.dll")},
      {"library that is a folder", Start(0, "PDF A", "..")},
      {"library not there", Start(0, "PDF A", "no_such_handler.dll")},
      {"other version", bad_version},
  };
  for (const Case& c : starts) EXPECT_EQ(Send(kDispStartDoc, c.bytes), 0) << c.what;
  EXPECT_TRUE(app_.OpenJobs().empty());
  EXPECT_TRUE(Calls("OnStartDocA").empty());
  // The missing library and the other version were reported; nothing else was.
  ASSERT_EQ(boxes_.calls.size(), 2u);
  EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_LIBRARY_NOT_LOADED));
  // This program's own version is the request's, so the driver's is the other one.
  EXPECT_EQ(boxes_.calls[1].id, static_cast<UINT>(IDS_DISP_VERSION_DRIVER));
  EXPECT_EQ(boxes_.calls[1].details, "dispatcher version: 2.46\ndriver version: 2.45");

  // A good start (the start for the missing library had its id already), then ends and aborts of
  // the wrong shape: the job stays open.
  ASSERT_EQ(Send(kDispStartDoc, good), 0x80000001);
  Bytes end = End(0x80000001u, "C:\\jobs\\a.qf");
  Bytes no_nul = end;
  no_nul.pop_back();  // the path's terminator did not arrive
  Bytes full_no_nul(sizeof(EndDocRecord), 'p');
  std::memcpy(full_no_nul.data(), end.data(), 16);
  EXPECT_EQ(Send(kDispEndDoc, no_nul), 0);
  EXPECT_EQ(Send(kDispEndDoc, full_no_nul), 0);
  EXPECT_EQ(Send(kDispEndDoc, Bytes(end.begin(), end.begin() + 16)), 0);
  Bytes id(5, 0);
  std::memcpy(id.data(), end.data() + 4, 4);
  EXPECT_EQ(Send(kDispAbortDoc, id), 0);
  id.resize(3);
  EXPECT_EQ(Send(kDispAbortDoc, id), 0);
  ASSERT_EQ(app_.OpenJobs().size(), 1u);
  EXPECT_TRUE(app_.PendingJobs().empty());
  EXPECT_EQ(Send(kDispEndDoc, end), 1);
  EXPECT_EQ(app_.PendingJobs().size(), 1u);
}

TEST_F(DispatcherJobs, TwoPrintersGetTwoHandlersOverOneLibrary) {
  EXPECT_EQ(Send(kDispStartDoc, Start(0, "PDF A", kFull)), 0x80000000);
  EXPECT_EQ(Send(kDispStartDoc, Start(0, "PDF B", kFull)), 0x80000001);
  EXPECT_EQ(Send(kDispStartDoc, Start(0, "PDF B", kLean)), 0x80000002);
  const std::vector<HandlerCall> created = Calls("CreateHandlerA");
  ASSERT_EQ(created.size(), 3u);
  EXPECT_NE(created[0].rest.find("printer=PDF A mode=0 reserved=0"), std::string::npos);
  EXPECT_NE(created[1].rest.find("printer=PDF B"), std::string::npos);
  ASSERT_EQ(app_.Handlers().size(), 3u);
  EXPECT_EQ(app_.Handlers().front()->Handle(), 0x101u);
}

TEST_F(DispatcherJobs, AnEndThatAsksForAFreshHandlerGetsOneWithItsOwnStart) {
  SetEnvironmentVariableA("QF_TH_END2_ONCE", "1");
  SetEnvironmentVariableA("QF_TH_END_RELEASE", "0");
  SetEnvironmentVariableA("QF_TH_SET_ACTION", "2");
  ASSERT_EQ(Send(kDispStartDoc, Start(0, "PDF A", kFull)), 0x80000000);
  Send(kDispEndDoc, End(0x80000000u, "C:\\jobs\\a.qf"));
  app_.ProcessPendingJobs();
  const std::vector<HandlerCall> calls = Calls();
  std::vector<std::string> order;
  for (const HandlerCall& c : calls)
    if (c.entry != "Attach" && c.entry != "PendingThreads" && c.entry != "IsHandlerActive") order.push_back(c.entry);
  EXPECT_EQ(order, (std::vector<std::string>{"CreateHandlerA", "OnStartDocA", "OnEndDocA", "CreateHandlerA",
                                             "OnStartDocA", "OnEndDocA"}));
  // The second handler works for the same printer; the first stays as it was.
  const std::vector<HandlerCall> ends = Calls("OnEndDocA");
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].rest.substr(0, 4), "257 ");
  EXPECT_EQ(ends[1].rest.substr(0, 4), "258 ");
  // The action value that the first start wrote came back into the job.
  EXPECT_NE(ends[0].rest.find("action=2"), std::string::npos);
  EXPECT_EQ(app_.Handlers().size(), 2u);
  EXPECT_TRUE(app_.PendingJobs().empty());
}

TEST_F(DispatcherJobs, ARefusedEndStaysQueuedBehindTheOthers) {
  SetEnvironmentVariableA("QF_TH_REFUSE_ENDS", "1");
  ASSERT_EQ(Send(kDispStartDoc, Start(0, "PDF A", kFull)), 0x80000000);
  ASSERT_EQ(Send(kDispStartDoc, Start(0, "PDF A", kFull)), 0x80000001);
  Send(kDispEndDoc, End(0x80000000u, "A"));
  Send(kDispEndDoc, End(0x80000001u, "B"));
  app_.ProcessPendingJobs();  // A refused: it goes behind B, and the queue waits
  ASSERT_EQ(app_.PendingJobs().size(), 2u);
  EXPECT_EQ(app_.PendingJobs().front()->job_file, "B");
  app_.ProcessPendingJobs();
  EXPECT_TRUE(app_.PendingJobs().empty());
  const std::vector<HandlerCall> ends = Calls("OnEndDocA");
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_NE(ends[1].rest.find("file=B"), std::string::npos);
  EXPECT_NE(ends[2].rest.find("file=A"), std::string::npos);
}

TEST_F(DispatcherJobs, AReleasedHandlerWithRunningThreadsWaitsUntilTheyEnd) {
  SetEnvironmentVariableA("QF_TH_PENDING", "2");
  ASSERT_EQ(Send(kDispStartDoc, Start(0, "PDF A", kFull)), 0x80000000);
  Send(kDispEndDoc, End(0x80000000u, "A"));
  app_.ProcessPendingJobs();  // the end releases the handler, whose library still works
  ASSERT_EQ(app_.Handlers().size(), 1u);
  EXPECT_EQ(app_.Handlers().front()->reusable, 0);
  EXPECT_TRUE(Calls("DeleteHandler").empty());
  // A new job for the printer gets a handler of its own meanwhile.
  ASSERT_EQ(Send(kDispStartDoc, Start(0, "PDF A", kFull)), 0x80000001);
  EXPECT_EQ(app_.Handlers().size(), 2u);
  EXPECT_EQ(app_.ReapHandlers(), 1);
  SetEnvironmentVariableA("QF_TH_PENDING", "0");
  EXPECT_EQ(app_.ReapHandlers(), 0);
  EXPECT_EQ(app_.Handlers().size(), 1u);
  const std::vector<HandlerCall> deleted = Calls("DeleteHandler");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].rest, "257");
  // The library is told before it goes and its threads are waited for.
  EXPECT_FALSE(Calls("PreUnload").empty());
  EXPECT_NE(test::read_file(log_).find("PendingThreads 1"), std::string::npos);
  // The release the library asks for by callback finds the handler by its handle.
  app_.OnDeleteHandlerMessage(0x102);
  EXPECT_TRUE(app_.Handlers().empty());
  EXPECT_TRUE(app_.OpenJobs().front()->handler == nullptr);
}

// A start sent to the window from another thread, as the driver side sends it.
struct LateStart {
  HWND window = nullptr;
  Bytes record;
  DWORD reply = 99;
  int sent = -1;
  HANDLE thread = nullptr;
};

DWORD WINAPI SendLateStart(void* context) {
  auto* late = static_cast<LateStart*>(context);
  late->sent = SendDispatcherRequest(kDispStartDoc, late->record.data(), static_cast<DWORD>(late->record.size()),
                                     &late->reply, late->window, nullptr);
  return 0;
}

// The next document of a program that found the dispatcher a moment before its idle time was up:
// its start reaches the window once the dispatcher has decided to end. It is answered "ending"
// and opens no job, so that its sender hands it to the next dispatcher rather than to a window
// that is about to go.
TEST_F(DispatcherJobs, AStartThatMeetsTheDispatchersEndIsAnsweredEndingAndOpensNoJob) {
  ASSERT_EQ(app_.CreateMainWindow(nullptr, 0), 1);
  const HWND window = app_.GetMainWindowHandle();
  app_.SetAutoExit(1);
  LateStart late;
  late.window = window;
  late.record = Start(0, "PDF A", kFull, "Spaet");
  app_.SetEndingHookForTests(
      [](void* context) {
        auto* l = static_cast<LateStart*>(context);
        l->thread = CreateThread(nullptr, 0, SendLateStart, l, 0, nullptr);
        // The dispatcher goes on once the start waits at its window.
        while (l->thread && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) &&
               WaitForSingleObject(l->thread, 1) == WAIT_TIMEOUT) {
        }
      },
      &late);
  EXPECT_EQ(app_.CheckAutoExit("test"), 1);
  ASSERT_NE(late.thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(late.thread, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(late.thread);
  EXPECT_EQ(late.sent, kDispSent);
  EXPECT_EQ(late.reply, kDispStartEnding);
  EXPECT_TRUE(app_.OpenJobs().empty());
  EXPECT_TRUE(Calls("OnStartDocA").empty());
  EXPECT_FALSE(IsWindow(window));
  // The window's end asked this thread's message loop to end.
  MSG msg;
  PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST_F(DispatcherJobs, ALibraryWithoutTheOptionalEntriesGetsTheDefaults) {
  // Aborts succeed; the handler is released unless it is busy.
  SetEnvironmentVariableA("QF_TH_ACTIVE", "1");
  ASSERT_EQ(Send(kDispStartDoc, Start(0, "PDF A", kLean)), 0x80000000);
  EXPECT_EQ(Abort(0x80000000u), 0);
  EXPECT_EQ(app_.Handlers().size(), 1u);
  SetEnvironmentVariableA("QF_TH_ACTIVE", "0");
  ASSERT_EQ(Send(kDispStartDoc, Start(0, "PDF A", kLean)), 0x80000001);
  EXPECT_EQ(Abort(0x80000001u), 0);
  EXPECT_TRUE(app_.Handlers().empty());
  EXPECT_TRUE(app_.OpenIds().empty());

  // Without OnDispatcherStartup the house-keeping goes on; with it, its answer counts.
  const char* saved = CommonGlobals.HandlerFile;
  CommonGlobals.HandlerFile = kLean;
  EXPECT_EQ(app_.CallDispatcherStartup(1, 0, 1), 1);
  CommonGlobals.HandlerFile = kFull;
  SetEnvironmentVariableA("QF_TH_STARTUP", "0");
  EXPECT_EQ(app_.CallDispatcherStartup(1, 0, 1), 0);
  CommonGlobals.HandlerFile = saved;
  const std::vector<HandlerCall> startup = Calls("OnDispatcherStartup");
  ASSERT_EQ(startup.size(), 1u);
  EXPECT_EQ(startup[0].rest, "1 0 1");
  // The temporary binding is undone as a handler's is, without a handler of its own.
  EXPECT_EQ(Calls("CreateHandlerA").size(), 1u);
  EXPECT_EQ(Calls("DeleteHandler").back().rest, "0");
}

TEST_F(DispatcherJobs, TheMessageOfTheCommandLineIsShownAsItStands) {
  CDispatchCommandLineInfo info;
  info.Parse({"/msg=%s %n 100% ^1"});
  const DWORD saved = CommonGlobals.Silent;
  app_.ProcessCommandLine(info);
  CommonGlobals.Silent = saved;
  ASSERT_FALSE(boxes_.calls.empty());
  EXPECT_EQ(boxes_.calls[0].text, "%s %n 100% ^1");
}

TEST(DispatcherHandlerRecord, JobTextsMustFitTheirFields) {
  CJob job;
  job.document_name.assign(255, 'd');
  job.printer_name.assign(259, 'p');
  job.job_file.assign(259, 'f');
  job.exec_command.assign(261, 'x');
  QfJob record{};
  ASSERT_EQ(FillQfJob(job, &record), 1);
  EXPECT_EQ(record.always_one, 1u);
  EXPECT_EQ(record.document_name[255], 0);
  EXPECT_EQ(record.exec_command[261], 0);
  job.document_name.push_back('d');
  EXPECT_EQ(FillQfJob(job, &record), 0);
}

}  // namespace

// The dispatcher client against a stand-in dispatcher in another process (fake_dispatcher.exe):
// finding it by window and pipe, per terminal-services session; starting it; the start, end and
// abort of a document over either channel, byte for byte as the stand-in received them; the pipe's
// text replies and a job file outside the jobs folder refused; and the client with no dispatcher.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winspool.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/dispatcherclient.h"
#include "common/globals.h"
#include "common/security.h"
#include "common/driver_versions.h"
#include "common/testdata/allowed_sids.h"
#include "common/testdata/fake_dispatcher_launch.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

namespace {

const char kClass[] = "QfTestDispWndClass";
const char kBase[] = "\\\\.\\pipe\\QfTestDispatcher";

std::string BinFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.find_last_of('\\') + 1);
}

DispatcherSession g_session;
DispatcherSession TestSession() { return g_session; }

std::string PipeName(DWORD session) {
  char name[256];
  MakeDispatcherPipeName(kBase, session, name);
  return name;
}

std::string Hex(const BYTE* data, DWORD n) {
  std::string s;
  char h[3];
  for (DWORD i = 0; i < n; ++i) {
    snprintf(h, sizeof h, "%02x", data[i]);
    s += h;
  }
  return s;
}

// One stand-in dispatcher: its settings, its process and what it logged.
class Dispatcher : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  void SetUp() override {
    quit_ = CreateEventA(nullptr, TRUE, FALSE, "QfFakeDispatcherQuit");
    ResetEvent(quit_);
    log_ = folder_.path() + "\\requests.log";
    SetEnvironmentVariableA("QF_FAKE_LOG", log_.c_str());
    SetEnvironmentVariableA("QF_FAKE_REPLY", "42");
    jobs_ = folder_.path() + "\\Jobs";
    CreateDirectoryA(jobs_.c_str(), nullptr);
    SetDispatcherJobsFolder(jobs_.c_str());
    g_session = DispatcherSession{};
    SetDispatcherSessionSource(TestSession);
  }
  void TearDown() override {
    Stop();
    SetDispatcherSessionSource(nullptr);
    SetDispatcherJobsFolder(nullptr);
    CloseHandle(quit_);
    for (const char* v : {"QF_FAKE_LOG", "QF_FAKE_CLASS", "QF_FAKE_PIPE", "QF_FAKE_REPLY", "QF_FAKE_JOB_PATH", "QF_FAKE_HIVE"})
      SetEnvironmentVariableA(v, nullptr);
  }
  // Settings for the next start (by the test or by the client).
  void Serve(const char* window_class, const std::string& pipe) {
    SetEnvironmentVariableA("QF_FAKE_CLASS", window_class);
    SetEnvironmentVariableA("QF_FAKE_PIPE", pipe.c_str());
  }
  void Launch(const char* window_class, const std::string& pipe) {
    Serve(window_class, pipe);
    process_ = LaunchFakeDispatcher(window_class, pipe);
    ASSERT_NE(process_, nullptr) << "the stand-in dispatcher did not come up";
  }
  void Stop() {
    SetEvent(quit_);
    if (process_) {
      WaitForSingleObject(process_, 20000);
      CloseHandle(process_);
      process_ = nullptr;
    }
    // One started by the client: gone once its window is.
    for (int i = 0; i < 200 && FindWindowA(kClass, nullptr); ++i) Sleep(50);
    ResetEvent(quit_);
  }
  std::vector<std::string> Requests() {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != 'A') lines.push_back(line);
    return lines;
  }
  std::vector<std::string> Starts() {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] == 'A') lines.push_back(line);
    return lines;
  }
  static std::string Line(char channel, DWORD code, const BYTE* data, DWORD n) {
    return std::string(1, channel) + " " + std::to_string(code) + " " + std::to_string(n) + " " + Hex(data, n);
  }

  test::TempFolder folder_;
  std::string log_, jobs_;
  HANDLE quit_ = nullptr;
  HANDLE process_ = nullptr;
};

CStartDoc* MakeStart(DWORD preset) {
  auto* start = new CStartDoc;
  start->SetJobId(preset);
  start->SetString1("Brief.doc");
  start->SetString2("Quillforge");
  start->SetString3("qfxhnd2.dll");
  start->SetString4("");
  return start;
}

TEST_F(Dispatcher, WithoutTerminalServicesTheWindowTakesTheDocument) {
  Launch(kClass, PipeName(0xFFFFFFFF));
  MsgBoxRecorder boxes;
  CDispatcher client(kClass, kBase);
  ASSERT_EQ(client.Connect(0, 0), 1);
  EXPECT_NE(client.GetWindow(), nullptr);
  EXPECT_NE(client.GetPipe(), nullptr);  // "_FFFFFFFF" opened as well

  std::unique_ptr<CStartDoc> start(MakeStart(0));
  ASSERT_EQ(client.SendStartDoc(start.get(), 0), 1);
  EXPECT_EQ(client.GetJobId(), 42u);
  const std::string path = jobs_ + "\\job0001.QF";
  ASSERT_EQ(client.EndDoc(path.c_str()), 1);
  EXPECT_EQ(client.GetPipe(), nullptr);  // closed after the end
  CEndDoc end;
  end.SetJobId(42);
  end.SetEndValues(1, 1);
  end.SetPath(path.c_str());
  const std::vector<std::string> expected = {Line('W', 1, start->GetData(), start->GetSize()),
                                             Line('W', 2, end.GetData(), end.GetSize())};
  EXPECT_EQ(Requests(), expected);
  EXPECT_TRUE(boxes.calls.empty());

  // An abort sends the 4-byte job id and forgets it.
  ASSERT_EQ(client.SendStartDoc(start.get(), 0), 1);
  client.AbortDoc();
  EXPECT_EQ(client.GetJobId(), 0u);
  const DWORD id = 42;
  EXPECT_EQ(Requests().back(), Line('W', 3, reinterpret_cast<const BYTE*>(&id), 4));
}

// Found by window and pipe, the dispatcher gets the document requests at its window and the
// requests its window does not take (house-keeping, staying resident) through the pipe.
TEST_F(Dispatcher, RequestsTheWindowDoesNotTakeGoThroughThePipe) {
  Launch(kClass, PipeName(0xFFFFFFFF));
  MsgBoxRecorder boxes;
  CDispatcher keeper(kClass, kBase);
  ASSERT_EQ(keeper.Start("Test"), 1);
  CDispatcher resident(kClass, kBase);
  ASSERT_EQ(resident.StartPersistent("Test"), 1);
  CDispatcher client(kClass, kBase);
  std::unique_ptr<CStartDoc> start(MakeStart(0));
  ASSERT_EQ(client.SendStartDoc(start.get(), 0), 1);
  EXPECT_NE(client.GetWindow(), nullptr);
  const std::vector<std::string> expected = {Line('P', 205, nullptr, 0), Line('P', 206, nullptr, 0),
                                             Line('W', 1, start->GetData(), start->GetSize())};
  EXPECT_EQ(Requests(), expected);
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Dispatcher, StartOfDocumentCarriesTheJobsSettings) {
  Launch(kClass, PipeName(0xFFFFFFFF));
  MsgBoxRecorder boxes;
  CDispatcher client(kClass, kBase);
  EXPECT_EQ(client.StartDoc(nullptr, nullptr, "QfTestNoSuchPrinter", nullptr, 0, 0, "Brief.doc"), 42u);
  const std::vector<std::string> lines = Requests();
  ASSERT_EQ(lines.size(), 1u);
  // Read back as the dispatcher reads it.
  std::istringstream in(lines[0]);
  std::string channel, code, length, hex;
  in >> channel >> code >> length >> hex;
  EXPECT_EQ(channel + code, "W1");
  std::vector<BYTE> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  ASSERT_EQ(bytes.size(), std::stoul(length));
  CStartDoc got(bytes.data(), static_cast<DWORD>(bytes.size()));
  EXPECT_STREQ(got.GetString1(), "Brief.doc");
  EXPECT_STREQ(got.GetString2(), "QfTestNoSuchPrinter");
  EXPECT_STREQ(got.GetString3(), CommonGlobals.HandlerFile);
  EXPECT_STREQ(got.GetString4(), "");  // no command of its own
  EXPECT_EQ(got.GetHeader().origin, CommonGlobals.ProductNumber & 0xFFFF);
  EXPECT_EQ(got.GetPdfAction(), kPdfActionOpen);
  // A client built for another program announces no documents.
  CDispatcher other("C:\\Q\\other.exe", kClass, kBase);
  EXPECT_EQ(other.StartDoc(nullptr, nullptr, "QfTestNoSuchPrinter", nullptr, 0, 0, "Brief.doc"), 0u);
  EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(Dispatcher, UnderTerminalServicesOnlyTheSessionsPipeIsUsed) {
  // Session 3: the window of the same desktop is never looked at.
  g_session = {1, 3};
  SetEnvironmentVariableA("QF_FAKE_REPLY", "1");
  Launch(kClass, PipeName(3));
  EXPECT_EQ(PipeName(3), std::string(kBase) + "_00000003");
  MsgBoxRecorder boxes;
  CDispatcher client(kClass, kBase);
  ASSERT_EQ(client.Connect(0, 0), 1);
  EXPECT_EQ(client.GetWindow(), nullptr);
  ASSERT_NE(client.GetPipe(), nullptr);
  std::unique_ptr<CStartDoc> start(MakeStart(5));
  ASSERT_EQ(client.SendStartDoc(start.get(), 0), 1);
  EXPECT_EQ(client.GetJobId(), 5u);  // the preset id wins
  client.AbortDoc();
  const DWORD id = 5;
  const std::vector<std::string> expected = {Line('P', 1, start->GetData(), start->GetSize()),
                                             Line('P', 3, reinterpret_cast<const BYTE*>(&id), 4)};
  EXPECT_EQ(Requests(), expected);
  EXPECT_EQ(client.GetPipe(), nullptr);
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Dispatcher, SessionZeroFallsBackToTheSessionlessPipe) {
  g_session = {1, 0};
  SetEnvironmentVariableA("QF_FAKE_REPLY", "0");
  Launch("", PipeName(0xFFFFFFFF));
  CDispatcher client(kClass, kBase);
  ASSERT_EQ(client.Connect(0, 0), 1);
  ASSERT_NE(client.GetPipe(), nullptr);
  // A refused start of document: no job, no message from the client.
  MsgBoxRecorder boxes;
  std::unique_ptr<CStartDoc> start(MakeStart(0));
  EXPECT_EQ(client.SendStartDoc(start.get(), 0), 0);
  EXPECT_EQ(client.GetJobId(), 0u);
  EXPECT_TRUE(boxes.calls.empty());
}

// Taken: a file of the jobs folder, or a new temporary job file directly in the temporary folder,
// as the package's dispatcher names them.
TEST_F(Dispatcher, JobFilesNamedByThePipeLieInTheJobsFolderOrAreNewTemporaryJobFiles) {
  g_session = {1, 7};
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string t = temp;
  struct Case {
    std::string reply;
    bool taken;
  } cases[] = {
      {jobs_ + "\\job0002.QF", true},
      {folder_.path() + "\\elsewhere.QF", false},
      {jobs_ + "\\..\\escaped.QF", false},
      {jobs_, false},
      {"C:\\windows\\system32\\drivers\\etc\\hosts", false},
      {t + "~QF2A.QF", true},
      {t + "~qf3e6d.qf", true},
      {t + "~QF2C.TMP", false},
      {t + "~QF.QF", false},
      {t + "~QFX.QF", false},
      {t + "~QF2G.QF", false},
      {t + "anders.QF", false},
      {folder_.path() + "\\~QF2D.QF", false},
      {t + "~QF2E.QF\\..\\..\\~QF2F.QF", false},
  };
  for (const Case& c : cases) {
    SetEnvironmentVariableA("QF_FAKE_JOB_PATH", c.reply.c_str());
    SetEnvironmentVariableA("QF_FAKE_HIVE", "S-1-5-21-0-0-0-1000");
    Launch("", PipeName(7));
    CDispatcher client(kClass, kBase);
    ASSERT_EQ(client.Connect(0, 0), 1);
    char name[MAX_PATH];
    ASSERT_NE(client.GetJobFileName(name, MAX_PATH), 0);
    if (c.taken) {
      EXPECT_STREQ(name, c.reply.c_str());
    } else {
      // A local temporary file instead.
      EXPECT_NE(std::string(name), c.reply);
      const std::string n = name;
      EXPECT_EQ(n.substr(n.size() - 3), ".QF") << n;
      DeleteFileA(name);
    }
    char sid[64];
    EXPECT_STREQ((client.GetUserSid(sid, sizeof sid), sid), "S-1-5-21-0-0-0-1000");
    Stop();
  }
  // A short buffer holds what fits, terminated.
  SetEnvironmentVariableA("QF_FAKE_HIVE", "S-1-5-21-0-0-0-1000");
  Launch("", PipeName(7));
  CDispatcher client(kClass, kBase);
  ASSERT_EQ(client.Connect(0, 0), 1);
  char sid[6];
  client.GetUserSid(sid, sizeof sid);
  EXPECT_STREQ(sid, "S-1-5");
  // The rest of that reply was read away: the next request gets its own.
  DWORD reply = 0;
  EXPECT_EQ(TransactPipeDword(client.GetPipe(), kDispStayResident, nullptr, 0, &reply), 1);
  EXPECT_EQ(reply, 1u);
}

TEST_F(Dispatcher, RequestsOfTheWrongLengthAreRefusedOnBothEnds) {
  g_session = {1, 9};
  Launch("", PipeName(9));
  CDispatcher client(kClass, kBase);
  ASSERT_EQ(client.Connect(0, 0), 1);
  const BYTE five[5] = {1, 2, 3, 4, 5};
  DWORD reply = 99;
  EXPECT_EQ(SendDispatcherRequest(kDispAbortDoc, five, 5, &reply, nullptr, client.GetPipe()), kDispPipeFailure);
  EXPECT_EQ(reply, 0u);
  EXPECT_TRUE(Requests().empty());  // not sent
  // Sent past the client's check: the dispatcher's end refuses it.
  EXPECT_EQ(TransactPipeDword(client.GetPipe(), kDispStartDoc, five, 5, &reply), 1);
  EXPECT_EQ(reply, 0u);
  // The abort's pipe message is the code and the id: 8 bytes.
  const DWORD id = 12;
  EXPECT_EQ(SendDispatcherRequest(kDispAbortDoc, &id, 4, &reply, nullptr, client.GetPipe()), kDispSent);
  EXPECT_EQ(reply, 1u);
  EXPECT_EQ(Requests().back(), Line('P', 3, reinterpret_cast<const BYTE*>(&id), 4));
}

TEST_F(Dispatcher, MissingDispatcherIsReportedAndStartedOnRequest) {
  MsgBoxRecorder boxes;
  CDispatcher client(kClass, kBase);
  EXPECT_EQ(IsDispatcherRunning(0), 0);
  EXPECT_EQ(client.Connect(0, 0), 0);
  std::unique_ptr<CStartDoc> start(MakeStart(0));
  EXPECT_EQ(client.SendStartDoc(start.get(), 0), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].id, UINT(IDS_DISPATCHER_MISSING));
  EXPECT_FALSE(boxes.calls[0].details.empty());
  // The end of a document that never reached a dispatcher: message 10066, then only closing.
  EXPECT_EQ(client.EndDoc("C:\\x.QF"), 0);
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[1].id, UINT(IDS_NO_DISPATCHER));
  EXPECT_EQ(client.GetJobId(), 0u);

  // Started by the client: the program named in full, with its source and automatic exit.
  Serve(kClass, PipeName(0xFFFFFFFF));
  const std::string program = BinFolder() + "fake_dispatcher.exe";
  CDispatcher starter(program.c_str(), kClass, kBase);
  ASSERT_EQ(starter.Start("Test"), 1);
  ASSERT_EQ(Starts().size(), 1u);
  EXPECT_EQ(Starts()[0], "A \"" + program + "\" /source=Test /housekeeping=minimal /autoexit=1");
  EXPECT_TRUE(Requests().empty());
  // The stand-in makes its pipe after its window: the requests below are meant for the pipe.
  bool piped = false;
  for (const DWORD begun = GetTickCount(); !piped && GetTickCount() - begun < 20000; Sleep(50))
    piped = WaitNamedPipeA(PipeName(0xFFFFFFFF).c_str(), 100) != 0;
  ASSERT_TRUE(piped);
  // Running now: a second start and a run-once only ask for house-keeping (through the pipe, as the
  // window would do nothing with it), nothing is started.
  CDispatcher again(program.c_str(), kClass, kBase);
  EXPECT_EQ(again.Start("Test"), 1);
  CDispatcher once(program.c_str(), kClass, kBase);
  EXPECT_EQ(once.RunOnce("Test"), 1);
  EXPECT_EQ(Starts().size(), 1u);
  const std::vector<std::string> expected = {Line('P', 205, nullptr, 0), Line('P', 205, nullptr, 0)};
  EXPECT_EQ(Requests(), expected);
  EXPECT_EQ(IsDispatcherRunning(0), 0);  // the package's own names are not served
  EXPECT_EQ(boxes.calls.size(), 2u);
}

// A dispatcher whose idle time is up answers a start with "ending" and goes: the client waits for
// it to go, starts the next one and hands it the document, over the window and over the pipe alike.
TEST_F(Dispatcher, AStartAnsweredByAnEndingDispatcherGoesToTheNextOne) {
  struct Case {
    DispatcherSession session;
    char channel;
  } cases[] = {{{0, 0xFFFFFFFF}, 'W'}, {{1, 3}, 'P'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    g_session = c.session;
    const std::string marker = folder_.path() + "\\ending";
    test::write_file(marker, "");
    SetEnvironmentVariableA("QF_FAKE_ENDING_ONCE", marker.c_str());
    DeleteFileA(log_.c_str());
    Launch(kClass, PipeName(c.session.session_id));
    MsgBoxRecorder boxes;
    const std::string program = BinFolder() + "fake_dispatcher.exe";
    CDispatcher client(program.c_str(), kClass, kBase);
    std::unique_ptr<CStartDoc> start(MakeStart(0));
    ASSERT_EQ(client.SendStartDoc(start.get(), 1), 1);
    EXPECT_EQ(client.GetJobId(), 42u);
    EXPECT_EQ(WaitForSingleObject(process_, 10000), WAIT_OBJECT_0) << "the first one has ended";
    // Both received the start; the second was started by the client.
    const std::string line = Line(c.channel, 1, start->GetData(), start->GetSize());
    EXPECT_EQ(Requests(), (std::vector<std::string>{line, line}));
    ASSERT_EQ(Starts().size(), 2u);
    EXPECT_NE(Starts()[1].find("/source=FindDispatcher"), std::string::npos) << Starts()[1];
    EXPECT_TRUE(boxes.calls.empty());
    client.AbortDoc();
    Stop();
  }
  SetEnvironmentVariableA("QF_FAKE_ENDING_ONCE", nullptr);
}

TEST(DispatcherCommandLines, ProgramsAreQuotedWhenArgumentsFollow) {
  char line[MAX_PATH];
  EXPECT_EQ(BuildProgramCommandLine("C:\\Program Files\\Q\\disp.exe", "/source=HKLM", line), 1);
  EXPECT_STREQ(line, "\"C:\\Program Files\\Q\\disp.exe\" /source=HKLM");
  EXPECT_EQ(BuildProgramCommandLine("C:\\Q\\disp.exe", "", line), 1);
  EXPECT_STREQ(line, "C:\\Q\\disp.exe");
  EXPECT_EQ(StartProgram("C:\\Q\\disp.exe", nullptr, line), 1);  // only built
  EXPECT_STREQ(line, "C:\\Q\\disp.exe");
  // A bare name lies in the printer-driver folder.
  char folder[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed));
  EXPECT_EQ(BuildProgramCommandLine("qfxdis2.exe", "/x", line), 1);
  EXPECT_EQ(std::string(line), "\"" + std::string(folder) + "\\" + GetDriverDirectoryVersion() + "\\qfxdis2.exe\" /x");
  EXPECT_EQ(BuildProgramCommandLine("C:\\Q\\disp.exe", std::string(300, 'a').c_str(), line), 0);
}

TEST(DispatcherPipe, AdmitsOnlyTheUserAndTheSystem) {
  CNullDacl security(0);
  HANDLE pipe = CreateNamedPipeA("\\\\.\\pipe\\QfTestDaclPipe", PIPE_ACCESS_DUPLEX | READ_CONTROL, PIPE_TYPE_MESSAGE, 1,
                                 64, 64, 0, security.Get());
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  const std::vector<std::string> sids = AllowedSids(pipe);
  ASSERT_EQ(sids.size(), 2u);
  EXPECT_EQ(sids[0], "S-1-5-18");
  EXPECT_NE(sids[1], "S-1-5-32-544");
  EXPECT_EQ(sids[1].substr(0, 6), "S-1-5-");
  CloseHandle(pipe);
}

}  // namespace

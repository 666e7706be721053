// The server check against this computer, the platform's own network query and a scripted one
// (answers, a larger buffer, a server that does not answer in time), and the printer's command run
// on a finished file, seen by a small program that writes down how it was started.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/serverexists.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/workerthread.h"
#include "tests/temp_folder.h"

namespace {

struct Script {
  std::vector<DWORD> answers;  // one per call; the last repeats
  DWORD more_size = 0;         // size reported with ERROR_MORE_DATA
  DWORD delay_ms = 0;
  std::vector<DWORD> sizes;
  std::vector<std::string> names;
  std::atomic<int> calls{0};
};
Script* g_script = nullptr;

DWORD WINAPI ScriptedQuery(NETRESOURCEA* resource, void*, DWORD* size, char**) {
  Script& s = *g_script;
  const size_t i = static_cast<size_t>(s.calls++);
  s.sizes.push_back(*size);
  s.names.push_back(resource->lpRemoteName ? resource->lpRemoteName : "");
  EXPECT_EQ(resource->dwScope, static_cast<DWORD>(RESOURCE_GLOBALNET));
  if (s.delay_ms) Sleep(s.delay_ms);
  const DWORD e = s.answers[i < s.answers.size() ? i : s.answers.size() - 1];
  if (e == ERROR_MORE_DATA) *size = s.more_size;
  return e;
}

class ServerCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = &script;
    SetServerQueryForTests(ScriptedQuery);
  }
  void TearDown() override {
    SetServerQueryForTests(nullptr);
    g_script = nullptr;
  }
  Script script;
};

TEST_F(ServerCheck, ThisComputerAnswersWithoutAThread) {
  script.answers = {ERROR_BAD_NETPATH};
  std::string name = GetComputerNameCS().c_str();
  ASSERT_FALSE(name.empty());
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (const std::string& n : {name, "\\\\" + name, "\\\\" + lower, lower}) EXPECT_EQ(ServerExists(n.c_str(), 1000, 1), 1) << n;
  EXPECT_EQ(script.calls, 0);
  EXPECT_EQ(PendingThreadCount(0), 0);
}

TEST_F(ServerCheck, AnswersFollowTheNetworkQuery) {
  struct Case {
    const char* name;
    std::vector<DWORD> answers;
    int expected;
    std::vector<DWORD> sizes;
  } cases[] = {
      {"srv1", {NO_ERROR}, 1, {160}},
      {"\\\\srv1", {ERROR_BAD_NETPATH}, 0, {160}},
      {"srv2", {ERROR_MORE_DATA, NO_ERROR}, 1, {160, 600}},
      {"srv3", {ERROR_MORE_DATA, ERROR_NO_NETWORK}, 0, {160, 600}},
  };
  for (const Case& c : cases) {
    script.answers = c.answers;
    script.more_size = 600;
    script.calls = 0;
    script.sizes.clear();
    script.names.clear();
    EXPECT_EQ(ServerExists(c.name, 5000, 1), c.expected) << c.name;
    EXPECT_EQ(script.sizes, c.sizes) << c.name;
    for (const std::string& n : script.names) EXPECT_EQ(n.substr(0, 2), "\\\\") << c.name;
  }
  EXPECT_EQ(PendingThreadCount(1), 0);
}

TEST_F(ServerCheck, AServerThatDoesNotAnswerInTimeGivesZero) {
  script.answers = {NO_ERROR};
  script.delay_ms = 1500;
  const DWORD start = GetTickCount();
  EXPECT_EQ(ServerExists("slowserver", 200, 1), 0);
  const DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 150u);
  EXPECT_LT(took, 1200u);
  // The worker given up goes on until its query ends, then removes itself.
  EXPECT_EQ(PendingThreadCount(0), 1);
  EXPECT_EQ(PendingThreadCount(1), 0);
}

TEST(ServerCheckPlatform, AnAbsentServerAnswersZero) {
  // Wine's own network query says at once that there is no network.
  EXPECT_EQ(ServerExists("\\\\qf-no-such-server", 5000, 0), 0);
}

TEST(ExecCommand, ThePathIsPutInQuotedOnce) {
  const char* path = "C:\\Eigene Dateien\\Brief.pdf";
  struct Case {
    const char* command;
    const char* expected;
  } cases[] = {
      {"viewer.exe \"%1\"", "viewer.exe \"C:\\Eigene Dateien\\Brief.pdf\""},
      {"viewer.exe %1", "viewer.exe \"C:\\Eigene Dateien\\Brief.pdf\""},
      {"viewer.exe /print", "viewer.exe /print"},
      {"copy.exe %1 \"%1\"", "copy.exe \"C:\\Eigene Dateien\\Brief.pdf\" \"C:\\Eigene Dateien\\Brief.pdf\""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(BuildExecCommandLine(c.command, path), c.expected) << c.command;
  // A path that itself holds the placeholder is put in once and not searched again.
  EXPECT_STREQ(BuildExecCommandLine("v.exe \"%1\" %1", "C:\\a%1b\"%1\".pdf"),
               "v.exe \"C:\\a%1b\"%1\".pdf\" \"C:\\a%1b\"%1\".pdf\"");
}

std::string ProbePath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.find_last_of('\\') + 1) + "exec_probe.exe";
}

TEST(ExecCommand, TheProgramGetsThePathAsOneArgument) {
  MsgBoxRecorder boxes;
  test::TempFolder folder;
  const std::string file = folder.path() + "\\Brief an Frau Mueller.pdf";
  test::write_file(file, "%PDF-1.4\n");
  for (const char* form : {"\"%1\"", "%1"}) {
    DeleteFileA((file + ".seen").c_str());
    std::string command = "\"";
    command += ProbePath();
    command += "\" ";
    command += form;
    RunExecCommand(command.c_str(), file.c_str());
    // The probe renames its answer into place when it is complete.
    for (int i = 0; i < 300 && GetFileAttributesA((file + ".seen").c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
    const std::string seen = test::read_file(file + ".seen");
    std::string expected = "\"";
    expected += ProbePath();
    expected += "\" \"";
    expected += file;
    expected += "\"\n";
    expected += file;
    expected += "\n2";
    EXPECT_EQ(seen, expected) << form;
  }
  // Null, empty and a program that is not there: nothing, and no box.
  RunExecCommand(nullptr, file.c_str());
  RunExecCommand("", file.c_str());
  RunExecCommand("C:\\qf-missing\\viewer.exe %1", file.c_str());
  EXPECT_TRUE(boxes.calls.empty());
}

}  // namespace

// The progress window under a real display, child processes and waits with time-outs, registry
// trees, pipes and the access list for kernel objects.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/globals.h"
#include "common/msgbox.h"
#include "common/process.h"
#include "common/progress.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"

namespace {

const char kClass[] = "QfTestProgressWndClass";

class Progress : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
};

int WindowHeight(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return r.bottom - r.top;
}

TEST_F(Progress, GrowsWithTheBarAndCancelsFromButtonCloseAndEscape) {
  HDC screen = GetDC(nullptr);
  const int dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  CProgressWindow progress(GetModuleHandleA(nullptr), CommonGlobals.ResourceModule, kClass, "Copying", 11, 11, 1,
                           nullptr);
  ASSERT_NE(progress.GetWindow(), nullptr);
  char caption[32];
  GetWindowTextA(progress.GetButton(), caption, sizeof caption);
  char expected[32];
  LoadStringArgs(expected, 32, IDS_CANCEL_BUTTON);
  EXPECT_STREQ(caption, expected);
  EXPECT_EQ(progress.Show(1), 1);
  EXPECT_TRUE(IsWindowVisible(progress.GetWindow()));
  const int before = WindowHeight(progress.GetWindow());
  progress.SetRangeStep(0, 0, 0);  // hides the bar but counts as a range
  EXPECT_EQ(progress.Show(1), 1);
  EXPECT_EQ(WindowHeight(progress.GetWindow()) - before, 11 * dpi_y / 8 - dpi_y);
  progress.SetRange(0, 10);
  EXPECT_EQ(progress.SetPos(4), 1);
  EXPECT_EQ(progress.GetPos(), 4);
  int low = -1, high = -1;
  EXPECT_EQ(progress.GetRange(&low, &high), 1);
  EXPECT_EQ(high, 10);
  EXPECT_EQ(progress.SetStatusTextF("%s", std::string(2000, 'x').c_str()), 1);  // cut, not overrun
  char status[600];
  EXPECT_EQ(GetWindowTextA(progress.GetTextControl(), status, sizeof status), 511);

  // Escape in the window works like the button.
  SetFocus(progress.GetButton());
  PostMessageA(progress.GetButton(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(progress.PumpMessages(), 0);
  EXPECT_EQ(progress.IsCancelled(), 1);
  EXPECT_FALSE(IsWindowEnabled(progress.GetButton()));
  LoadStringArgs(expected, 32, IDS_CANCELLING);
  GetWindowTextA(progress.GetTextControl(), status, sizeof status);
  EXPECT_STREQ(status, expected);
  EXPECT_EQ(progress.StepIt(), 0);  // stays cancelled

  struct Way {
    const char* what;
    UINT message;
    WPARAM wparam;
  } ways[] = {{"button", WM_COMMAND, IDCANCEL}, {"close", WM_CLOSE, 0}};
  for (const Way& w : ways) {
    CProgressWindow other(GetModuleHandleA(nullptr), CommonGlobals.ResourceModule, kClass, "x", 0, 0, 1, "Stop");
    EXPECT_EQ(other.Show(1), 1) << w.what;
    PostMessageA(other.GetWindow(), w.message, w.wparam, 0);
    EXPECT_EQ(other.PumpMessages(), 0) << w.what;
  }
}

TEST_F(Progress, DelayedShowStaysHiddenForShortOperations) {
  CProgressWindow progress(GetModuleHandleA(nullptr), CommonGlobals.ResourceModule, kClass, "Quick", 0, 0, 0,
                           nullptr);
  progress.SetDelayedShow(1);
  EXPECT_EQ(progress.Show(1), 1);
  EXPECT_EQ(progress.SetPos(1), 1);
  EXPECT_FALSE(IsWindowVisible(progress.GetWindow()));
  progress.Destroy();
  EXPECT_EQ(progress.GetWindow(), nullptr);
  EXPECT_EQ(progress.PumpMessages(), 1);  // without a window: the thread's pump only
  EXPECT_EQ(PumpProgress(nullptr), 1);
}

// The test program is also the child: with this variable set it waits for the named event.
const char kChildVariable[] = "QF_PROCESS_TEST_CHILD";
const char kChildEvent[] = "QfProcessTestChildEnd";

TEST(Child, WaitsForTheParent) {
  char value[8];
  if (!GetEnvironmentVariableA(kChildVariable, value, sizeof value)) GTEST_SKIP() << "runs as a child only";
  HANDLE end = OpenEventA(SYNCHRONIZE, FALSE, kChildEvent);
  if (end) WaitForSingleObject(end, 60000);
}

std::string ChildCommand() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  return std::string("\"") + self + "\" --gtest_filter=Child.*";
}

TEST_F(Progress, ChildProcessesAreStartedAndWaitedFor) {
  HANDLE end = CreateEventA(nullptr, TRUE, FALSE, kChildEvent);
  SetEnvironmentVariableA(kChildVariable, "1");
  // The wait ends at its time-out although the child runs on.
  EXPECT_EQ(MyCreateProcess(ChildCommand().c_str(), SW_HIDE, 1, 1, 300, 0), 1);
  // With the end event set, the child ends and the progress wait reports it.
  SetEvent(end);
  EXPECT_EQ(RunProcess(ChildCommand().c_str(), SW_HIDE, 1, 120000, kClass, "Running", "Child", nullptr), 1);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  CloseHandle(end);

  MsgBoxRecorder boxes;
  EXPECT_EQ(MyCreateProcess("qf_no_such_program_4711.exe", SW_HIDE, 1, 0, kInfinite, 0), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].id, static_cast<UINT>(IDS_CALL_FAILED));
  EXPECT_EQ(boxes.calls[0].inserts.at(0), "CreateProcess");
  EXPECT_EQ(MyCreateProcess("qf_no_such_program_4711.exe", SW_HIDE, 1, 0, kInfinite, 1), 0);
  EXPECT_EQ(boxes.calls.size(), 1u);  // quiet
}

TEST_F(Progress, WaitsForAllForAnyTimeOutsAndCancel) {
  HANDLE events[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  EXPECT_EQ(WaitForMultipleObjectsWithProgress(events, 0, 1, 10, kClass, "t", "s", nullptr), 1);
  EXPECT_EQ(WaitForMultipleObjectsWithProgress(events, 2, 0, 200, kClass, "t", "s", nullptr), 0);
  for (int first : {0, 1}) {
    ResetEvent(events[0]);
    ResetEvent(events[1]);
    SetEvent(events[first]);
    EXPECT_EQ(WaitForMultipleObjectsWithProgress(events, 2, 0, kInfinite, kClass, "t", "s", nullptr), 1);
    EXPECT_EQ(WaitForMultipleObjectsWithProgress(events, 2, 1, 200, kClass, "t", "s", nullptr), 0);
    std::thread other([&] { SetEvent(events[1 - first]); });
    EXPECT_EQ(WaitForMultipleObjectsWithProgress(events, 2, 1, kInfinite, kClass, "t", "s", nullptr), 1);
    other.join();
  }
  // Cancel from the window ends an endless wait with 0.
  ResetEvent(events[0]);
  std::thread canceller([] {
    HWND w = nullptr;
    while (!(w = FindWindowA(kClass, "cancel me"))) Sleep(20);
    PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(WaitForMultipleObjectsWithProgress(events, 1, 0, kInfinite, kClass, "cancel me", "s", nullptr), 0);
  canceller.join();
  CloseHandle(events[0]);
  CloseHandle(events[1]);
}

TEST(System, RegistryTreesPathsPipesAndAccessLists) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\QfTest\\Tree\\a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  RegCloseKey(key);
  HKEY parent;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\QfTest", 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
  EXPECT_EQ(DeleteRegistryTree(parent, "Tree"), 1);
  EXPECT_EQ(RegOpenKeyExA(parent, "Tree", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(MyDeleteKeyW(parent, L"Missing"), 1);
  RegCloseKey(parent);
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QfTest");

  struct Strip {
    const char* in;
    const char* out;
  } strips[] = {{"\\\\?\\UNC\\srv\\share\\f", "srv\\share\\f"}, {"\\??\\C:\\f", "C:\\f"},
                {"\\\\?\\c:\\x", "c:\\x"}, {"!\\??\\C:\\y", "C:\\y"}, {"C:\\z", "C:\\z"}};
  for (const Strip& s : strips) EXPECT_STREQ(StripNtPathPrefix(s.in), s.out) << s.in;

  SetEnvironmentVariableA("QF_TEST_VALUE", "abc");
  char text[32] = "<%QF_TEST_VALUE%>";
  EXPECT_STREQ(ExpandInPlace(text, 6), "<abc>");
  char dir[MAX_PATH];
  GetModuleDirectory(dir);
  EXPECT_EQ(dir[std::strlen(dir) - 1], '\\');

  // A pipe record is a 32-bit length and the bytes, in chunks.
  HANDLE server = CreateNamedPipeA("\\\\.\\pipe\\QfProcessTest", PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_EQ(PipeExists("\\\\.\\pipe\\QfProcessTest"), 1);
  EXPECT_EQ(PipeExists("\\\\.\\pipe\\QfNoSuchPipe"), 0);
  HANDLE client = OpenPipe("\\\\.\\pipe\\QfProcessTest", 1000);
  ASSERT_NE(client, nullptr);
  ConnectNamedPipe(server, nullptr);
  EXPECT_EQ(WriteToPipe(client, "hello world", 11, 4), 1);
  DWORD length = 0, got = 0;
  ReadFile(server, &length, 4, &got, nullptr);
  EXPECT_EQ(length, 11u);
  char* data = static_cast<char*>(ReadFromPipe(server, length));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, 11), "hello world");
  std::free(data);
  EXPECT_EQ(ReadFromPipe(server, 0), nullptr);
  CloseHandle(client);
  CloseHandle(server);

  // Kernel objects get an access list naming the system, administrators and the user, not none.
  CNullDacl dacl;
  ASSERT_NE(dacl.Get(), nullptr);
  ACL_SIZE_INFORMATION info{};
  ASSERT_TRUE(GetAclInformation(dacl.GetAcl(), &info, sizeof info, AclSizeInformation));
  EXPECT_EQ(info.AceCount, 3u);
  HANDLE mutex = CreateMutexA(dacl.Get(), FALSE, "QfProcessTestMutex");
  EXPECT_NE(mutex, nullptr);
  CloseHandle(mutex);
}

TEST_F(Progress, SystemPathsNamesPortsClipboardAndDialogs) {
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                          0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  char saved[4096];
  DWORD size = sizeof saved, type = 0;
  const bool had = RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(saved), &size) == ERROR_SUCCESS;
  struct Case {
    const char* value;
    const char* path;
  } cases[] = {{"C:\\a;C:\\b", "C:\\a;C:\\b;"}, {"C:\\a;", "C:\\a;"}};
  for (const Case& c : cases) {
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value), static_cast<DWORD>(std::strlen(c.value) + 1));
    char* path = GetSystemPath();
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, c.path);
    std::free(path);
  }
  if (had) RegSetValueExA(key, "Path", 0, type, reinterpret_cast<const BYTE*>(saved), size);
  RegCloseKey(key);

  char name[260];
  EXPECT_NE(GetComputerName(name), 0);
  EXPECT_NE(GetUserName(name), 0);
  EXPECT_EQ(PortExists("FILE:"), 1);
  EXPECT_EQ(PortExists("QFX9:"), 0);
  EXPECT_EQ(PrinterExists("No Such Printer 4711"), 0);

  EXPECT_EQ(CopyTextToClipboard("clip text"), 1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "clip text");
  GlobalUnlock(data);
  CloseClipboard();

  EXPECT_EQ(HasDialogResource(CommonGlobals.ResourceModule, IDD_QF_PROMPT), 1);
  EXPECT_EQ(HasDialogResource(CommonGlobals.ResourceModule, 4711), 0);
  SIZE dialog{1, 1};
  EXPECT_EQ(GetDialogSize(CommonGlobals.ResourceModule, IDD_QF_PROMPT, nullptr, &dialog), 0);
  EXPECT_EQ(dialog.cx, 0);
}

}  // namespace

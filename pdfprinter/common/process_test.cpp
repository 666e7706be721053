// The progress window under a real display, child processes and waits with time-outs, registry
// trees, pipes and the access list for kernel objects.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <winspool.h>

#include "common/globals.h"
#include "common/msgbox.h"
#include "common/process.h"
#include "common/spooler_queries.h"
#include "common/security.h"
#include "common/registry_tree.h"
#include "common/system_names.h"
#include "common/pipes.h"
#include "common/driver_versions.h"
#include "common/clipboard_text.h"
#include "common/dialog_resources.h"
#include "common/file.h"
#include "common/progress.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"
#include "tests/child_test.h"
#include "tests/wine_printer.h"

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

QF_CHILD_TEST(Child, WaitsForTheParent, kChildVariable) {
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
  // A mutex whose owner ends while it is waited for counts as taken (a dispatcher that was ended
  // gives up its mutexes so).
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetEvent(events[0]);
  std::thread owner([&] {
    WaitForSingleObject(mutex, INFINITE);
    SetEvent(held);
    while (!FindWindowA(kClass, "abandoned")) Sleep(20);
  });
  WaitForSingleObject(held, INFINITE);
  HANDLE both[2] = {events[0], mutex};
  EXPECT_EQ(WaitForMultipleObjectsWithProgress(both, 2, 1, 60000, kClass, "abandoned", "s", nullptr), 1);
  owner.join();
  ReleaseMutex(mutex);
  CloseHandle(held);
  CloseHandle(mutex);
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

// The prefix's system PATH as it was, back when the scope ends however the checks in it went.
class SystemPathGuard {
 public:
  explicit SystemPathGuard(HKEY key) : key_(key) {
    DWORD size = sizeof saved_;
    had_ = RegQueryValueExA(key_, "Path", nullptr, &type_, reinterpret_cast<BYTE*>(saved_), &size) == ERROR_SUCCESS;
    size_ = size;
  }
  ~SystemPathGuard() {
    const LONG restored = had_ ? RegSetValueExA(key_, "Path", 0, type_, reinterpret_cast<const BYTE*>(saved_), size_)
                               : RegDeleteValueA(key_, "Path");
    EXPECT_EQ(restored, ERROR_SUCCESS);
  }
  SystemPathGuard(const SystemPathGuard&) = delete;
  SystemPathGuard& operator=(const SystemPathGuard&) = delete;

 private:
  HKEY key_;
  char saved_[4096];
  DWORD size_ = 0, type_ = 0;
  bool had_ = false;
};

TEST_F(Progress, SystemPathsNamesPortsClipboardAndDialogs) {
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                          0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  {
    SystemPathGuard guard(key);
    struct Case {
      const char* value;
      const char* path;
    } cases[] = {{"C:\\a;C:\\b", "C:\\a;C:\\b;"}, {"C:\\a;", "C:\\a;"}};
    for (const Case& c : cases) {
      ASSERT_EQ(RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                               static_cast<DWORD>(std::strlen(c.value) + 1)),
                ERROR_SUCCESS);
      char* path = GetSystemPath();
      ASSERT_NE(path, nullptr);
      EXPECT_STREQ(path, c.path);
      std::free(path);
    }
  }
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

// A printer of the tests' shared Wine PostScript driver (tests/wine_printer.h) whose port is a
// file, added for one test and removed again; the removal is checked.
class FilePrinter {
 public:
  FilePrinter(const char* name, const std::string& port) : name_(name) {
    ok_ = test::InstallWinePrinter(name_, port, &error_);
  }
  ~FilePrinter() {
    if (ok_) { EXPECT_TRUE(test::RemoveWinePrinter(name_)) << name_; }
  }
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  std::string name_, error_;
  bool ok_ = false;
};

TEST(PrintJobs, WaitsEndWithTheJobOrWhenTheSpoolerCannotSay) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string port = std::string(temp) + "qf_wait_port.ps";
  FilePrinter printer("QF Wait Printer", port);
  ASSERT_TRUE(printer.ok()) << printer.error();

  // Nothing to wait for: no printer name, no job, an unknown printer or job.
  struct Case {
    const char* printer;
    DWORD job;
  } cases[] = {{"", 5}, {nullptr, 5}, {"QF No Such Printer", 5}, {"QF Wait Printer", 0}, {"QF Wait Printer", 4711}};
  for (const Case& c : cases) {
    const DWORD start = GetTickCount();
    WaitForJobDone(c.printer, c.job);
    WaitForPrintJob(c.printer, c.job);
    WaitForPrinterIdle(c.printer, c.job);  // the printer holds no job
    EXPECT_LT(GetTickCount() - start, 2000u) << (c.printer ? c.printer : "null") << " " << c.job;
  }

  // A job that is still being written holds the wait until it is done. (Windows 9x waits for the
  // printer to hold no job instead; Wine's spooler counts no jobs in its printer information, so
  // that wait cannot be watched here.)
  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<char*>("QF Wait Printer"), &handle, nullptr));
  DOC_INFO_1A doc{const_cast<char*>("qf wait"), nullptr, const_cast<char*>("RAW")};
  const DWORD job = StartDocPrinterA(handle, 1, reinterpret_cast<BYTE*>(&doc));
  ASSERT_NE(job, 0u);
  DWORD written = 0;
  WritePrinter(handle, const_cast<char*>("%!PS\nshowpage\n"), 14, &written);
  // The writer notes that it ends the job just before it does: a wait that returns without the
  // job done finds no note.
  std::atomic<bool> endet{false};
  std::thread writer([&] {
    Sleep(800);
    endet = true;
    EndDocPrinter(handle);
  });
  WaitForPrintJob("QF Wait Printer", job);
  const bool endete_vorher = endet;
  writer.join();
  ClosePrinter(handle);
  EXPECT_TRUE(endete_vorher) << "the wait returned before the job was ended";
}

const char kProbeVariable[] = "QF_DRIVER_PROBE";

// Run as a copy of this program inside a version folder of the printer-driver directory.
QF_CHILD_TEST(DriverProbe, NamesTheVersionFolder, kProbeVariable) {
  char expected[8] = {};
  ASSERT_NE(GetEnvironmentVariableA(kProbeVariable, expected, sizeof expected), 0u);
  char installed[4], directory[4];
  GetDriverVersions(installed, directory);
  EXPECT_STREQ(installed, "3");
  EXPECT_STREQ(directory, expected);
  EXPECT_STREQ(GetDriverDirectoryVersion(), expected);
}

TEST(DriverVersions, FromTheSpoolerAndTheProgramFolder) {
  // Wine keeps every driver of Windows NT x86 as version 3, so the installed version reads "3"
  // with and without the package's driver; a version folder of the program names its own.
  FilePrinter printer("QF Version Printer", "FILE:");
  ASSERT_TRUE(printer.ok()) << printer.error();
  lstrcpynA(CommonGlobals.DriverName, test::kWinePrinterDriver, 128);
  EXPECT_STREQ(GetInstalledDriverVersion(), "3");
  EXPECT_STREQ(GetDriverDirectoryVersion(), "3");  // this program lies elsewhere

  char drivers[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(drivers), sizeof drivers, &needed));
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  struct Case {
    const char* folder;
    const char* expected;
  } cases[] = {{"2", "2"}, {"qfprobe", "3"}};
  for (const Case& c : cases) {
    const std::string folder = std::string(drivers) + "\\" + c.folder;
    const bool made = CreateDirectoryA(folder.c_str(), nullptr) != 0;
    const std::string copy = folder + "\\qf_driver_probe.exe";
    ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE)) << copy;
    SetEnvironmentVariableA(kProbeVariable, c.expected);
    std::string line = "\"" + copy + "\" --gtest_filter=DriverProbe.*";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(copy.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    SetEnvironmentVariableA(kProbeVariable, nullptr);
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_EQ(code, 0u) << c.folder;
    EXPECT_TRUE(DeleteFileA(copy.c_str())) << copy;
    if (made) { EXPECT_TRUE(RemoveDirectoryA(folder.c_str())) << folder; }
  }
}

// A file kind whose "open" verb copies the file beside itself: what the shell runs shows that
// it was asked to open exactly this file.
TEST_F(Progress, DocumentsOpenThroughTheShell) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  const std::string command = std::string("\"") + system + "\\cmd.exe\" /c copy \"%1\" \"%1.opened\"";
  HKEY kind;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "QfOpenTest.Document\\shell\\open\\command", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &kind, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(kind, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 static_cast<DWORD>(command.size() + 1));
  RegCloseKey(kind);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".qfopentest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &kind, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(kind, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("QfOpenTest.Document"), 20);
  RegCloseKey(kind);

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string file = std::string(temp) + "qf open test.qfopentest";
  ASSERT_EQ(WriteWholeFile(file.c_str(), "doc", 3), 1);
  // A copy left by an earlier run would let the first case pass without the shell.
  const std::string opened = file + ".opened";
  DeleteFileA(opened.c_str());
  ASSERT_EQ(GetFileAttributesA(opened.c_str()), INVALID_FILE_ATTRIBUTES);

  HWND owner = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  struct Case {
    bool enabled;
    HWND owner;
  } cases[] = {{true, owner}, {false, owner}, {true, nullptr}};
  for (const Case& c : cases) {
    EnableWindow(owner, c.enabled);
    EXPECT_EQ(OpenDocument(file.c_str(), c.owner), 1);
    EXPECT_EQ(IsWindowEnabled(owner) != 0, c.enabled);  // the owner's state comes back
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    for (int i = 0; i < 300 && attributes == INVALID_FILE_ATTRIBUTES; ++i) {
      Sleep(100);
      attributes = GetFileAttributesA(opened.c_str());
    }
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    // The copy may still be closing: the delete is tried until it goes through, and must.
    bool deleted = false;
    for (int i = 0; i < 100 && !deleted; ++i) {
      deleted = DeleteFileA(opened.c_str()) != 0;
      if (!deleted) Sleep(100);
    }
    EXPECT_TRUE(deleted);
    EXPECT_EQ(GetFileAttributesA(opened.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_EQ(OpenDocument((std::string(temp) + "qf missing.qfopentest").c_str(), owner), 0);
  EXPECT_EQ(IsWindowEnabled(owner), TRUE);
  DestroyWindow(owner);
  EXPECT_TRUE(DeleteFileA(file.c_str()));
  EXPECT_EQ(DeleteRegistryTree(HKEY_CLASSES_ROOT, "QfOpenTest.Document"), 1);
  EXPECT_EQ(DeleteRegistryTree(HKEY_CLASSES_ROOT, ".qfopentest"), 1);
}

}  // namespace

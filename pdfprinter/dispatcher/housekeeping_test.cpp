// The dispatcher's house-keeping against the prefix's registry and files: the installer's pending
// file operations (only inside the package's folders), the version check of print-server clients
// (a local folder stands in for the server's driver share), the offer of left-over job files, and
// the installation check that imports the driver folder's qfx2.ini once per change.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/folders.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/installation.h"
#include "common/packagefolders.h"
#include "common/registry.h"
#include "common/shelllink.h"
#include "common/tempfiles.h"
#include "common/testdata/msgbox_recorder.h"
#include "dispatcher/housekeeping.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"
#include "tests/wine_printer.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.rfind('\\'));
}

void SetText(HKEY root, const std::string& path, const std::string& name, const std::string& text) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

bool HasValue(HKEY root, const std::string& path, const std::string& name) {
  return RegGetValueA(root, path.c_str(), name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

DWORD GetDword(HKEY root, const std::string& path, const char* name) {
  DWORD value = 0, size = 4;
  if (RegGetValueA(root, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) return 0xDEAD;
  return value;
}

const std::string kProduct = "Software\\Tavrin Software\\Quillforge2";

class HouseKeeping : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  test::TempFolder folder_;
  MsgBoxRecorder boxes_;
};

TEST_F(HouseKeeping, PendingOperationsTouchOnlyThePackagesFolders) {
  char jobs[MAX_PATH];
  ASSERT_TRUE(GetJobsDirUser(1, jobs, 1));
  const std::string inside = std::string(jobs) + "\\pending";
  CreateDirectoryA(inside.c_str(), nullptr);
  CreateDirectoryA((inside + "\\tree").c_str(), nullptr);
  CreateDirectoryA((inside + "\\full").c_str(), nullptr);
  test::write_file(inside + "\\tree\\a.txt", "a");
  test::write_file(inside + "\\full\\b.txt", "b");
  test::write_file(inside + "\\old.dll", "o");
  test::write_file(inside + "\\new.tmp", "n");
  const std::string outside = folder_.path() + "\\keep.txt";
  test::write_file(outside, "k");
  const std::string del = kProduct + "\\Delete", ren = kProduct + "\\Rename";
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, del.c_str());
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, ren.c_str());
  SetText(HKEY_LOCAL_MACHINE, del, "Dir1", inside + "\\tree\\");
  SetText(HKEY_LOCAL_MACHINE, del, "IfEmptyDir1", inside + "\\full\\");
  SetText(HKEY_LOCAL_MACHINE, del, "File1", inside + "\\old.dll");
  SetText(HKEY_LOCAL_MACHINE, del, "File2", outside);
  SetText(HKEY_LOCAL_MACHINE, ren, inside + "\\new.tmp", inside + "\\new.dll");
  SetText(HKEY_LOCAL_MACHINE, ren, inside + "\\missing.tmp", inside + "\\missing.dll");
  SetText(HKEY_LOCAL_MACHINE, ren, outside, inside + "\\stolen.txt");

  RunPendingFileOperations();

  EXPECT_FALSE(Exists(inside + "\\tree"));
  EXPECT_TRUE(Exists(inside + "\\full\\b.txt"));  // not empty: stays
  EXPECT_FALSE(Exists(inside + "\\old.dll"));
  EXPECT_TRUE(Exists(outside));
  EXPECT_TRUE(Exists(inside + "\\new.dll"));
  EXPECT_FALSE(Exists(inside + "\\new.tmp"));
  EXPECT_FALSE(Exists(inside + "\\stolen.txt"));
  for (const char* name : {"Dir1", "IfEmptyDir1", "File1", "File2"}) EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, del, name)) << name;
  HKEY key;
  DWORD values = 99;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ren.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  EXPECT_EQ(values, 0u);
  DeleteFileA((inside + "\\full\\b.txt").c_str());
  RemoveDirectoryA((inside + "\\full").c_str());
  DeleteFileA((inside + "\\new.dll").c_str());
  RemoveDirectoryA(inside.c_str());
}

// Answers the questions as the boxes recorder does, noting for each whether the installation's
// progress window exists while it is asked (and leaving a picture of it beside the results).
class WindowAtQuestion : public QfQuestions {
 public:
  WindowAtQuestion() : previous_(SetQfQuestions(this)) {}
  ~WindowAtQuestion() override { SetQfQuestions(previous_); }
  int Ask(QfQuestion question, const std::vector<std::string>& inserts, int default_answer) override {
    const HWND window = FindWindowA(CommonGlobals.Names.SetupProgressWndClass, nullptr);
    found.push_back(window != nullptr);
    if (window) {
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      test::SaveWindowShot(window, "server_version_progress.bmp");
    }
    return previous_->Ask(question, inserts, default_answer);
  }
  void ForgetAsked(QfQuestion question) override { previous_->ForgetAsked(question); }
  std::vector<bool> found;

 private:
  QfQuestions* previous_;
};

// Servers are folders of this test: "same" runs this package's version, "newer" a later one
// under another title.
std::string g_servers;
int ServerFile(const char* server, const char* name, char* out) {
  const std::string path = g_servers + "\\" + server + (name && *name ? std::string("\\") + name : std::string());
  lstrcpynA(out, path.c_str(), MAX_PATH);
  return 1;
}

TEST_F(HouseKeeping, AClientOfANewerServerIsOfferedTheServersInstallation) {
  g_servers = folder_.path();
  const std::string same = g_servers + "\\same", newer = g_servers + "\\newer";
  CreateDirectoryA(same.c_str(), nullptr);
  CreateDirectoryA(newer.c_str(), nullptr);
  // The servers' dispatcher programs: modules that carry this version and the next one.
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\qfxr232.dll").c_str(), (same + "\\" + CommonGlobals.DispatcherFile).c_str(), FALSE));
  const std::string next = ProgramFolder() + "\\server_next.dll";
  ASSERT_TRUE(CopyFileA(next.c_str(), (newer + "\\" + CommonGlobals.DispatcherFile).c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(next.c_str(), (newer + "\\qfxr232.dll").c_str(), FALSE));
  const std::vector<ServerPrinter> printers = {{"\\\\same\\Quillforge", "same"}, {"\\\\newer\\Quillforge", "newer"}};

  // Declined: nothing is prepared. While the message is up, the installation's progress window
  // is there (on the NT family), and it goes with the message.
  boxes_.answers = {IDNO};
  std::string command;
  {
    WindowAtQuestion watch;
    EXPECT_EQ(CheckServerVersionOf(printers, ServerFile, &command), 1);
    EXPECT_EQ(watch.found, std::vector<bool>{CommonGlobals.OsVersionGlobals.KindNt != 0});
  }
  EXPECT_FALSE(FindWindowA(CommonGlobals.Names.SetupProgressWndClass, nullptr));
  ASSERT_EQ(boxes_.calls.size(), 1u);
  EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_SERVER_VERSION_DIFFERS));
  ASSERT_EQ(boxes_.calls[0].inserts.size(), 4u);
  EXPECT_EQ(boxes_.calls[0].inserts[0], "newer");
  EXPECT_EQ(boxes_.calls[0].inserts[1], std::string(CommonGlobals.AppTitle) + " 2.46");
  EXPECT_EQ(boxes_.calls[0].inserts[2], "Quillforge Server Edition 2.47");
  EXPECT_TRUE(command.empty());
  // Accepted, but the server holds no installer: nothing to run.
  boxes_.answers = {IDYES};
  EXPECT_EQ(CheckServerVersionOf(printers, ServerFile, &command), 1);
  EXPECT_TRUE(command.empty());
  // With the installer and the driver there, the re-install is prepared, its paths quoted.
  test::write_file(newer + "\\dududed2.exe", "x");
  test::write_file(newer + "\\" + CommonGlobals.DriverFile, "x");
  boxes_.answers = {IDYES};
  EXPECT_EQ(CheckServerVersionOf(printers, ServerFile, &command), 0);
  EXPECT_EQ(command, "\"" + newer + "\\dududed2.exe\" /quiet=69 /netreinstall=\"" + newer + "\"");
  EXPECT_EQ(boxes_.calls.size(), 3u);
}

TEST_F(HouseKeeping, LeftOverJobFilesAreOfferedInTheirOrder) {
  CleanupTempFiles();
  const std::string a = folder_.path() + "\\a.qf", b = folder_.path() + "\\b.qf", c = folder_.path() + "\\c.qf";
  for (const std::string& f : {a, b, c}) test::write_file(f, "qf");
  auto list = [&]() {
    CTempFilesKey key;
    key.Add(a.c_str(), 5, 0, 1);
    key.Add(b.c_str(), 2, 1, 0);
    key.Add(c.c_str(), 3, 0, 1);
    key.Add((folder_.path() + "\\gone.qf").c_str(), 1, 0, 1);
  };
  list();
  boxes_.answers = {IDYES};
  const std::vector<LeftOverJob> jobs = RecoverTempFiles();
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].path, b);
  EXPECT_EQ(jobs[0].flags, 0x10002u);
  EXPECT_EQ(jobs[1].path, c);  // 0x20003
  EXPECT_EQ(jobs[2].path, a);  // 0x20005
  EXPECT_EQ(CTempFilesKey().GetValueCount(), 0u);
  EXPECT_TRUE(Exists(a) && Exists(b) && Exists(c));
  // Declined: the temporary files go, the others stay, and the list is empty.
  list();
  boxes_.answers = {IDNO};
  EXPECT_TRUE(RecoverTempFiles().empty());
  EXPECT_FALSE(Exists(a));
  EXPECT_TRUE(Exists(b));
  EXPECT_EQ(CTempFilesKey().GetValueCount(), 0u);
  ASSERT_EQ(boxes_.calls.size(), 2u);
  EXPECT_EQ(boxes_.calls[1].id, static_cast<UINT>(IDS_LEFTOVER_JOBS));
  // Nothing left: no question.
  EXPECT_TRUE(RecoverTempFiles().empty());
  EXPECT_EQ(boxes_.calls.size(), 2u);
}

TEST_F(HouseKeeping, TheUsersCheckImportsTheDriverFoldersFileOncePerChange) {
  char file[MAX_PATH];
  ASSERT_TRUE(GetDriverFilePath("qfx2.ini", file));
  std::string folder = file;
  folder.resize(folder.rfind('\\'));
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string saved = folder_.path() + "\\saved.ini";
  const bool had_file = CopyFileA(file, saved.c_str(), FALSE) != 0;
  auto write = [&](int value) {
    test::write_file(file, "[Registry]\r\nHKCU\\" + kProduct + "\\CheckTest=" + std::to_string(value) + "\r\n");
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
  };
  auto set = [&](DWORD value) {
    CProductRegistryKey key(1);
    key.SetDword("CheckTest", value);
  };
  write(5);
  CQfInstallationDisp::Recalc(0, 1);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kProduct, "CheckTest"), 5u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kProduct, "Installed"), 1u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kProduct, "Version"), 558u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kProduct, "CheckServer"), 1u);
  // The same file is not taken again.
  set(6);
  CQfInstallationDisp::Recalc(0, 1);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kProduct, "CheckTest"), 6u);
  // A changed file is.
  write(7);
  CQfInstallationDisp::Recalc(0, 1);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kProduct, "CheckTest"), 7u);
  // So is any file after another version's mark.
  set(8);
  CProductRegistryKey(1).SetDword("Version", 557);
  CQfInstallationDisp::Recalc(0, 1);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kProduct, "CheckTest"), 7u);

  CProductRegistryKey(1).DeleteValue("CheckTest");
  if (had_file)
    CopyFileA(saved.c_str(), file, FALSE);
  else
    DeleteFileA(file);
}

TEST_F(HouseKeeping, AUserGetsTheExtraPapersWhoseNamesAreFree) {
  const std::string list = kProduct + "\\CustomPapers";
  RegDeleteTreeA(HKEY_CURRENT_USER, list.c_str());
  // A paper of the user's own under one of the names keeps its size.
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (list + "\\ANSI C").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD width = 1000;
  RegSetValueExA(key, "Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), 4);
  RegCloseKey(key);
  AddExtraPapers();
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, list + "\\ANSI C", "Width"), 1000u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, list + "\\ARCH E", "Width"), 914400u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, list + "\\ARCH E", "Height"), 1219200u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, list + "\\A1", "Units"), 2u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, list + "\\ANSI A", "Units"), 1u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, list + "\\A0", "Width"), 841000u);
  RegDeleteTreeA(HKEY_CURRENT_USER, list.c_str());
}

// The steps the check asks for, noted instead of done.
class NotedSteps : public CInstallationSteps {
 public:
  ~NotedSteps() override = default;
  void MachineSetUp() override { noted.push_back("machine"); }
  void UserSetUp(int admin) override { noted.push_back("user " + std::to_string(admin)); }
  void PrinterSetUp(const char* printer, const char* port, const char* server) override {
    noted.push_back(std::string("printer ") + printer + " " + port + " [" + server + "]");
  }
  void PrinterKeyRemoved(const char* key_name) override { noted.push_back(std::string("gone ") + key_name); }
  void LastPrinterRemoved() override { noted.push_back("last"); }
  void MachinePrintersPresent() override { noted.push_back("shared files"); }
  std::vector<std::string> noted;
};

TEST(SendToLink, APrintersLinkIsNamedAfterItOrAfterItsShareAndServer) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
  const struct {
    const char *printer, *port, *name;
  } cases[] = {
      {"Quillforge", "QFX2:", "Quillforge"},
      {"\\\\druck1\\PDF Abteilung", "QFX2:", "PDF Abteilung on druck1"},
      {"Quillforge Kopie", "\\\\druck2\\pdf", "pdf on druck2"},
      {"\\\\ohne", "QFX2:", "\\\\ohne"},
  };
  for (const auto& c : cases) EXPECT_EQ(SendToLinkName(c.printer, c.port), c.name) << c.printer;
}

int SpoolerRuns() { return 1; }
int SpoolerStopped() { return 0; }

bool HasKey(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The check's printer part against a printer of the package's driver: a new printer is set up
// once, the keys of printers that are gone go, and once the last printer is gone the user's
// installation mark goes and the last printer's steps run. Without a running spooler none of it.
class HouseKeepingPrinters : public HouseKeeping {
 protected:
  static constexpr char kPrinter[] = "Quillforge Housekeeping";
  static constexpr char kPort[] = "Z:\\tmp\\quillforge_housekeeping.ps";
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(test::InstallWinePrinter("Quillforge Housekeeping PS", kPort, &error)) << error;
    ASSERT_TRUE(test::InstallStandInDriver(CommonGlobals.DriverName, ProgramFolder() + "\\qfdrv_none.dll", &error))
        << error;
    ASSERT_TRUE(test::InstallStandInPrinter(kPrinter, CommonGlobals.DriverName, kPort, &error)) << error;
    RegDeleteTreeA(HKEY_CURRENT_USER, printers_.c_str());
    SetUserAdminForTests(0);  // the machine's part stays out of this
    // No published settings: the user's installation runs only where a case asks for it.
    ASSERT_TRUE(GetDriverFilePath("qfx2.ini", settings_file_));
    saved_settings_ = MoveFileExA(settings_file_, (std::string(settings_file_) + ".saved").c_str(),
                                  MOVEFILE_REPLACE_EXISTING) != 0;
  }
  void TearDown() override {
    SetSpoolerRunningForTests(nullptr);
    SetUserAdminForTests(-2);
    test::RemoveWinePrinter(kPrinter);
    test::RemoveWinePrinter("Quillforge Housekeeping PS");
    DeletePrinterDriverA(nullptr, const_cast<char*>("Windows NT x86"), CommonGlobals.DriverName);
    RegDeleteTreeA(HKEY_CURRENT_USER, printers_.c_str());
    if (saved_settings_)
      MoveFileExA((std::string(settings_file_) + ".saved").c_str(), settings_file_, MOVEFILE_REPLACE_EXISTING);
  }
  char settings_file_[MAX_PATH] = {};
  bool saved_settings_ = false;
  const std::string printers_ = kProduct + "\\Tavriners";
  const std::string printer_key_ = printers_ + "\\" + kPrinter;
};

TEST_F(HouseKeepingPrinters, NewPrintersAreSetUpGoneOnesForgottenAndTheLastTakesTheInstallationAlong) {
  // A key of a printer that is no more, and the user's installation done.
  SetText(HKEY_CURRENT_USER, printers_ + "\\,,gone,Printer", "JobsDir", "C:\\Gone");
  CProductRegistryKey(1).SetDword("Installed", 1);
  CProductRegistryKey(1).SetDword("Version", 558);

  // Without a running spooler the printers are left alone.
  SetSpoolerRunningForTests(SpoolerStopped);
  NotedSteps idle;
  CQfInstallationDisp::Recalc(0, 1, &idle);
  EXPECT_EQ(idle.noted, std::vector<std::string>{});
  EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, printers_ + "\\,,gone,Printer"));

  SetSpoolerRunningForTests(SpoolerRuns);
  NotedSteps first;
  CQfInstallationDisp::Recalc(0, 1, &first);
  EXPECT_EQ(first.noted, (std::vector<std::string>{std::string("printer ") + kPrinter + " " + kPort + " []",
                                                    "gone ,,gone,Printer"}));
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, printer_key_, "Installed"), 1u);
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, printers_ + "\\,,gone,Printer"));
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kProduct, "Installed"), 1u);

  // Set up once: the next check has nothing to do for it.
  NotedSteps second;
  CQfInstallationDisp::Recalc(0, 1, &second);
  EXPECT_EQ(second.noted, std::vector<std::string>{});

  // The last printer of the package goes: its key goes, and the user's installation mark with it.
  test::RemoveWinePrinter(kPrinter);
  NotedSteps last;
  CQfInstallationDisp::Recalc(0, 1, &last);
  EXPECT_EQ(last.noted, (std::vector<std::string>{std::string("gone ") + kPrinter, "last"}));
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, printer_key_));
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kProduct, "Installed"), 0xDEADu);
}

// What the installation library does at those steps: the printer's Send To link, and with the
// last printer the program group's links and the Send To links go and the resident dispatcher
// is told to end.
TEST_F(HouseKeepingPrinters, TheLastPrinterTakesTheLinksAlongAndEndsTheResidentDispatcher) {
  char send_to[MAX_PATH] = {}, group[MAX_PATH] = {};
  ASSERT_TRUE(GetShellFolder(HKEY_CURRENT_USER, "SendTo", send_to));
  ASSERT_TRUE(CQfInstallation::GetUserProgramsGroupPath(group));
  const std::string link = std::string(send_to) + "\\" + kPrinter + ".lnk";
  DeleteFileA(link.c_str());
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kProduct.c_str(), "ProgramGroupVersion");
  DeleteDirectoryTree(group, 1);
  // A window of the dispatcher's class stands for the resident dispatcher.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = CommonGlobals.Names.DispWndClass;
  RegisterClassA(&wc);
  HWND dispatcher = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(dispatcher);

  SetSpoolerRunningForTests(SpoolerRuns);
  CQfInstallationSteps steps;
  CProductRegistryKey(1).DeleteValue("Installed");  // the user's installation runs: the program group
  CQfInstallationDisp::Recalc(0, 1, &steps);
  EXPECT_TRUE(Exists(std::string(group) + "\\" + CommonGlobals.DispatcherTitle + ".lnk"));
  const bool linked = Exists(link);
  if (!linked) {
    // Wine's shell lists no printers in its Printers folder, so no link can point at one there.
    CoInitialize(nullptr);
    EXPECT_EQ(CreatePrinterShortcut(kPrinter, link.c_str()), 0);
    CoUninitialize();
  }
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, dispatcher, WM_QUIT, WM_QUIT, PM_REMOVE));

  test::RemoveWinePrinter(kPrinter);
  CQfInstallationDisp::Recalc(0, 1, &steps);
  EXPECT_FALSE(Exists(link));
  EXPECT_FALSE(Exists(group));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, dispatcher);
  DestroyWindow(dispatcher);
  UnregisterClassA(wc.lpszClassName, wc.hInstance);
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kProduct.c_str(), "ProgramGroupVersion");
}

}  // namespace

// The handler library qfxui2a through its exports, loaded by name as its callers load it: the
// handler for the printer's property sheets, a job file queued through the session's dispatcher
// (a real dispatcher process, which hands the job back to the library and saves it as a PDF in the
// printer's auto-save folder; the PDFs stay in queued_pdfs for the host check), and the settings
// file published into the printer-driver folders. The automatic command kept for the window and
// the settings file's contents are checked on the library's code linked into this program.
#include <gtest/gtest.h>
#include <windows.h>
#include <prsht.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/devmode_store.h"
#include "common/dispatcherclient.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/md5.h"
#include "common/packagefolders.h"
#include "common/printerdrivers.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/tempfiles.h"
#include "common/testdata/fake_dispatcher_launch.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/testdata/handler_log.h"
#include "handler/pdf_propsheet.h"
#include "handler/settings_export.h"
#include "jobfile/play_fixture.h"
#include "jobfile/qffile.h"
#include "jobfile/reader_binding.h"
#include "qfx_ids.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"
#include "tests/wine_printer.h"

namespace {

const char kPrinter[] = "Quillforge Queue Test";
const auto* const kFreshQueued = test::EmptiedBeforeTheTests("queued_pdfs");
const char kProductKey[] = "Software\\Tavrin Software\\Quillforge2";
constexpr DWORD kWaitMs = 60000;

using CreateHandlerWProc = HandlerHandle(WINAPI*)(const wchar_t*, int, int, PROPSHEETPAGEW_V2*, int*);
using DeleteHandlerProc = void(WINAPI*)(HandlerHandle);
using IsHandlerActiveProc = int(WINAPI*)(HandlerHandle);
using PublishSettingsProc = int(WINAPI*)();
using QueueFileAProc = int(WINAPI*)(const char*, DWORD, const char*, const char*, DWORD, DWORD);

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return full;
}

// A job file of two drawn pages and a blank one, titled as given.
std::string WriteJobFile(const std::string& path, const std::string& title) {
  EXPECT_TRUE(play_fixture::WriteTitledJob(path, title));
  return path;
}

void StoreUserSettings(WORD show_dialog, const char* exec) {
  DriverDevMode stored;
  InitDriverDevMode(kPrinter, &stored);
  stored.priv.ValidFlags = kValidShowDlg;
  stored.priv.ShowDlg = show_dialog;
  if (exec) {
    stored.priv.ValidFlags |= kValidExec;
    lstrcpynA(stored.priv.Exec, exec, sizeof stored.priv.Exec);
  }
  SaveUserDriverDevMode(kPrinter, &stored);
}

void ClearPrinterSettings() {
  char path[MAX_PATH];
  DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, path));
}

class QfxuiLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
    // The job list reads the jobs through the reader library of the build.
    SetQfReaderFolderForTests(TestProgramFolder().c_str());
    library_ = LoadLibraryA((TestProgramFolder() + "\\qfxui2a.dll").c_str());
    ASSERT_NE(library_, nullptr) << GetLastError();
  }
  static void TearDownTestSuite() {
    if (library_) FreeLibrary(library_);
    library_ = nullptr;
    SetQfReaderFolderForTests(nullptr);
    FreeResourceDll();
  }
  void SetUp() override { ClearPrinterSettings(); }
  void TearDown() override { ClearPrinterSettings(); }

  template <typename T>
  static T Entry(const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library_, name)));
  }

  test::TempFolder folder_;
  static HMODULE library_;
};
HMODULE QfxuiLibrary::library_ = nullptr;

// Cancels every dialog window this thread shows.
BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (IsWindowVisible(window) && lstrcmpA(name, "#32770") == 0) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}
void CALLBACK CancelShownDialogs(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0); }

TEST_F(QfxuiLibrary, TheWideHandlerIsMadeForEveryModeAndHandsOutItsTabsAsPages) {
  auto create = Entry<CreateHandlerWProc>("CreateHandlerW");
  auto destroy = Entry<DeleteHandlerProc>("DeleteHandler");
  auto active = Entry<IsHandlerActiveProc>("IsHandlerActive");
  ASSERT_NE(create, nullptr);
  ASSERT_NE(destroy, nullptr);
  ASSERT_NE(active, nullptr);
  // The e-mail settings are offered with their dialog; callers treat a missing entry as
  // "nothing to show".
  for (const char* present : {"EmailSettingsA", "EmailSettingsW"})
    EXPECT_NE(GetProcAddress(library_, present), nullptr) << present;
  EXPECT_EQ(GetProcAddress(library_, "OnAbortDocA"), nullptr);
  // The settings dialog shows its tabs; cancelled, it answers so.
  auto properties = Entry<int(WINAPI*)(HWND, const char*)>("HandlerPropertiesA");
  ASSERT_NE(properties, nullptr);
  const UINT_PTR closer = SetTimer(nullptr, 0, 100, CancelShownDialogs);
  EXPECT_EQ(properties(nullptr, kPrinter), IDCANCEL);
  KillTimer(nullptr, closer);
  // The tabs of the mode, by their dialog templates; the device sheet has only the About tab.
  struct Case {
    int mode;
    std::vector<int> templates;
  };
  const std::vector<int> document = {IDD_QF_FONTS_TAB,    IDD_QF_DOCINFO_TAB,  IDD_QF_SECURITY_TAB, IDD_QF_LINKS_TAB,
                                     IDD_QF_BOOKMARKS_TAB, IDD_QF_SETTINGS_TAB, IDD_QF_ABOUT_TAB};
  for (const Case& c : {Case{2, {IDD_QF_ABOUT_TAB}}, Case{4, document}}) {
    SCOPED_TRACE(c.mode);
    int count = 7;
    HandlerHandle handler = create(L"Quillforge Queue Test \x00e4", 0, c.mode, nullptr, &count);
    ASSERT_NE(handler, 0u);
    EXPECT_EQ(count, 0) << "no array, no pages";
    destroy(handler);
    PROPSHEETPAGEW_V2 pages[10] = {};
    handler = create(L"Quillforge Queue Test \x00e4", 0, c.mode, pages, &count);
    ASSERT_NE(handler, 0u);
    ASSERT_EQ(count, static_cast<int>(c.templates.size()));
    std::vector<int> templates;
    for (int i = 0; i < count; ++i) {
      templates.push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(pages[i].pszTemplate)));
      EXPECT_EQ(pages[i].dwSize, 48u);
      EXPECT_TRUE(pages[i].dwFlags & PSP_USETITLE);
      EXPECT_GT(lstrlenW(pages[i].pszTitle), 0);
    }
    EXPECT_EQ(templates, c.templates);
    EXPECT_EQ(pages[count].dwSize, 0u) << "nothing after the last page";
    EXPECT_EQ(active(handler), 0);  // no window, no job
    destroy(handler);
  }
  HandlerHandle handler = create(nullptr, 0, 0, nullptr, nullptr);
  ASSERT_NE(handler, 0u);
  destroy(handler);
  destroy(0);  // ignored
}

// Closes the sheet of the test as soon as its window is shown.
CPdfPropSheet* g_closed_sheet = nullptr;
void CALLBACK CloseShownSheet(HWND, UINT, UINT_PTR, DWORD) {
  if (g_closed_sheet && g_closed_sheet->m_hWnd && IsWindowVisible(g_closed_sheet->m_hWnd))
    PostMessageA(g_closed_sheet->m_hWnd, WM_COMMAND, IDCANCEL, 0);
}

// A job for the window with the automatic-command bit: the command and its delay are kept for the
// window, and the command text is the printer's stored one, never the job's.
TEST_F(QfxuiLibrary, AShownJobKeepsItsAutomaticCommandForTheWindow) {
  struct Case {
    DWORD action;
    WORD pdf_action;
    const char* stored_exec;
    DWORD minutes;  // 0: no automatic command
    UINT first;
  };
  const Case cases[] = {
      {0x08, 1, nullptr, 1, 287},                      // open after one minute
      {0x09 | (4u << 4), 2, nullptr, 5, 288},          // mail after five
      {0x08 | (0xFFFu << 4), 3, "\"C:\\bin\\post.exe\" %1", 4096, 3211},  // run the stored command
      {0x08, 0, nullptr, 1, 2},                        // only close
      {0x01, 1, nullptr, 0, 0},                        // shown without a command
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(++n);
    ClearPrinterSettings();
    if (c.stored_exec) StoreUserSettings(1, c.stored_exec);
    const std::string path = WriteJobFile(folder_.path() + "\\shown" + std::to_string(n) + ".qf", "Gezeigt");
    QfJob job{};
    job.action = c.action;
    job.end_value2 = 1;
    lstrcpynA(job.printer_name, kPrinter, sizeof job.printer_name);
    lstrcpynA(job.job_file, path.c_str(), sizeof job.job_file);
    job.pdf_action = c.pdf_action;
    lstrcpynA(job.exec_command, "cmd.exe /c del %1", sizeof job.exec_command);
    int result = 0, release = 0;
    {
      CPdfPropSheet sheet(kPrinter, 0);
      // The window shows the job: it is closed as soon as it is there, keeping no PDF.
      CPrinterKey(kPrinter, 1).SetDword("AutoSave", 0);
      g_closed_sheet = &sheet;
      const UINT_PTR closer = SetTimer(nullptr, 0, 50, CloseShownSheet);
      sheet.OnEndDoc(&job, &result, &release);
      KillTimer(nullptr, closer);
      g_closed_sheet = nullptr;
      EXPECT_EQ(release, 1);
      EXPECT_EQ(result, 1);
      EXPECT_EQ(sheet.GetJobCount(), 1u);
      const CPdfPropSheet::AutoCommand& command = sheet.GetAutoCommand();
      EXPECT_EQ(command.minutes, c.minutes);
      EXPECT_EQ(command.first, c.first);
      EXPECT_EQ(command.second, c.minutes ? 2u : 0u);
      EXPECT_EQ(command.text, c.minutes && c.stored_exec ? c.stored_exec : "");
    }
    EXPECT_FALSE(Exists(path));  // the window took the temporary file: it went with the handler
  }
}

// ---- the settings file ----

class SettingsFile : public QfxuiLibrary {
 protected:
  void SetUp() override {
    QfxuiLibrary::SetUp();
    ini_ = FullPath(folder_.path() + "\\qfx2.ini");
    CProductRegistryKey product(1);
    ASSERT_NE(product.GetKey(), nullptr);
    for (const char* name : kValues) product.DeleteValue(name);
    ASSERT_EQ(product.SetString("ExportText", "Text mit Leerzeichen"), 1);
    ASSERT_EQ(product.SetDword("ExportFlag", 1), 1);
    ASSERT_EQ(product.SetString("JobsDir", "C:\\Auftraege"), 1);
    ASSERT_EQ(product.SetString("WindowRect", "1,2,3,4"), 1);
    CPrinterKey printer(kPrinter, 1);
    ASSERT_EQ(printer.SetString("OwnerPassword", "geheim"), 1);
    ASSERT_EQ(printer.SetString("EmailSubject", "Rechnung"), 1);
    CRegistryKey hash;
    ASSERT_EQ(hash.CreateF(HKEY_CURRENT_USER, "%s\\IniHash", kProductKey), 1);
    const BYTE zeros[16] = {};
    ASSERT_EQ(hash.SetBinary(ini_.c_str(), zeros, 16), 1);
  }
  void TearDown() override {
    CProductRegistryKey product(1);
    for (const char* name : kValues) product.DeleteValue(name);
    CRegistryKey hash;
    if (hash.OpenWriteF(HKEY_CURRENT_USER, "%s\\IniHash", kProductKey)) hash.DeleteValue(ini_.c_str());
    QfxuiLibrary::TearDown();
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    const std::string text = test::read_file(ini_);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        lines.push_back(text.substr(at));
        break;
      }
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  bool HasLine(const std::string& line) {
    for (const std::string& l : Lines()) {
      if (l == line) return true;
    }
    return false;
  }
  bool HasKey(const std::string& key) {
    for (const std::string& l : Lines()) {
      if (l.rfind(key + "=", 0) == 0) return true;
    }
    return false;
  }

  static constexpr const char* kValues[] = {"ExportText", "ExportFlag", "JobsDir", "WindowRect"};
  std::string ini_;
  MsgBoxRecorder boxes_;
};

TEST_F(SettingsFile, HoldsTheHeaderTheValuesAndADigestOfItself) {
  ASSERT_EQ(ExportSettingsFile(ini_.c_str(), 0, 0), 1);
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], ";");
  EXPECT_EQ(lines[1], std::string("; INI file containing exported ") + CommonGlobals.AppTitleFull + " settings");
  EXPECT_EQ(lines[2].rfind("; file created on ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find(std::string(" by ") + CommonGlobals.AppTitleFull + " 2.46"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], ";");
  const std::string cu = std::string("HKCU\\") + kProductKey;
  char printer_path[MAX_PATH];
  GetPrinterKeyPath(kPrinter, printer_path);
  EXPECT_TRUE(HasLine(cu + "\\ExportText=\"\"Text mit Leerzeichen\"\""));
  EXPECT_TRUE(HasLine(cu + "\\ExportFlag=1"));
  EXPECT_TRUE(HasLine(cu + "\\JobsDir=\"\"C:\\Auftraege\"\""));  // kind 0 keeps the folders
  EXPECT_TRUE(HasLine(std::string("HKCU\\") + printer_path + "\\EmailSubject=\"\"Rechnung\"\""));
  EXPECT_FALSE(HasKey(cu + "\\WindowRect"));
  EXPECT_FALSE(HasKey(std::string("HKCU\\") + printer_path + "\\OwnerPassword"));  // never in clear
  for (const std::string& l : Lines()) EXPECT_EQ(l.find("IniHash"), std::string::npos) << l;
  char computer[kComputerNameChars];
  GetClientComputerName(computer);
  EXPECT_TRUE(HasLine(std::string("ComputerName=") + computer));

  // The digest is the MD5 of the file without its Hash line.
  std::string text = test::read_file(ini_);
  const std::size_t at = text.find("Hash=");
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = text.find("\r\n", at);
  const std::string hash = text.substr(at + 5, end - at - 5);
  ASSERT_EQ(hash.size(), 32u);
  text.erase(at, end + 2 - at);
  CMd5 md5(text.data(), static_cast<DWORD>(text.size()));
  char hex[33] = {};
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", md5.GetDigest()[i]);
  EXPECT_EQ(hash, hex);
  // The registry's copy that existed is refreshed with the digest of the finished file.
  BYTE digest[16];
  ASSERT_EQ(Md5OfFile(ini_.c_str(), digest), 1);
  CRegistryKey copy;
  ASSERT_EQ(copy.OpenReadF(HKEY_CURRENT_USER, "%s\\IniHash", kProductKey), 1);
  BYTE stored[16] = {};
  ASSERT_EQ(copy.GetBinaryTo(ini_.c_str(), stored, 16), 1);
  EXPECT_EQ(std::memcmp(stored, digest, 16), 0);

  // For a driver folder: the kind's suffix, and the machine's folders stay out.
  ASSERT_EQ(ExportSettingsFile(ini_.c_str(), 1, kDriverKindNt4), 1);
  EXPECT_EQ(Lines()[1], std::string("; INI file containing exported ") + CommonGlobals.AppTitleFull +
                            " settings for Windows NT 4.0 or above");
  EXPECT_FALSE(HasKey(cu + "\\JobsDir"));
  EXPECT_TRUE(HasLine(cu + "\\ExportFlag=1"));
  EXPECT_TRUE(boxes_.calls.empty());  // the file was unchanged
}

TEST_F(SettingsFile, AFileChangedByHandIsReplacedOnlyAfterTheQuestion) {
  ASSERT_EQ(ExportSettingsFile(ini_.c_str(), 1, kDriverKindNt5), 1);
  EXPECT_TRUE(boxes_.calls.empty());
  // One character less: the digest no longer matches.
  std::string text = test::read_file(ini_);
  const std::size_t at = text.find("Text mit");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, 1);
  test::write_file(ini_, text);
  boxes_.answers = {IDNO};
  EXPECT_EQ(ExportSettingsFile(ini_.c_str(), 1, kDriverKindNt5), 0);
  ASSERT_EQ(boxes_.calls.size(), 1u);
  EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_SETTINGS_FILE_CHANGED));
  EXPECT_NE(test::read_file(ini_).find("ext mit"), std::string::npos);  // the user's file stays
  EXPECT_FALSE(HasKey("Hash"));
  // A file without its digest asks too; Yes writes it anew.
  boxes_.answers = {IDYES};
  EXPECT_EQ(ExportSettingsFile(ini_.c_str(), 1, kDriverKindNt5), 1);
  EXPECT_EQ(boxes_.calls.size(), 2u);
  EXPECT_TRUE(HasLine(std::string("HKCU\\") + kProductKey + "\\ExportText=\"\"Text mit Leerzeichen\"\""));
  // Publishing counts a kept file as done.
  test::write_file(ini_, test::read_file(ini_) + "; edited\r\n");
  boxes_.answers = {IDNO};
  EXPECT_EQ(ExportSettingsFile(ini_.c_str(), 1, kDriverKindNt5), 0);
}

// ---- publishing into the printer-driver folders (the spooler's folders of this prefix) ----

class Publishing : public QfxuiLibrary {
 protected:
  void SetUp() override {
    QfxuiLibrary::SetUp();
    for (DWORD kind : {kDriverKind9x, kDriverKindNt4, kDriverKindNt5}) {
      char path[MAX_PATH];
      ASSERT_EQ(GetDriverSettingsFilePath(kind, path), 1);
      paths_.push_back(path);
      DeleteFileA(path);
    }
  }
  void TearDown() override {
    DeletePrinterDriverA(nullptr, const_cast<char*>("Windows NT x86"), CommonGlobals.DriverName);
    test::RemoveWinePrinter("Quillforge Publish PS");
    for (const std::string& path : paths_) DeleteFileA(path.c_str());
    for (const std::string& folder : made_) RemoveDirectoryA(folder.c_str());
    QfxuiLibrary::TearDown();
  }
  // The kind's sub-folder exists as it does where that driver is installed.
  void MakeFolderOf(const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('\\'));
    if (CreateDirectoryA(folder.c_str(), nullptr)) made_.push_back(folder);
  }
  std::vector<std::string> paths_;  // 9x, NT 4.0, 2000
  std::vector<std::string> made_;
  MsgBoxRecorder boxes_;
};

TEST_F(Publishing, WritesOnlyIntoTheFoldersOfInstalledDrivers) {
  auto publish = Entry<PublishSettingsProc>("PublishSettings");
  ASSERT_NE(publish, nullptr);
  ASSERT_EQ(GetInstalledDriverFlags(), 0u);  // the package's driver is not in this prefix
  EXPECT_EQ(publish(), 1);
  for (const std::string& path : paths_) EXPECT_FALSE(Exists(path)) << path;

  // Only the NT 4.0 driver: only sub-folder 2 of the NT driver folder.
  MakeFolderOf(paths_[1]);
  EXPECT_EQ(PublishSettingsToDriverFolders(kDriverKindAll, kDriverKindNt4), 1);
  EXPECT_FALSE(Exists(paths_[0]));
  EXPECT_TRUE(Exists(paths_[1]));
  EXPECT_FALSE(Exists(paths_[2]));
  EXPECT_NE(test::read_file(paths_[1]).find(" for Windows NT 4.0 or above\r\n"), std::string::npos);
  DeleteFileA(paths_[1].c_str());

  // The package's driver installed in the prefix (version 3): the file lands in sub-folder 3.
  std::string error;
  ASSERT_TRUE(test::InstallWinePrinter("Quillforge Publish PS", "Z:\\tmp\\quillforge_publish.ps", &error)) << error;
  ASSERT_TRUE(test::InstallStandInDriver(CommonGlobals.DriverName, TestProgramFolder() + "\\qfdrv_none.dll", &error))
      << error;
  EXPECT_EQ(GetInstalledDriverFlags(), static_cast<DWORD>(kDriverKindNt5));
  EXPECT_EQ(publish(), 1);
  EXPECT_FALSE(Exists(paths_[0]));
  EXPECT_FALSE(Exists(paths_[1]));
  EXPECT_TRUE(Exists(paths_[2]));
  EXPECT_NE(test::read_file(paths_[2]).find(" for Windows 2000 or above\r\n"), std::string::npos);
  EXPECT_TRUE(boxes_.calls.empty());
}

// ---- a job file queued through the session's dispatcher ----

class QueuedFile : public QfxuiLibrary {
 protected:
  void SetUp() override {
    QfxuiLibrary::SetUp();
    // The dispatcher loads the package's handler library from the printer-driver folder.
    char target[MAX_PATH];
    ASSERT_TRUE(GetDriverFilePath(CommonGlobals.HandlerFile, target));
    const std::string folder = std::string(target).substr(0, std::string(target).rfind('\\'));
    CreateDirectoryA(folder.c_str(), nullptr);
    // The handler library reads its jobs through the reader library beside it.
    for (const char* name : {"qfxui2a.dll", "qfxr232.dll", "qfxdes2a.dll"}) {
      const std::string copy = folder + "\\" + name;
      ASSERT_TRUE(CopyFileA((TestProgramFolder() + "\\" + name).c_str(), copy.c_str(), FALSE)) << GetLastError();
      copies_.push_back(copy);
    }
    CreateDirectoryA("queued_pdfs", nullptr);
    autosave_ = FullPath("queued_pdfs");
    for (const std::string& name : own_pdfs_) DeleteFileA((autosave_ + "\\" + name).c_str());
    ASSERT_EQ(SetPrinterAutoSaveDir(kPrinter, autosave_.c_str()), 1);
    StoreUserSettings(2, nullptr);  // save automatically
    kill_ = CreateEventA(nullptr, TRUE, FALSE, CommonGlobals.Names.DispEvtLocalKill);
    ASSERT_NE(kill_, nullptr);
    MakeDispatcherPipeName(CommonGlobals.DispatcherPipeBase, GetDispatcherSession().session_id, pipe_name_);
  }
  void TearDown() override {
    if (dispatcher_) {
      SetEvent(kill_);
      if (WaitForSingleObject(dispatcher_, kWaitMs) != WAIT_OBJECT_0) TerminateProcess(dispatcher_, 1);
      CloseHandle(dispatcher_);
    }
    if (kill_) {
      ResetEvent(kill_);
      CloseHandle(kill_);
    }
    for (const std::string& copy : copies_) DeleteFileA(copy.c_str());
    QfxuiLibrary::TearDown();
  }
  bool LaunchDispatcher() {
    dispatcher_ = LaunchBesideAndWait("qfxdis2a.exe", "/autoexit=0 /silent", CommonGlobals.Names.DispWndClass, pipe_name_);
    return dispatcher_ != nullptr;
  }
  // Waits until the PDF is complete (its end marker written) and the job file is gone.
  bool WaitForPdf(const std::string& pdf, const std::string& job) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kWaitMs) {
      if (Exists(pdf) && test::read_file(pdf).find("%%EOF") != std::string::npos && !Exists(job)) return true;
      Sleep(50);
    }
    return false;
  }

  std::vector<std::string> copies_;
  // The PDFs of this fixture's tests, removed before each of them (others stay for the host check).
  std::vector<std::string> own_pdfs_ = {"Eingereiht.pdf", "Vorgegeben.pdf"};
  std::string autosave_;
  HANDLE kill_ = nullptr;
  HANDLE dispatcher_ = nullptr;
  char pipe_name_[256] = {};
};

TEST_F(QueuedFile, ArrivesAtTheHandlerThroughTheDispatcherAndIsSaved) {
  auto queue = Entry<QueueFileAProc>("QueueFileA");
  ASSERT_NE(queue, nullptr);
  ASSERT_TRUE(LaunchDispatcher());
  struct Case {
    DWORD job_id;  // 0: the dispatcher gives one
    const char* title;
  };
  for (const Case& c : {Case{0, "Eingereiht"}, Case{4711, "Vorgegeben"}}) {
    SCOPED_TRACE(c.title);
    const std::string job = WriteJobFile(folder_.path() + "\\" + c.title + ".qf", c.title);
    EXPECT_EQ(queue(kPrinter, c.job_id, "Dokument", job.c_str(), 0, 0), 1);
    const std::string pdf = autosave_ + "\\" + c.title + ".pdf";
    EXPECT_TRUE(WaitForPdf(pdf, job)) << pdf;
    EXPECT_EQ(test::read_file(pdf).rfind("%PDF-1.", 0), 0u);
  }
}

// ---- a job file left from an earlier run ----

struct ProcessWindow {
  DWORD process;
  bool dialog;  // a message box, else the conversion window
  HWND found;
};
BOOL CALLBACK FindProcessWindow(HWND window, LPARAM lparam) {
  auto* wanted = reinterpret_cast<ProcessWindow*>(lparam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != wanted->process || !IsWindowVisible(window)) return TRUE;
  char name[16] = {}, title[64] = {};
  GetClassNameA(window, name, sizeof name);
  GetWindowTextA(window, title, sizeof title);
  const bool box = lstrcmpA(name, "#32770") == 0 && GetDlgItem(window, 0xFFFF) != nullptr;
  if (box == wanted->dialog && (box || std::strncmp(title, "Quillforge", 10) == 0)) {
    wanted->found = window;
    return FALSE;
  }
  return TRUE;
}
HWND WaitForProcessWindow(DWORD process, bool dialog) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kWaitMs) {
    ProcessWindow wanted{process, dialog, nullptr};
    EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&wanted));
    if (wanted.found) return wanted.found;
    Sleep(100);
  }
  return nullptr;
}

// A package printer of its own: the dispatcher hands left-over files to the package's printer.
class LeftOverFile : public QueuedFile {
 protected:
  LeftOverFile() { own_pdfs_ = {"Liegengeblieben.pdf"}; }
  void SetUp() override {
    QueuedFile::SetUp();
    std::string error;
    ASSERT_TRUE(test::InstallWinePrinter("Quillforge Left PS", "Z:\\tmp\\quillforge_left.ps", &error)) << error;
    ASSERT_TRUE(test::InstallStandInDriver(CommonGlobals.DriverName, TestProgramFolder() + "\\qfdrv_none.dll", &error))
        << error;
    ASSERT_TRUE(test::InstallStandInPrinter(kPrinter, CommonGlobals.DriverName, "Z:\\tmp\\quillforge_left.ps", &error))
        << error;
    CleanupTempFiles();
  }
  void TearDown() override {
    QueuedFile::TearDown();
    test::RemoveWinePrinter(kPrinter);
    test::RemoveWinePrinter("Quillforge Left PS");
    DeletePrinterDriverA(nullptr, const_cast<char*>("Windows NT x86"), CommonGlobals.DriverName);
    CleanupTempFiles();
  }
};

TEST_F(LeftOverFile, IsOfferedAtTheNextStartAndBecomesAPdf) {
  const std::string job = WriteJobFile(folder_.path() + "\\Liegengeblieben.qf", "Liegengeblieben");
  ASSERT_EQ(CTempFilesKey().Add(job.c_str(), 1, 0, 1), 1);  // temporary: it goes once converted
  const std::string line = "\"" + TestProgramFolder() + "\\qfxdis2a.exe\" /autoexit=0";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string command = line;
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  dispatcher_ = pi.hProcess;
  // The start asks whether to convert the file; Yes.
  HWND question = WaitForProcessWindow(pi.dwProcessId, true);
  ASSERT_NE(question, nullptr);
  char text[512] = {};
  GetDlgItemTextA(question, 0xFFFF, text, sizeof text);
  EXPECT_NE(std::string(text).find("earlier session"), std::string::npos) << text;
  test::SaveWindowShot(question, "leftover_question.bmp");
  PostMessageA(question, WM_COMMAND, IDYES, 0);
  // The file opens in the conversion window; closed, it keeps the PDF in the automatic-save folder.
  HWND window = WaitForProcessWindow(pi.dwProcessId, false);
  ASSERT_NE(window, nullptr);
  Sleep(500);  // let it paint for the picture
  test::SaveWindowShot(window, "leftover_window.bmp");
  PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  const std::string pdf = autosave_ + "\\Liegengeblieben.pdf";
  EXPECT_TRUE(WaitForPdf(pdf, job)) << pdf;
  EXPECT_EQ(test::read_file(pdf).rfind("%PDF-1.", 0), 0u);
  EXPECT_EQ(CTempFilesKey().CountExisting(), 0);
}

}  // namespace

// The package's folders and driver paths on the real registry, spooler and file system of the
// Wine prefix: the precedence of machine, printer and user values, the defaults, creation and
// expansion. The same source is built 8-bit and wide.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <tchar.h>
#include <windows.h>
#include <winspool.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/driverdirectory.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/packagehelp.h"
#include "common/registry_tree.h"
#include "common/system_names.h"
#include "common/driver_versions.h"
#include "common/registry.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/wtsapi.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

namespace {

// Copies character by character with no code page, so in the wide build the result is right only
// for ASCII text.
tstring T(const std::string& text) { return tstring(text.begin(), text.end()); }

const TCHAR kPrinter[] = TEXT("Quillforge Folder Test");
// The values Clean deletes under both the user's and the machine's product key. A test that stores
// another value there must list it here, or the value leaks into the tests that follow.
const TCHAR* const kValues[] = {TEXT("JobsDir"), TEXT("AutoSaveDir"), TEXT("DataDir"), TEXT("CurDir")};

// The buffer starts zeroed, so a failed query gives an empty string, which the callers assert
// against. The spooler wants the size in bytes, hence sizeof and not MAX_PATH, which would be half
// the buffer in the wide build.
tstring DriverDirectory(const TCHAR* environment) {
  TCHAR directory[MAX_PATH] = {};
  DWORD needed = 0;
  GetPrinterDriverDirectory(nullptr, const_cast<TCHAR*>(environment), 1, reinterpret_cast<BYTE*>(directory),
                            sizeof directory, &needed);
  return directory;
}

// The first test is needed because INVALID_FILE_ATTRIBUTES has all bits set: a missing path would
// otherwise pass as a folder.
bool IsFolder(const tstring& path) {
  const DWORD a = GetFileAttributes(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Works on the real registry, so isolation rests on Clean running before and after each test and
// on the Windows kind being put back. Folders are made below folder_, and the messages raised
// meanwhile are looked up in boxes_.
class FoldersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  // Cleaning beforehand too matters because a run that was broken off can leave its values in the
  // registry.
  void SetUp() override { Clean(); }
  void TearDown() override {
    // The real Windows kind comes back before the cleaning, and also after a failed assertion, so
    // a faked kind never reaches the next test.
    CommonGlobals.OsVersionGlobals = saved_os_;
    Clean();
  }
  static void Clean() {
    CProductRegistryKey user(1);
    CRegistryKey machine;
    // Opened, not created: when there is no machine-wide key, GetKey is null, the deletions for it
    // are skipped and the cleaning leaves no new key behind.
    machine.Open(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY);
    for (const TCHAR* name : kValues) {
      user.DeleteValue(name);
      if (machine.GetKey()) machine.DeleteValue(name);
    }
    TCHAR path[MAX_PATH];
    // Removes the test printer's whole key with its subkeys, so values written by the per-printer
    // setters need no entry in kValues.
    DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, path));
  }
  tstring Folder(const char* name) { return T(folder_.path() + "\\" + name); }
  // The expected documents folder: the user's Shell Folders value first, and the shell's own
  // answer only when that value is missing or empty.
  tstring Personal() {
    TCHAR path[MAX_PATH] = {};
    CRegistryKey key;
    if (key.OpenReadF(HKEY_CURRENT_USER, TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders")))
      key.GetString(TEXT("Personal"), path, MAX_PATH, 1);
    if (!path[0]) SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, path);
    return path;
  }
  // Initialised when the fixture object is built, which is before the test body can fake another
  // kind.
  OsVersionInfo saved_os_ = CommonGlobals.OsVersionGlobals;
  test::TempFolder folder_;
  MsgBoxRecorder boxes_;
};

TEST_F(FoldersTest, DriverPathsFollowTheKindOfWindows) {
  // The expected paths are built on the spooler's own answer, so the test does not depend on where
  // the prefix keeps its drivers.
  const tstring nt = DriverDirectory(CommonGlobals.PrinterEnvironment);
  ASSERT_FALSE(nt.empty());
  const tstring w9x = DriverDirectory(TEXT("Windows 4.0"));
  ASSERT_FALSE(w9x.empty());
  const tstring version = GetDriverDirectoryVersion();
  // The kind decides the subfolder: NT kind 3 uses the version folder, NT kind 1 the folder 2. On
  // 9x the local file lies directly in the driver directory, while the server path has win40\0.
  struct Case {
    int kind_9x;
    int kind_nt;
    tstring local;
    tstring server;
  } cases[] = {
      {0, 3, nt + TEXT("\\") + version + TEXT("\\qfx.hlp"), TEXT("\\\\srv\\print$\\w32x86\\") + version + TEXT("\\qfx.hlp")},
      {0, 1, nt + TEXT("\\2\\qfx.hlp"), TEXT("\\\\srv\\print$\\w32x86\\2\\qfx.hlp")},
      {2, 0, nt + TEXT("\\qfx.hlp"), TEXT("\\\\srv\\print$\\win40\\0\\qfx.hlp")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    CommonGlobals.OsVersionGlobals.Kind9x = c.kind_9x;
    CommonGlobals.OsVersionGlobals.KindNt = c.kind_nt;
    TCHAR out[MAX_PATH];
    EXPECT_NE(GetDriverFilePath(TEXT("qfx.hlp"), out), 0);
    EXPECT_EQ(tstring(out), c.local);
    EXPECT_NE(GetServerDriverPath(TEXT("srv"), TEXT("qfx.hlp"), out), 0);
    EXPECT_EQ(tstring(out), c.server);
    // Without a file name, the folder alone.
    EXPECT_NE(GetDriverFilePath(nullptr, out), 0);
    // Eight characters are cut off: the backslash and the seven of qfx.hlp.
    EXPECT_EQ(tstring(out), c.local.substr(0, c.local.size() - 8));
  }
  TCHAR out[MAX_PATH];
  // The last case's 9x kind is still in force here. Unlike the local path of that case, this one
  // lies in the subfolder 0 of the Windows 4.0 directory.
  EXPECT_NE(GetDriverDir9x(TEXT("qfxdr2.drv"), out), 0);
  EXPECT_EQ(tstring(out), w9x + TEXT("\\0\\qfxdr2.drv"));
  EXPECT_EQ(GetDispatcherFileVersion(), 0u);  // no dispatcher installed in the test prefix
}

TEST_F(FoldersTest, AUserWithoutSettingsGetsTheDefaults) {
  const tstring personal = Personal();
  ASSERT_FALSE(personal.empty());
  // With nothing stored, one folder carries all defaults: the data folder is the jobs folder
  // itself, and the automatically saved files go into a subfolder of it.
  const tstring jobs = personal + TEXT("\\") + CommonGlobals.JobsFolderName;
  TCHAR autosave_name[81] = {};
  // The subfolder's name is taken from the string resources, so the expectation holds whatever
  // language they are in.
  LoadStringArgs(autosave_name, 81, IDS_AUTOSAVE_FOLDER_NAME);
  ASSERT_NE(autosave_name[0], 0);
  TCHAR out[MAX_PATH];
  // The create flag stays 0 throughout, so the test makes nothing in the user's real documents
  // folder.
  EXPECT_NE(GetJobsDirUser(0, out, 1), 0);
  EXPECT_EQ(tstring(out), jobs);
  EXPECT_NE(GetDataDirUser(0, out, 1), 0);
  EXPECT_EQ(tstring(out), jobs);
  EXPECT_NE(GetAutoSaveDirUser(0, out, 1), 0);
  EXPECT_EQ(tstring(out), jobs + TEXT("\\") + autosave_name);
  // The printer has no values of its own, so the lookup falls through to the user's default.
  EXPECT_NE(GetPrinterAutoSaveDir(kPrinter, 0, out, 1), 0);
  EXPECT_EQ(tstring(out), jobs + TEXT("\\") + autosave_name);
  EXPECT_NE(GetDataFilePath(TEXT("x.qf"), out), 0);
  EXPECT_EQ(tstring(out), jobs + TEXT("\\x.qf"));
}

TEST_F(FoldersTest, MachineValuesBeatPrinterValuesWhichBeatTheUsers) {
  const tstring machine = Folder("machine");
  const tstring printer = Folder("printer");
  const tstring user = Folder("user");
  // Each row drops the strongest value left. In the second row the two getters part: the printer's
  // folder wins for the printer, while GetJobsDirUser does not look at printers and still gives
  // the user's.
  struct Case {
    bool machine, printer, user;
    tstring jobs_for_printer;  // GetPrinterJobsDir
    tstring jobs_for_user;     // GetJobsDirUser
  } cases[] = {
      {true, true, true, machine, machine},
      {false, true, true, printer, user},
      {false, false, true, user, user},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jobs_for_printer);
    // Needed per case: the machine value of the first row would otherwise win in the later ones as
    // well.
    Clean();
    if (c.machine) {
      // Written directly because the setters store under HKEY_CURRENT_USER only. The folder
      // "machine" is never made; with create 0 the getters return it all the same.
      CRegistryKey key;
      ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY));
      ASSERT_TRUE(key.SetString(TEXT("JobsDir"), machine.c_str(), REG_EXPAND_SZ));
    }
    // The braces keep the if inside the assertion macro from pairing with the outer one.
    if (c.printer) { ASSERT_EQ(SetPrinterJobsDir(kPrinter, printer.c_str()), 1); }
    if (c.user) { ASSERT_EQ(SetJobsDir(user.c_str()), 1); }
    TCHAR out[MAX_PATH];
    EXPECT_NE(GetPrinterJobsDir(kPrinter, 0, out, 1), 0);
    EXPECT_EQ(tstring(out), c.jobs_for_printer);
    EXPECT_NE(GetJobsDirUser(0, out, 1), 0);
    EXPECT_EQ(tstring(out), c.jobs_for_user);
  }
  // The setters made the folders.
  EXPECT_TRUE(IsFolder(printer));
  EXPECT_TRUE(IsFolder(user));
  // A printer without its own automatic-saving folder takes the user's.
  ASSERT_EQ(SetAutoSaveDirDefault(Folder("saved").c_str()), 1);
  TCHAR out[MAX_PATH];
  // The last row stored nothing for the printer and Clean had removed its key, so only the user's
  // value can answer here.
  EXPECT_NE(GetPrinterAutoSaveDir(kPrinter, 0, out, 1), 0);
  EXPECT_EQ(tstring(out), Folder("saved"));
  ASSERT_EQ(SetPrinterAutoSaveDir(kPrinter, Folder("own").c_str()), 1);
  EXPECT_NE(GetPrinterAutoSaveDir(kPrinter, 0, out, 1), 0);
  EXPECT_EQ(tstring(out), Folder("own"));
}

TEST_F(FoldersTest, StoredValuesKeepTheirVariablesAndAreExpandedOnRequest) {
  // The variable is set for this process, where both the setter and the getters expand it.
  ASSERT_TRUE(SetEnvironmentVariable(TEXT("QF_FOLDER_TEST"), T(folder_.path()).c_str()));
  ASSERT_EQ(SetAutoSaveDirDefault(TEXT("%QF_FOLDER_TEST%\\auto saved")), 1);
  // The setter had to expand the path to make the folder, although it stores the text with the
  // variable in it.
  EXPECT_TRUE(IsFolder(Folder("auto saved")));
  CProductRegistryKey key(0);
  BYTE* data;
  DWORD type = 0;
  DWORD size = 0;
  ASSERT_TRUE(key.QueryValue(TEXT("AutoSaveDir"), &data, &type, &size));
  // The type is part of the contract: the expand flag works on REG_EXPAND_SZ values, so a value
  // stored as plain text would come back with its variable unresolved.
  EXPECT_EQ(type, DWORD{REG_EXPAND_SZ});
  TCHAR out[MAX_PATH];
  EXPECT_NE(GetAutoSaveDirUser(0, out, 1), 0);
  EXPECT_EQ(tstring(out), Folder("auto saved"));
  EXPECT_NE(GetAutoSaveDirUser(0, out, 0), 0);
  EXPECT_EQ(tstring(out), tstring(TEXT("%QF_FOLDER_TEST%\\auto saved")));

  // An empty path is kept as an empty value (the default applies); null removes the value.
  ASSERT_EQ(SetAutoSaveDirDefault(TEXT("")), 1);
  EXPECT_TRUE(key.ValueExists(TEXT("AutoSaveDir")));
  ASSERT_EQ(SetAutoSaveDirDefault(nullptr), 1);
  EXPECT_FALSE(key.ValueExists(TEXT("AutoSaveDir")));
}

TEST_F(FoldersTest, AFolderThatCannotBeMadeIsNotStored) {
  TCHAR drive = 0;
  // Looks for the first letter from Q to Y without a drive. A folder on a missing drive cannot be
  // made whatever rights the user has, which makes the failure dependable.
  for (TCHAR d = TEXT('Q'); d <= TEXT('Y') && !drive; ++d) {
    TCHAR root[] = {d, TEXT(':'), TEXT('\\'), 0};
    if (GetDriveType(root) == DRIVE_NO_ROOT_DIR) drive = d;
  }
  ASSERT_NE(drive, 0);
  tstring path = TEXT("?:\\Quillforge\\Data");
  // Puts the letter found in place of the question mark; with Q free, the path is
  // Q:\Quillforge\Data.
  path[0] = drive;
  EXPECT_EQ(SetDataDir(path.c_str()), 0);
  CProductRegistryKey key(0);
  EXPECT_FALSE(key.ValueExists(TEXT("DataDir")));
  // The folder creation says which folder it could not make.
  ASSERT_EQ(boxes_.calls.size(), 1u);
  EXPECT_EQ(boxes_.calls[0].id, UINT{IDS_FOLDER_CREATE_FAILED});
  // The getter with the create flag fails the same way.
  ASSERT_EQ(SetDataDir(Folder("data").c_str()), 1);
  CProductRegistryKey user(1);
  // Written past SetDataDir, which refuses a path it cannot make; only so can the getter meet a
  // stored folder that is impossible to create.
  ASSERT_TRUE(user.SetString(TEXT("DataDir"), path.c_str(), REG_EXPAND_SZ));
  TCHAR out[MAX_PATH];
  EXPECT_EQ(GetJobFilesDir(1, out), 0);
  // Without the create flag the stored path is returned unchecked, even though its drive does not
  // exist.
  EXPECT_NE(GetJobFilesDir(0, out), 0);
  EXPECT_EQ(tstring(out), path);
}

TEST_F(FoldersTest, ALastFolderThatIsGoneGivesTheJobsFolderMadeAnew) {
  const tstring last = Folder("last");
  ASSERT_TRUE(CreateDirectory(last.c_str(), nullptr));
  ASSERT_EQ(SetCurDir(last.c_str()), 1);
  TCHAR out[MAX_PATH];
  EXPECT_NE(GetCurDir(out, MAX_PATH), 0);
  EXPECT_EQ(tstring(out), last);

  ASSERT_TRUE(RemoveDirectory(last.c_str()));
  // Two levels, so the setter has to make the parent too. Only the deeper one is removed again
  // below, and GetCurDir has to bring it back.
  const tstring jobs = Folder("jobs\\deeper");
  ASSERT_EQ(SetJobsDir(jobs.c_str()), 1);
  ASSERT_TRUE(RemoveDirectory(jobs.c_str()));
  // The stored last folder no longer exists, so the jobs folder is the answer; it is made again
  // although GetCurDir has no create flag.
  EXPECT_NE(GetCurDir(out, MAX_PATH), 0);
  EXPECT_EQ(tstring(out), jobs);
  EXPECT_TRUE(IsFolder(jobs));
  ASSERT_EQ(SetCurDir(nullptr), 1);
  CProductRegistryKey key(0);
  EXPECT_FALSE(key.ValueExists(TEXT("CurDir")));
}

TEST_F(FoldersTest, TheUsersFolderBelowTheProgramFolderMustExist) {
  // A copy, because the test overwrites the global buffer in place and puts this text back at the
  // end.
  const tstring saved = CommonGlobals.AppDir;
  // A Windows user name has at most 256 characters, plus the terminating zero.
  TCHAR user[257];
  ASSERT_NE(GetUserName(user), 0);
  TCHAR out[MAX_PATH];
  CommonGlobals.AppDir[0] = 0;
  EXPECT_EQ(GetAppDirUserFolder(TEXT("a.ini"), out), 0);
  _tcscpy(CommonGlobals.AppDir, T(folder_.path()).c_str());
  // The program folder is known now, but users and the user's folder below it are missing: the
  // result is 0 and the buffer is emptied.
  EXPECT_EQ(GetAppDirUserFolder(TEXT("a.ini"), out), 0);
  EXPECT_EQ(out[0], 0);
  const tstring users = Folder("users");
  // CreateDirectory makes one level at a time, so the parent has to come first.
  ASSERT_TRUE(CreateDirectory(users.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectory((users + TEXT("\\") + user).c_str(), nullptr));
  // Only the folder must exist; a.ini itself was never made.
  EXPECT_NE(GetAppDirUserFolder(TEXT("a.ini"), out), 0);
  EXPECT_EQ(tstring(out), users + TEXT("\\") + user + TEXT("\\a.ini"));
  EXPECT_NE(GetAppDirUserFolder(nullptr, out), 0);
  EXPECT_EQ(tstring(out), users + TEXT("\\") + user);
  _tcscpy(CommonGlobals.AppDir, saved.c_str());
}

TEST_F(FoldersTest, TheDriverDirectoryIsEnteredForAStretchPerKindOfWindows) {
  const tstring nt = DriverDirectory(CommonGlobals.PrinterEnvironment);
  ASSERT_FALSE(nt.empty());
  const tstring version = GetDriverDirectoryVersion();
  TCHAR before[MAX_PATH];
  GetCurrentDirectory(MAX_PATH, before);
  struct Case {
    int kind_9x;
    int kind_nt;
    tstring folder;
  } cases[] = {
      {0, 3, nt + TEXT("\\") + version},
      {0, 1, nt + TEXT("\\2")},
      {2, 0, nt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    CommonGlobals.OsVersionGlobals.Kind9x = c.kind_9x;
    CommonGlobals.OsVersionGlobals.KindNt = c.kind_nt;
    // The spooler keeps only the folders of the versions it has drivers of.
    const bool made = !IsFolder(c.folder) && CreateDirectory(c.folder.c_str(), nullptr);
    {
      // The constructor enters the folder and the destructor goes back, so the block's end is what
      // the check of the directory afterwards relies on.
      CDriverDirectory inside;
      TCHAR current[MAX_PATH];
      GetCurrentDirectory(MAX_PATH, current);
      // Compared without regard to case, as Windows paths do not distinguish it.
      EXPECT_EQ(lstrcmpi(current, c.folder.c_str()), 0) << current;
    }
    TCHAR after[MAX_PATH];
    GetCurrentDirectory(MAX_PATH, after);
    EXPECT_STREQ(after, before);
    // Only a folder this test made is removed; one that was there belongs to the spooler.
    if (made) RemoveDirectory(c.folder.c_str());
  }
}

// What the help openers were asked.
struct HelpCall {
  tstring opener;
  tstring path;
  tstring topic;
  UINT command = 0;
  HWND owner = nullptr;
};
// Kept in globals because the openers are plain function pointers and cannot carry state of their
// own.
std::vector<HelpCall> g_help_calls;
int g_html_answer = 1;

// The answer is set per case: 0 plays an HTML help that cannot be shown, which sends
// ShowPackageHelp on to the shell. This opener is given no window, hence the null owner.
int RecordHtml(const TCHAR* path, const TCHAR* topic) {
  g_help_calls.push_back({TEXT("html"), path, topic, 0, nullptr});
  return g_html_answer;
}
BOOL RecordWinHelp(HWND owner, const TCHAR* path, UINT command, ULONG_PTR) {
  g_help_calls.push_back({TEXT("winhelp"), path, TEXT(""), command, owner});
  return TRUE;
}
int RecordOpen(const TCHAR* path, HWND owner) {
  g_help_calls.push_back({TEXT("open"), path, TEXT(""), 0, owner});
  return 1;
}

TEST_F(FoldersTest, TheHelpOpensByItsKindFromTheDriverFolder) {
  const tstring saved_name = CommonGlobals.HelpFileName;
  HelpOpeners openers;
  openers.show_html_topic = RecordHtml;
  openers.win_help = RecordWinHelp;
  openers.open_document = RecordOpen;
  // SetHelpOpenersForTests keeps the pointer, not a copy, so it has to be reset before openers
  // goes out of scope.
  SetHelpOpenersForTests(&openers);
  TCHAR folder[MAX_PATH];
  ASSERT_NE(GetDriverFilePath(nullptr, folder), 0);
  const tstring base = tstring(folder) + TEXT("\\qfhelptest");
  // An invented handle: the recording openers only store it for comparison, and it reaches no real
  // window call.
  const HWND owner = reinterpret_cast<HWND>(0x1234);
  // The openers are listed in the order they must be called, and command counts only for WinHelp.
  // A contents file beside the help file turns HELP_CONTENTS into HELP_FINDER, and the upper-case
  // name shows that extensions match in either case.
  struct Case {
    const TCHAR* name;
    std::vector<const TCHAR*> files;  // made in the driver folder
    int html_answer;
    std::vector<tstring> openers;
    UINT command;
  } const cases[] = {
      {TEXT("qfhelptest.chm"), {TEXT(".chm")}, 1, {TEXT("html")}, 0},
      {TEXT("qfhelptest.CHM"), {TEXT(".CHM")}, 0, {TEXT("html"), TEXT("open")}, 0},  // HTML help failed
      {TEXT("qfhelptest.hlp"), {TEXT(".hlp")}, 1, {TEXT("winhelp")}, HELP_CONTENTS},
      {TEXT("qfhelptest.hlp"), {TEXT(".hlp"), TEXT(".cnt")}, 1, {TEXT("winhelp")}, HELP_FINDER},
      {TEXT("qfhelptest.pdf"), {TEXT(".pdf")}, 1, {TEXT("open")}, 0},
      {TEXT("qfhelptest.hlp"), {}, 1, {}, 0},  // missing: reported
      {TEXT(""), {}, 1, {}, 0},                // no help file at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " with " << c.files.size() << " files");
    _tcscpy(CommonGlobals.HelpFileName, c.name);
    for (const TCHAR* extension : c.files) {
      // An empty file is enough, since ShowPackageHelp checks only that it exists before the
      // recorders take over.
      HANDLE h = CreateFile((base + extension).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
    g_help_calls.clear();
    boxes_.calls.clear();
    g_html_answer = c.html_answer;
    ShowPackageHelp(owner);
    // Deleted before the checks, so a failed one leaves nothing in the driver folder, and the
    // later case with a missing .hlp file really finds none.
    for (const TCHAR* extension : c.files) DeleteFile((base + extension).c_str());

    ASSERT_EQ(g_help_calls.size(), c.openers.size());
    for (size_t i = 0; i < c.openers.size(); ++i) {
      const HelpCall& call = g_help_calls[i];
      EXPECT_EQ(call.opener, c.openers[i]);
      // Case is ignored in the path because ShowPackageHelp rewrites a WinHelp file's extension in
      // lower case after looking for the contents file.
      EXPECT_EQ(lstrcmpi(call.path.c_str(), (tstring(folder) + TEXT("\\") + c.name).c_str()), 0) << call.path;
      if (call.opener == TEXT("html")) { EXPECT_EQ(call.topic, tstring(TEXT("getting_started.html"))); }
      if (call.opener == TEXT("winhelp")) {
        EXPECT_EQ(call.command, c.command);
        EXPECT_EQ(call.owner, owner);
      }
      if (call.opener == TEXT("open")) { EXPECT_EQ(call.owner, owner); }
    }
    // A name without a file is reported to the user; a package without any help file name stays
    // silent.
    const bool missing = c.name[0] && c.files.empty();
    ASSERT_EQ(boxes_.calls.size(), missing ? 1u : 0u);
    if (missing) {
      EXPECT_EQ(boxes_.calls[0].id, UINT{IDS_FILE_MISSING});
      ASSERT_EQ(boxes_.calls[0].inserts.size(), 1u);
      EXPECT_EQ(boxes_.calls[0].inserts[0], tstring(c.name));
    }
  }
  SetHelpOpenersForTests(nullptr);
  _tcscpy(CommonGlobals.HelpFileName, saved_name.c_str());
}

// The fake terminal server: a remote session of the client "KASSE-3".
BOOL WINAPI FakeQuery(HANDLE, DWORD, WTS_INFO_CLASS what, LPTSTR* buffer, DWORD* bytes) {
  // Any other question fails, so the name can only come from the client name query.
  if (what != WTSClientName) return FALSE;
  static const TCHAR kClient[] = TEXT("KASSE-3");
  *bytes = sizeof kClient;
  *buffer = static_cast<LPTSTR>(std::malloc(*bytes));
  // The size includes the terminator: 8 characters, which is 8 bytes in the 8-bit build and 16 in
  // the wide one. The memory comes from malloc and must go back through FakeFree.
  std::memcpy(*buffer, kClient, *bytes);
  return TRUE;
}
void WINAPI FakeFree(void* memory) { std::free(memory); }
int g_remote = 1;
int WINAPI FakeMetrics(int index) { return index == SM_REMOTESESSION ? g_remote : 0; }

TEST_F(FoldersTest, TheComputersNameIsTheClientsInARemoteSession) {
  TCHAR own[65];
  ASSERT_NE(GetComputerName(own), 0);
  WtsCalls calls;
  calls.QuerySessionInformation = FakeQuery;
  calls.FreeMemory = FakeFree;
  calls.GetSystemMetrics = FakeMetrics;
  SetWtsCallsForTests(&calls);
  CommonGlobals.OsVersionGlobals.Kind9x = 0;
  CommonGlobals.OsVersionGlobals.KindNt = 3;
  struct Case {
    int remote;
    tstring name;
  } const cases[] = {{1, TEXT("KASSE-3")}, {0, own}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_remote = c.remote;
    TCHAR name[kComputerNameChars];
    // The function returns the name's first character, so K in the remote case.
    EXPECT_EQ(GetClientComputerName(name), c.name[0]);
    EXPECT_EQ(tstring(name), c.name);
    EXPECT_EQ(GetComputerNameString(), c.name);
  }
  SetWtsCallsForTests(nullptr);
  // Under Wine, without the seam: no remote session, this computer's name.
  EXPECT_EQ(GetComputerNameString(), tstring(own));
  EXPECT_TRUE(boxes_.calls.empty());
}

}  // namespace

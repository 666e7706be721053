// The package's installation records on the real registry, shell and file system of the Wine
// prefix. Results are read back with the platform's own calls, not with the library's helpers.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/dispatcherclient.h"
#include "common/folders.h"
#include "common/packagefolders.h"
#include "common/globals.h"
#include "common/installation.h"
#include "common/msgbox.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/shelllink.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

namespace {

// The same path is used below HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE. Both are the live keys of
// the prefix, so a value a test leaves here would start something at the next logon; the fixture
// clears them on both sides of each test.
const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The REG_SZ values of a key, read with the registry's own calls.
std::map<std::string, std::string> StringValues(HKEY root, const char* path) {
  // A key that cannot be opened gives an empty map, the same answer as a key without strings.
  // Tests that expect "no entry" therefore pass whether or not the key itself exists.
  std::map<std::string, std::string> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    char name[256], data[1024];
    // Both sizes are in-out parameters that the call overwrites with the lengths it found, so they
    // are set afresh for each index. One byte of data is held back for the terminator added below.
    DWORD name_size = sizeof name, data_size = sizeof data - 1, type = 0;
    if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data), &data_size) !=
        ERROR_SUCCESS)
      break;
    // The registry does not promise that a stored string ends in a zero. With at most 1023 bytes
    // read, this index is at most 1023 and stays inside the buffer.
    data[data_size] = 0;
    if (type == REG_SZ) values[name] = data;
  }
  RegCloseKey(key);
  return values;
}

// Creates the key when it is missing. A failed ASSERT leaves only this helper, not the calling
// test, which then runs on without the value.
void SetValue(HKEY root, const char* path, const char* name, const std::string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The size counts the terminator: a text of 5 characters is stored as 6 bytes.
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

std::string Lower(std::string text) {
  // The cast to unsigned char comes first because tolower is undefined for negative values, which
  // a plain char above 127 would give.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Values of the Run key that name the dispatcher.
std::map<std::string, std::string> DispatcherRunValues(HKEY root) {
  // Both sides are lowered for the search, so a path stored as QFXDIS2A.EXE is found, but the map
  // keeps the text as stored. That lets the tests tell a rewritten entry from one that was left
  // alone.
  std::map<std::string, std::string> found;
  for (const auto& [name, text] : StringValues(root, kRun))
    if (Lower(text).find(Lower(CommonGlobals.DispatcherFile)) != std::string::npos) found[name] = text;
  return found;
}

// Prepares the common library once for the suite, since the clean-up and the tests read
// CommonGlobals. Cleaning before each test removes what an aborted run left behind, cleaning after
// it keeps the prefix tidy for other suites.
class InstallationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      // Entries are removed by the program they name, so those that the tests file under names of
      // their own go as well. The "Other" value does not name the dispatcher and has to be deleted
      // by its name.
      CQfInstallation::RemoveRunEntries(root, CommonGlobals.DispatcherFile);
      HKEY key = nullptr;
      if (RegOpenKeyExA(root, kRun, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "Quillforge Test Other");
        RegCloseKey(key);
      }
    }
  }
  static std::string Command(const char* source) {
    char command[MAX_PATH] = {};
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. On
    // failure the empty text comes back and the comparison in the test fails too.
    EXPECT_TRUE(BuildDispatcherCommandLine(source, command));
    return command;
  }
};

TEST_F(InstallationTest, RunEntryIsWrittenOnceWithTheQuotedDispatcherAndItsRoot) {
  struct Case {
    HKEY root;
    const char* source;
  };
  for (const Case& c : {Case{HKEY_CURRENT_USER, "/source=HKCU"}, Case{HKEY_LOCAL_MACHINE, "/source=HKLM"}}) {
    SCOPED_TRACE(c.source);
    // Report is 0, so a failure shows up as the return value and not as a message box.
    ASSERT_EQ(CQfInstallation::WriteRunEntry(c.root, 0), 1);
    const auto values = DispatcherRunValues(c.root);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.begin()->first, CommonGlobals.DispatcherTitleVersion);
    const std::string command = Command(c.source);
    // The expected text comes from the library's own builder, so this equality alone would not
    // notice a wrong form. The two checks that follow test the quoting and the blank
    // independently, for instance by looking for `" /source=HKCU`.
    EXPECT_EQ(values.begin()->second, command);
    EXPECT_EQ(command.front(), '"');  // the path is quoted, the argument follows after a blank
    EXPECT_NE(command.find(std::string("\" ") + c.source), std::string::npos);
    // Again: nothing more.
    ASSERT_EQ(CQfInstallation::WriteRunEntry(c.root, 0), 1);
    // Comparing the whole map catches both a second value under another name and a changed text
    // under the same one.
    EXPECT_EQ(DispatcherRunValues(c.root), values);
  }
}

TEST_F(InstallationTest, RunEntryUnderAnotherNameIsRewrittenAndOneEqualButForCaseStays) {
  // The old entry has another name, another folder, no quotes and no argument. Only the file name
  // links it to the dispatcher, and that is enough for it to be taken over.
  SetValue(HKEY_CURRENT_USER, kRun, "Quillforge Old Start", std::string("C:\\old\\") + CommonGlobals.DispatcherFile);
  ASSERT_EQ(CQfInstallation::WriteRunEntry(HKEY_CURRENT_USER, 0), 1);
  // The map holds the old name alone: the command is replaced in place and no second value appears
  // under DispatcherTitleVersion, which would start the dispatcher twice.
  std::map<std::string, std::string> expected{{"Quillforge Old Start", Command("/source=HKCU")}};
  EXPECT_EQ(DispatcherRunValues(HKEY_CURRENT_USER), expected);

  std::string upper = Command("/source=HKCU");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  SetValue(HKEY_CURRENT_USER, kRun, "Quillforge Old Start", upper);
  ASSERT_EQ(CQfInstallation::WriteRunEntry(HKEY_CURRENT_USER, 0), 1);
  // The upper-case text has to survive unchanged. Had the entry been rewritten, the builder's
  // mixed-case command would stand here instead.
  expected["Quillforge Old Start"] = upper;
  EXPECT_EQ(DispatcherRunValues(HKEY_CURRENT_USER), expected);
}

TEST_F(InstallationTest, FindAndRemoveRunEntriesTouchOnlyTheNamedProgram) {
  SetValue(HKEY_CURRENT_USER, kRun, "Quillforge Test Other", "\"C:\\Programs\\other.exe\" /quiet");
  SetValue(HKEY_CURRENT_USER, kRun, "Quillforge One", std::string("C:\\A\\") + CommonGlobals.DispatcherFile);
  // Upper-case file name in a quoted path with an argument, against the bare path above: both
  // forms must be recognised by the search for qfxdis2a.exe.
  SetValue(HKEY_CURRENT_USER, kRun, "Quillforge Two", "\"C:\\B\\QFXDIS2A.EXE\" /source=HKCU");

  char name[80] = {}, command[MAX_PATH] = {};
  ASSERT_EQ(CQfInstallation::FindRunEntry(HKEY_CURRENT_USER, "QfxDis2a.exe", name, sizeof name, command,
                                          sizeof command),
            1);
  const auto before = DispatcherRunValues(HKEY_CURRENT_USER);
  // Two values match and the order in which the registry lists them is not fixed, so the test
  // looks up whichever name came back instead of expecting one of them.
  ASSERT_EQ(before.count(name), 1u);
  EXPECT_EQ(command, Lower(before.at(name)));  // handed back lower-cased
  // Buffers are cut to their sizes; either may be missing.
  char small[4] = {};
  EXPECT_EQ(CQfInstallation::FindRunEntry(HKEY_CURRENT_USER, "qfxdis2a.exe", small, sizeof small, nullptr, 0), 1);
  // A size of 4 leaves room for three characters and the terminator, so "Quillforge One" arrives
  // as "Qui".
  EXPECT_EQ(std::string(small), std::string(name).substr(0, 3));
  EXPECT_EQ(CQfInstallation::FindRunEntry(HKEY_CURRENT_USER, "nothere.exe", nullptr, 0, nullptr, 0), 0);

  // Both matches go in one call. The second call below returns 0, which shows that the result
  // counts deletions and that finding nothing is no error.
  EXPECT_EQ(CQfInstallation::RemoveRunEntries(HKEY_CURRENT_USER, "qfxdis2a.exe"), 2);
  EXPECT_TRUE(DispatcherRunValues(HKEY_CURRENT_USER).empty());
  EXPECT_EQ(StringValues(HKEY_CURRENT_USER, kRun).count("Quillforge Test Other"), 1u);
  EXPECT_EQ(CQfInstallation::RemoveRunEntries(HKEY_CURRENT_USER, "qfxdis2a.exe"), 0);
}

TEST_F(InstallationTest, RunEntryThatCannotBeWrittenIsReportedOnlyWhenAsked) {
  // A root that is no longer open: no Run key can be made below it.
  HKEY closed = nullptr;
  // The handle is opened and closed at once to get a root value that is no longer valid. Writing
  // below it fails without any need to change access rights on the real Run key.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &closed), ERROR_SUCCESS);
  RegCloseKey(closed);
  for (int report : {0, 1}) {
    MsgBoxRecorder boxes;
    EXPECT_EQ(CQfInstallation::WriteRunEntry(closed, report), 0);
    // The flag doubles as the expected number of boxes: none for 0, exactly one for 1. It is an
    // ASSERT because calls[0] is read next.
    ASSERT_EQ(boxes.calls.size(), static_cast<size_t>(report));
    if (report) {
      EXPECT_EQ(boxes.calls[0].id, static_cast<UINT>(IDS_RUN_ENTRY_FAILED));
      ASSERT_EQ(boxes.calls[0].inserts.size(), 2u);
      EXPECT_EQ(boxes.calls[0].inserts[0], CommonGlobals.AppTitle);
      EXPECT_EQ(boxes.calls[0].inserts[1], CommonGlobals.DispatcherTitle);
      EXPECT_FALSE(boxes.calls[0].text.empty());  // the library holds the text
    }
  }
  // The failed write must not have fallen back to the current user's key, which the fixture
  // emptied before the test.
  EXPECT_TRUE(DispatcherRunValues(HKEY_CURRENT_USER).empty());
}


const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kSharedCounts[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// A record key of the tests' own, used below HKEY_LOCAL_MACHINE, so that counting and releasing
// here does not touch the files recorded for the installed package. The system-wide counts are
// still the real ones.
const char kTestRecordKey[] = "Software\\Tavrin Software\\Quillforge2 Install Test";

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A value's type and text (DWORDs as decimal); type 0 when missing.
std::pair<DWORD, std::string> Value(HKEY root, const std::string& path, const char* name) {
  // A null name reads the key's default value. Type 0 stands for "missing" whatever the cause, be
  // it the key or the value, so tests compare the type when they want to prove that something is
  // gone.
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {0, ""};
  // Zero-filled and read with one byte to spare, so the text is terminated even if the stored
  // value is not.
  BYTE data[1024] = {};
  DWORD type = 0, size = sizeof data - 1;
  const LONG r = RegQueryValueExA(key, name, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return {0, ""};
  // Numbers become text so that one return type serves both kinds: a reference count of 2 is
  // compared as "2".
  if (type == REG_DWORD) return {type, std::to_string(*reinterpret_cast<DWORD*>(data))};
  return {type, reinterpret_cast<char*>(data)};
}


const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

std::vector<BYTE> PendingOperationsRaw() {
  HKEY key = nullptr;
  std::vector<BYTE> data;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS) return data;
  DWORD size = 0;
  // The first call, without a buffer, only asks for the size; the second fetches the bytes. A
  // missing value leaves the vector empty, which RestorePendingOperations takes to mean that there
  // was none.
  if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    data.resize(size);
    RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, data.data(), &size);
  }
  RegCloseKey(key);
  return data;
}

// The pending list's texts, lower-cased, joined by "|".
std::string PendingOperations() {
  std::vector<BYTE> raw = PendingOperationsRaw();
  std::string text;
  for (BYTE b : raw) text += b ? static_cast<char>(b) : '|';
  return Lower(text);
}

void RestorePendingOperations(const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  // With no earlier list the value is deleted and not written empty, so the key ends up as it was
  // found.
  if (data.empty())
    RegDeleteValueA(key, "PendingFileRenameOperations");
  else
    RegSetValueExA(key, "PendingFileRenameOperations", 0, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

std::string DispatcherPath() {
  char path[MAX_PATH] = {};
  // Without a source the result is used as a plain path: the tests cut its folder off at the last
  // backslash and compare it with the unquoted App Paths value.
  BuildDispatcherCommandLine(nullptr, path);
  return path;
}

TEST_F(InstallationTest, AppPathsAndUninstallEntryAreWrittenRenamedAndRemoved) {
  const std::string program = DispatcherPath(), folder = program.substr(0, program.rfind('\\'));
  ASSERT_EQ(CQfInstallation::WriteAppPaths(), 1);
  for (const char* name : {"qfxdis2a.exe", "qfxdis2.exe"}) {
    const std::string key = std::string(kAppPaths) + "\\" + name;
    // Both sub-keys must lead to the same dispatcher path, also the one named qfxdis2.exe, so the
    // older name still starts this program.
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, key, nullptr), std::make_pair(DWORD{REG_SZ}, program)) << name;
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, key, "Path"), std::make_pair(DWORD{REG_SZ}, folder)) << name;
  }
  // The match is made on the program text inside each sub-key and not on the sub-key's name. Both
  // texts end in qfxdis2a.exe, so the qfxdis2.exe key goes too and the count is 2.
  EXPECT_EQ(CQfInstallation::RemoveAppPaths("QFXDIS2A.EXE"), 2);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\qfxdis2.exe"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kAppPaths));

  const std::string title = CommonGlobals.AppTitleFull, entry = std::string(kUninstall) + "\\" + title;
  ASSERT_EQ(CQfInstallation::WriteUninstallEntry(), 1);
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, entry, "DisplayName").second, title);
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, entry, "UninstallString").second,
            "\"" + folder + "\\dududed2.exe\" /uninstall");  // quoted: the folder may hold blanks
  // Renamed once: the display name and the key's name get the suffix; a second time changes nothing.
  EXPECT_EQ(CQfInstallation::RenameUninstall("dududed2.exe", "(old)"), 2);
  EXPECT_EQ(CQfInstallation::RenameUninstall("dududed2.exe", "(old)"), 0);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry));
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, entry + " (old)", "DisplayName").second, title + " (old)");
  // The renamed entry is still found, because its uninstall command names the program whatever the
  // key is called.
  EXPECT_EQ(CQfInstallation::RemoveUninstall("DUDUDED2.exe"), 1);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry + " (old)"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstall));
}

TEST_F(InstallationTest, SharedFilesAreCountedOnceAndReleasedByMode) {
  // Only the file name after the folder counts, in either case. The last two samples differ from
  // the accepted name by one digit and by one missing letter, and both are refused.
  EXPECT_EQ(CQfInstallation::IsImagingLibraryName("C:\\x\\LABCD12N.DLL"), 1);
  EXPECT_EQ(CQfInstallation::IsImagingLibraryName("labcd12n.dll"), 1);
  EXPECT_EQ(CQfInstallation::IsImagingLibraryName("C:\\x\\labcd13n.dll"), 0);
  EXPECT_EQ(CQfInstallation::IsImagingLibraryName("C:\\x\\labc12n.dll"), 0);

  test::TempFolder temp;
  const std::vector<BYTE> pending_before = PendingOperationsRaw();
  struct Case {
    int mode;
    int released;   // files deleted or scheduled
    size_t boxes;   // message 10017
    bool gone_now;  // an undeletable file is gone once it is closed
  };
  // Each mode meets the same three files: one counted by the package alone, one that another
  // product counts as well, and one that cannot be deleted. The mode matters for the last one
  // only.
  for (const Case& c : {Case{1, 1, 0, false}, Case{2, 0, 0, false}, Case{0, 0, 1, false}}) {
    SCOPED_TRACE(c.mode);
    // The mode is part of each file name, so a count or pending entry left by one pass cannot
    // satisfy the checks of the next.
    const std::string own = temp.path() + "\\own" + std::to_string(c.mode) + ".dll",
                      shared = temp.path() + "\\shared" + std::to_string(c.mode) + ".dll",
                      busy = temp.path() + "\\busy" + std::to_string(c.mode) + ".dll";
    for (const std::string& f : {own, shared, busy}) {
      HANDLE h = CreateFileA(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
    // Another product counts the shared file already.
    HKEY counts = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSharedCounts, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &counts,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    // Starts the shared file at a count of 1. The package raises it to 2 and its release must
    // bring it back to 1, with the file still there.
    RegSetValueExA(counts, shared.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(counts);

    for (const std::string& f : {own, shared, busy}) EXPECT_EQ(CQfInstallation::AddSharedDllRefForKey(kTestRecordKey, f.c_str()), 1);
    // The second round returns 0 because the package's record already lists the files. Without
    // that guard a repeated installation would push the counts to 2 and 3, and a single release
    // could never bring them down to zero.
    for (const std::string& f : {own, shared, busy}) EXPECT_EQ(CQfInstallation::AddSharedDllRefForKey(kTestRecordKey, f.c_str()), 0);
    EXPECT_EQ(CQfInstallation::AddSharedDllRefForKey(kTestRecordKey, (temp.path() + "\\missing.dll").c_str()), 0);
    const std::string record = std::string(kTestRecordKey) + "\\SharedDlls";
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, record, own.c_str()).second, "1");
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kSharedCounts, own.c_str()).second, "1");
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kSharedCounts, shared.c_str()).second, "2");

    // The busy file is held open without leave to delete it.
    HANDLE hold = CreateFileA(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    MsgBoxRecorder boxes;
    // The file of its own is deleted in each mode and gives the 1. The shared file never counts,
    // since its count stays above zero. The busy one adds 1 only when mode 1 schedules it, so the
    // results are 2, 1 and 1.
    EXPECT_EQ(CQfInstallation::ReleaseSharedDllReferences(kTestRecordKey, c.mode), 1 + c.released);
    CloseHandle(hold);
    EXPECT_EQ(boxes.calls.size(), c.boxes);
    if (c.boxes && !boxes.calls.empty()) {
      EXPECT_EQ(boxes.calls[0].id, static_cast<UINT>(IDS_FILE_DELETE_FAILED));
      EXPECT_EQ(boxes.calls[0].inserts.at(0), busy);
    }
    EXPECT_TRUE(StringValues(HKEY_LOCAL_MACHINE, record.c_str()).empty());
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, record, own.c_str()).first, 0u);
    EXPECT_EQ(GetFileAttributesA(own.c_str()), INVALID_FILE_ATTRIBUTES);  // its count reached zero
    EXPECT_NE(GetFileAttributesA(shared.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kSharedCounts, shared.c_str()).second, "1");
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kSharedCounts, own.c_str()).first, 0u);
    // Mode 1 leaves the busy file to the next start of Windows.
    const std::string pending = PendingOperations();
    EXPECT_EQ(pending.find(Lower(busy)) != std::string::npos, c.mode == 1) << pending;
    // Put back in each pass, so that the real system is not left with deletions of test files and
    // the next mode starts from the same list.
    RestorePendingOperations(pending_before);
    // Tidy up: the other product's count, the pending list is left to the system.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedCounts, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      // The release leaves the other product's count at 1, as it should, so the value made by hand
      // above has to be deleted by hand.
      RegDeleteValueA(key, shared.c_str());
      RegCloseKey(key);
    }
  }
  // Without the package's record nothing is released.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestRecordKey);
  EXPECT_EQ(CQfInstallation::ReleaseSharedDllReferences(kTestRecordKey, 2), 0);
}

TEST_F(InstallationTest, FolderSettingsStayOnlyWhereTheyDifferFromTheDefault) {
  HKEY product = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, QF_PRODUCT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &product,
                            nullptr),
            ERROR_SUCCESS);
  // Both values must be gone before GetJobsDirRoot is asked, or it could hand back a configured
  // folder instead of the default that the test needs.
  RegDeleteValueA(product, "JobsDir");
  RegDeleteValueA(product, "AutoSaveDir");
  char defaults[MAX_PATH] = {};
  GetJobsDirRoot(HKEY_CURRENT_USER, 0, defaults, 0);
  const std::string other = "C:\\Quillforge Install Test\\PDF";
  // JobsDir is set to exactly the default and AutoSaveDir to something else, one case for each
  // outcome: dropped or kept.
  RegSetValueExA(product, "JobsDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(defaults), lstrlenA(defaults) + 1);
  RegSetValueExA(product, "AutoSaveDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(other.c_str()),
                 static_cast<DWORD>(other.size() + 1));
  EXPECT_EQ(CQfInstallation::NormalizeFolderSettings(nullptr, nullptr), 1);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, QF_PRODUCT_KEY, "JobsDir").first, DWORD{REG_SZ});  // a null root: untouched
  EXPECT_EQ(CQfInstallation::NormalizeUserFolderSettings(), 1);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, QF_PRODUCT_KEY, "JobsDir").first, 0u);
  // The kept value changes from REG_SZ to REG_EXPAND_SZ while its text stays the same, so a
  // setting that differs is rewritten and not merely left alone.
  EXPECT_EQ(Value(HKEY_CURRENT_USER, QF_PRODUCT_KEY, "AutoSaveDir"), std::make_pair(DWORD{REG_EXPAND_SZ}, other));
  RegDeleteValueA(product, "AutoSaveDir");
  RegCloseKey(product);
}

// A file of the given name in the folder, made when missing; the names made are remembered.
struct MadeFiles {
  std::vector<std::string> paths;
  std::string Make(const std::string& folder, const char* name) {
    const std::string path = folder + "\\" + name;
    // A file that is there already, such as one of an installed package, is neither overwritten
    // nor remembered. The destructor therefore deletes only what the test added.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      CreateDirectoryA(folder.c_str(), nullptr);
      HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      paths.push_back(path);
    }
    return path;
  }
  ~MadeFiles() {
    for (const std::string& p : paths) DeleteFileA(p.c_str());
  }
};

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(InstallationTest, StartMenuRemoversTakeTheirVersionsLinksAndTheFoldersTheyEmptied) {
  char programs[MAX_PATH] = {}, common[MAX_PATH] = {}, drivers[MAX_PATH] = {}, group[MAX_PATH] = {};
  ASSERT_TRUE(GetShellFolder(HKEY_CURRENT_USER, "Programs", programs));
  ASSERT_TRUE(GetCommonProgramsFolder(common));
  DWORD needed = 0;
  // The environment is named outright, so the folder does not depend on the bitness of the system.
  // The call takes a non-const string, hence the cast, and its size is in bytes.
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, const_cast<char*>("Windows NT x86"), 1,
                                         reinterpret_cast<BYTE*>(drivers), sizeof drivers, &needed));
  ASSERT_EQ(CQfInstallation::GetUserProgramsGroupPath(group), 1);
  EXPECT_EQ(std::string(group), std::string(programs) + "\\" + CommonGlobals.AppTitleFull);
  MadeFiles made;
  // The targets are spread over the sub-folders 3 and 2 of the driver folder, because a link in
  // either place can belong to the package.
  const std::string v2 = made.Make(std::string(drivers) + "\\3", "qfxdis2a.exe");
  const std::string v1 = made.Make(std::string(drivers) + "\\3", "qfxdis1.exe");
  const std::string readme = made.Make(std::string(drivers) + "\\2", "qfxread2.txt");
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  const std::string foreign = std::string(system) + "\\notepad.exe";
  // A shortcut to the package's file elsewhere is not the package's.
  test::TempFolder temp;
  // Same file name, wrong folder: ownership needs both to match, so this link must survive
  // although it points to a qfxdis2a.exe.
  const std::string elsewhere = made.Make(temp.path(), "qfxdis2a.exe");

  const std::string sub = std::string(group) + "\\Sub", empty = std::string(programs) + "\\Quillforge Test Empty";
  CreateDirectoryA(group, nullptr);
  CreateDirectoryA(sub.c_str(), nullptr);
  CreateDirectoryA(empty.c_str(), nullptr);
  struct Link {
    std::string path, target;
    bool v2_own, v1_own;
  };
  const std::vector<Link> links = {
      {std::string(group) + "\\Dispatcher.lnk", v2, true, false},
      {sub + "\\Read me.lnk", readme, true, false},
      {std::string(group) + "\\Old dispatcher.lnk", v1, false, true},
      {std::string(group) + "\\Editor.lnk", foreign, false, false},
      {std::string(group) + "\\Elsewhere.lnk", elsewhere, false, false},
      {std::string(common) + "\\Quillforge Test Common.lnk", v2, true, false},
  };
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  for (const Link& l : links)
    ASSERT_EQ(CreateShortcut(l.target.c_str(), l.path.c_str(), nullptr, nullptr, SW_SHOWNORMAL, nullptr, nullptr, 0), 1)
        << l.path;
  {
    // The remover holds shell interfaces, so it lives in a block of its own and is destroyed
    // before CoUninitialize at the end of the test.
    CShortcutV2 remover;
    ASSERT_EQ(remover.IsValid(), 1);
    char target[MAX_PATH] = {};
    ASSERT_EQ(remover.ReadShortcut(links[0].path.c_str(), target, nullptr), 1);
    EXPECT_EQ(lstrcmpiA(target, v2.c_str()), 0);
    // Ownership is checked for each link before anything is deleted. A wrong decision then shows
    // up here by name, and not only as a missing file afterwards.
    for (const Link& l : links) EXPECT_EQ(remover.IsOwnShortcut(l.path.c_str()), l.v2_own ? 1 : 0) << l.path;
    remover.RemoveQfxShortcuts(HKEY_CURRENT_USER);
    remover.RemoveCommonProgramsShortcuts();
  }
  for (const Link& l : links) EXPECT_EQ(Exists(l.path), !l.v2_own) << l.path;
  // Sub held nothing but the read-me link. The group keeps three links of other owners, and the
  // empty folder lost no link, so neither may be removed.
  EXPECT_FALSE(Exists(sub));    // emptied by the removal
  EXPECT_TRUE(Exists(group));   // still holds other links
  EXPECT_TRUE(Exists(empty));   // another program's empty folder stays
  EXPECT_TRUE(Exists(common));  // a shell folder of the machine stays, even when empty

  // The version-1 remover also takes that version's Run entries of the root.
  SetValue(HKEY_CURRENT_USER, kRun, "Quillforge Test V1", "\"C:\\Old\\QFXDIS1.EXE\" /source=HKCU");
  {
    CShortcutV1 remover;
    // The version is what extends the removal to the Run entries. The first remover had none set
    // and would have cleared links only.
    remover.SetVersion(1);
    remover.RemoveQfxShortcuts(HKEY_CURRENT_USER);
  }
  EXPECT_FALSE(Exists(links[2].path));
  EXPECT_EQ(StringValues(HKEY_CURRENT_USER, kRun).count("Quillforge Test V1"), 0u);
  // RemoveDirectory takes only empty folders, so the links that survived both removers go first.
  for (const Link& l : links) DeleteFileA(l.path.c_str());
  RemoveDirectoryA(group);
  RemoveDirectoryA(empty.c_str());
  CoUninitialize();
}

LRESULT CALLBACK QuitTestProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST_F(InstallationTest, WindowsOfAClassGetAQuitMessageAndWaitZeroReturnsAtOnce) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = QuitTestProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Quillforge_Install_Test_Class";
  RegisterClassA(&wc);
  HWND window = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(window);
  // Message-only windows are not top-level windows: a hidden top-level one is.
  DestroyWindow(window);
  // Without WS_VISIBLE the window stays off the screen but is still a top-level window, which is
  // the kind the search covers.
  window = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(window);
  // The class name is given in capitals although it was registered in mixed case, so the match
  // must ignore case. A wait of 0 means that no messages are pumped here and the posted one is
  // still queued below.
  CloseWindowsOfClass("QUILLFORGE_INSTALL_TEST_CLASS", 0);
  MSG msg{};
  // The filter on the window only works because the message was posted to it. One from
  // PostQuitMessage would belong to the thread and carry no window handle.
  ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.hwnd, window);
  // Posting the message does not destroy the window; that is left to the program whose message
  // loop ends on it.
  EXPECT_TRUE(IsWindow(window));
  DestroyWindow(window);
}

// A link as the shell reads it back: target, arguments and icon.
struct ReadBack {
  std::string target, arguments, icon;
  int icon_index = -1;
};
// Needs COM initialised on the calling thread. The result is filled in only when the target,
// arguments and icon could all be read, so a caller never sees half a link.
bool ReadLink(const std::string& path, ReadBack* out) {
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  bool read = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t wide[MAX_PATH];
    // IPersistFile takes wide strings only, also in an 8-bit build.
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char target[MAX_PATH] = {}, arguments[MAX_PATH] = {}, icon[MAX_PATH] = {};
    int index = -1;
    if (SUCCEEDED(file->Load(wide, STGM_READ)) && SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
        SUCCEEDED(link->GetArguments(arguments, MAX_PATH)) && SUCCEEDED(link->GetIconLocation(icon, MAX_PATH, &index))) {
      *out = ReadBack{target, arguments, icon, index};
      read = true;
    }
  }
  // Reached on success and failure alike; a pointer is null when its interface was never obtained.
  if (file) file->Release();
  if (link) link->Release();
  return read;
}

// The files of a folder, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    // Sub-folders are skipped, and with them "." and "..". The folder that blocks the help link in
    // one case therefore does not appear among the files, although it bears the link's name.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

void SetDwordValue(HKEY root, const char* path, const char* name, DWORD value) {
  ASSERT_EQ(RegSetKeyValueA(root, path, name, REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
}

DWORD ProgramGroupVersion() {
  DWORD value = 0, size = sizeof value;
  // Only a DWORD is accepted. A value that is missing or of another type reads as 0, which the
  // cases use for "not marked as made".
  if (RegGetValueA(HKEY_CURRENT_USER, QF_PRODUCT_KEY, "ProgramGroupVersion", RRF_RT_REG_DWORD, nullptr, &value,
                   &size) != ERROR_SUCCESS)
    return 0;
  return value;
}

void ForgetProgramGroup(const std::string& group) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, QF_PRODUCT_KEY, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    // The mark has to go along with the folder: if it stayed, the next call would take the group
    // as made and return -1.
    RegDeleteValueA(key, "ProgramGroupVersion");
    RegCloseKey(key);
  }
  DeleteDirectoryTree(group.c_str(), 1);
}

TEST_F(InstallationTest, TheProgramGroupIsMadeOncePerVersionLinkByLinkUntilOneFails) {
  char group_path[MAX_PATH] = {}, system[MAX_PATH] = {}, windows[MAX_PATH] = {};
  ASSERT_EQ(CQfInstallation::GetUserProgramsGroupPath(group_path), 1);
  GetSystemDirectoryA(system, MAX_PATH);
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string group = group_path, title = CommonGlobals.AppTitle;
  auto in_driver_folder = [](const char* name) {
    char path[MAX_PATH] = {};
    EXPECT_TRUE(GetDriverFilePath(name, path));
    return std::string(path);
  };
  const std::string readme = title + " Read Me.lnk", help = title + " Help.lnk", sample = "Sample PDF Document.lnk",
                    dispatcher = std::string(CommonGlobals.DispatcherTitle) + ".lnk", files = title + " PDF Files.lnk",
                    uninstall = "Uninstall " + title + ".lnk", old = "Quillforge 1 Dispatcher.lnk";
  // Kept so that the bit set for the forbidden case can be taken back, since the setting is shared
  // by the whole process.
  const DWORD compatibility = CommonGlobals.Compatibility;
  struct Case {
    const char* what;
    int admin;
    bool sample, forbidden, made_before, blocked;
    int result;
    std::vector<std::string> files;  // in the group afterwards; none: no folder
    DWORD version;
  };
  // 558 is version 2.46 packed into one number, 2 * 256 + 46. It is expected even after a failed
  // link, so a group that could not be completed is not tried again at each start; only the
  // forbidden case leaves no mark.
  const Case cases[] = {
      {"a user", 0, false, false, false, false, 1, {dispatcher, help, files, readme}, 558},
      {"an administrator, with the sample", 1, true, false, false, false, 1,
       {dispatcher, help, files, readme, sample, uninstall}, 558},
      // A folder where the help link belongs: the chain stops there and old links stay.
      {"a link that cannot be made", 1, false, false, false, true, 0, {dispatcher, old, readme}, 558},
      {"forbidden by the Compatibility setting", 1, false, true, false, false, -1, {}, 0},
      {"made before", 1, false, false, true, false, -1, {}, 558},
  };
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  MadeFiles made;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetProgramGroup(group);
    CreateDirectoryA(group.c_str(), nullptr);
    // An earlier version's links: one of another name, and one that this version's takes over.
    made.Make(group, old.c_str());
    // An empty file under the dispatcher link's name. A full run replaces it with a real link,
    // whereas in the blocked case the chain stops before it and the file listed there is still
    // this one.
    made.Make(group, dispatcher.c_str());
    // A link cannot be saved as a file where a folder of that name exists, so this makes the
    // second link fail after the read-me was written.
    if (c.blocked) CreateDirectoryA((group + "\\" + help).c_str(), nullptr);
    if (c.sample) made.Make(system, "qfxe2.pdf");
    if (c.forbidden) CommonGlobals.Compatibility |= 0x4000000;
    if (c.made_before) {
      // The folder goes while the mark is set. The case thus shows that the mark alone decides,
      // and that a group the user deleted does not come back.
      DeleteDirectoryTree(group.c_str(), 1);
      SetDwordValue(HKEY_CURRENT_USER, QF_PRODUCT_KEY, "ProgramGroupVersion", 558);
    }
    EXPECT_EQ(CQfInstallation::MakeUserProgramGroup(c.admin), c.result);
    CommonGlobals.Compatibility = compatibility;
    // Removed right after the call, because the cases that follow expect a group without the
    // sample link.
    DeleteFileA((std::string(system) + "\\qfxe2.pdf").c_str());
    std::vector<std::string> expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(group), expected);
    // An empty list means more than no files: the folder itself must be gone, as when the policy
    // takes an existing group away.
    EXPECT_EQ(Exists(group), !c.files.empty());
    EXPECT_EQ(ProgramGroupVersion(), c.version);
    if (c.sample) {
      // Each link as the shell reads it.
      const struct {
        std::string link, target, arguments, icon;
        int index;
      } links[] = {
          {readme, in_driver_folder("qfxread2.txt"), "", "", 0},
          {help, in_driver_folder(CommonGlobals.HelpFileName), "", "", 0},
          {sample, std::string(system) + "\\qfxe2.pdf", "", "", 0},
          {dispatcher, in_driver_folder(CommonGlobals.DispatcherFile), "/verbose /restart /autoexit=0",
           in_driver_folder(CommonGlobals.ResourceFileName), 1},
          {files, in_driver_folder(CommonGlobals.DispatcherFile), "/explore=1", std::string(windows) + "\\explorer.exe",
           0},
          {uninstall, in_driver_folder("dududed2.exe"), "/uninstall", in_driver_folder(CommonGlobals.ResourceFileName), 3},
      };
      for (const auto& l : links) {
        ReadBack read;
        ASSERT_TRUE(ReadLink(group + "\\" + l.link, &read)) << l.link;
        EXPECT_EQ(Lower(read.target), Lower(l.target)) << l.link;
        EXPECT_EQ(read.arguments, l.arguments) << l.link;
        EXPECT_EQ(Lower(read.icon), Lower(l.icon)) << l.link;
        // Links without an icon of their own read back an empty location, and their index then has
        // no meaning.
        if (!l.icon.empty()) {
          EXPECT_EQ(read.icon_index, l.index) << l.link;
        }
      }
      // Made once per version: a link deleted since is not made again.
      DeleteFileA((group + "\\" + readme).c_str());
      EXPECT_EQ(CQfInstallation::MakeUserProgramGroup(c.admin), -1);
      EXPECT_FALSE(Exists(group + "\\" + readme));
    }
    // Clears the blocking folder. In the other cases the name belongs to a file or to nothing and
    // the call simply fails.
    RemoveDirectoryA((group + "\\" + help).c_str());
  }
  ForgetProgramGroup(group);
  CoUninitialize();
}

// The machine-wide step marks the version, writes the uninstall entry, takes the driver folder's
// settings file into the machine's settings and, when asked, starts the dispatcher (here: builds
// its command line).
TEST_F(InstallationTest, TheMachineWideStepMarksImportsAndStartsTheDispatcher) {
  char file[MAX_PATH] = {};
  ASSERT_TRUE(GetDriverFilePath("qfx2.ini", file));
  const std::string saved = std::string(file) + ".saved";
  // An existing settings file is moved aside and put back at the end. The flag records whether
  // there was one, so that none is invented where none was.
  const bool had_file = MoveFileExA(file, saved.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  const std::string key = std::string(QF_PRODUCT_KEY) + "\\InstallTest";
  const std::string uninstall = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                                CommonGlobals.AppTitleFull;
  // One line for each root. The machine-wide step must take the HKLM line and pass over the HKCU
  // one, which is why both are in the file.
  const std::string text = "[Registry]\r\nHKLM\\" + key + "\\Taken=7\r\nHKCU\\" + key + "\\NotHere=8\r\n";
  HANDLE h = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
  // With three null arguments this call makes Windows drop its cached copy of the file, so that
  // the import reads the text just written.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
  // The entry is deleted beforehand, so that the display name found later can only come from the
  // step under test.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, uninstall.c_str());
  // The machine's mark as it was: other tests compare the package's places before and after.
  DWORD version_before = 0, version_size = sizeof version_before;
  const bool had_version = RegGetValueA(HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY, "Version", RRF_RT_REG_DWORD, nullptr,
                                        &version_before, &version_size) == ERROR_SUCCESS;
  char command[MAX_PATH] = {};
  // Passing a buffer keeps the start harmless for a test: the command line is built into it and no
  // dispatcher process is launched.
  EXPECT_EQ(CQfInstallation::InstallMachineSettings(1, "/source=HKLM", command), 1);
  EXPECT_EQ(std::string(command), Command("/source=HKLM"));
  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY, "Version", RRF_RT_REG_DWORD, nullptr, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 558u);
  EXPECT_EQ(StringValues(HKEY_LOCAL_MACHINE, uninstall.c_str())["DisplayName"], CommonGlobals.AppTitleFull);
  // Reset so that the 7 checked below must come from the import and not from an earlier read.
  value = 0;
  EXPECT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Taken", RRF_RT_REG_DWORD, nullptr, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
  EXPECT_NE(RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "NotHere", RRF_RT_ANY, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // Without the start flag nothing is started or built.
  command[0] = 0;
  EXPECT_EQ(CQfInstallation::InstallMachineSettings(0, "/source=HKLM", command), 1);
  EXPECT_EQ(command[0], 0);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, uninstall.c_str());
  if (had_version)
    SetDwordValue(HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY, "Version", version_before);
  else
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY, "Version");
  // The value below IniHash is named after the lower-cased path of the settings file. It is
  // removed so that the test's file leaves no trace there once the saved one is back.
  RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, (std::string(QF_PRODUCT_KEY) + "\\IniHash").c_str(), Lower(file).c_str());
  DeleteFileA(file);
  if (had_file) MoveFileExA(saved.c_str(), file, MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

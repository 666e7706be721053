// The dispatcher's house-keeping against the prefix's registry and files: the installer's pending
// file operations (only inside the package's folders), the version check of print-server clients
// (a local folder stands in for the server's driver share), the offer of left-over job files, and
// the installation check that imports the driver folder's qfx2.ini once per change.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/registry.h"
#include "common/tempfiles.h"
#include "common/testdata/msgbox_recorder.h"
#include "dispatcher/housekeeping.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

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

  // Declined: nothing is prepared.
  boxes_.answers = {IDNO};
  std::string command;
  EXPECT_EQ(CheckServerVersionOf(printers, ServerFile, &command), 1);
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

}  // namespace

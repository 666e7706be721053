// Settings carried from one user to another through qfx2.ini: the first user's settings are
// written into the jobs folder's file, a second user's registry (a hive file loaded into the
// prefix and made this process's HKEY_CURRENT_USER) takes them over, the same file is not taken a
// second time, and a newer export is taken again.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/settings_import.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/settings_export.h"
#include "qfx_ids.h"
#include "tests/package_records.h"
#include "tests/temp_folder.h"

namespace {

const char kProduct[] = "Software\\Tavrin Software\\Quillforge2";
const char kPrinterKey[] = "Software\\Tavrin Software\\Quillforge2\\Tavriners\\QfTransfer";
const char kHiveName[] = "QfOtherUser";

void SetDword(HKEY root, const char* path, const char* name, DWORD value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

void SetText(HKEY root, const char* path, const char* name, const std::string& text) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

// The value as text (DWORDs in decimal), "-" when missing.
std::string Get(HKEY root, const std::string& path, const char* name) {
  char data[512] = {};
  DWORD size = sizeof data - 1, type = 0;
  if (RegGetValueA(root, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) != ERROR_SUCCESS) return "-";
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(data));
  return data;
}

class SettingsTransfer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  void SetUp() override {
    other_ = std::make_unique<package_records::OtherUser>(folder_.path(), kHiveName);
    ASSERT_TRUE(other_->Loaded());
  }
  void TearDown() override {
    other_.reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, kPrinterKey);
    HKEY product;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProduct, 0, KEY_WRITE, &product) == ERROR_SUCCESS) {
      for (const char* name : {"TransferText", "TransferNumber"}) RegDeleteValueA(product, name);
      RegCloseKey(product);
    }
    CommonGlobals.Compatibility = 0;
  }
  // This process works as the second user until AsFirstUser.
  void AsOtherUser() { ASSERT_TRUE(other_->Become()); }
  void AsFirstUser() { ASSERT_TRUE(other_->Leave()); }

  test::TempFolder folder_;
  std::unique_ptr<package_records::OtherUser> other_;
  MsgBoxRecorder boxes_;
};

TEST_F(SettingsTransfer, AnotherUserTakesTheExportedSettingsOnce) {
  SetText(HKEY_CURRENT_USER, kProduct, "TransferText", "von Anna");
  SetDword(HKEY_CURRENT_USER, kProduct, "TransferNumber", 7);
  SetDword(HKEY_CURRENT_USER, kPrinterKey, "TransferPaper", 9);
  char jobs[MAX_PATH] = {};
  ASSERT_TRUE(GetJobsDirUser(1, jobs, 1));
  const std::string file = std::string(jobs) + "\\qfx2.ini";
  DeleteFileA(file.c_str());
  // The Compatibility bit keeps the user's copy from being written, unless the export is forced.
  CommonGlobals.Compatibility = kCompatNoJobsFolderExport;
  EXPECT_EQ(ExportSettingsToJobsFolder(0), 0);
  EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(ExportSettingsToJobsFolder(1), 1);

  AsOtherUser();
  EXPECT_EQ(Get(HKEY_CURRENT_USER, kProduct, "TransferText"), "-");
  EXPECT_EQ(SettingsFileChanged(file.c_str(), HKEY_CURRENT_USER, nullptr), 1);
  ImportSettingsFile(file.c_str(), HKEY_CURRENT_USER, nullptr);
  ImportSettingsFile(file.c_str(), HKEY_CURRENT_USER, "QfTransfer");
  EXPECT_EQ(SettingsFileChanged(file.c_str(), HKEY_CURRENT_USER, nullptr), 0);  // not taken a second time
  EXPECT_EQ(SettingsFileChanged(file.c_str(), HKEY_CURRENT_USER, "QfTransfer"), 0);
  AsFirstUser();
  // The values lie in the second user's hive, read through the machine's list of users.
  const std::string other_product = std::string(kHiveName) + "\\" + kProduct;
  EXPECT_EQ(Get(HKEY_USERS, other_product, "TransferText"), "von Anna");
  EXPECT_EQ(Get(HKEY_USERS, other_product, "TransferNumber"), "7");
  EXPECT_EQ(Get(HKEY_USERS, std::string(kHiveName) + "\\" + kPrinterKey, "TransferPaper"), "9");
  EXPECT_EQ(Get(HKEY_USERS, other_product, "JobsDir"), Get(HKEY_CURRENT_USER, kProduct, "JobsDir"));
  EXPECT_EQ(SettingsFileChanged(file.c_str(), HKEY_CURRENT_USER, nullptr), 1);  // the first user has no record
  EXPECT_TRUE(boxes_.calls.empty());  // the file is as the export wrote it

  // A newer export is taken again.
  SetDword(HKEY_CURRENT_USER, kProduct, "TransferNumber", 8);
  ASSERT_EQ(ExportSettingsToJobsFolder(1), 1);
  AsOtherUser();
  EXPECT_EQ(SettingsFileChanged(file.c_str(), HKEY_CURRENT_USER, nullptr), 1);
  ImportSettingsFile(file.c_str(), HKEY_CURRENT_USER, nullptr);
  EXPECT_EQ(Get(HKEY_CURRENT_USER, kProduct, "TransferNumber"), "8");
  AsFirstUser();
  EXPECT_TRUE(boxes_.calls.empty());
  // An edit by hand after the export is taken as it stands: the import does not look at the Hash
  // (only the export checks it, before it overwrites a file).
  ASSERT_TRUE(WritePrivateProfileStringA("Registry", "HKCU\\Software\\Tavrin Software\\Quillforge2\\TransferNumber", "9",
                                         file.c_str()));
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
  AsOtherUser();
  ImportSettingsFile(file.c_str(), HKEY_CURRENT_USER, nullptr);
  EXPECT_EQ(Get(HKEY_CURRENT_USER, kProduct, "TransferNumber"), "9");
  AsFirstUser();
  EXPECT_TRUE(boxes_.calls.empty());
  DeleteFileA(file.c_str());
}

}  // namespace

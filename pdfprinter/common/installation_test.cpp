// The package's installation records on the real registry, shell and file system of the Wine
// prefix. Results are read back with the platform's own calls, not with the library's helpers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <map>
#include <string>

#include "common/dispatcherclient.h"
#include "common/globals.h"
#include "common/installation.h"
#include "common/msgbox.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"

namespace {

const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The REG_SZ values of a key, read with the registry's own calls.
std::map<std::string, std::string> StringValues(HKEY root, const char* path) {
  std::map<std::string, std::string> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    char name[256], data[1024];
    DWORD name_size = sizeof name, data_size = sizeof data - 1, type = 0;
    if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data), &data_size) !=
        ERROR_SUCCESS)
      break;
    data[data_size] = 0;
    if (type == REG_SZ) values[name] = data;
  }
  RegCloseKey(key);
  return values;
}

void SetValue(HKEY root, const char* path, const char* name, const std::string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Values of the Run key that name the dispatcher.
std::map<std::string, std::string> DispatcherRunValues(HKEY root) {
  std::map<std::string, std::string> found;
  for (const auto& [name, text] : StringValues(root, kRun))
    if (Lower(text).find(Lower(CommonGlobals.DispatcherFile)) != std::string::npos) found[name] = text;
  return found;
}

class InstallationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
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
    ASSERT_EQ(CQfInstallation::WriteRunEntry(c.root, 0), 1);
    const auto values = DispatcherRunValues(c.root);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.begin()->first, CommonGlobals.DispatcherTitleVersion);
    const std::string command = Command(c.source);
    EXPECT_EQ(values.begin()->second, command);
    EXPECT_EQ(command.front(), '"');  // the path is quoted, the argument follows after a blank
    EXPECT_NE(command.find(std::string("\" ") + c.source), std::string::npos);
    // Again: nothing more.
    ASSERT_EQ(CQfInstallation::WriteRunEntry(c.root, 0), 1);
    EXPECT_EQ(DispatcherRunValues(c.root), values);
  }
}

TEST_F(InstallationTest, RunEntryUnderAnotherNameIsRewrittenAndOneEqualButForCaseStays) {
  SetValue(HKEY_CURRENT_USER, kRun, "Quillforge Old Start", std::string("C:\\old\\") + CommonGlobals.DispatcherFile);
  ASSERT_EQ(CQfInstallation::WriteRunEntry(HKEY_CURRENT_USER, 0), 1);
  std::map<std::string, std::string> expected{{"Quillforge Old Start", Command("/source=HKCU")}};
  EXPECT_EQ(DispatcherRunValues(HKEY_CURRENT_USER), expected);

  std::string upper = Command("/source=HKCU");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  SetValue(HKEY_CURRENT_USER, kRun, "Quillforge Old Start", upper);
  ASSERT_EQ(CQfInstallation::WriteRunEntry(HKEY_CURRENT_USER, 0), 1);
  expected["Quillforge Old Start"] = upper;
  EXPECT_EQ(DispatcherRunValues(HKEY_CURRENT_USER), expected);
}

TEST_F(InstallationTest, FindAndRemoveRunEntriesTouchOnlyTheNamedProgram) {
  SetValue(HKEY_CURRENT_USER, kRun, "Quillforge Test Other", "\"C:\\Programs\\other.exe\" /quiet");
  SetValue(HKEY_CURRENT_USER, kRun, "Quillforge One", std::string("C:\\A\\") + CommonGlobals.DispatcherFile);
  SetValue(HKEY_CURRENT_USER, kRun, "Quillforge Two", "\"C:\\B\\QFXDIS2A.EXE\" /source=HKCU");

  char name[80] = {}, command[MAX_PATH] = {};
  ASSERT_EQ(CQfInstallation::FindRunEntry(HKEY_CURRENT_USER, "QfxDis2a.exe", name, sizeof name, command,
                                          sizeof command),
            1);
  const auto before = DispatcherRunValues(HKEY_CURRENT_USER);
  ASSERT_EQ(before.count(name), 1u);
  EXPECT_EQ(command, Lower(before.at(name)));  // handed back lower-cased
  // Buffers are cut to their sizes; either may be missing.
  char small[4] = {};
  EXPECT_EQ(CQfInstallation::FindRunEntry(HKEY_CURRENT_USER, "qfxdis2a.exe", small, sizeof small, nullptr, 0), 1);
  EXPECT_EQ(std::string(small), std::string(name).substr(0, 3));
  EXPECT_EQ(CQfInstallation::FindRunEntry(HKEY_CURRENT_USER, "nothere.exe", nullptr, 0, nullptr, 0), 0);

  EXPECT_EQ(CQfInstallation::RemoveRunEntries(HKEY_CURRENT_USER, "qfxdis2a.exe"), 2);
  EXPECT_TRUE(DispatcherRunValues(HKEY_CURRENT_USER).empty());
  EXPECT_EQ(StringValues(HKEY_CURRENT_USER, kRun).count("Quillforge Test Other"), 1u);
  EXPECT_EQ(CQfInstallation::RemoveRunEntries(HKEY_CURRENT_USER, "qfxdis2a.exe"), 0);
}

TEST_F(InstallationTest, RunEntryThatCannotBeWrittenIsReportedOnlyWhenAsked) {
  // A root that is no longer open: no Run key can be made below it.
  HKEY closed = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &closed), ERROR_SUCCESS);
  RegCloseKey(closed);
  for (int report : {0, 1}) {
    MsgBoxRecorder boxes;
    EXPECT_EQ(CQfInstallation::WriteRunEntry(closed, report), 0);
    ASSERT_EQ(boxes.calls.size(), static_cast<size_t>(report));
    if (report) {
      EXPECT_EQ(boxes.calls[0].id, static_cast<UINT>(IDS_RUN_ENTRY_FAILED));
      ASSERT_EQ(boxes.calls[0].inserts.size(), 2u);
      EXPECT_EQ(boxes.calls[0].inserts[0], CommonGlobals.AppTitle);
      EXPECT_EQ(boxes.calls[0].inserts[1], CommonGlobals.DispatcherTitle);
      EXPECT_FALSE(boxes.calls[0].text.empty());  // the library holds the text
    }
  }
  EXPECT_TRUE(DispatcherRunValues(HKEY_CURRENT_USER).empty());
}

}  // namespace

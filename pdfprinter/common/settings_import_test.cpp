// The import of qfx2.ini against the prefix's registry and hand-written files: how each entry's
// value is taken, which entries apply to the product and to one printer, what is refused, and the
// IniHash record that tells the installation check whether a file changed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/md5.h"
#include "common/registry.h"
#include "common/settings_import.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

namespace {

const std::string kProduct = "Software\\Tavrin Software\\Quillforge2";
const std::string kTestKey = kProduct + "\\ImportTest";

struct Stored {
  bool present = false;
  DWORD type = 0;
  std::string bytes;
};

Stored Read(HKEY root, const std::string& key_path, const std::string& name) {
  Stored s;
  HKEY key;
  if (RegOpenKeyExA(root, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return s;
  BYTE data[512];
  DWORD size = sizeof data;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &s.type, data, &size) == ERROR_SUCCESS) {
    s.present = true;
    s.bytes.assign(reinterpret_cast<char*>(data), size);
  }
  RegCloseKey(key);
  return s;
}

std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }
std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

class SettingsImport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, (kProduct + "\\Tavriners\\Default").c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, (kProduct + "\\Tavriners\\,,srv,QfShared").c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, (kProduct + "\\IniHash").c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\QfImportOutside");
  }
  std::string Write(const std::string& lines) {
    const std::string path = folder.path() + "\\qfx2.ini";
    test::write_file(path, lines);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    return path;
  }
  test::TempFolder folder;
  MsgBoxRecorder boxes;
};

TEST_F(SettingsImport, EachValueIsTakenByItsForm) {
  // A folder of the user's own that the client form of the value replaces.
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
  RegSetValueExA(key, "AutoSaveDir", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\old"), 7);
  RegCloseKey(key);
  const std::string k = "HKCU\\" + kTestKey + "\\";
  const std::string path = Write(
      ";\r\n[Settings]\r\nComputerName=SOMEWHERE-ELSE\r\n\r\n[Registry]\r\n" +
      k + "Text=\"\"plain text\"\"\r\n" + k + "Expand=\"\"%USERPROFILE%\\Jobs\"\"\r\n" + k + "Percent=\"\"100%\"\"\r\n" +
      k + "Octal=010\r\n" + k + "Hex=0x10\r\n" + k + "Minus=-1\r\n" + k + "Word=abc\r\n" + k + "List=1,2\r\n" +
      k + "Empty=\"\"\"\"\r\n" + k + "Half=\"abc\r\n" + k + "Blank=\r\n" +
      k + "JobsDir=\"\"C:\\Their\\Jobs\"\"\r\n" + k + "DataDir=\"\"%APPDATA%\\Data\"\"\r\n" +
      k + "JobsDirClient=\"\"C:\\Client\\Jobs\"\"\r\n" + k + "AutoSaveDirClient=\"\"\"\"\r\n" +
      "HKLM\\" + kTestKey + "\\Machine=1\r\n" +
      "HKCU\\Software\\QfImportOutside\\Run=\"\"evil.exe\"\"\r\n" +
      "HKCU\\" + kProduct + "\\Tavriners\\Default\\Paper=9\r\n" +
      "HKCU\\" + kProduct + "\\Tavriners\\Someone\\Paper=9\r\n" +
      "[Registry-NT]\r\n" + k + "NtOnly=7\r\n[Registry-9x]\r\n" + k + "NineXOnly=7\r\n");

  const SettingsImportResult result = ImportSettingsFile(path.c_str(), HKEY_CURRENT_USER, nullptr);

  struct Case {
    const char* name;
    DWORD type;  // 0: no value
    std::string bytes;
  };
  const Case cases[] = {
      {"Text", REG_SZ, Sz("plain text")},
      {"Expand", REG_EXPAND_SZ, Sz("%USERPROFILE%\\Jobs")},
      {"Percent", REG_SZ, Sz("100%")},
      {"Octal", REG_DWORD, Dword(8)},
      {"Hex", REG_DWORD, Dword(16)},
      {"Minus", REG_DWORD, Dword(0xFFFFFFFF)},
      {"Word", REG_DWORD, Dword(0)},
      {"List", REG_BINARY, std::string("\1\0\0\0\2\0\0\0", 8)},
      {"Empty", REG_SZ, Sz("")},
      {"Half", REG_SZ, Sz("ab")},
      {"Blank", 0, ""},
      // Another computer's folders come only in their %-variable or client forms.
      {"JobsDir", REG_SZ, Sz("C:\\Client\\Jobs")},
      {"DataDir", REG_EXPAND_SZ, Sz("%APPDATA%\\Data")},
      {"JobsDirClient", 0, ""},
      {"AutoSaveDir", 0, ""},
      {"Machine", 0, ""},
      {"NtOnly", REG_DWORD, Dword(7)},
      {"NineXOnly", 0, ""},
  };
  for (const Case& c : cases) {
    const Stored s = Read(HKEY_CURRENT_USER, kTestKey, c.name);
    EXPECT_EQ(s.present, c.type != 0) << c.name;
    if (!s.present || !c.type) continue;
    EXPECT_EQ(s.type, c.type) << c.name;
    EXPECT_EQ(s.bytes, c.bytes) << c.name;
  }
  EXPECT_EQ(Read(HKEY_CURRENT_USER, kProduct + "\\Tavriners\\Default", "Paper").bytes, Dword(9));
  EXPECT_FALSE(Read(HKEY_CURRENT_USER, kProduct + "\\Tavriners\\Someone", "Paper").present);
  // Outside the product's keys nothing is written. The import shows no box, neither for that nor
  // for the file's missing Hash, which it never reads; the refusal is a note in the record.
  EXPECT_FALSE(Read(HKEY_CURRENT_USER, "Software\\QfImportOutside", "Run").present);
  EXPECT_EQ(result.refused, 1);
  EXPECT_TRUE(boxes.calls.empty());
  QfCollectingSink sink;
  EXPECT_EQ(ImportSettingsFile(path.c_str(), HKEY_CURRENT_USER, nullptr).refused, 1);
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0].code, QfErrorCode::kNote);
  EXPECT_EQ(sink.errors[0].number, IDS_IMPORT_REFUSED_ENTRIES);
  EXPECT_EQ(sink.errors[0].detail, path);
  EXPECT_EQ(sink.errors[0].more_inserts, std::vector<std::string>{"1"});
}

TEST_F(SettingsImport, APrinterTakesTheEntriesThatNameIt) {
  // A connection to a shared printer: its key part is the name with commas, and the server's own
  // name for the printer (the part after the server) is matched too.
  const std::string t = "HKCU\\" + kProduct + "\\Tavriners\\";
  const std::string path = Write("[Registry]\r\n" + t + "*\\All=1\r\n" + t + "QfSh*\\Pattern=2\r\n" + t +
                                 "QfShared\\ByServerName=3\r\n" + t + "Else\\Other=4\r\n" + t +
                                 ",,srv,qfshared\\Sub\\Deep=\"\"x\"\"\r\n" + "HKCU\\" + kTestKey + "\\Product=5\r\n");
  ImportSettingsFile(path.c_str(), HKEY_CURRENT_USER, "\\\\srv\\QfShared");
  const std::string mine = kProduct + "\\Tavriners\\,,srv,QfShared";
  EXPECT_EQ(Read(HKEY_CURRENT_USER, mine, "All").bytes, Dword(1));
  EXPECT_FALSE(Read(HKEY_CURRENT_USER, mine, "Pattern").present);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, mine, "ByServerName").bytes, Dword(3));
  EXPECT_FALSE(Read(HKEY_CURRENT_USER, mine, "Other").present);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, mine + "\\Sub", "Deep").bytes, Sz("x"));
  EXPECT_FALSE(Read(HKEY_CURRENT_USER, kTestKey, "Product").present);
  // A product-wide import takes none of the printers' entries.
  ImportSettingsFile(path.c_str(), HKEY_CURRENT_USER, nullptr);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, kTestKey, "Product").bytes, Dword(5));
  EXPECT_FALSE(Read(HKEY_CURRENT_USER, kProduct + "\\Tavriners\\*", "All").present);
}

TEST_F(SettingsImport, TheRecordedDigestTellsWhetherTheFileChanged) {
  const std::string path = Write("[Registry]\r\nHKCU\\" + kTestKey + "\\A=1\r\n");
  char upper[MAX_PATH];
  lstrcpyA(upper, path.c_str());
  CharUpperA(upper);  // the record is named by the lower-case path, whatever the caller wrote
  EXPECT_EQ(SettingsFileChanged(upper, HKEY_CURRENT_USER, nullptr), 1);
  ImportSettingsFile(upper, HKEY_CURRENT_USER, nullptr);
  std::string lower = path;
  CharLowerA(&lower[0]);
  BYTE digest[16];
  ASSERT_EQ(Md5OfFile(path.c_str(), digest), 1);
  const Stored record = Read(HKEY_CURRENT_USER, kProduct + "\\IniHash", lower);
  EXPECT_EQ(record.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(record.bytes, std::string(reinterpret_cast<char*>(digest), 16));
  EXPECT_EQ(SettingsFileChanged(path.c_str(), HKEY_CURRENT_USER, nullptr), 0);
  // Another printer's record is its own.
  EXPECT_EQ(SettingsFileChanged(path.c_str(), HKEY_CURRENT_USER, "\\\\srv\\QfShared"), 1);
  Write("[Registry]\r\nHKCU\\" + kTestKey + "\\A=2\r\n");
  EXPECT_EQ(SettingsFileChanged(path.c_str(), HKEY_CURRENT_USER, nullptr), 1);
  // Without the file the record goes, nothing is imported and nothing counts as changed.
  DeleteFileA(path.c_str());
  ImportSettingsFile(path.c_str(), HKEY_CURRENT_USER, nullptr);
  EXPECT_FALSE(Read(HKEY_CURRENT_USER, kProduct + "\\IniHash", lower).present);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, kTestKey, "A").bytes, Dword(1));
  EXPECT_EQ(SettingsFileChanged(path.c_str(), HKEY_CURRENT_USER, nullptr), 0);
  // A server's file: its record goes under both forms of its name (the one with commas is older).
  HKEY server_record;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (kProduct + "\\IniHash").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &server_record, nullptr),
            ERROR_SUCCESS);
  for (const char* name : {"\\\\qfnoserver\\share\\qfx2.ini", ",,qfnoserver,share,qfx2.ini"})
    RegSetValueExA(server_record, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>("0123456789abcdef"), 16);
  RegCloseKey(server_record);
  ImportSettingsFile("\\\\QfNoServer\\Share\\QFX2.INI", HKEY_CURRENT_USER, nullptr);
  EXPECT_FALSE(Read(HKEY_CURRENT_USER, kProduct + "\\IniHash", "\\\\qfnoserver\\share\\qfx2.ini").present);
  EXPECT_FALSE(Read(HKEY_CURRENT_USER, kProduct + "\\IniHash", ",,qfnoserver,share,qfx2.ini").present);
}

}  // namespace

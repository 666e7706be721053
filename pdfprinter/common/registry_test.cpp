// Registry keys against the real registry of the test prefix (HKCU and HKLM).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/classlib.h"
#include "common/globals.h"
#include "common/registry.h"

namespace {

const char kTestPath[] = "Software\\QfRegistryTest";

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kTestPath), 1); }
  void TearDown() override { key.CloseEx(1); }
  CRegistryKey key;
};

std::vector<std::string> Items(const CStringArray& a) {
  std::vector<std::string> v;
  for (int i = 0; i < a.GetSize(); ++i) v.push_back(a[i].c_str());
  return v;
}

TEST_F(Registry, TypedValuesRoundTrip) {
  EXPECT_EQ(key.SetDword("Number", 42), 1);
  EXPECT_EQ(key.SetString("Text", "abc"), 1);
  EXPECT_EQ(key.SetString("Empty", ""), 1);
  EXPECT_EQ(key.SetString("Path", "%QF_REG_TEST%\\x", REG_EXPAND_SZ), 1);
  const BYTE bytes[3] = {1, 2, 3};
  EXPECT_EQ(key.SetBinary("Blob", bytes, 3), 1);
  EXPECT_EQ(key.SetMultiString("List", "a\0bc\0", 6), 1);
  EXPECT_EQ(key.GetValueCount(), 6u);

  EXPECT_EQ(key.GetDword("Number", 7), 42u);
  EXPECT_EQ(key.GetDword("Text", 7), 7u);  // a text is no number
  EXPECT_EQ(key.GetDword("Missing", 7), 7u);
  EXPECT_STREQ(key.GetStringPtr("Text"), "abc");
  EXPECT_STREQ(key.GetStringPtr("Empty"), "");
  EXPECT_EQ(key.GetStringPtr("Number"), nullptr);
  EXPECT_STREQ(key.GetStringPtrDef("Missing", "def"), "def");

  SetEnvironmentVariableA("QF_REG_TEST", "C:\\q");
  char buffer[64];
  EXPECT_EQ(key.GetString("Path", buffer, sizeof buffer, 1), 6);
  EXPECT_STREQ(buffer, "C:\\q\\x");
  EXPECT_EQ(key.GetString("Path", buffer, sizeof buffer, 0), 15);
  EXPECT_EQ(key.GetString("Text", buffer, 3, 0), 0);  // does not fit: nothing, but terminated
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(key.GetString("Number", buffer, sizeof buffer, 0), 0);

  BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_EQ(key.GetBinary("Blob", &data, &size), 1);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(data[2], 3);
  EXPECT_EQ(key.GetBinary("Text", &data, &size), 0);
  EXPECT_EQ(data, nullptr);
  const char* list = key.GetMultiString("List", &size);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list + 2, "bc");

  // A text stored without its end still reads terminated.
  RegSetValueExA(key.GetKey(), "Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3);
  key.RefreshInfo();
  EXPECT_STREQ(key.GetStringPtr("Raw"), "xyz");
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(key.GetString("Raw", buffer, sizeof buffer, 0), 3);
  EXPECT_STREQ(buffer, "xyz");

  EXPECT_EQ(key.SetString("Text", nullptr), 1);  // null deletes
  EXPECT_EQ(key.ValueExists("Text"), 0);
  EXPECT_EQ(key.RenameValue("Number", "Count"), 1);
  EXPECT_EQ(key.GetDword("Count", 0), 42u);
  EXPECT_EQ(key.ValueExists("Number"), 0);

  DWORD dword = 0;
  EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, kTestPath, "Count", 5, &dword), 1);
  EXPECT_EQ(dword, 42u);
  EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, kTestPath, "Raw", 5, &dword), 1);  // the type is not checked
  EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, kTestPath, "Path", 5, &dword), 0);  // too long
  EXPECT_EQ(dword, 5u);
}

TEST_F(Registry, WalksNamesCopiesAndRenames) {
  key.SetDword("b", 1);
  key.SetString("A", "x");
  key.SetString("c", "y");
  key.SetDefaultString(nullptr);
  CRegistryKey child;
  ASSERT_EQ(child.Create(key.GetKey(), "Sub\\Deeper"), 1);
  child.SetDword("d", 4);
  child.Close();
  ASSERT_EQ(child.Create(key.GetKey(), "empty"), 1);
  child.Close();
  key.RefreshInfo();

  CStringArray names;
  EXPECT_EQ(key.GetValueNames(names), 1);
  EXPECT_EQ(Items(names), (std::vector<std::string>{"A", "b", "c"}));  // the unnamed value is left out
  EXPECT_EQ(key.GetSubKeyNames(names), 1);
  EXPECT_EQ(Items(names), (std::vector<std::string>{"empty", "Sub"}));

  std::vector<std::string> texts;
  const char* text = nullptr;
  for (const char* name = key.FirstStringValue(&text); name; name = key.NextStringValue(&text))
    if (*name) texts.push_back(std::string(name) + "=" + text);
  EXPECT_EQ(texts.size(), 2u);
  DWORD value = 0;
  EXPECT_STREQ(key.FirstDwordValue(&value), "b");
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(key.NextDwordValue(&value), nullptr);

  EXPECT_EQ(key.RenameSubKey("Sub", "Moved"), 1);
  EXPECT_EQ(key.SubKeyExists("Sub"), 0);
  EXPECT_EQ(key.SubKeyExists("Moved\\Deeper"), 1);
  // A tree without any value cannot be renamed; the new key stays, empty.
  EXPECT_EQ(key.RenameSubKey("empty", "empty2"), 0);
  EXPECT_EQ(key.SubKeyExists("empty2"), 1);
  EXPECT_EQ(key.SubKeyExists("empty"), 1);

  CRegistryKey copy;
  ASSERT_EQ(copy.Create(HKEY_CURRENT_USER, "Software\\QfRegistryTestCopy"), 1);
  EXPECT_EQ(copy.CopyFrom(key, 0), 4);
  EXPECT_EQ(copy.CopyFrom(key, 1), 5);
  EXPECT_EQ(copy.SubKeyExists("Moved\\Deeper"), 1);
  copy.CloseEx(1);
  EXPECT_EQ(copy.Open(KEY_READ, HKEY_CURRENT_USER, "Software\\QfRegistryTestCopy"), 0);

  // Disposition 2 removes only a key with neither values nor sub-keys.
  CRegistryKey empty, full;
  ASSERT_EQ(empty.OpenWriteF(HKEY_CURRENT_USER, "%s\\%s", kTestPath, "empty2"), 1);
  empty.CloseEx(2);
  EXPECT_EQ(key.SubKeyExists("empty2"), 0);
  ASSERT_EQ(full.OpenReadF(HKEY_CURRENT_USER, "%s\\Moved", kTestPath), 1);
  full.CloseEx(2);
  EXPECT_EQ(key.SubKeyExists("Moved"), 1);
}

TEST(PackageKeys, PrinterPathsSettingsAndSharedCounts) {
  char path[MAX_PATH];
  EXPECT_STREQ(GetPrinterKeyPath("\\\\srv\\p", path), "Software\\Tavrin Software\\Quillforge2\\Tavriners\\,,srv,p");
  EXPECT_STREQ(GetPrinterKeyPath("", path), "Software\\Tavrin Software\\Quillforge2\\Tavriners");
  EXPECT_STREQ(GetDestPrinterKeyPath("P", "\\\\s\\d", path),
               "Software\\Tavrin Software\\Quillforge2\\Tavriners\\P\\DestPrinters\\,,s,d");
  {
    CPrinterKey printer("100% \\\\x", 1);  // opened literally, never as a format
    ASSERT_NE(printer.GetKey(), nullptr);
    printer.SetDword("v", 3);
    CRegistryKey custom;
    ASSERT_EQ(custom.Create(printer.GetKey(), "CustomSettings"), 1);
    custom.SetDword("NoSaveButton", 1);
  }
  EXPECT_EQ(CPrinterKey("100% \\\\x", 0).GetDword("v", 0), 3u);
  DWORD value = 9;
  EXPECT_EQ(ReadPrinterCustomDword(HKEY_CURRENT_USER, "100% \\\\x", "NoSaveButton", 0, &value), 1);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(ReadProductCustomDword(HKEY_CURRENT_USER, "NoSaveButton", 7, &value), 0);
  EXPECT_EQ(value, 7u);
  {
    CProductRegistryKey product(1);
    product.SetDword("QfTestSetting", 11);
    product.SetString("QfTestText", "t");
  }
  EXPECT_EQ(GetSettingDword(HKEY_CURRENT_USER, "QfTestSetting", 0), 11u);
  EXPECT_EQ(GetSettingDword(HKEY_CLASSES_ROOT, "QfTestSetting", 5), 5u);
  char text[8];
  EXPECT_EQ(GetSettingString(HKEY_CURRENT_USER, "QfTestText", text, sizeof text), 1);
  EXPECT_STREQ(text, "t");
  {
    CProductRegistryKey product(1);
    product.DeleteValue("QfTestSetting");
    product.DeleteValue("QfTestText");
    CRegistryKey printers;
    printers.Open(KEY_ALL_ACCESS, product.GetKey(), "Tavriners");
    printers.CloseEx(1);
  }

  CSharedDllsKey shared;
  EXPECT_EQ(shared.AddRef("C:\\qf_test.dll"), 1u);
  EXPECT_EQ(shared.AddRef("C:\\qf_test.dll"), 2u);
  EXPECT_EQ(shared.Release("C:\\qf_test.dll"), 1u);
  EXPECT_EQ(shared.Release("C:\\qf_test.dll"), 0u);
  EXPECT_EQ(shared.ValueExists("C:\\qf_test.dll"), 0);
}

}  // namespace

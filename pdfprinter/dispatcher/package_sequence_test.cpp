// The package's life in a prefix with two users, under Wine: installed with its set-up program,
// its settings published into the driver folder by the installed handler library, taken over by a
// second user (a hive of its own loaded into the prefix) through the dispatcher's installation
// check once per change of the file, and removed again without a trace.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/packageprinters.h"
#include "common/registry.h"
#include "common/services.h"
#include "dispatcher/handler.h"
#include "dispatcher/housekeeping.h"
#include "tests/package_records.h"
#include "tests/temp_folder.h"

namespace {

using package_records::Lines;

const char kProduct[] = "Software\\Tavrin Software\\Quillforge2";
const char kOtherUser[] = "QfOtherUser";
const char kMark[] = "SequenceMark";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The value as text: DWORDs in decimal, binaries in upper-case hexadecimal, "-" when missing.
std::string Get(HKEY root, const std::string& path, const std::string& name, DWORD* kind = nullptr) {
  BYTE data[1024] = {};
  DWORD size = sizeof data - 2, type = 0;
  if (RegGetValueA(root, path.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) != ERROR_SUCCESS)
    return "-";
  if (kind) *kind = type;
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(data));
  if (type == REG_SZ || type == REG_EXPAND_SZ) return reinterpret_cast<char*>(data);
  std::string hex;
  char pair[3];
  for (DWORD i = 0; i < size; ++i) {
    wsprintfA(pair, "%02X", data[i]);
    hex += pair;
  }
  return hex;
}

void SetMark(HKEY root, const std::string& path, DWORD value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExA(key, kMark, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// The package's publishing, as the dispatcher asks the installed handler library for it.
int Publish() {
  CHandlerDll handler(nullptr, CommonGlobals.HandlerFile);
  return handler.IsLoaded() ? handler.PublishSettings() : -1;
}

// The dispatcher's installation check for the user at its start.
void UsersCheck() {
  CQfInstallationSteps steps;
  CQfInstallationDisp::Recalc(0, 1, &steps);
}

// The file's Hash names the digest of the file without that key.
std::string HashProblem(const std::string& file, const std::string& folder) {
  char hash[64] = {};
  GetPrivateProfileStringA("Settings", "Hash", "", hash, sizeof hash, file.c_str());
  const std::string copy = folder + "\\unhashed.ini";
  if (!CopyFileA(file.c_str(), copy.c_str(), FALSE)) return "no copy of " + file;
  WritePrivateProfileStringA("Settings", "Hash", nullptr, copy.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, copy.c_str());
  const std::string digest = package_records::FileMd5(copy);
  DeleteFileA(copy.c_str());
  return digest == hash && !digest.empty() ? "" : std::string("Hash ") + hash + ", digest " + digest;
}

// The current user's product-wide entries of the file's Registry section that the registry under
// root\prefix does not hold as the import stores them (quoted: text; plain: number; list: bytes).
std::vector<std::string> NotTaken(const std::string& file, HKEY root, const std::string& prefix) {
  std::vector<char> section(1 << 16);
  GetPrivateProfileSectionA("Registry", section.data(), static_cast<DWORD>(section.size()), file.c_str());
  std::vector<std::string> missing;
  const std::string own = Lower(std::string("HKCU\\") + kProduct + "\\");
  for (const char* line = section.data(); *line; line += lstrlenA(line) + 1) {
    std::string entry = line;
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = entry.substr(0, equals);
    std::string value = entry.substr(equals + 1);
    if (Lower(name).rfind(own, 0) != 0 || Lower(name).find("\\tavriners\\") != std::string::npos || value.empty())
      continue;
    const size_t last = name.rfind('\\');
    const std::string path = prefix + name.substr(5, last - 5);
    DWORD type = 0;
    const std::string stored = Get(root, path, name.substr(last + 1), &type);
    std::string wanted;
    if (value[0] == '"') {
      // Texts are written in doubled quotes: the profile reader takes one pair, the import the other.
      const size_t quotes = value.compare(0, 2, "\"\"") == 0 ? 2 : 1;
      wanted = value.size() >= 2 * quotes ? value.substr(quotes, value.size() - 2 * quotes) : std::string();
    } else if (value.find(',') == std::string::npos) {
      wanted = std::to_string(std::strtoul(value.c_str(), nullptr, 0));
    } else {
      char pair[3];
      std::string list = value + ",";
      for (size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1) {
        const DWORD number = std::strtoul(list.substr(at, comma - at).c_str(), nullptr, 0);
        for (int shift = 0; shift < 32; shift += 8) {
          wsprintfA(pair, "%02X", (number >> shift) & 0xFF);
          wanted += pair;
        }
      }
    }
    if (stored != wanted) missing.push_back(name + " = " + value + ", stored " + stored);
  }
  return missing;
}

// The entries of the Registry section that a file for the driver folders must not carry: this
// machine's folders at every level, the machine's and the user's own marks, and the sub-keys that
// belong to one user.
std::vector<std::string> NotForOtherMachines(const std::string& file) {
  std::vector<char> section(1 << 16);
  GetPrivateProfileSectionA("Registry", section.data(), static_cast<DWORD>(section.size()), file.c_str());
  const std::vector<std::string> folders = {"autosavedir", "datadir", "jobsdir"};
  const std::vector<std::string> machine = {"appdir", "nextjobid", "oldversion", "silent", "version"};
  const std::vector<std::string> user = {"checkserver", "installed", "oldversion", "ordersupplies",
                                         "programgroupversion", "publishto", "version", "windowrect"};
  const std::vector<std::string> user_keys = {"autosave", "inihash", "publishsettings", "suppress", "tempfiles"};
  const std::string product = Lower(kProduct);
  auto in = [](const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& item : list)
      if (item == name) return true;
    return false;
  };
  std::vector<std::string> wrong;
  for (const char* line = section.data(); *line; line += lstrlenA(line) + 1) {
    const std::string entry = Lower(line);
    const std::string key = entry.substr(0, entry.find('='));
    const size_t last = key.rfind('\\');
    if (key.size() < 5 || last == std::string::npos) continue;
    const std::string name = key.substr(last + 1), path = key.substr(5, last - 5), root = key.substr(0, 4);
    bool bad = in(folders, name) || (root == "hklm" && path == product && in(machine, name)) ||
               (root == "hkcu" && path.rfind(product, 0) == 0 && in(user, name));
    if (root == "hkcu" && path.rfind(product + "\\", 0) == 0) {
      const std::string sub = path.substr(product.size() + 1);
      bad = bad || in(user_keys, sub.substr(0, sub.find('\\')));
    }
    if (bad) wrong.push_back(line);
  }
  return wrong;
}

// The differences that lie outside the current user's product key (and the vendor key above it).
std::vector<std::string> OutsideProductKey(const std::vector<std::string>& differences) {
  std::vector<std::string> outside;
  const std::string own = Lower(std::string("hkcu\\") + kProduct);
  const std::string vendor = "+ " + own.substr(0, own.rfind('\\')) + " = key";
  for (const std::string& line : differences)
    if (line != vendor && (line.compare(0, 2, "- ") == 0 || line.compare(2, own.size(), own) != 0))
      outside.push_back(line);
  return outside;
}

TEST(PackageSequence, PublishedSettingsReachAnotherUserOncePerChangeUntilTheRemoval) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
  test::TempFolder temp;
  // What other tests' dispatchers made of the package (its program group, the machine's mark) is
  // the package's as well: the comparison starts from a prefix without it.
  ASSERT_EQ(package_records::RemovePackage(), 0);
  package_records::DropEmptyPrintersKey();
  const package_records::Listing before = package_records::ListPackagePlaces();
  ASSERT_EQ(package_records::InstallPackage(temp.path() + "\\PDF"), 0);
  EXPECT_TRUE(package_records::CheckInstalledRecords().empty()) << Lines(package_records::CheckInstalledRecords());
  SetMark(HKEY_CURRENT_USER, kProduct, 1);
  const package_records::Listing installed = package_records::ListPackagePlaces();

  // Publishing adds the settings file to the driver folder and changes nothing else.
  char path[MAX_PATH] = {};
  ASSERT_TRUE(GetDriverFilePath("qfx2.ini", path));
  const std::string file = path;
  ASSERT_EQ(Publish(), 1);
  const package_records::Listing published = package_records::ListPackagePlaces();
  EXPECT_EQ(Lines(package_records::Differences(installed, published)), "+ " + Lower(file) + " = file\n");
  EXPECT_EQ(HashProblem(file, temp.path()), "");
  EXPECT_EQ(Lines(NotForOtherMachines(file)), "");
  EXPECT_TRUE(package_records::CheckInstalledRecords().empty());

  // The second user's first check takes the file over, product-wide and for the printer.
  package_records::OtherUser other(temp.path(), kOtherUser);
  ASSERT_TRUE(other.Loaded());
  ASSERT_TRUE(other.Become());
  const package_records::Listing other_before = package_records::ListPackagePlaces();
  UsersCheck();
  const package_records::Listing other_after = package_records::ListPackagePlaces();
  ASSERT_TRUE(other.Leave());
  EXPECT_EQ(Lines(OutsideProductKey(package_records::Differences(other_before, other_after))), "");
  const std::string other_product = std::string(kOtherUser) + "\\" + kProduct;
  const std::string other_printer = other_product + "\\Tavriners\\" + CommonGlobals.PrinterName;
  EXPECT_EQ(Lines(NotTaken(file, HKEY_USERS, std::string(kOtherUser) + "\\")), "");
  EXPECT_EQ(Get(HKEY_USERS, other_product, kMark), "1");
  EXPECT_EQ(Get(HKEY_USERS, other_product, "Installed"), "1");
  EXPECT_EQ(Get(HKEY_USERS, other_product, "Version"), "558");
  std::string digest = package_records::FileMd5(file);
  EXPECT_EQ(Get(HKEY_USERS, other_product + "\\IniHash", Lower(file)), digest);
  // The printer's own import waits for a running spooler, which Wine's prefix here does not have.
  const bool spooler = IsSpoolerRunning() != 0;
  EXPECT_EQ(Get(HKEY_USERS, other_printer, "Installed"), spooler ? "1" : "-");
  EXPECT_EQ(Get(HKEY_USERS, other_printer + "\\IniHash", Lower(file)), spooler ? digest : "-");
  // Nothing of the first user and the machine changed.
  EXPECT_EQ(Lines(package_records::Differences(published, package_records::ListPackagePlaces())), "");

  // A newer publication is taken once more; the same file is not taken a second time.
  SetMark(HKEY_CURRENT_USER, kProduct, 2);
  ASSERT_EQ(Publish(), 1);
  EXPECT_EQ(HashProblem(file, temp.path()), "");
  ASSERT_TRUE(other.Become());
  UsersCheck();
  ASSERT_TRUE(other.Leave());
  EXPECT_EQ(Get(HKEY_USERS, other_product, kMark), "2");
  digest = package_records::FileMd5(file);
  EXPECT_EQ(Get(HKEY_USERS, other_product + "\\IniHash", Lower(file)), digest);
  EXPECT_EQ(Lines(NotTaken(file, HKEY_USERS, std::string(kOtherUser) + "\\")), "");
  SetMark(HKEY_USERS, other_product, 3);
  ASSERT_TRUE(other.Become());
  UsersCheck();
  ASSERT_TRUE(other.Leave());
  EXPECT_EQ(Get(HKEY_USERS, other_product, kMark), "3");
  EXPECT_TRUE(package_records::CheckInstalledRecords().empty());

  // The removal leaves the places as they were before the installation.
  HKEY product;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kProduct, 0, KEY_WRITE, &product) == ERROR_SUCCESS) {
    RegDeleteValueA(product, kMark);
    RegCloseKey(product);
  }
  ASSERT_EQ(package_records::RemovePackage(), 0);
  const std::vector<std::string> left = package_records::Differences(before, package_records::ListPackagePlaces());
  EXPECT_TRUE(left.empty()) << Lines(left);
  FreeResourceDll();
}

// Users of the versions that took Arial as the default font get Courier New at their check,
// unless the printer's font is another one the user chose.
TEST(PackageSequence, UsersOfArialVersionsGetCourierNewForTheirPrinters) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
  test::TempFolder temp;
  ASSERT_EQ(package_records::InstallPackage(temp.path() + "\\PDF"), 0);
  ASSERT_GE(CountPackagePrinters(), 1);
  char key_path[MAX_PATH];
  const std::string data = std::string(GetPrinterKeyPath(CommonGlobals.PrinterName, key_path)) + "\\PrinterDriverData";
  char face[32];
  lstrcpynA(face, CommonGlobals.DefaultFontFace, sizeof face);
  {
    package_records::OtherUser user(temp.path(), "QfFontUser");
    ASSERT_TRUE(user.Loaded());
    ASSERT_TRUE(user.Become());
    struct Case {
      const char* default_face;
      DWORD version;
      const char* stored;  // empty: none stored
      const char* after;
    } cases[] = {
        {"Arial", 295, "Arial", "Courier New"},
        {"Arial", 1, "", "Courier New"},
        {"Arial", 295, "Times New Roman", "Times New Roman"},
        {"Arial", 296, "Arial", "Arial"},
        {"Arial", 0, "Arial", "Arial"},
        {"Courier New", 295, "Arial", "Arial"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.default_face) + " " + std::to_string(c.version) + " " + c.stored);
      lstrcpynA(CommonGlobals.DefaultFontFace, c.default_face, sizeof CommonGlobals.DefaultFontFace);
      RegDeleteKeyValueA(HKEY_CURRENT_USER, data.c_str(), "DefaultFont");
      if (*c.stored) {
        ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, data.c_str(), "DefaultFont", REG_SZ, c.stored,
                                  static_cast<DWORD>(lstrlenA(c.stored) + 1)),
                  ERROR_SUCCESS);
      }
      ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kProduct, "Version", REG_DWORD, &c.version, sizeof c.version),
                ERROR_SUCCESS);
      UsersCheck();
      EXPECT_EQ(Get(HKEY_CURRENT_USER, data, "DefaultFont"), c.after);
    }
    ASSERT_TRUE(user.Leave());
  }
  lstrcpynA(CommonGlobals.DefaultFontFace, face, sizeof CommonGlobals.DefaultFontFace);
  ASSERT_EQ(package_records::RemovePackage(), 0);
  FreeResourceDll();
}

}  // namespace

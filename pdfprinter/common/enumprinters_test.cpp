// Lists of real Wine printers added by the test: the spooler's registry read directly, the
// spooler asked when that walk fails, and the selections over the list.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/enumprinters.h"
#include "common/globals.h"
#include "common/printerdrivers.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/msgbox_recorder.h"
#include "tests/wine_printer.h"

namespace {

const char kFirst[] = "Quillforge Enum One";
const char kSecond[] = "Quillforge Enum Two";

class EnumPrintersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
    std::string error;
    ASSERT_TRUE(test::InstallWinePrinter(kFirst, test::WindowsPathOf("/tmp/quillforge_enum1.ps"), &error)) << error;
    ASSERT_TRUE(test::InstallWinePrinter(kSecond, test::WindowsPathOf("/tmp/quillforge_enum2.ps"), &error)) << error;
  }
  static void TearDownTestSuite() {
    test::RemoveWinePrinter(kFirst);
    test::RemoveWinePrinter(kSecond);
    FreeResourceDll();
  }
  MsgBoxRecorder boxes_;
};

// Stops after the first printer it is shown.
class FirstOnly : public CEnumPrinters {
 public:
  FirstOnly() : CEnumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr) {}
  int OnPrinter(int index, const char* printer, const char*, const char*) override {
    seen.push_back(std::to_string(index) + printer);
    return 0;
  }
  std::vector<std::string> seen;
};

TEST_F(EnumPrintersTest, TheRegistryWalkAndTheSpoolerAgree) {
  CEnumPrinters walk(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr);
  CEnumPrinters spooler(PRINTER_ENUM_LOCAL, nullptr);
  for (const char* name : {kFirst, kSecond}) {
    SCOPED_TRACE(name);
    const int w = walk.FindSelected(name);
    const int s = spooler.FindSelected(name);
    ASSERT_GE(w, 0);
    ASSERT_GE(s, 0);
    const CEnumPrinters::Entry* a = walk.GetSelectedEntry(w);
    const CEnumPrinters::Entry* b = spooler.GetSelectedEntry(s);
    EXPECT_EQ(a->printer, name);
    EXPECT_EQ(a->driver, test::kWinePrinterDriver);
    EXPECT_EQ(b->driver, a->driver);
    EXPECT_EQ(b->port, a->port);
    EXPECT_EQ(a->driver_file, "wineps");
    EXPECT_EQ(a->server, "");
    EXPECT_EQ(a->share, "");
  }
  EXPECT_EQ(walk.FindSelected(""), -1);
  EXPECT_EQ(walk.FindSelected("quillforge enum two"), walk.FindSelected(kSecond));
}

TEST_F(EnumPrintersTest, SelectionsByDriverAndDriverFile) {
  CEnumPrinters list(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr);
  const int all = list.GetCount();
  ASSERT_GE(all, 2);
  list.DeselectAll();
  EXPECT_EQ(list.GetSelectedCount(), 0);
  EXPECT_EQ(list.FindSelected(kFirst), -1);
  const int ours = list.SelectByDriver("varo test ps");
  EXPECT_GE(ours, 2);
  EXPECT_EQ(list.SelectByDriver("varo test ps"), ours);  // matched, selected before or not
  EXPECT_EQ(list.GetSelectedCount(), ours);
  EXPECT_EQ(list.DeselectByDriverFile("WINE?S"), 0);
  EXPECT_EQ(list.SelectByDriverFile("wine*"), ours);
  EXPECT_EQ(list.SelectByDriverFile("nothing*"), ours);
  const char* printer = nullptr;
  const char* port = nullptr;
  EXPECT_EQ(list.SelectDriverOnly(test::kWinePrinterDriver, &printer, &port), ours);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(list.GetSelectedEntry(0)->printer, printer);
  int walked = 0;
  for (const CEnumPrinters::Entry* e = list.FirstSelected(); e; e = list.NextSelected()) {
    EXPECT_EQ(e->driver, test::kWinePrinterDriver);
    ++walked;
  }
  EXPECT_EQ(walked, ours);
  EXPECT_EQ(list.GetSelectedEntry(ours), nullptr);
  EXPECT_FALSE(list.GetSelected(ours, &printer, &port, nullptr));
  EXPECT_EQ(printer, nullptr);
  FirstOnly first;
  EXPECT_EQ(first.ForEachSelected(), 0);
  ASSERT_EQ(first.seen.size(), 1u);
  EXPECT_EQ(first.SelectAll(), all);
}

TEST_F(EnumPrintersTest, APrinterWithoutPortSendsTheListToTheSpooler) {
  const std::string key = std::string("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\") + kSecond;
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  char port[260] = {};
  DWORD size = sizeof(port);
  ASSERT_EQ(RegQueryValueExA(k, "Port", nullptr, nullptr, reinterpret_cast<BYTE*>(port), &size), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(k, "Port"), ERROR_SUCCESS);
  CEnumPrinters list(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr);
  const int n = list.FindSelected(kFirst);
  RegSetValueExA(k, "Port", 0, REG_SZ, reinterpret_cast<const BYTE*>(port), size);
  RegCloseKey(k);
  ASSERT_GE(n, 0);
  // The walk gave up as a whole: the entries are the spooler's. (The spooler names the driver
  // file in the environment of the system's own processor, where this 32-bit driver is not.)
  CEnumPrinters spooler(PRINTER_ENUM_LOCAL, nullptr);
  EXPECT_EQ(list.GetSelectedEntry(n)->driver_file, spooler.GetSelectedEntry(spooler.FindSelected(kFirst))->driver_file);
  EXPECT_NE(list.GetSelectedEntry(n)->driver_file, "wineps");
}

// A server enumerated by name: its printers come without driver files, so no driver-file pattern
// selects them; and the 8-bit records the UTF-16 enumeration gives never carry a DEVMODE.
TEST_F(EnumPrintersTest, AServersPrintersHaveNoDriverFiles) {
  char computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD length = sizeof(computer);
  ASSERT_TRUE(GetComputerNameA(computer, &length));
  const std::string server = std::string("\\\\") + computer;
  // The driver files are looked up in the environment of 32-bit Windows, where the test's driver is.
  struct Restore {
    OsVersionInfo os = CommonGlobals.OsVersionGlobals;
    ~Restore() { CommonGlobals.OsVersionGlobals = os; }
  } restore;
  CommonGlobals.OsVersionGlobals.Architecture = 0;
  CEnumPrinters local(PRINTER_ENUM_LOCAL, nullptr);
  ASSERT_GE(local.FindSelected(kFirst), 0);
  EXPECT_EQ(local.GetSelectedEntry(local.FindSelected(kFirst))->driver_file, "wineps");
  CEnumPrinters list(PRINTER_ENUM_NAME, server.c_str());
  ASSERT_GE(list.GetCount(), 2);
  for (const CEnumPrinters::Entry* e = list.FirstSelected(); e; e = list.NextSelected()) {
    EXPECT_EQ(e->driver_file, "") << e->printer;
  }
  list.DeselectAll();
  EXPECT_EQ(list.SelectByDriverFile("*"), 0);

  DWORD needed = 0, returned = 0;
  EnumPrintersEx(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
  ASSERT_GT(needed, 0u);
  std::vector<BYTE> block(needed);
  ASSERT_TRUE(EnumPrintersEx(PRINTER_ENUM_LOCAL, nullptr, 2, block.data(), needed, &needed, &returned));
  ASSERT_GE(returned, 2u);
  for (DWORD i = 0; i < returned; ++i) {
    const PRINTER_INFO_2A* r = reinterpret_cast<const PRINTER_INFO_2A*>(block.data()) + i;
    EXPECT_EQ(r->pDevMode, nullptr) << r->pPrinterName;
  }
}

// The registry as Windows 9x keeps it: the printers' keys name a driver whose "Driver" file lies
// under the "Windows 4.0" environment. The walk takes the file from there, and gives up as a whole
// when one printer's driver has none.
TEST_F(EnumPrintersTest, TheWindows9xWalkReadsTheDriverFilesOfItsEnvironment) {
  const char kRoot[] = "SYSTEM\\CurrentControlSet\\Control\\Print";
  CRegistryKey printers;
  ASSERT_TRUE(printers.OpenReadF(HKEY_LOCAL_MACHINE, "%s\\Printers", kRoot));
  std::vector<std::string> drivers;
  for (const char* name = printers.FirstSubKey(); name; name = printers.NextSubKey()) {
    CRegistryKey printer;
    const std::string key = name;
    if (printer.Open(KEY_READ, printers.GetKey(), key.c_str()) && printer.GetStringPtr("Printer Driver"))
      drivers.push_back(printer.GetStringPtr("Printer Driver"));
  }
  CRegistryKey nine_x;
  ASSERT_TRUE(nine_x.CreateF(HKEY_LOCAL_MACHINE, "%s\\Environments\\Windows 4.0\\Drivers", kRoot));
  std::vector<std::string> made;
  for (const std::string& driver : drivers) {
    if (nine_x.SubKeyExists(driver.c_str())) continue;
    CRegistryKey key;
    ASSERT_TRUE(key.Create(nine_x.GetKey(), driver.c_str()));
    ASSERT_TRUE(key.SetString("Driver", "C:\\WINDOWS\\SYSTEM\\PSCRIPT.DRV"));
    made.push_back(driver);
  }
  struct Restore {
    CRegistryKey& key;
    std::vector<std::string>& made;
    OsVersionInfo os = CommonGlobals.OsVersionGlobals;
    ~Restore() {
      CommonGlobals.OsVersionGlobals = os;
      for (const std::string& driver : made) DeleteRegistryTree(key.GetKey(), driver.c_str());
    }
  } restore{nine_x, made};
  CommonGlobals.OsVersionGlobals.Kind9x = 2;
  CommonGlobals.OsVersionGlobals.KindNt = 0;

  CEnumPrinters walk(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr);
  const int n = walk.FindSelected(kFirst);
  ASSERT_GE(n, 0);
  const CEnumPrinters::Entry* e = walk.GetSelectedEntry(n);
  EXPECT_EQ(e->driver, test::kWinePrinterDriver);
  EXPECT_EQ(e->driver_file, "PSCRIPT");
  EXPECT_EQ(e->port, test::WindowsPathOf("/tmp/quillforge_enum1.ps"));
  EXPECT_EQ(e->share, "");

  CRegistryKey ours;
  ASSERT_TRUE(ours.Open(KEY_ALL_ACCESS, nine_x.GetKey(), test::kWinePrinterDriver));
  BYTE* old = nullptr;
  DWORD type = 0, size = 0;
  ASSERT_TRUE(ours.QueryValue("Driver", &old, &type, &size));
  const std::string file(reinterpret_cast<const char*>(old));
  ASSERT_TRUE(ours.DeleteValue("Driver"));
  CEnumPrinters spooler(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr);
  const int m = spooler.FindSelected(kFirst);
  ours.SetString("Driver", file.c_str());
  ASSERT_GE(m, 0);
  EXPECT_NE(spooler.GetSelectedEntry(m)->driver_file, "PSCRIPT");
}

// Printers on stand-in drivers whose files carry product versions 2.3 and 2.10, and one whose
// file has no version information.
class NewestDriverTest : public EnumPrintersTest {
 protected:
  struct Printer {
    const char* name;
    const char* driver;
    const char* file;
  };
  static constexpr Printer kPrinters[] = {
      {"Quillforge Newest 23", "Quillforge Test Driver 2.3", "qfdrv_3.dll"},
      {"Quillforge Newest 210", "Quillforge Test Driver 2.10", "qfdrv_10.dll"},
      {"Quillforge Newest 210 Zwei", "Quillforge Test Driver 2.10", "qfdrv_10.dll"},
      {"Quillforge Newest Ohne", "Quillforge Test Driver ohne", "qfdrv_none.dll"},
  };
  static void SetUpTestSuite() {
    EnumPrintersTest::SetUpTestSuite();
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, folder, MAX_PATH);
    *std::strrchr(folder, '\\') = 0;
    for (const Printer& p : kPrinters) {
      // The driver file is the stand-in; settings and capabilities come from Wine's PostScript
      // driver with the PPD the fixture's printers use.
      std::string error;
      ASSERT_TRUE(test::InstallStandInDriver(p.driver, std::string(folder) + "\\" + p.file, &error)) << error;
      ASSERT_TRUE(test::InstallStandInPrinter(p.name, p.driver, test::WindowsPathOf("/tmp/quillforge_newest.ps"), &error))
          << error;
    }
  }
  static void TearDownTestSuite() {
    for (const Printer& p : kPrinters) test::RemoveWinePrinter(p.name);
    for (const Printer& p : kPrinters)
      DeletePrinterDriverA(nullptr, const_cast<char*>("Windows NT x86"), const_cast<char*>(p.driver));
    EnumPrintersTest::TearDownTestSuite();
  }
};

TEST_F(NewestDriverTest, TheHighestProductVersionWinsAndTiesKeepTheFirst) {
  CPrinterDrivers drivers(CommonGlobals.PrinterEnvironment);
  // Drivers are selected with all their printers: both printers of 2.10 tie, and the one the list
  // shows first must win.
  struct Case {
    std::vector<int> drivers;  // selected by the drivers of these kPrinters
    std::vector<int> winners;  // kPrinters on the winning driver, empty: none
    int minor;
  } const cases[] = {
      {{0, 1}, {1, 2}, 10},  // minor 10 above 3
      {{1}, {1, 2}, 10},
      {{3, 0}, {0}, 3},      // no version information never wins
      {{3}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first driver " << kPrinters[c.drivers[0]].driver);
    CEnumPrinters list(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr);
    list.DeselectAll();
    for (int i : c.drivers) list.SelectByDriver(kPrinters[i].driver);
    int entry = 7, driver = 7, major = 7, minor = 7;
    const int found = list.FindNewestDriver(&entry, &driver, &major, &minor);
    if (c.winners.empty()) {
      EXPECT_FALSE(found);
      EXPECT_EQ(entry, -1);
      EXPECT_EQ(major, 0);
      continue;
    }
    ASSERT_TRUE(found);
    int first = list.GetSelectedCount();
    for (int i : c.winners) {
      const int at = list.FindSelected(kPrinters[i].name);
      ASSERT_GE(at, 0);
      first = std::min(first, at);
    }
    EXPECT_EQ(entry, first);
    EXPECT_EQ(driver, drivers.Find(kPrinters[c.winners[0]].driver));
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, c.minor);
  }
}

}  // namespace

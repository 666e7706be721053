// Lists of real Wine printers added by the test: the spooler's registry read directly, the
// spooler asked when that walk fails, and the selections over the list.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "common/enumprinters.h"
#include "common/globals.h"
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

}  // namespace

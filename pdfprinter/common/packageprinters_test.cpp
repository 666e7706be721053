// The package's printers on a real Wine printer (the PostScript driver with a file port): the
// driver-name test, print servers from UNC names, ports and the ServerPrinter value, and the
// publishing mark in the registry. The same source is built 8-bit and wide.
#include <gtest/gtest.h>
#include <tchar.h>
#include <windows.h>

#include <string>

#include "common/globals.h"
#include "common/packageprinters.h"
#include "common/process.h"
#include "common/registry.h"
#include "common/testdata/msgbox_recorder.h"
#include "tests/wine_printer.h"

namespace {

#ifdef UNICODE
const TCHAR kPrinter[] = TEXT("Quillforge Client Test W");
const char kPrinterA[] = "Quillforge Client Test W";
const char kPortFile[] = "/tmp/quillforge_client_w.ps";
#else
const TCHAR kPrinter[] = TEXT("Quillforge Client Test");
const char kPrinterA[] = "Quillforge Client Test";
const char kPortFile[] = "/tmp/quillforge_client.ps";
#endif

tstring T(const std::string& text) { return tstring(text.begin(), text.end()); }

class PackagePrintersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
    std::string error;
    ASSERT_TRUE(test::InstallWinePrinter(kPrinterA, test::WindowsPathOf(kPortFile), &error)) << error;
  }
  static void TearDownTestSuite() {
    test::RemoveWinePrinter(kPrinterA);
    FreeResourceDll();
  }
  void TearDown() override {
    TCHAR path[MAX_PATH];
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, GetPrinterKeyPath(kPrinter, path));
    CRegistryKey key;
    if (key.OpenWriteF(HKEY_CURRENT_USER, TEXT("%s\\PublishSettings"), QF_PRODUCT_KEY)) key.DeleteValue(kPrinter);
    _tcscpy(CommonGlobals.DriverName, saved_driver_.c_str());
  }
  tstring saved_driver_ = CommonGlobals.DriverName;
  MsgBoxRecorder boxes_;
};

TEST_F(PackagePrintersTest, ThePackagesDriverIsKnownByItsExactName) {
  const tstring driver = T(test::kWinePrinterDriver);
  tstring upper = driver;
  for (TCHAR& c : upper) c = static_cast<TCHAR>(_totupper(c));
  struct Case {
    tstring driver_name;
    const TCHAR* printer;
    int result;
  } cases[] = {
      {driver, kPrinter, 1},
      {upper, kPrinter, 0},
      {driver, TEXT("Quillforge No Such Printer"), 0},
      {driver, TEXT(""), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    _tcscpy(CommonGlobals.DriverName, c.driver_name.c_str());
    EXPECT_EQ(IsPackageDriverPrinter(c.printer), c.result);
  }
}

TEST_F(PackagePrintersTest, PrintServersComeFromTheNameTheValueOrNothing) {
  TCHAR server[MAX_PATH];
  TCHAR name[MAX_PATH];
  // A connection's own name.
  EXPECT_EQ(GetServerPrinterForClient(TEXT("\\\\printhost\\Labels"), server, MAX_PATH), TEXT('p'));
  EXPECT_EQ(tstring(server), tstring(TEXT("printhost")));
  EXPECT_EQ(GetServerPrinterName(TEXT("\\\\printhost\\Labels"), name, MAX_PATH), TEXT('\\'));
  EXPECT_EQ(tstring(name), tstring(TEXT("\\\\printhost\\Labels")));

  // A local printer with a file port and no value has none.
  EXPECT_EQ(GetServerPrinterForClient(kPrinter, server, MAX_PATH), 0);
  EXPECT_EQ(GetServerPrinterName(kPrinter, name, MAX_PATH), 0);

  struct Case {
    const TCHAR* value;
    const TCHAR* server;
    const TCHAR* name;
  } cases[] = {
      {TEXT("\\\\pdfserver\\Quillforge PDF"), TEXT("pdfserver"), TEXT("\\\\pdfserver\\Quillforge PDF")},
      {TEXT("pdfserver\\Quillforge PDF"), TEXT(""), TEXT("")},  // not a UNC name: not used
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPrinterKey key(kPrinter, 1, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.SetString(TEXT("ServerPrinter"), c.value));
    EXPECT_EQ(GetServerPrinterForClient(kPrinter, server, MAX_PATH), c.server[0]);
    EXPECT_EQ(tstring(server), tstring(c.server));
    EXPECT_EQ(GetServerPrinterName(kPrinter, name, MAX_PATH), c.name[0]);
    EXPECT_EQ(tstring(name), tstring(c.name));
  }
  // Texts that do not fit are cut.
  CPrinterKey key(kPrinter, 1, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.SetString(TEXT("ServerPrinter"), TEXT("\\\\pdfserver\\Quillforge PDF")));
  EXPECT_EQ(GetServerPrinterName(kPrinter, name, 6), TEXT('\\'));
  EXPECT_EQ(tstring(name), tstring(TEXT("\\\\pdf")));
  EXPECT_TRUE(boxes_.calls.empty());
}

TEST_F(PackagePrintersTest, PublishingMarksThePrintersSettings) {
  EXPECT_EQ(PublishPrinterSettings(kPrinter), 1);
  CRegistryKey key;
  ASSERT_TRUE(key.OpenReadF(HKEY_CURRENT_USER, TEXT("%s\\PublishSettings"), QF_PRODUCT_KEY));
  BYTE* data;
  DWORD type = 0;
  DWORD size = 0;
  ASSERT_TRUE(key.QueryValue(kPrinter, &data, &type, &size));
  EXPECT_EQ(type, DWORD{REG_DWORD});
  EXPECT_EQ(key.GetDword(kPrinter, 0), 1u);
  EXPECT_EQ(PublishPrinterSettings(TEXT("")), 0);
}

}  // namespace

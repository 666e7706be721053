// The package's printers on a real Wine printer (the PostScript driver with a file port): the
// driver-name test, print servers from UNC names, ports and the ServerPrinter value, and the
// publishing mark in the registry. The same source is built 8-bit and wide.
#include <gtest/gtest.h>
#include <tchar.h>
#include <windows.h>

#include <winspool.h>

#include <set>
#include <vector>
#include <cstring>
#include <string>

#include "common/devmode.h"
#include "common/devmode_store.h"
#include "common/globals.h"
#include "common/packagefind.h"
#include "common/packagefolders.h"
#include "common/packageprinters.h"
#include "common/printerdrivers.h"
#include "common/spooler_queries.h"
#include "common/registry_tree.h"
#include "common/system_names.h"
#include "common/registry.h"
#include "common/serverprobe.h"
#include "common/strconv.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/workerthread.h"
#include "qfx_ids.h"
#include "tests/wine_printer.h"

namespace {

#ifdef UNICODE
#define QF_TEXT_BUILD TEXT("W")
#else
#define QF_TEXT_BUILD TEXT("")
#endif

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

// Printers of the package's own test drivers: two on a driver that bears the package's driver
// name, one on a driver of another name whose driver file is of the package's kind, beside the
// fixture's printer on Wine's own driver.
class PackagePrinterListTest : public PackagePrintersTest {
 protected:
#ifdef UNICODE
#define QF_BUILD " W"
#else
#define QF_BUILD ""
#endif
  static constexpr const char* kDriverByName = "Quillforge Paket Test" QF_BUILD;
  static constexpr const char* kDriverByFile = "Quillforge Fremd Test" QF_BUILD;
  static constexpr const char* kDriverFile = "qfxgrafq.dll";
  struct Printer {
    const char* name;
    const char* driver;
  };
  static constexpr Printer kPrinters[] = {
      {"Quillforge Paket A" QF_BUILD, kDriverByName},
      {"Quillforge Paket B" QF_BUILD, kDriverByName},
      {"Quillforge Paket C" QF_BUILD, kDriverByFile},
  };
  static void SetUpTestSuite() {
    PackagePrintersTest::SetUpTestSuite();
    // Stand-in driver files: settings and capabilities come from Wine's PostScript driver with the
    // PPD of the fixture's printer.
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, folder, MAX_PATH);
    *std::strrchr(folder, '\\') = 0;
    const std::string stand_in = std::string(folder) + "\\qfdrv_none.dll";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string by_file = std::string(temp) + kDriverFile;
    ASSERT_TRUE(CopyFileA(stand_in.c_str(), by_file.c_str(), FALSE)) << GetLastError();
    std::string error;
    ASSERT_TRUE(test::InstallStandInDriver(kDriverByName, stand_in, &error)) << error;
    ASSERT_TRUE(test::InstallStandInDriver(kDriverByFile, by_file, &error)) << error;
    for (const Printer& p : kPrinters)
      ASSERT_TRUE(test::InstallStandInPrinter(p.name, p.driver, test::WindowsPathOf(kPortFile), &error)) << error;
  }
  static void TearDownTestSuite() {
    for (const Printer& p : kPrinters) test::RemoveWinePrinter(p.name);
    for (const char* driver : {kDriverByName, kDriverByFile})
      DeletePrinterDriverA(nullptr, const_cast<char*>("Windows NT x86"), const_cast<char*>(driver));
    PackagePrintersTest::TearDownTestSuite();
  }
  void SetUp() override {
    Use(kDriverByName, kDriverFile, "");
  }
  void TearDown() override {
    for (const Printer& p : kPrinters) {
      TCHAR path[MAX_PATH];
      DeleteRegistryTree(HKEY_LOCAL_MACHINE, GetPrinterKeyPath(T(p.name).c_str(), path));
    }
    SetServerQueryForTests(nullptr);
    _tcscpy(CommonGlobals.PrinterName, saved_printer_.c_str());
    CommonGlobals.DriverFile = saved_file_;
    PackagePrintersTest::TearDown();
  }
  // The package's driver name, driver file and default printer for a case.
  void Use(const char* driver, const char* file, const char* printer) {
    driver_name_ = T(driver);
    driver_file_ = T(file);
    _tcscpy(CommonGlobals.DriverName, driver_name_.c_str());
    CommonGlobals.DriverFile = driver_file_.c_str();
    _tcscpy(CommonGlobals.PrinterName, T(printer).c_str());
  }
  // The selected printers among this test's own (other tests may leave printers in the prefix).
  static std::set<tstring> Selected(CPackagePrinters& list) {
    std::set<tstring> names;
    for (int i = 0; const CEnumPrinters::Entry* e = list.GetSelectedEntry(i); ++i) names.insert(e->printer);
    return names;
  }
  static tstring Name(int i) { return T(kPrinters[i].name); }
  tstring saved_printer_ = CommonGlobals.PrinterName;
  const TCHAR* saved_file_ = CommonGlobals.DriverFile;
  tstring driver_name_;
  tstring driver_file_;
};

TEST_F(PackagePrinterListTest, ThePackagesPrintersAreKnownByDriverNameOrDriverFile) {
  struct Case {
    const char* driver;
    const char* file;
    std::set<int> printers;
  } const cases[] = {
      {kDriverByName, kDriverFile, {0, 1, 2}},
      {kDriverByName, "qfnone.dll", {0, 1}},
      {"quillforge paket test" QF_BUILD, "qfnone.dll", {0, 1}},  // the list's driver names ignore case
      {kDriverByFile, "qfnone.dll", {2}},
      {"Quillforge Kein Treiber", "QFXGRAFQ.DLL", {2}},
      {"Quillforge Kein Treiber", "qfnone.dll", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driver << " " << c.file);
    Use(c.driver, c.file, "");
    std::set<tstring> expected;
    for (int i : c.printers) expected.insert(Name(i));
    CPackagePrinters list;
    EXPECT_EQ(Selected(list), expected);
    EXPECT_EQ(CountPackagePrinters(), static_cast<int>(expected.size()));
    // The fixture's printer on Wine's driver is never one of them.
    EXPECT_EQ(list.FindSelected(kPrinter), -1);
  }
}

TEST_F(PackagePrinterListTest, ThePackagesDefaultPrinterComesFirst) {
  CEnumPrinters spooler(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kPrinters[i].name);
    Use(kDriverByName, kDriverFile, kPrinters[i].name);
    CPackagePrinters list;
    ASSERT_EQ(list.Enumerate(), 1);
    ASSERT_NE(list.GetSelectedEntry(0), nullptr);
    EXPECT_EQ(list.GetSelectedEntry(0)->printer, Name(i));
    // Exchanged with the first entry, the others keep their places.
    EXPECT_EQ(list.GetCount(), spooler.GetCount());
  }
  // A default printer that is not a package printer changes only the place of the entries.
  Use(kDriverByName, kDriverFile, kPrinterA);
  CPackagePrinters list;
  EXPECT_EQ(Selected(list), (std::set<tstring>{Name(0), Name(1), Name(2)}));
}

// Set once the checks have given up on the slow server: only then does it answer.
HANDLE g_slow_server_answers = nullptr;

// The slow server for one test: at its end it answers the queries that the checks left running,
// and they end.
struct SlowServer {
  SlowServer() { g_slow_server_answers = CreateEvent(nullptr, TRUE, FALSE, nullptr); }
  ~SlowServer() {
    SetEvent(g_slow_server_answers);
    WaitForPendingThreads();
    CloseHandle(g_slow_server_answers);
    g_slow_server_answers = nullptr;
  }
};

// The server check's network query: "fast" answers at once, "slow" only after the check has given
// up waiting for it. The test lengthens the check's wait to two seconds (the machine running the
// tests may be loaded).
DWORD WINAPI AnswerByName(NETRESOURCEA* resource, void*, DWORD*, char**) {
  const std::string name = resource->lpRemoteName ? resource->lpRemoteName : "";
  if (name == "\\\\quillforge-fast") return NO_ERROR;
  if (name == "\\\\quillforge-slow") {
    // Bounded, so that a test that never lets it answer still ends.
    WaitForSingleObject(g_slow_server_answers, 120000);
    return NO_ERROR;
  }
  return ERROR_BAD_NET_NAME;
}

TEST_F(PackagePrinterListTest, ClientPrintersGetTheirServerWhenItAnswers) {
  SlowServer slow;
  ASSERT_NE(g_slow_server_answers, nullptr);
  SetServerQueryForTests(AnswerByName, 2000);
  TCHAR computer[65];
  ASSERT_NE(GetComputerName(computer), 0);
  struct Case {
    tstring value;   // ServerPrinter of printer A
    tstring server;  // expected server, empty: none
  } const cases[] = {
      {TEXT("\\\\quillforge-fast\\Paket"), TEXT("quillforge-fast")},
      {TEXT("\\\\") + tstring(computer) + TEXT("\\Paket"), computer},  // this computer answers itself
      {TEXT("\\\\quillforge-slow\\Paket"), TEXT("")},  // too late
      {TEXT("\\\\quillforge-none\\Paket"), TEXT("")},
      {TEXT("quillforge-fast\\Paket"), TEXT("")},  // not a UNC name: not used
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    {
      CPrinterKey key(Name(0).c_str(), 1, HKEY_LOCAL_MACHINE);
      ASSERT_TRUE(key.SetString(TEXT("ServerPrinter"), c.value.c_str()));
    }
    CPackagePrinters list;
    const int at = list.FindSelected(Name(0).c_str());
    ASSERT_GE(at, 0);
    const CEnumPrinters::Entry* a = list.GetSelectedEntry(at);
    EXPECT_EQ(a->server, c.server);
    EXPECT_EQ(a->selected, c.server.empty() ? 1 : 2);
    const CEnumPrinters::Entry* b = list.GetSelectedEntry(list.FindSelected(Name(1).c_str()));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->server, tstring());
    EXPECT_EQ(b->selected, 1);

    CPackagePrinters servers;
    ASSERT_EQ(servers.EnumerateServerPrinters(), 1);
    const std::set<tstring> with_server = c.server.empty() ? std::set<tstring>{} : std::set<tstring>{Name(0)};
    EXPECT_EQ(Selected(servers), with_server);
    // A filled list is not changed.
    list.DeselectAll();
    EXPECT_EQ(list.EnumerateServerPrinters(), 1);
    EXPECT_EQ(list.GetSelectedCount(), 0);
  }
  EXPECT_TRUE(boxes_.calls.empty());
}

TEST_F(PackagePrinterListTest, TheDriverFileListTakesTheFilesOfThePackagesKind) {
  // Whatever the driver's name: only the file's kind counts.
  Use("Quillforge Kein Treiber", "qfnone.dll", "");
  CPackagePrinters list;
  ASSERT_EQ(list.EnumerateByDriverFile(), 1);
  const std::set<tstring> selected = Selected(list);
  EXPECT_EQ(selected.count(Name(2)), 1u);
  EXPECT_EQ(selected.count(Name(0)), 0u);
  EXPECT_EQ(selected.count(Name(1)), 0u);
  EXPECT_EQ(selected.count(kPrinter), 0u);
  list.SelectAll();
  EXPECT_EQ(list.EnumerateByDriverFile(), 1);
  EXPECT_EQ(list.GetSelectedCount(), list.GetCount());
}

TEST_F(PackagePrinterListTest, ThePrinterToUseIsTheGivenTheDefaultOrTheFirst) {
  struct Case {
    const char* driver;
    const char* file;
    const char* default_printer;
    tstring given;
    tstring result;
  } const cases[] = {
      {kDriverByName, kDriverFile, kPrinters[1].name, Name(0), Name(0)},
      {kDriverByName, kDriverFile, kPrinters[1].name, kPrinter, Name(1)},  // not the package's driver
      {kDriverByName, kDriverFile, kPrinters[0].name, Name(2), Name(0)},   // another driver's name
      {kDriverByName, kDriverFile, kPrinters[1].name, TEXT(""), Name(1)},
      // Only printer C is the package's: it is the first, whatever is given or the default.
      {kDriverByFile, "qfnone.dll", "Quillforge Entfernt", TEXT(""), Name(2)},
      {kDriverByFile, "qfnone.dll", kPrinters[0].name, Name(1), Name(2)},
      {"Quillforge Kein Treiber", "qfnone.dll", kPrinters[0].name, Name(0), TEXT("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driver << " / " << c.default_printer);
    Use(c.driver, c.file, c.default_printer);
    TCHAR out[MAX_PATH] = TEXT("old");
    EXPECT_EQ(ResolvePackagePrinterName(c.given.c_str(), out, MAX_PATH), c.result.empty() ? 0 : 1);
    EXPECT_EQ(tstring(out), c.result);
  }
  // Cut to size.
  Use(kDriverByName, kDriverFile, kPrinters[1].name);
  TCHAR out[6];
  EXPECT_EQ(ResolvePackagePrinterName(TEXT(""), out, 6), 1);
  EXPECT_EQ(tstring(out), tstring(TEXT("Quill")));
}

TEST_F(PackagePrinterListTest, PackagePrintersAreFoundByTheirPlace) {
  Use(kDriverByName, kDriverFile, kPrinters[2].name);
  TCHAR out[MAX_PATH];
  ASSERT_NE(FindPackagePrinter(0, out), 0);
  EXPECT_EQ(tstring(out), Name(2));
  std::set<tstring> found;
  const int count = CountPackagePrinters();
  for (int i = 0; i < count; ++i) {
    ASSERT_NE(FindPackagePrinter(i, out), 0);
    found.insert(out);
  }
  EXPECT_EQ(found, (std::set<tstring>{Name(0), Name(1), Name(2)}));
  EXPECT_EQ(FindPackagePrinter(count, out), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(FindPackagePrinter(-1, out), 0);
}

TEST_F(PackagePrinterListTest, APrinterIsThePackagesOnlyWhenItsDriverAnswersWithThePackagesText) {
  // Wine's PostScript driver answers the escape with its own text, also behind a driver file of
  // the package's kind; a driver file of another kind is not asked.
  for (const tstring& printer : {Name(0), Name(2), tstring(kPrinter)}) {
    SCOPED_TRACE(std::string(printer.begin(), printer.end()));
    EXPECT_EQ(IsPackagePrinter(printer.c_str(), nullptr), 0);
    HDC dc = CreateDC(nullptr, printer.c_str(), nullptr, nullptr);
    ASSERT_TRUE(dc);
    EXPECT_EQ(IsPackagePrinter(printer.c_str(), dc), 0);
    EXPECT_GT(GetDeviceCaps(dc, LOGPIXELSY), 0);  // the caller's DC is still there
    EXPECT_TRUE(DeleteDC(dc));
  }
  EXPECT_EQ(IsPackagePrinter(TEXT("Quillforge No Such Printer"), nullptr), 0);
}

TEST_F(PackagePrinterListTest, LocalPackagePrintersAndInstalledDriverVersions) {
  Use(kDriverByName, kDriverFile, "");
  EXPECT_EQ(HasLocalPackagePrinter(), 1);
  DWORD installed = 7, v2 = 7, v3 = 7;
  const DWORD flags = GetInstalledDriverVersions(&installed, &v2, &v3);
  EXPECT_EQ(flags, GetInstalledDriverFlags());
  EXPECT_EQ(flags & 8, 8u);  // the stand-in driver is a version-3 driver
  EXPECT_EQ(installed, flags & 1);
  EXPECT_EQ(v2, flags & 4);
  EXPECT_EQ(v3, 8u);
  Use("Quillforge No Such Driver", kDriverFile, "");
  EXPECT_EQ(GetInstalledDriverVersions(nullptr, nullptr, nullptr), 0u);
}

// The spooler's record of a printer: driver, port, print processor and data type.
std::vector<tstring> SpoolerRecord(const TCHAR* name) {
  HANDLE h = nullptr;
  if (!OpenPrinter(const_cast<TCHAR*>(name), &h, nullptr)) return {};
  DWORD needed = 0;
  GetPrinter(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  std::vector<tstring> record;
  if (GetPrinter(h, 2, buffer.data(), needed, &needed)) {
    const auto* info = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
    for (const TCHAR* t : {info->pDriverName, info->pPortName, info->pPrintProcessor, info->pDatatype})
      record.push_back(t ? t : TEXT(""));
  }
  ClosePrinter(h);
  return record;
}

TEST_F(PackagePrinterListTest, PrintersAreAddedOnThePackagesDriverUnlessTheyExist) {
  // A port the spooler lists: the package's monitor is not asked for.
  const tstring added = TEXT("Quillforge Added") QF_TEXT_BUILD, port = TEXT("FILE:");
  Use(kDriverByName, kDriverFile, "");
  // The added printer goes again however the test ends: the other tests count the package's printers.
  struct Remove {
    tstring name;
    ~Remove() {
      test::RemoveWinePrinter(std::string(name.begin(), name.end()));
      TCHAR path[MAX_PATH];
      DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(name.c_str(), path));
    }
  } remove{added};
  test::RemoveWinePrinter(std::string(added.begin(), added.end()));
  EXPECT_EQ(AddPrinterOrConnection(kPrinter, port.c_str(), DMPAPER_A4), 0);  // exists already
  EXPECT_EQ(AddPrinterOrConnection(added.c_str(), port.c_str(), 0x10000 | DMPAPER_A4), 1);
  EXPECT_EQ(SpoolerRecord(added.c_str()),
            (std::vector<tstring>{T(kDriverByName), port, TEXT("winprint"), TEXT("RAW")}));
  DriverDevMode block;
  LoadUserDriverDevMode(nullptr, added.c_str(), kLoadOnlyFound, &block);
  EXPECT_EQ(block.dm.dmFields, static_cast<DWORD>(DM_PAPERSIZE));  // the paper is the only setting
  EXPECT_EQ(block.dm.dmPaperSize, DMPAPER_A4);
  EXPECT_TRUE(boxes_.calls.empty());
  // A connection to a server that does not answer adds nothing, and sets no paper.
  const TCHAR* connection = TEXT("\\\\quillforge-no-server\\Quillforge");
  EXPECT_EQ(AddPrinterOrConnection(connection, port.c_str(), DMPAPER_A4), 0);
  CRegistryKey key;
  TCHAR path[MAX_PATH];
  EXPECT_FALSE(key.Open(KEY_READ, HKEY_CURRENT_USER, GetPrinterKeyPath(connection, path)));
  // A driver that is not installed: reported with the printer's name.
  Use("Quillforge No Such Driver", kDriverFile, "");
  const tstring other = TEXT("Quillforge Not Added") QF_TEXT_BUILD;
  EXPECT_EQ(AddPackagePrinter(other.c_str(), port.c_str()), 0);
  ASSERT_EQ(boxes_.calls.size(), 1u);
  EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_PRINTER_NOT_ADDED));
  EXPECT_EQ(boxes_.calls[0].inserts.at(0), other);
  EXPECT_FALSE(PrinterExists(other.c_str()));
}

TEST_F(PackagePrinterListTest, MarginsOfTheSourcePrinterBecomeTheTargetsSettings) {
  const tstring target = Name(0);
  TCHAR path[MAX_PATH];
  DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(target.c_str(), path));
  HDC dc = CreateDC(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_TRUE(dc);
  const int r = GetDeviceCaps(dc, LOGPIXELSY), ox = GetDeviceCaps(dc, PHYSICALOFFSETX),
            oy = GetDeviceCaps(dc, PHYSICALOFFSETY), pw = GetDeviceCaps(dc, PHYSICALWIDTH),
            ph = GetDeviceCaps(dc, PHYSICALHEIGHT), w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
  DeleteDC(dc);
  ASSERT_GT(r, 0);
  ASSERT_GT(ox, 0);  // Wine's PostScript printer has unprintable margins
  // The target's settings hold other margins.
  DriverDevMode block;
  LoadUserDriverDevMode(nullptr, target.c_str(), 0, &block);
  block.dm.dmFields = 0;
  block.priv.ValidFlags = kValidMarginLeft | kValidResolution;
  block.priv.MarginLeft = 0;
  block.priv.Resolution = 1200;
  SaveUserDriverDevMode(target.c_str(), &block);
  EXPECT_EQ(CopyPrinterMargins(target.c_str(), kPrinter, nullptr), 1);
  LoadUserDriverDevMode(nullptr, target.c_str(), kLoadOnlyFound, &block);
  EXPECT_EQ(block.priv.ValidFlags, 0x1Fu);
  EXPECT_EQ(block.priv.Resolution, r);
  EXPECT_EQ(block.priv.MarginLeft, ox * 1000 / r);
  EXPECT_EQ(block.priv.MarginTop, oy * 1000 / r);
  EXPECT_EQ(block.priv.MarginRight, (pw - ox - w) * 1000 / r);
  EXPECT_EQ(block.priv.MarginBottom, (ph - oy - h) * 1000 / r);
  CRegistryKey marks;
  ASSERT_TRUE(marks.OpenWriteF(HKEY_CURRENT_USER, TEXT("%s\\PublishSettings"), QF_PRODUCT_KEY));
  EXPECT_EQ(marks.GetDword(target.c_str(), 0), 1u);
  // The same margins again: nothing is saved or marked.
  marks.DeleteValue(target.c_str());
  EXPECT_EQ(CopyPrinterMargins(target.c_str(), kPrinter, nullptr), 1);
  EXPECT_FALSE(marks.ValueExists(target.c_str()));
  EXPECT_EQ(CopyPrinterMargins(target.c_str(), TEXT("Quillforge No Such Printer"), nullptr), 0);
  DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(target.c_str(), path));
}

// The port monitor under a test port name, so that the package's own stays untouched.
class PortMonitorTest : public PackagePrintersTest {
 protected:
  void SetUp() override {
    saved_port_ = CommonGlobals.PortName;
    saved_monitor_ = CommonGlobals.MonitorFile;
    saved_resources_ = CommonGlobals.ResourceFileName;
    _tcscpy(CommonGlobals.PortName, kPort);
  }
  void TearDown() override {
    DeleteMonitor(nullptr, const_cast<TCHAR*>(CommonGlobals.PrinterEnvironment), const_cast<TCHAR*>(kPort));
    for (const tstring& file : made_) DeleteFile(file.c_str());
    _tcscpy(CommonGlobals.PortName, saved_port_.c_str());
    CommonGlobals.MonitorFile = saved_monitor_;
    CommonGlobals.ResourceFileName = saved_resources_;
    PackagePrintersTest::TearDown();
  }
  static tstring SystemFile(const TCHAR* name) {
    TCHAR path[MAX_PATH];
    GetSystemDirectory(path, MAX_PATH);
    return tstring(path) + TEXT("\\") + name;
  }
  static constexpr const TCHAR* kPort = TEXT("QFXTEST") QF_TEXT_BUILD TEXT(":");
  tstring saved_port_;
  const TCHAR* saved_monitor_ = nullptr;
  const TCHAR* saved_resources_ = nullptr;
  std::vector<tstring> made_;
};

TEST_F(PortMonitorTest, AMonitorThatIsInstalledAlreadyCountsAsInstalled) {
  // Wine's own local port monitor stands in for the package's library.
  CommonGlobals.MonitorFile = TEXT("localspl.dll");
  EXPECT_EQ(InstallPortMonitor(), 1);
  EXPECT_EQ(InstallPortMonitor(), 1);
  EXPECT_TRUE(boxes_.calls.empty());
  // It is registered under the port's name.
  DWORD needed = 0, count = 0;
  EnumMonitors(nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> block(needed + 1);
  ASSERT_TRUE(EnumMonitors(nullptr, 1, block.data(), needed, &needed, &count));
  bool found = false;
  for (DWORD i = 0; i < count; ++i)
    found |= _tcscmp(reinterpret_cast<const MONITOR_INFO_1*>(block.data())[i].pName, kPort) == 0;
  EXPECT_TRUE(found);
}

TEST_F(PortMonitorTest, TheLibraryComesFromTheDriverFolderAndAFailureIsReported) {
  const TCHAR kLibrary[] = TEXT("qfmontest") QF_TEXT_BUILD TEXT(".dll");
  CommonGlobals.MonitorFile = kLibrary;
  CommonGlobals.ResourceFileName = TEXT("qfrestest") QF_TEXT_BUILD TEXT(".dll");
  TCHAR folder[MAX_PATH];
  GetModuleFileName(nullptr, folder, MAX_PATH);
  *_tcsrchr(folder, TEXT('\\')) = 0;
  TCHAR in_driver_folder[MAX_PATH];
  ASSERT_NE(GetDriverFilePath(kLibrary, in_driver_folder), 0);
  // A library without a monitor's entry: the spooler refuses it.
  ASSERT_TRUE(CopyFile((tstring(folder) + TEXT("\\qfdrv_none.dll")).c_str(), in_driver_folder, FALSE));
  made_.push_back(in_driver_folder);
  const tstring in_system = SystemFile(kLibrary);
  made_.push_back(in_system);
  ASSERT_FALSE(GetFileAttributes(in_system.c_str()) != INVALID_FILE_ATTRIBUTES);

  EXPECT_EQ(InstallPortMonitor(), 0);
  EXPECT_NE(GetFileAttributes(in_system.c_str()), INVALID_FILE_ATTRIBUTES);
  // The resource library is missing in both places: nothing is copied, and nothing said about it.
  EXPECT_EQ(GetFileAttributes(SystemFile(CommonGlobals.ResourceFileName).c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(boxes_.calls.size(), 1u);
  EXPECT_EQ(boxes_.calls[0].id, UINT{IDS_CALL_FAILED_APP});
  ASSERT_EQ(boxes_.calls[0].inserts.size(), 3u);
  EXPECT_EQ(boxes_.calls[0].inserts[0], tstring(TEXT("AddMonitor")));
  EXPECT_FALSE(boxes_.calls[0].inserts[1].empty());
  EXPECT_EQ(boxes_.calls[0].inserts[2], tstring(CommonGlobals.AppTitleFull));
}

TEST_F(PortMonitorTest, ALibraryNameIsAPlainNameInsideItsFolders) {
  // A name with a folder part is never copied anywhere, though the file it names is there.
  const TCHAR kOutside[] = TEXT("../qfmonout") QF_TEXT_BUILD TEXT(".dll");
  CommonGlobals.MonitorFile = kOutside;
  CommonGlobals.ResourceFileName = nullptr;
  TCHAR source[MAX_PATH];
  ASSERT_NE(GetDriverFilePath(kOutside, source), 0);
  ASSERT_TRUE(CopyFile(SystemFile(TEXT("kernel32.dll")).c_str(), source, FALSE));
  made_.push_back(source);
  const tstring target = SystemFile(kOutside);
  made_.push_back(target);
  EXPECT_EQ(InstallPortMonitor(), 0);
  EXPECT_EQ(GetFileAttributes(target.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

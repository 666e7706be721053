// The spooler's questions about the printer's life: installation gives the printer its data and
// the machine's log-on start of the dispatcher (and takes the users' own starts away, but only
// values that are exactly the package's), a user's connection adds a log-on start only where the
// machine has none, and every other event leaves the registry as it was.
#include "companions/printer_events.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <map>
#include <string>

#include "common/dispatcherclient.h"
#include "common/globals.h"
#include "common/installation.h"
#include "tests/wine_printer.h"

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The same name twice, narrow for the installing helper and wide for OpenPrinterW. The two must
// stay equal.
const char kPrinterA[] = "Quillforge Events Test";
const wchar_t kPrinter[] = L"Quillforge Events Test";

using Values = std::map<std::wstring, std::wstring>;

// Reads the registry through the plain Windows calls, so that the package's own registry classes
// are not checked against themselves. A missing key gives an empty map.
Values RunValues(HKEY root) {
  Values values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256], text[1024];
    // Set anew for each value, because RegEnumValueW overwrites the sizes with the lengths it
    // found.
    DWORD name_size = 256, text_size = sizeof text, type = 0;
    if (RegEnumValueW(key, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(text), &text_size) !=
        ERROR_SUCCESS)
      break;
    if (type == REG_SZ) values[name] = text;
  }
  RegCloseKey(key);
  return values;
}

// A failed assertion leaves only this helper. The calling test runs on, with the failure recorded.
void SetRunValue(HKEY root, const wchar_t* name, const std::wstring& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The size is in bytes and counts the terminating zero.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Builds the expected text with the same function that RemoveOwnRunValues uses for its comparison.
std::wstring Command(const wchar_t* source) {
  wchar_t line[MAX_PATH] = {};
  BuildDispatcherCommandLine(source, line);
  return line;
}

// The values of the root that start the dispatcher, by name.
Values DispatcherStarts(HKEY root) {
  Values starts;
  for (const auto& [name, text] : RunValues(root))
    if (text == Command(L"/source=HKLM") || text == Command(L"/source=HKCU")) starts[name] = text;
  return starts;
}

// These tests write to the real Run keys of the machine and the current user. The dispatcher's
// entries are therefore cleared both before and after each test, so that neither an earlier test
// nor an installed package affects the counts.
class PrinterEventsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must come first, as AppPathsExist builds its path from CommonGlobals.
    ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
    app_paths_before_ = AppPathsExist();
  }
  static void TearDownTestSuite() {
    // The shell's records of the dispatcher that installation wrote go again, unless they were there.
    if (!app_paths_before_) CQfInstallation::RemoveAppPaths(CommonGlobals.DispatcherFile);
    FreeResourceDll();
  }
  static bool AppPathsExist() {
    HKEY key = nullptr;
    const std::wstring path =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + std::wstring(CommonGlobals.DispatcherFile);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  void SetUp() override { ClearStarts(); }
  void TearDown() override {
    ClearStarts();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      // Deleted by its name. Most tests never write it, and a failed deletion is ignored.
      RegDeleteValueW(key, L"Other Program");
      RegCloseKey(key);
    }
  }
  static void ClearStarts() {
    CQfInstallation::RemoveRunEntries(HKEY_LOCAL_MACHINE, CommonGlobals.DispatcherFile);
    CQfInstallation::RemoveRunEntries(HKEY_CURRENT_USER, CommonGlobals.DispatcherFile);
  }
  // Remembers the state before the first test, so that the suite removes only records it caused
  // itself.
  static inline bool app_paths_before_ = false;
};

TEST_F(PrinterEventsTest, OtherEventsAndEntriesAnswerWithoutTouchingTheRegistry) {
  // Gives the user an entry to lose: an event that wrongly cleaned up would show in the comparison
  // below.
  SetRunValue(HKEY_CURRENT_USER, L"User Start", Command(L"/source=HKCU"));
  const Values machine = RunValues(HKEY_LOCAL_MACHINE), user = RunValues(HKEY_CURRENT_USER);
  wchar_t name[] = L"Quillforge Events Test";
  // The two bare numbers also have to end in the default branch.
  for (int event : {PRINTER_EVENT_DELETE_CONNECTION, PRINTER_EVENT_DELETE, PRINTER_EVENT_CACHE_REFRESH,
                    PRINTER_EVENT_CACHE_DELETE, PRINTER_EVENT_ATTRIBUTES_CHANGED, 0, 8})
    EXPECT_TRUE(DrvPrinterEvent(name, event, 0, 0)) << event;
  EXPECT_EQ(RunValues(HKEY_LOCAL_MACHINE), machine);
  EXPECT_EQ(RunValues(HKEY_CURRENT_USER), user);

  BYTE record[64] = {};
  BYTE untouched[64] = {};
  // The null pointers show that these calls do not touch their arguments.
  EXPECT_TRUE(DrvDriverEvent(1, 3, nullptr, 0));
  EXPECT_TRUE(DrvUpgradePrinter(1, nullptr));
  EXPECT_FALSE(DevQueryPrintEx(record));
  EXPECT_EQ(memcmp(record, untouched, sizeof record), 0);
  EXPECT_TRUE(QfPrinterProperties(nullptr, nullptr));
}

TEST_F(PrinterEventsTest, ServerNamesLeadToThePrinterItself) {
  struct Case {
    const wchar_t* name;
    const wchar_t* local;
  };
  // A server without a printer part stays whole, and only the first backslash after the server's
  // name divides, so the rest may contain another.
  for (const Case c : {Case{L"\\\\server\\PDF", L"PDF"}, Case{L"PDF", L"PDF"}, Case{L"\\\\server", L"\\\\server"},
                       Case{L"\\\\srv\\a\\b", L"a\\b"}})
    EXPECT_STREQ(LocalPrinterName(c.name), c.local) << c.name;
}

TEST_F(PrinterEventsTest, InstallationWritesThePrinterDataAndTheMachinesOnlyLogonStart) {
  std::string error;
  // A real printer is needed, since the data can be written only after OpenPrinterW succeeds.
  ASSERT_TRUE(test::InstallWinePrinter(kPrinterA, test::WindowsPathOf("/tmp/qf_events.ps"), &error)) << error;
  SetRunValue(HKEY_CURRENT_USER, L"User Start", Command(L"/source=HKCU"));
  // Another program's value that only mentions the dispatcher's file name is not ours.
  const std::wstring other = L"C:\\Tools\\watch.exe " + std::wstring(CommonGlobals.DispatcherFile);
  SetRunValue(HKEY_CURRENT_USER, L"Other Program", other);

  // The event names the printer through a server, while the data is read back below under the
  // local name. It arrives there only if the server part was removed.
  wchar_t name[] = L"\\\\server\\Quillforge Events Test";
  EXPECT_TRUE(DrvPrinterEvent(name, PRINTER_EVENT_INITIALIZE, 0, 0));

  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(kPrinter), &printer, nullptr));
  wchar_t library[64] = {};
  DWORD type = 0, needed = 0, paper = 0;
  wchar_t library_name[] = L"SPLUserModePrinterDriver", paper_name[] = L"DefaultPaperSize";
  EXPECT_EQ(GetPrinterDataW(printer, library_name, &type, reinterpret_cast<BYTE*>(library), sizeof library, &needed),
            DWORD{ERROR_SUCCESS});
  EXPECT_EQ(type, DWORD{REG_SZ});
  // Twelve characters and the zero make 13, at two bytes each.
  EXPECT_EQ(needed, 26u);  // "qfxuser2.dll" with its terminating zero
  EXPECT_STREQ(library, L"qfxuser2.dll");
  EXPECT_EQ(GetPrinterDataW(printer, paper_name, &type, reinterpret_cast<BYTE*>(&paper), sizeof paper, &needed),
            DWORD{ERROR_SUCCESS});
  EXPECT_EQ(type, DWORD{REG_DWORD});
  // Holds while the default paper is positive, because otherwise 1 is stored in its place.
  EXPECT_EQ(paper, static_cast<DWORD>(CommonGlobals.DefaultPaper));
  ClosePrinter(printer);

  const Values machine = DispatcherStarts(HKEY_LOCAL_MACHINE);
  // Asserted rather than expected, since begin() of an empty map must not be dereferenced on the
  // next line.
  ASSERT_EQ(machine.size(), 1u);
  EXPECT_EQ(machine.begin()->second, Command(L"/source=HKLM"));
  // The user's start set above is gone, while the other program's value below has survived the
  // same sweep.
  EXPECT_TRUE(DispatcherStarts(HKEY_CURRENT_USER).empty());
  EXPECT_EQ(RunValues(HKEY_CURRENT_USER)[L"Other Program"], other);

  // Both names of the dispatcher are known to the shell.
  for (const wchar_t* app : {L"qfxdis2a.exe", L"qfxdis2.exe"}) {
    const std::wstring path = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + std::wstring(app);
    wchar_t text[MAX_PATH] = {};
    DWORD size = sizeof text;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &size),
              ERROR_SUCCESS)
        << app;
    // Whichever name is asked for, the registered path leads to qfxdis2a.exe.
    EXPECT_NE(std::wstring(text).find(L"qfxdis2a.exe"), std::wstring::npos) << app;
  }
  test::RemoveWinePrinter(kPrinterA);
}

// No printer is installed here: a connection event only writes log-on entries and never opens the
// printer.
TEST_F(PrinterEventsTest, AConnectionAddsTheUsersLogonStartOnlyWhereTheMachineHasNone) {
  wchar_t name[] = L"Quillforge Events Test";
  struct Case {
    bool machine_starts;
    size_t user_starts;
  };
  for (const Case c : {Case{true, 0}, Case{false, 1}}) {
    // Cleared within the loop too, so that the machine's entry from the first case does not
    // suppress the user's in the second.
    ClearStarts();
    if (c.machine_starts) SetRunValue(HKEY_LOCAL_MACHINE, L"Machine Start", Command(L"/source=HKLM"));
    EXPECT_TRUE(DrvPrinterEvent(name, PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    const Values user = DispatcherStarts(HKEY_CURRENT_USER);
    // The size is checked first because the next lines read the first element.
    ASSERT_EQ(user.size(), c.user_starts) << c.machine_starts;
    if (c.user_starts) {
      EXPECT_EQ(user.begin()->second, Command(L"/source=HKCU"));
    }
  }
}

// The library as the spooler loads it: every entry point by its plain name.
TEST(InterfaceLibraryExports, NameEveryEntryPoint) {
  HMODULE library = LoadLibraryW(L"qfxint2.dll");
  ASSERT_NE(library, nullptr) << GetLastError();
  // PrinterProperties is looked up under its exported name, although the function is called
  // QfPrinterProperties in the code.
  for (const char* name : {"DrvDocumentEvent", "DrvDeviceCapabilities", "DrvConvertDevMode", "DrvDocumentProperties",
                           "DrvDriverEvent", "DrvPrinterEvent", "DrvUpgradePrinter", "DevQueryPrintEx",
                           "PrinterProperties"})
    EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
  FreeLibrary(library);
}

}  // namespace

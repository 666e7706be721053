// The library as the printer's configuration module: applications ask the spooler for the
// printer's settings and abilities (DocumentProperties, DeviceCapabilities, in both character
// sets) and the spooler hands the questions to this library, whose answers come back unchanged.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/devmode.h"
#include "common/packagefolders.h"
#include "common/globals.h"
#include "common/installation.h"
#include "common/registry.h"
#include "companions/capabilities.h"
#include "tests/wine_printer.h"

namespace {

// The narrow and wide spellings name the same printer, so they must change together. The wide ones
// are writable arrays because OpenPrinterW, DocumentPropertiesW and DRIVER_INFO_3W take non-const
// strings.
const char kPrinterA[] = "Quillforge Settings Module Test";
wchar_t kPrinter[] = L"Quillforge Settings Module Test";
wchar_t kDriver[] = L"Quillforge Settings Module Driver";

// Adding 1 to the position keeps the backslash: "C:\t\x.exe" gives "C:\t\" plus the file. Without
// a backslash npos + 1 wraps to 0 and the bare file name comes back.
std::wstring BesideThisProgram(const wchar_t* file) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.rfind(L'\\') + 1) + file;
}

class SpoolerRoundTrip : public ::testing::Test {
 protected:
  // Installs the driver with this library as its configuration file, then a printer on it. What
  // the machine already holds is noted before the first installation, since afterwards nothing
  // could tell the test's own traces from earlier ones.
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
    for (const wchar_t* file : {L"qfxint2.dll", L"qfxr232.dll"}) {
      wchar_t path[MAX_PATH];
      if (GetDriverFilePath(file, path)) files_before_.emplace_back(path, GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES);
    }
    {
      CRegistryKey key;
      app_paths_before_ = key.OpenReadF(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\%s",
                                        CommonGlobals.DispatcherFile) != 0;
    }
    // With null buffers of size 0 only the answer whether an entry exists is used.
    machine_start_before_ =
        CQfInstallation::FindRunEntry(HKEY_LOCAL_MACHINE, CommonGlobals.DispatcherFile, nullptr, 0, nullptr, 0) != 0;
    std::string error;
    // The generic printer description the stand-in driver uses is written by the first printer.
    ASSERT_TRUE(test::InstallWinePrinter(kPrinterA, test::WindowsPathOf("/tmp/qf_roundtrip.ps"), &error)) << error;
    test::RemoveWinePrinter(kPrinterA);
    wchar_t environment[] = L"Windows NT x86";
    // The result is ignored on purpose: on a clean machine there is no such driver, and after an
    // interrupted run its remains go before the new copy is added.
    DeletePrinterDriverExW(nullptr, environment, kDriver, DPD_DELETE_UNUSED_FILES, 0);
    const std::wstring config = BesideThisProgram(L"qfxint2.dll"), resources = BesideThisProgram(L"qfxr232.dll");
    // The list of dependent files is a sequence of null-terminated strings closed by an empty one,
    // hence the two nulls after the single entry.
    std::wstring dependents = resources + L'\0' + L'\0';
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::wstring ppd = std::wstring(windows) + L"\\temp\\varo_test.ppd";
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = kDriver;
    info.pEnvironment = environment;
    info.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
    info.pConfigFile = const_cast<wchar_t*>(config.c_str());
    info.pDataFile = ppd.data();
    info.pDependentFiles = dependents.data();
    // APD_COPY_FROM_DIRECTORY lets the entries be full paths, so the libraries are taken from
    // beside the test program and need not be in the driver folder first.
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info),
                                    APD_COPY_ALL_FILES | APD_COPY_FROM_DIRECTORY))
        << GetLastError();
    ASSERT_TRUE(test::InstallStandInPrinter(kPrinterA, "Quillforge Settings Module Driver",
                                            test::WindowsPathOf("/tmp/qf_roundtrip.ps"), &error))
        << error;
  }
  // The printer goes before its driver, because the spooler refuses to delete a driver that a
  // printer still uses. The driver is deleted with no flags, which leaves its files in place for
  // the loop below.
  static void TearDownTestSuite() {
    test::RemoveWinePrinter(kPrinterA);
    wchar_t environment[] = L"Windows NT x86";
    DeletePrinterDriverExW(nullptr, environment, kDriver, 0, 0);
    // Installing the printer ran the library's installation event: the records it wrote, and the
    // files the driver brought into the driver folder, go again unless they were there before.
    for (const auto& [path, was_there] : files_before_)
      if (!was_there) DeleteFileW(path.c_str());
    if (!app_paths_before_) CQfInstallation::RemoveAppPaths(CommonGlobals.DispatcherFile);
    if (!machine_start_before_) CQfInstallation::RemoveRunEntries(HKEY_LOCAL_MACHINE, CommonGlobals.DispatcherFile);
    FreeResourceDll();
  }
  // Each path is paired with whether the file existed before set-up. The state is static because
  // the suite's set-up and tear-down run without a test object.
  static inline std::vector<std::pair<std::wstring, bool>> files_before_;
  static inline bool app_paths_before_ = false;
  static inline bool machine_start_before_ = false;
};

// A caller's choice goes in and the printer's whole settings block comes out, in either character
// set: the spooler's answer is byte for byte the library's own.
TEST_F(SpoolerRoundTrip, DocumentPropertiesComeFromTheLibrary) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
  // Mode 0 without buffers asks for the size needed: 220 bytes of DEVMODEW plus 620 private bytes
  // make 840. In the 8-bit form the device and form names, 32 characters each, lose one byte per
  // character, so 156 + 620 = 776.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, kPrinter, nullptr, nullptr, 0), 840);
  // The 8-bit public part is 64 bytes shorter; the private part is the same.
  EXPECT_EQ(DocumentPropertiesA(nullptr, printer, const_cast<char*>(kPrinterA), nullptr, nullptr, 0), 776);

  DriverDevMode choice;
  InitDriverDevMode(kPrinter, &choice);
  // Plain assignment, so these two fields are the only ones the caller claims to have set.
  choice.dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  choice.dm.dmPaperSize = DMPAPER_A3;
  choice.dm.dmOrientation = DMORIENT_LANDSCAPE;
  // The library is called directly here; its block is the reference for both spooler answers
  // below.
  DriverDevMode own{};
  ASSERT_EQ(DrvDocumentProperties(nullptr, printer, kPrinter, &own.dm, &choice.dm, DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(own.dm.dmPaperSize, DMPAPER_A3);
  EXPECT_EQ(own.dm.dmOrientation, DMORIENT_LANDSCAPE);

  // The buffer is larger than the answer and filled with 0xEE, so the first byte behind the block
  // shows whether anything was written past its end.
  std::vector<BYTE> wide(1024, 0xEE);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, kPrinter, reinterpret_cast<DEVMODEW*>(wide.data()), &choice.dm,
                                DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(std::memcmp(wide.data(), &own, sizeof own), 0);
  EXPECT_EQ(wide[sizeof own], 0xEE);

    // The 8-bit input starts as the printer's current settings, fetched in the size found above,
    // and then gets the same two changes. The fields are OR-ed in so that those already marked
    // stay valid.
    std::vector<BYTE> narrow_in(776);
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer, const_cast<char*>(kPrinterA),
                                reinterpret_cast<DEVMODEA*>(narrow_in.data()), nullptr, DM_OUT_BUFFER),
            IDOK);
  reinterpret_cast<DEVMODEA*>(narrow_in.data())->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
  reinterpret_cast<DEVMODEA*>(narrow_in.data())->dmPaperSize = DMPAPER_A3;
  reinterpret_cast<DEVMODEA*>(narrow_in.data())->dmOrientation = DMORIENT_LANDSCAPE;
  std::vector<BYTE> narrow(1024, 0xEE);
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer, const_cast<char*>(kPrinterA),
                                reinterpret_cast<DEVMODEA*>(narrow.data()),
                                reinterpret_cast<DEVMODEA*>(narrow_in.data()), DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  const auto* out_a = reinterpret_cast<const DEVMODEA*>(narrow.data());
  EXPECT_EQ(out_a->dmSize, sizeof(DEVMODEA));
  EXPECT_EQ(out_a->dmDriverExtra, 620);
  EXPECT_EQ(out_a->dmPaperSize, DMPAPER_A3);
  EXPECT_EQ(out_a->dmOrientation, DMORIENT_LANDSCAPE);
  // The private part starts behind the public one in each form, at 156 here and at 220 in the
  // library's own block, and must match although the public parts differ in layout.
  EXPECT_EQ(std::memcmp(narrow.data() + sizeof(DEVMODEA), reinterpret_cast<const BYTE*>(&own) + sizeof(DEVMODEW), 620),
            0);
  ClosePrinter(printer);
}

// Applications' questions about papers, bins, resolutions and copies get the library's answers.
TEST_F(SpoolerRoundTrip, DeviceCapabilitiesComeFromTheLibrary) {
  struct Case {
    WORD capability;
    // Bytes per list entry: 2 for a WORD, 8 for a pair of LONGs, 0 when the answer is just a
    // number and no list is fetched.
    size_t item_bytes;
  };
  for (const Case c : {Case{DC_PAPERS, 2}, Case{DC_PAPERSIZE, 8}, Case{DC_BINS, 2}, Case{DC_ENUMRESOLUTIONS, 8},
                       Case{DC_COPIES, 0}, Case{DC_EXTRA, 0}, Case{DC_ORIENTATION, 0}}) {
    // Without an output buffer the answer is the count of entries, or the value itself for
    // capabilities that have no list.
    const DWORD own = DrvDeviceCapabilities(nullptr, kPrinter, c.capability, nullptr, nullptr);
    EXPECT_EQ(DeviceCapabilitiesW(kPrinter, L"QFX2:", c.capability, nullptr, nullptr), static_cast<int>(own))
        << c.capability;
    EXPECT_EQ(DeviceCapabilitiesA(kPrinterA, "QFX2:", c.capability, nullptr, nullptr), static_cast<int>(own))
        << c.capability;
    if (!c.item_bytes) continue;
    // The count sizes both buffers: 10 paper sizes of 8 bytes would need 80. The lists are
    // compared through the wide call only.
    std::vector<BYTE> expected(own * c.item_bytes), answered(own * c.item_bytes);
    DrvDeviceCapabilities(nullptr, kPrinter, c.capability, expected.data(), nullptr);
    DeviceCapabilitiesW(kPrinter, L"QFX2:", c.capability, reinterpret_cast<wchar_t*>(answered.data()), nullptr);
    EXPECT_EQ(answered, expected) << c.capability;
  }
}

}  // namespace

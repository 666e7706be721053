// Start-up of a module: finding, loading and version-checking the resource library, the
// application strings with their registry overrides, and the values read from the texts.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "classlib/classlib.h"
#include "common/fileversion.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/objectnames.h"
#include "common/papers.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

namespace {

// The folder of the test program with its final backslash; the probe modules and resource
// libraries are expected there and in folders below it.
std::string BinFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.find_last_of('\\') + 1);
}

// Lists the files that CopyToTempFile would leave behind for a library: prefix qfx and the
// extension of the source. Comparing the list before and after a start shows whether a copy
// remained.
std::vector<std::string> TempCopies() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((std::string(temp) + "qfx*.dll").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    // FindFirstFile has already delivered the first entry, so it is stored before the next one is
    // asked for.
    do names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  return names;
}

// A missing key or value is passed over, so this can be called for values that were never written.
void DeleteProductValue(HKEY root, const char* name) {
  HKEY key;
  if (RegOpenKeyExA(root, "Software\\Tavrin Software\\Quillforge2", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, name);
    RegCloseKey(key);
  }
}

// Product key values written for one test and removed afterwards (and before, after a run that
// was cut short).
class ProductValues {
 public:
  // Each name a test writes through this class must also stand in this list, or a value left by an
  // interrupted run would change the results of later tests.
  ProductValues() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
      for (const char* name : {"AppTitle", "UrlHome", "AppDir", "Compatibility", "Silent"})
        DeleteProductValue(root, name);
  }
  // Only the values are removed; the product key itself stays.
  ~ProductValues() {
    for (auto& [root, name] : written_) DeleteProductValue(root, name.c_str());
  }
  // A failed ASSERT_EQ leaves only this method, not the calling test. The length includes the
  // terminator, as REG_SZ expects.
  void String(HKEY root, const char* name, const char* value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, "Software\\Tavrin Software\\Quillforge2", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
    RegCloseKey(key);
    written_.push_back({root, name});
  }
  // Each written value is noted with its root, because the same name may be set for both machine
  // and user, as Compatibility is.
  void Dword(HKEY root, const char* name, DWORD value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, "Software\\Tavrin Software\\Quillforge2", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
    written_.push_back({root, name});
  }

 private:
  std::vector<std::pair<HKEY, std::string>> written_;
};

// A module of the package in a folder of its own, with or without a resource library beside it.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The constructor does the cleaning; nothing is written through this object, so its destructor
    // has nothing to remove.
    ProductValues clean;
    // Must come before the record is replaced, or the handle of a library still loaded would be
    // lost.
    FreeResourceDll();
    CommonGlobals = CommonGlobalsRecord{};
    // Reports go to the message box path, where MsgBoxRecorder can see them, whatever window
    // station the tests run on.
    SetProcessHasUserForTests(1);
  }
  void TearDown() override {
    // If the module served as its own resource module, this only clears the field, so the single
    // FreeLibrary below matches the single LoadLibrary in Place.
    FreeResourceDll();
    if (module_) FreeLibrary(module_);
    CommonGlobals = CommonGlobalsRecord{};
    // A negative value hands the question back to Windows.
    SetProcessHasUserForTests(-1);
  }
  // Places the test module (own texts or not) and optionally a resource library ("" or "next\\").
  HMODULE Place(bool own_text, const char* library_folder) {
    // Null for library_folder leaves the module without a library beside it. The checks are EXPECT
    // rather than ASSERT because the method returns a value.
    const std::string bin = BinFolder();
    module_path_ = folder_.path() + "\\probe.dll";
    EXPECT_TRUE(CopyFileA((bin + (own_text ? "probe\\own\\probe.dll" : "probe\\plain\\probe.dll")).c_str(),
                          module_path_.c_str(), FALSE));
    if (library_folder != nullptr) {
      EXPECT_TRUE(CopyFileA((bin + library_folder + "qfxr232.dll").c_str(),
                            (folder_.path() + "\\qfxr232.dll").c_str(), FALSE));
    }
    // Loaded by its full path, so the module's file name leads FindResourceDll to this test's
    // folder and not to the one with the built files.
    module_ = LoadLibraryA(module_path_.c_str());
    EXPECT_NE(module_, nullptr);
    return module_;
  }

  test::TempFolder folder_;
  std::string module_path_;
  // Stays null if a test loads no module; TearDown checks for that.
  HMODULE module_ = nullptr;
};

TEST_F(StartUp, LoadsAMatchingLibraryBesideTheModule) {
  MsgBoxRecorder boxes;
  ASSERT_EQ(InitCommonLibrary(Place(false, "")), 1);
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_NE(CommonGlobals.ResourceModule, nullptr);
  // The texts come from the separate library, not from the module acting as its own source.
  EXPECT_NE(CommonGlobals.ResourceModule, module_);
  EXPECT_STREQ(CommonGlobals.AppTitleFull, "Quillforge PDF Printer");
  EXPECT_STREQ(CommonGlobals.DispatcherTitle, "Quillforge Dispatcher");
  EXPECT_STREQ(CommonGlobals.DispatcherTitleVersion, "Quillforge Dispatcher v2");
  EXPECT_STREQ(CommonGlobals.JobsFolderName, "Quillforge Jobs");
  // 9 and 558 can only come from the library's texts; without them the values would be 1 and 0.
  EXPECT_EQ(CommonGlobals.DefaultPaper, 9);
  EXPECT_EQ(CommonGlobals.ProductNumber, 558);
  EXPECT_STREQ(CommonGlobals.UrlHomeHost, "www.tavrin-software.example/quillforge");
  EXPECT_STREQ(CommonGlobals.DispatcherPipeBase, "\\\\.\\pipe\\QFX2_Dispatcher");
  EXPECT_STREQ(CommonGlobals.PrinterEnvironment, "Windows NT x86");
  EXPECT_STREQ(CommonGlobals.DriverFile, "qfxgraf2.dll");
  EXPECT_STREQ(CommonGlobals.MonitorFile, "qfxmon2.dll");
  // The class library's own resource loads read the same library.
  CString title;
  EXPECT_TRUE(title.LoadString(IDS_APP_TITLE));
  EXPECT_STREQ(title, "Quillforge");
}

// Nothing lies beside the module, so the search goes on to the driver folder.
TEST_F(StartUp, FindsTheLibraryInThePrinterDriverFolder) {
  char driver_dir[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(driver_dir), MAX_PATH, &needed));
  const std::string target = std::string(driver_dir) + "\\qfxr232.dll";
  ASSERT_TRUE(CopyFileA((BinFolder() + "qfxr232.dll").c_str(), target.c_str(), FALSE));
  EXPECT_EQ(InitCommonLibrary(Place(false, nullptr)), 1);
  // A mapped file cannot be deleted, so the library is given back first. A copy left in the driver
  // folder would be found by the tests that expect no library at all.
  FreeResourceDll();
  DeleteFileA(target.c_str());
}

TEST_F(StartUp, WithoutLibraryOrOwnTextTheModuleDoesNotStart) {
  MsgBoxRecorder boxes;
  EXPECT_EQ(InitCommonLibrary(Place(false, nullptr)), 0);
  // One box only: a library that is not found fails at once, and the second attempt is kept for
  // version mismatches.
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "Could not find resource DLL qfxr232.dll.");
  EXPECT_EQ(boxes.calls[0].type, UINT(MB_SETFOREGROUND | MB_ICONERROR));
  EXPECT_EQ(CommonGlobals.ResourceModule, nullptr);
  // The emptied name keeps later calls from searching and reporting again.
  EXPECT_STREQ(CommonGlobals.ResourceFileName, "");
}

// The same failure as in the test before, but the text goes to the debugger output instead of a
// message box.
TEST_F(StartUp, WithoutUserTheStartUpReportsShowNothing) {
  SetProcessHasUserForTests(0);
  MsgBoxRecorder boxes;
  EXPECT_EQ(InitCommonLibrary(Place(false, nullptr)), 0);
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(StartUp, AModuleWithItsOwnTextsStartsWithoutLibrary) {
  MsgBoxRecorder boxes;
  ASSERT_EQ(InitCommonLibrary(Place(true, nullptr)), 1);
  EXPECT_EQ(boxes.calls.size(), 1u);  // the library was still missed
  EXPECT_EQ(CommonGlobals.ResourceModule, module_);
  // Texts the module lacks leave the built-in defaults.
  EXPECT_STREQ(CommonGlobals.AppTitle, "Quillforge");
  EXPECT_STREQ(CommonGlobals.DispatcherTitle, "Quillforge Dispatcher");
  // The missing text parses as 0, which becomes paper 1, while the product number keeps its 0.
  EXPECT_EQ(CommonGlobals.DefaultPaper, 1);
  EXPECT_EQ(CommonGlobals.ProductNumber, 0);
  EXPECT_STREQ(CommonGlobals.UrlHome, "");
}

// The module is version 2.46 and the library in next is 2.47. The first attempt asks for a retry
// without a report and the second, through a copy, reports, so exactly one box appears. The
// message names the module's path, not the library's.
TEST_F(StartUp, AMismatchingLibraryIsTriedThroughACopyAndThenRefused) {
  const std::vector<std::string> before = TempCopies();
  MsgBoxRecorder boxes;
  EXPECT_EQ(InitCommonLibrary(Place(false, "next\\")), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "Resource mismatch in file " + module_path_ +
                                     ": expected 2.46, got 2.47.\n\nPlease restart your computer.  If this problem "
                                     "persists, you should reinstall Quillforge.");
  EXPECT_EQ(TempCopies(), before);  // the temporary copy is gone
  EXPECT_EQ(CommonGlobals.ResourceModule, nullptr);
}

TEST_F(StartUp, TheInterfaceLibraryGoesOnDuringAnInstallation) {
  // A window of the setup's progress class says that files are being replaced right now.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QFX2SetupProgressWndClass";
  RegisterClassA(&wc);
  HWND setup = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(setup, nullptr);
  const std::string bin = BinFolder();
  // The exception holds only for a module with the interface library's file name, so the probe is
  // placed under that name here instead of through Place, which always calls it probe.dll.
  module_path_ = folder_.path() + "\\qfxint2.dll";
  ASSERT_TRUE(CopyFileA((bin + "probe\\plain\\probe.dll").c_str(), module_path_.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((bin + "next\\qfxr232.dll").c_str(), (folder_.path() + "\\qfxr232.dll").c_str(), FALSE));
  module_ = LoadLibraryA(module_path_.c_str());
  MsgBoxRecorder boxes;
  EXPECT_EQ(InitCommonLibrary(module_), 1);
  EXPECT_TRUE(boxes.calls.empty());
  // With the window left open, later tests in this process could still look like an installation.
  DestroyWindow(setup);
}

TEST_F(StartUp, ProductKeyValuesWinAndCombine) {
  // Declared before the first assertion, so its destructor removes the values even when the test
  // stops early. Writing them needs rights on HKEY_LOCAL_MACHINE.
  ProductValues values;
  values.String(HKEY_LOCAL_MACHINE, "AppTitle", "Acme PDF");
  values.String(HKEY_LOCAL_MACHINE, "UrlHome", "HTTP://acme.example");
  values.String(HKEY_LOCAL_MACHINE, "AppDir", "C:\\Acme");
  values.Dword(HKEY_LOCAL_MACHINE, "Compatibility", 1);
  values.Dword(HKEY_CURRENT_USER, "Compatibility", 4);
  values.Dword(HKEY_CURRENT_USER, "Silent", 1);
  MsgBoxRecorder boxes;
  ASSERT_EQ(InitCommonLibrary(Place(true, nullptr)), 1);
  EXPECT_STREQ(CommonGlobals.AppTitle, "Acme PDF");
  // The title from the registry also reaches texts built from it: "Acme PDF" and " Dispatcher" are
  // joined.
  EXPECT_STREQ(CommonGlobals.DispatcherTitle, "Acme PDF Dispatcher");
  EXPECT_STREQ(CommonGlobals.UrlHomeHost, "HTTP://acme.example");  // the scheme is matched in lower case only
  EXPECT_STREQ(CommonGlobals.AppDir, "C:\\Acme");
  // Machine 1 and user 4 combine to 5; Silent is set for the user alone and still counts.
  EXPECT_EQ(CommonGlobals.Compatibility, 5u);
  EXPECT_EQ(CommonGlobals.Silent, 1u);
}

TEST_F(StartUp, NamesTheKernelObjectsAndLoadsTheUsersPapers) {
  HKEY paper = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tavrin Software\\Quillforge2\\CustomPapers\\Start Label", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &paper, nullptr),
            ERROR_SUCCESS);
  const DWORD width = 40000;
  RegSetValueExA(paper, "Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), sizeof(width));
  MsgBoxRecorder boxes;
  ASSERT_EQ(InitCommonLibrary(Place(false, "")), 1);
  // Wine answers as Windows XP: the namespaces are there.
  const struct {
    const char* name;
    const char* expected;
  } names[] = {
      {CommonGlobals.Names.DispWndClass, "QFX2_DispWndClass"},
      {CommonGlobals.Names.SetupProgressWndClass, "QFX2SetupProgressWndClass"},
      {CommonGlobals.Names.DispShrMemGlobalCount, "QFX2DispShrMemGlobalCount"},
      {CommonGlobals.Names.DispMtxGlobalCount, "Global\\QFX2DispMtxGlobalCount"},
      {CommonGlobals.Names.DispEvtGlobalLastExit, "Global\\QFX2DispEvtGlobalLastExit"},
      {CommonGlobals.Names.DispMtxGlobalHouse, "Global\\QFX2DispMtxGlobalHouse"},
      {CommonGlobals.Names.DispMtxLocalHouse, "Local\\QFX2DispMtxLocalHouse"},
      {CommonGlobals.Names.DispMtxLocalDisp, "Local\\QFX2DispMtxLocalDisp"},
      {CommonGlobals.Names.DispEvtGlobalKill, "Global\\QFX2DispEvtGlobalKill"},
      {CommonGlobals.Names.DispEvtLocalKill, "Global\\QFX2DispEvtLocalKill"},
  };
  // DispEvtLocalKill carries the Global prefix in spite of its name, unlike the two Local mutexes.
  for (const auto& n : names) EXPECT_STREQ(n.name, n.expected);
  // Before Windows 2000 no name has a namespace; a name is cut to its room.
  CommonGlobals.OsVersionGlobals.KindNt = 1;
  char text[16];
  MakeGlobalObjectName("DispMtxGlobalCount", text, 16);
  // The room of 16 includes the terminator, so 15 characters remain. In the next case the prefix
  // takes 6 of them and leaves 9 for the name itself.
  EXPECT_STREQ(text, "QFX2DispMtxGlob");
  CommonGlobals.OsVersionGlobals.KindNt = 3;
  MakeLocalObjectName("DispMtxLocalDisp", text, 16);
  EXPECT_STREQ(text, "Local\\QFX2DispM");
  MakeObjectName("X", text, 3);
  EXPECT_STREQ(text, "QF");

  // The user's paper got an id in memory, and none was written back.
  const PaperEntry* e = CustomPapers().FindByName("start label");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, 300);
  EXPECT_EQ(e->width, 40000u);
  // The query must fail: InitCommonLibrary loads the papers with 0, so the id 300 exists in memory
  // only.
  EXPECT_NE(RegQueryValueExA(paper, "ID", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(paper);
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tavrin Software\\Quillforge2\\CustomPapers\\Start Label");
  // The paper list is shared by the whole process and is not part of the record that TearDown
  // resets.
  CustomPapers().Clear();
}

TEST(ResourceLibrary, HoldsEveryTextTheCodeNames) {
  HMODULE library = LoadLibraryExA((BinFolder() + "qfxr232.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(library, nullptr);
  // Goes through the shared id list, so an id added there without a text in the library fails
  // here, and the output names it.
  for (unsigned id : kQfTextIds) {
    char text[256];
    EXPECT_GT(LoadStringA(library, id, text, sizeof text), 0) << id;
  }
  char caption[80];
  ASSERT_GT(LoadStringA(library, IDS_DETAILS_BUTTON, caption, sizeof caption), 0);
  EXPECT_LT(strlen(caption), 80u);
  for (int icon : {IDI_QF_11, IDI_QF_14, IDI_QF_15, IDI_QF_16, IDI_QF_18, IDI_QF_19})
    EXPECT_NE(FindResourceA(library, MAKEINTRESOURCEA(icon), MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */), nullptr) << icon;
  EXPECT_NE(FindResourceA(library, MAKEINTRESOURCEA(IDD_QF_PROMPT), MAKEINTRESOURCEA(5) /* RT_DIALOG */), nullptr);
  int major = 0, minor = 0;
  DWORD file_version = 0;
  EXPECT_EQ(GetFileVersionStrings((BinFolder() + "qfxr232.dll").c_str(), &major, &minor, &file_version), 1);
  EXPECT_EQ(major, 2);
  // The same 2.46 that the mismatch test expects of the probe module; library, module and both
  // tests have to change together.
  EXPECT_EQ(minor, 46);
  // The major number sits in the high word and the minor in the low one: 2 * 65536 + 46 = 131118.
  EXPECT_EQ(file_version, (2u << 16) | 46u);
  FreeLibrary(library);
}

TEST(ResourceLibrary, VersionReadsFailQuietly) {
  // Started at 7 so that the zeros below prove the function writes both numbers even when the file
  // does not exist.
  int major = 7, minor = 7;
  EXPECT_EQ(GetFileVersionStrings("C:\\no\\such\\file.dll", &major, &minor, nullptr), 0);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
}

}  // namespace

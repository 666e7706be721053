// The settings block in the registry and a job's settings put together from the real spooler's
// DEVMODEs of a real Wine printer, the user's registry values, an application's DEVMODE and the
// printer key's override values. The same source is built 8-bit and wide.
#include <gtest/gtest.h>
#include <tchar.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "common/devmode.h"
#include "common/devmode_convert.h"
#include "common/devmode_store.h"
#include "common/globals.h"
#include "common/papers.h"
#include "common/printer.h"
#include "common/registry.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/testdata/printer_key.h"
#include "tests/wine_printer.h"

namespace {

// The same name in both character forms: the code under test takes TCHAR, the Wine printer helpers
// take 8-bit text.
const TCHAR kPrinter[] = TEXT("Quillforge Store Test");
const char kPrinterA[] = "Quillforge Store Test";

// Each test starts and ends without the printer's registry key, so values left by an earlier or
// aborted run cannot pass for stored settings.
class DevModeStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  void SetUp() override { ClearPrinterKey(); }
  void TearDown() override { ClearPrinterKey(); }
  static void ClearPrinterKey() { DeletePrinterKey(kPrinter); }
  // Opens the user's level or, with `overrides`, the printer's key itself, creating it if needed.
  // It returns the key it was given, so a first value can be written in the same expression.
  static CRegistryKey& DataKey(CRegistryKey& key, bool overrides = false) {
    TCHAR path[MAX_PATH];
    GetPrinterKeyPath(kPrinter, path);
    if (!overrides) _tcscat(path, TEXT("\\PrinterDriverData"));
    key.Create(HKEY_CURRENT_USER, path);
    return key;
  }
  MsgBoxRecorder boxes_;  // a box would wait for a click
};

// The field is made of bytes in the 8-bit build and of wide characters in the other; the cast lets
// one comparison serve both.
const TCHAR* FormName(const DEVMODE& dm) { return reinterpret_cast<const TCHAR*>(dm.dmFormName); }

// The first load has a single stored value and takes only what is found; the second runs over the
// defaults with values at and beyond the limits of their fields.
TEST_F(DevModeStoreTest, ValuesAreReadOnlyWhenTheyFitTheirFields) {
  {
    CRegistryKey key;
    DataKey(key).SetDword(TEXT("Resolution"), 600);
  }
  DriverDevMode block;
  LoadDriverDevModeFromRegistry(HKEY_CURRENT_USER, kPrinter, kLoadOnlyFound, &block);
  // Exact masks: one stored "Resolution" sets two public bits and one private bit, and no default
  // may leave a bit behind.
  EXPECT_EQ(block.dm.dmFields, DWORD{DM_YRESOLUTION | DM_PRINTQUALITY});
  EXPECT_EQ(block.priv.ValidFlags, DWORD{kValidResolution});
  EXPECT_EQ(block.dm.dmYResolution, 600);
  EXPECT_EQ(block.dm.dmPrintQuality, 600);
  EXPECT_EQ(block.priv.Resolution, 600);
  // The default value is still there although its bit is clear.
  EXPECT_EQ(block.priv.MarginLeft, 250);

  CRegistryKey key;
  DataKey(key);
  const TCHAR long_name[] = TEXT("A paper name of thirty-two chars");  // 32 characters: no room for the NUL
  key.SetString(TEXT("PaperName"), long_name);
  key.SetString(TEXT("DefaultFont"), TEXT("Courier New"));
  const BYTE five[5] = {1, 0, 0, 0, 9};
  key.SetBinary(TEXT("MarginTop"), five, 5);   // longer than a number
  const BYTE two[2] = {0x2C, 0x01};
  key.SetBinary(TEXT("MarginLeft"), two, 2);   // the first bytes of a number, whatever its type
  key.SetDword(TEXT("BitDepth"), 0x10018);      // all 32 bits
  key.SetDword(TEXT("Compression"), 0x10019);   // 16-bit fields keep the low 16 bits
  // 259 characters and the NUL fill the 260-byte field exactly; the next value is one character
  // longer and must be refused.
  std::string exec(259, 'e');
  std::basic_string<TCHAR> exec_t(exec.begin(), exec.end());
  key.SetString(TEXT("Exec"), exec_t.c_str());
  key.SetString(TEXT("PrinterEm"), (exec_t + TEXT("x")).c_str());  // 260 characters: too long
  // No flags this time, so each refused value shows up as the default that stays in place.
  LoadDriverDevModeFromRegistry(HKEY_CURRENT_USER, kPrinter, 0, &block);
  // The 32-character name was refused, which leaves the default paper's name.
  EXPECT_EQ(std::basic_string<TCHAR>(FormName(block.dm)), TEXT("A4"));
  EXPECT_STREQ(block.priv.DefaultFont, "Courier New");
  // The five-byte value was refused, so the default margin stands.
  EXPECT_EQ(block.priv.MarginTop, 250);
  // The bytes 2C 01 are 0x012C, padded with zeros to four bytes.
  EXPECT_EQ(block.priv.MarginLeft, 300);
  EXPECT_EQ(block.dm.dmBitsPerPel, 0x10018u);
  EXPECT_EQ(block.priv.Compression, 0x19);
  EXPECT_EQ(std::string(block.priv.Exec), exec);
  EXPECT_TRUE(block.priv.ValidFlags & kValidExec);
  EXPECT_STREQ(block.priv.PrinterEm, "");
}

// Saves a nearly default block, then only a paper, then a block without the paper bit, and checks
// after each what was written, deleted or left alone.
TEST_F(DevModeStoreTest, SavedValuesAndWhatSavingDeletes) {
  DriverDevMode block;
  InitDriverDevMode(kPrinter, &block);
  // A negative signed field must be sign-extended, whereas the 0xFFFF below is unsigned and must
  // come out as 65535.
  block.priv.MarginLeft = -10;
  block.priv.Compression = 0xFFFF;
  // Only the number is changed, so the saved name is still that of the default paper.
  block.dm.dmPaperSize = -3;
  std::strcpy(block.priv.PrinterEm, "Laser");
  SaveUserDriverDevMode(kPrinter, &block);
  CRegistryKey key;
  DataKey(key);
  struct Value {
    const TCHAR* name;
    DWORD value;
  } values[] = {{TEXT("MarginLeft"), 0xFFFFFFF6}, {TEXT("Compression"), 65535}, {TEXT("PaperSize"), 0xFFFFFFFD},
                {TEXT("Resolution"), 300},        {TEXT("BitDepth"), 24},      {TEXT("Orientation"), 1},
                {TEXT("PdfAction"), 1},           {TEXT("Units"), 1}};
  // 12345 is the fallback for a missing value and equals none of the expected ones, so a value
  // that was not written fails.
  for (const Value& v : values) EXPECT_EQ(key.GetDword(v.name, 12345), v.value) << v.name;
  EXPECT_STREQ(key.GetStringPtr(TEXT("PaperName")), TEXT("A4"));
  EXPECT_STREQ(key.GetStringPtr(TEXT("PrinterEm")), TEXT("Laser"));
  EXPECT_FALSE(key.ValueExists(TEXT("Exec")));  // its valid bit is clear by default
  // The default block has no width bit, so saving its paper writes no width.
  EXPECT_FALSE(key.ValueExists(TEXT("PaperWidth")));

  // Only the paper: the three other paper values go, nothing else changes.
  key.SetDword(TEXT("PaperWidth"), 5);
  SetDefaultPaper(kPrinter, 8);
  EXPECT_EQ(key.GetDword(TEXT("PaperSize"), 0), 8u);
  EXPECT_FALSE(key.ValueExists(TEXT("PaperName")));
  EXPECT_FALSE(key.ValueExists(TEXT("PaperWidth")));
  // The margin saved earlier survives, because storing a paper goes out with no private bits set.
  EXPECT_EQ(key.GetDword(TEXT("MarginLeft"), 0), 0xFFFFFFF6u);
  // Without DM_PAPERSIZE the four paper values stay.
  key.SetString(TEXT("PaperName"), TEXT("Old"));
  // The new number 11 must not reach the registry: with the bit clear, neither the old 8 nor the
  // old name may change.
  block.dm.dmFields &= ~DWORD{DM_PAPERSIZE};
  block.dm.dmPaperSize = 11;
  SaveUserDriverDevMode(kPrinter, &block);
  EXPECT_STREQ(key.GetStringPtr(TEXT("PaperName")), TEXT("Old"));
  EXPECT_EQ(key.GetDword(TEXT("PaperSize"), 0), 8u);
}

// Each case merges a source with chosen bits into a default target: paper 9 named A4, no width or
// length, orientation 1. A source paper that is refused must leave exactly that.
TEST_F(DevModeStoreTest, PublicFieldsThatTravel) {
  PaperEntry label = {0, TEXT("Store Label"), 100000, 50000, 2};
  ASSERT_TRUE(CustomPapers().AddOrUpdate(label));
  // The id is read back from the list, since the cases need the number under which the paper is
  // listed.
  const WORD label_id = CustomPapers().FindByName(TEXT("Store Label"))->id;
  struct Case {
    const char* name;
    DWORD fields;
    short paper, width, length, orientation;
    const TCHAR* form;
    short want_paper, want_width, want_length, want_orientation;
    const TCHAR* want_form;
  } cases[] = {
      {"built-in paper", DM_PAPERSIZE, 11, 0, 0, 0, TEXT(""), 11, 0, 0, 1, TEXT("A5")},
      {"paper 0 is none", DM_PAPERSIZE, 0, 0, 0, 0, TEXT(""), 9, 0, 0, 1, TEXT("A4")},
      {"orientation 3", DM_ORIENTATION, 0, 0, 0, 3, TEXT(""), 9, 0, 0, 1, TEXT("A4")},
      {"orientation 2", DM_ORIENTATION, 0, 0, 0, 2, TEXT(""), 9, 0, 0, 2, TEXT("A4")},
      {"custom by form name", DM_PAPERSIZE | DM_FORMNAME, 400, 0, 0, 0, TEXT("store label"), short(label_id), 1181, 591,
       1, TEXT("Store Label")},
      {"custom by id", DM_PAPERSIZE, short(label_id), 0, 0, 0, TEXT(""), short(label_id), 1181, 591, 1,
       TEXT("Store Label")},
      {"unknown custom with sizes", DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 256, 700, 800, 0, TEXT(""), 256,
       700, 800, 1, TEXT("A4")},
      {"unknown custom without sizes", DM_PAPERSIZE | DM_PAPERWIDTH, 256, 700, 800, 0, TEXT(""), 9, 0, 0, 1,
       TEXT("A4")},
  };
  // At a resolution of 300 the label's 100000 x 50000 becomes 1181 x 591: 100000 * 300 / 25400 is
  // 1181.1, and 50000 * 300 / 25400 is 590.6, rounded up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverDevMode source;
    InitDriverDevMode(kPrinter, &source);
    // The scale bit is added to every case, so its special treatment is checked next to each paper
    // and orientation.
    source.dm.dmFields = c.fields | DM_SCALE;
    source.dm.dmPaperSize = c.paper;
    source.dm.dmPaperWidth = c.width;
    source.dm.dmPaperLength = c.length;
    source.dm.dmOrientation = c.orientation;
    source.dm.dmScale = 50;
    // Wipes the default form name; otherwise a case with an empty name would still carry "A4".
    std::memset(source.dm.dmFormName, 0, sizeof(source.dm.dmFormName));
    _tcscpy(reinterpret_cast<TCHAR*>(source.dm.dmFormName), c.form);
    DriverDevMode target;
    InitDriverDevMode(kPrinter, &target);
    MergeDevModePublicFields(&source.dm, &target, 300);
    EXPECT_EQ(target.dm.dmPaperSize, c.want_paper);
    EXPECT_EQ(target.dm.dmPaperWidth, c.want_width);
    EXPECT_EQ(target.dm.dmPaperLength, c.want_length);
    EXPECT_EQ(target.dm.dmOrientation, c.want_orientation);
    EXPECT_STREQ(FormName(target.dm), c.want_form);
    EXPECT_EQ(target.dm.dmScale, 50);
    // The value 50 has arrived, but its bit must not.
    EXPECT_FALSE(target.dm.dmFields & DM_SCALE);
  }
  // The merge looks papers up in this same list, so the label must not stay for other tests.
  CustomPapers().Remove(TEXT("Store Label"));
}

// One spooler printer for the merge: added and removed by the test.
class FilePrinter {
 public:
  // A failed installation is kept in ok_ and error_ for the test to assert on, since a constructor
  // cannot return it.
  FilePrinter() { ok_ = test::InstallWinePrinter(kPrinterA, test::WindowsPathOf("/tmp/quillforge_store.ps"), &error_); }
  ~FilePrinter() {
    // The handle is closed before the printer is removed, and only a printer that was really
    // installed is removed.
    if (handle_) ClosePrinter(handle_);
    if (ok_) test::RemoveWinePrinter(kPrinterA);
  }
  HANDLE Open() {
    // Full access, because the test also stores DEVMODEs on the printer. The handle is opened once
    // and belongs to this object.
    PRINTER_DEFAULTS defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!handle_) OpenPrinterEx(kPrinter, &handle_, &defaults, nullptr);
    return handle_;
  }
  bool ok_ = false;
  std::string error_;
  HANDLE handle_ = nullptr;
};

// Resolution climbs through the levels as 150, 200, 300, 400 and 600, and ShowDlg as 2, 3, 4 and
// 5. If two levels changed places, or one were skipped, another number would come out on top.
TEST_F(DevModeStoreTest, JobSettingsTakeEachLevelInItsOrder) {
  FilePrinter printer;
  ASSERT_TRUE(printer.ok_) << printer.error_;
  HANDLE h = printer.Open();
  ASSERT_NE(h, nullptr);
  // Each level sets its own field and the chains of fields that later levels set again.
  DriverDevMode global;
  InitDriverDevMode(kPrinter, &global);
  global.priv.MarginTop = 111;
  global.priv.Resolution = 150;
  global.priv.ShowDlg = 2;
  global.priv.MarginLeft = 10;
  global.dm.dmColor = DMCOLOR_MONOCHROME;
  ASSERT_TRUE(SetGlobalDevMode(h, &global.dm, sizeof(global), 0));
  // A copy of the global block with other numbers, so the fields set again show that the user's
  // DEVMODE is merged after the global one.
  DriverDevMode user = global;
  user.priv.MarginTop = 250;
  user.priv.MarginRight = 222;
  user.priv.Resolution = 200;
  user.priv.ShowDlg = 3;
  user.priv.MarginLeft = 20;
  ASSERT_TRUE(SetUserDevMode(h, &user.dm, sizeof(user), 0));
  // What the spooler gives back is what was stored, private part included.
  std::vector<BYTE> stored;
  ASSERT_TRUE(CPrinter::GetUserDevMode(h, &stored, 0));
  // The sizes must match before the private bytes behind the public part can be compared.
  ASSERT_EQ(stored.size(), sizeof(user));
  EXPECT_EQ(std::memcmp(stored.data() + sizeof(DEVMODE), &user.priv, sizeof(user.priv)), 0);
  {
    CRegistryKey key;
    DataKey(key).SetDword(TEXT("MarginBottom"), 333);
    key.SetDword(TEXT("Resolution"), 300);
    key.SetDword(TEXT("ShowDlg"), 4);
  }
  DriverDevMode application;
  InitDriverDevMode(kPrinter, &application);
  // Only these private bits are set, so the block's other private values, which are defaults, must
  // not cover the lower levels.
  application.priv.ValidFlags = kValidJpegQuality | kValidResolution | kValidShowDlg | kValidExec | kValidPdfAction;
  application.priv.JpegQuality = 44;
  application.priv.Resolution = 400;
  application.priv.ShowDlg = 5;
  // An action and a command from an application: both must be dropped, while the plain settings
  // beside them are taken.
  application.priv.PdfAction = kPdfActionExec;
  std::strcpy(application.priv.Exec, "cmd /c del");
  // Orientation is the only public field offered. The default paper and resolution also in this
  // block have no bit and must not travel.
  application.dm.dmFields = DM_ORIENTATION;
  application.dm.dmOrientation = DMORIENT_LANDSCAPE;
  {
    CRegistryKey key;
    // Override values go into the printer's key itself. Units appears on this level alone;
    // Resolution must also beat the application's 400.
    DataKey(key, true).SetDword(TEXT("Units"), 2);
    key.SetDword(TEXT("Resolution"), 600);
  }

  DriverDevMode job;
  // No user name, so the registry levels come from HKEY_CURRENT_USER, where DataKey wrote them.
  BuildJobDevMode(h, nullptr, kPrinter, &application.dm, sizeof(application), &job);
  struct Expect {
    const char* field;
    int value, want;
  } expects[] = {
      {"JpegQuality from the application", job.priv.JpegQuality, 44},
      {"PdfAction: the defaults (no command from an application)", job.priv.PdfAction, 1},
      {"dmColor from the global DEVMODE", job.dm.dmColor, DMCOLOR_MONOCHROME},
      {"MarginTop from the user's DEVMODE over the global one", job.priv.MarginTop, 250},
      {"MarginRight from the user's DEVMODE", job.priv.MarginRight, 222},
      {"MarginLeft from the user's DEVMODE", job.priv.MarginLeft, 20},
      {"MarginBottom from the user's values", job.priv.MarginBottom, 333},
      {"ShowDlg from the application over the user's values", job.priv.ShowDlg, 5},
      {"orientation from the application", job.dm.dmOrientation, DMORIENT_LANDSCAPE},
      {"Units from the printer key", job.priv.Units, 2},
      {"Resolution from the printer key over everything", job.priv.Resolution, 600},
      {"dmYResolution from the printer key", job.dm.dmYResolution, 600},
      {"ResDownSamp from the defaults", job.priv.ResDownSamp, 96},
  };
  for (const Expect& e : expects) EXPECT_EQ(e.value, e.want) << e.field;
  // The command must not have come through in any form, not even as text without its action.
  EXPECT_STREQ(job.priv.Exec, "");
}

TEST_F(DevModeStoreTest, TheSpoolersCachesGetAUtf16Block) {
  FilePrinter printer;
  ASSERT_TRUE(printer.ok_) << printer.error_;
  CRegistryKey per_user;
  // The key has to exist beforehand, because the writer opens keys and does not create them.
  ASSERT_TRUE(per_user.Create(HKEY_CURRENT_USER, TEXT("Printers\\DevModePerUser")));
  DriverDevMode block;
  InitDriverDevMode(kPrinter, &block);
  block.priv.JpegQuality = 33;
  WriteSpoolerDevMode(kPrinter, &block, 1, 1);
  std::basic_string<TCHAR> path = TEXT("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\");
  path += kPrinter;
  // One per-user place and one machine-wide place. In the first the value bears the printer's
  // name; in the second the printer's name is part of the key path.
  for (auto [root, key_path, name] : {std::tuple{HKEY_CURRENT_USER, std::basic_string<TCHAR>(TEXT("Printers\\DevModePerUser")), kPrinter},
                                       std::tuple{HKEY_LOCAL_MACHINE, path, TEXT("Default DevMode")}}) {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(KEY_READ, root, key_path.c_str()));
    BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(key.GetBinary(name, &data, &size));
    // 220 public bytes and 620 private ones, 840 in all. The 8-bit build must store the same size,
    // which shows that its block was converted.
    ASSERT_EQ(size, 220u + 620u);
    const DEVMODEW* w = reinterpret_cast<const DEVMODEW*>(data);
    EXPECT_EQ(w->dmSize, 220);
    EXPECT_STREQ(w->dmDeviceName, L"Quillforge Store Test");
    EXPECT_STREQ(w->dmFormName, L"A4");
    // The private part follows the 220 public bytes directly and must be the same byte for byte,
    // its texts still 8-bit.
    EXPECT_EQ(std::memcmp(data + 220, &block.priv, 620), 0);
  }
  per_user.Close();
  RegDeleteKey(HKEY_CURRENT_USER, TEXT("Printers\\DevModePerUser"));
}

// The first name has the right form but is expected to have no key; the other two contain
// characters that the form does not allow. All must end at HKEY_CURRENT_USER with one message.
TEST_F(DevModeStoreTest, AUserKeyNameNamesOnlyAUsersKey) {
  {
    CRegistryKey key;
    DataKey(key).SetDword(TEXT("JpegQuality"), 55);
  }
  for (const TCHAR* user : {TEXT("S-1-5-99-1234"), TEXT("..\\Software"), TEXT("S-1-5-21-0-0-0-1000\\Software")}) {
    // Emptied for each name, so the count of one below belongs to this call alone.
    boxes_.calls.clear();
    DriverDevMode block;
    LoadUserDriverDevMode(user, kPrinter, 0, &block);
    // 55 was written to the current user's key, so reading it proves the fallback.
    EXPECT_EQ(block.priv.JpegQuality, 55);  // from HKEY_CURRENT_USER
    ASSERT_EQ(boxes_.calls.size(), 1u);
    EXPECT_NE(boxes_.calls[0].text.find(TEXT("HKCU is not valid, but cannot find a subkey in HKEY_USERS.")),
              std::basic_string<TCHAR>::npos);
  }
}

// Covers the size query, known bits, an unknown bit alone and a mix. 65 | 0x80 is 64 + 1 + 128:
// two names in table order, then the remainder in hex.
TEST_F(DevModeStoreTest, ModeBitsByName) {
  struct Case {
    DWORD mode;
    const TCHAR* text;
  } cases[] = {{0, TEXT("get DEVMODE size")},
               {14, TEXT("DM_IN_BUFFER, DM_IN_PROMPT, DM_OUT_BUFFER")},
               {0x100, TEXT("unknown 00000100")},
               {65 | 0x80, TEXT("DM_USER_DEFAULT, DM_OUT_DEFAULT, unknown 00000080")},
               {48, TEXT("DM_ADVANCED, DM_NOPERMISSION")}};
  for (const Case& c : cases) {
    TCHAR text[256];
    EXPECT_STREQ(DevModeModeText(c.mode, text), c.text);
  }
}

}  // namespace

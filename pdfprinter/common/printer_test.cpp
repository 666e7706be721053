// The printer object, the printer's texts and shares, the profile's printers and the driver lists
// on real Wine printers added by the test (Wine's PostScript driver with a file port), through the
// real spooler, GDI and registry. The same source is built 8-bit and wide.
#include <gtest/gtest.h>
#include <tchar.h>
#include <windows.h>
#include <winspool.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/enumprinters.h"
#include "common/globals.h"
#include "common/printer.h"
#include "common/printer_profile.h"
#include "common/printer_strings.h"
#include "common/printerdrivers.h"
#include "common/registry_tree.h"
#include "common/system_names.h"
#include "common/registry.h"
#include "common/testdata/msgbox_recorder.h"
#include "tests/wine_printer.h"

namespace {

#ifdef UNICODE
// The 8-bit and the wide build use different printer names and port files, so one build's test
// does not replace or remove the printer of the other.
const TCHAR kPrinter[] = TEXT("Quillforge Device Test W");
const char kPrinterA[] = "Quillforge Device Test W";
const char kPortFile[] = "/tmp/quillforge_device_w.ps";
#else
const TCHAR kPrinter[] = TEXT("Quillforge Device Test");
const char kPrinterA[] = "Quillforge Device Test";
const char kPortFile[] = "/tmp/quillforge_device.ps";
#endif
const TCHAR kMissing[] = TEXT("Quillforge No Such Printer");

// Widens character by character without a code page, which is right for ASCII texts only.
tstring T(const std::string& text) { return tstring(text.begin(), text.end()); }

// One printer serves the whole suite: it is installed before the first test and removed after the
// last, so what a test changes on it in the spooler is seen by the tests that follow.
class PrinterTest : public ::testing::Test {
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
  MsgBoxRecorder boxes_;  // a box would wait for a click
};

// Compares what the object reports with the DEVMODE and with GetDeviceCaps on its own device
// context, so the expectations hold for whatever resolution and paper the driver starts with.
TEST_F(PrinterTest, TheObjectKeepsTheDriversDevModeAndTheDevicesMetrics) {
  CPrinter p(kPrinter, 1, nullptr, nullptr);
  ASSERT_NE(p.GetHandle(), nullptr);
  ASSERT_NE(p.GetDevMode(), nullptr);
  ASSERT_NE(p.GetDC(), nullptr);
  EXPECT_EQ(p.GetName(), tstring(kPrinter));
  const DEVMODE* dm = p.GetDevMode();
  EXPECT_EQ(tstring(reinterpret_cast<const TCHAR*>(dm->dmDeviceName)), tstring(kPrinter));
  // The driver's private data follows the public part, so a buffer of dmSize bytes alone would cut
  // it off.
  EXPECT_GE(p.GetDevModeSize(), DWORD{dm->dmSize} + dm->dmDriverExtra);

  const SIZE dpi = p.GetResolution();
  const SIZE physical = p.GetPhysicalSize();
  const SIZE printable = p.GetPrintableSize();
  const SIZE offset = p.GetPhysicalOffset();
  EXPECT_EQ(dpi.cx, GetDeviceCaps(p.GetDC(), LOGPIXELSX));
  ASSERT_GT(dpi.cx, 0);
  EXPECT_GT(physical.cx, printable.cx);
  EXPECT_GT(physical.cy, printable.cy);
  EXPECT_GT(offset.cx, 0);
  const RECT sheet = p.GetPaperRect();
  // Coordinates begin at the printable area's corner, so the sheet starts at negative values: with
  // a height of 1500 and an offset of 60 it reaches from -60 to 1440.
  EXPECT_EQ(sheet.left, -offset.cx);
  EXPECT_EQ(sheet.bottom, physical.cy - offset.cy);
  const RECT area = p.GetPrintableRect();
  EXPECT_EQ(area.right, GetDeviceCaps(p.GetDC(), HORZRES));
  const RECT balanced = p.GetBalancedRect();
  const RECT expected = BalancedRect(physical, printable, offset);
  EXPECT_TRUE(EqualRect(&balanced, &expected));

  // The paper in micrometres: the driver's default sheet is A4 or Letter, in whole points of its
  // PPD (within a millimetre).
  short paper = 0;
  SIZE device{}, micrometres{};
  EXPECT_EQ(p.GetPaperInfo(&paper, &device, &micrometres), dm->dmPaperSize);
  EXPECT_EQ(paper, dm->dmPaperSize);
  EXPECT_EQ(device.cx, physical.cx);
  // Letter is 8.5 inches of 25.4 mm, or 215900. An A4 width of 595 points comes to 595 / 72 * 25.4
  // = 209.9 mm, about 100 micrometres off and well within the tolerance.
  const LONG expected_width = paper == DMPAPER_A4 ? 210000 : 215900;
  EXPECT_NEAR(micrometres.cx, expected_width, 1000);

  // A PostScript device that clips to paths; a text line of the DC's font.
  EXPECT_TRUE(p.IsPostScript());
  EXPECT_TRUE(p.SupportsClipToPath());
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(p.GetDC(), &tm));
  EXPECT_EQ(p.GetLineHeight(), tm.tmHeight + tm.tmExternalLeading);
  EXPECT_GT(p.GetLineHeight(), 0);
  EXPECT_GE(p.GetMaxCopies(), 1);
  // The object and the free function must agree, although the latter finds its port through the
  // profile.
  EXPECT_EQ(p.HasDuplex(), PrinterHasDuplex(kPrinter));

  // Extent kept back from the printable area.
  p.SetReservedExtent(100, 50);
  // Each axis loses its own reserve: 4800 by 6800 would become 4700 by 6750. This stands last
  // because the object's printable size is changed from here on.
  EXPECT_EQ(p.GetPrintableSize().cx, printable.cx - 100);
  EXPECT_EQ(p.GetPrintableSize().cy, printable.cy - 50);
}

// A device context of the caller must outlive the object, whether it came through the constructor
// or replaced the object's own one through AttachDC.
TEST_F(PrinterTest, ABorrowedDeviceContextIsNotDeleted) {
  HDC screen = CreateDC(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  {
    CPrinter p(kPrinter, 1, nullptr, screen);
    EXPECT_EQ(p.GetDC(), screen);
    // The answer comes from the device context in use, not from the printer's name: the same
    // printer counts as PostScript with its own context.
    EXPECT_FALSE(p.IsPostScript());
    EXPECT_EQ(p.GetResolution().cx, GetDeviceCaps(screen, LOGPIXELSX));
  }
  {
    CPrinter p(kPrinter, 1, nullptr, nullptr);
    ASSERT_NE(p.GetDC(), nullptr);
    p.AttachDC(screen);
    EXPECT_EQ(p.GetDC(), screen);
    EXPECT_EQ(p.GetPhysicalSize().cx, GetDeviceCaps(screen, PHYSICALWIDTH));
  }
  EXPECT_GT(GetDeviceCaps(screen, HORZRES), 0);  // still alive
  // The deletion succeeds only if no destructor has already deleted the context.
  EXPECT_TRUE(DeleteDC(screen));
}

// Runs the setters on one object in sequence and reads the effect back from the DEVMODE or, for
// orientation and paper, from the device's measurements.
TEST_F(PrinterTest, SettersChangeTheDevModeAndTheDeviceAtOnce) {
  // The driver merges the given DEVMODE: landscape from the start.
  std::vector<BYTE> input;
  {
    CPrinter first(kPrinter, 2, nullptr, nullptr);
    ASSERT_NE(first.GetDevMode(), nullptr);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(first.GetDevMode());
    // Copied with the driver's private part, because the object's DEVMODE is gone at the end of
    // this block.
    input.assign(bytes, bytes + first.GetDevModeSize());
  }
  DEVMODE* in = reinterpret_cast<DEVMODE*>(input.data());
  // A DEVMODE member counts only when its bit in dmFields is set; without the bit the driver may
  // ignore the orientation.
  in->dmFields |= DM_ORIENTATION;
  in->dmOrientation = DMORIENT_LANDSCAPE;
  CPrinter p(kPrinter, 2, in, nullptr);
  ASSERT_NE(p.GetDC(), nullptr);
  EXPECT_EQ(p.GetDevMode()->dmOrientation, DMORIENT_LANDSCAPE);
  // The device itself has turned, not only the DEVMODE: the sheet is now wider than high.
  EXPECT_GT(p.GetPhysicalSize().cx, p.GetPhysicalSize().cy);

  ASSERT_TRUE(p.SetPortrait(1));
  EXPECT_LT(p.GetPhysicalSize().cx, p.GetPhysicalSize().cy);
  ASSERT_TRUE(p.SetPaperSize(DMPAPER_A5));
  const DEVMODE* dm = p.GetDevMode();
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A5);
  // A DEVMODE can also give its paper by form name or by measurements. Those have to go when the
  // paper is set by number, or they would contradict it.
  EXPECT_EQ(dm->dmFields & (DM_FORMNAME | DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
  EXPECT_EQ(dm->dmFormName[0], 0);
  short paper = 0;
  SIZE device{}, micrometres{};
  p.GetPaperInfo(&paper, &device, &micrometres);
  // A5 is 148 by 210 mm; the width is the smaller side because the sheet was set to portrait
  // before.
  EXPECT_NEAR(micrometres.cx, 148000, 1000);
  EXPECT_NEAR(micrometres.cy, 210000, 1000);

  // Copies above the driver's maximum are refused and change nothing.
  const short copies = static_cast<short>(p.GetCopies());
  // With a maximum of 999 this asks for 1000, the first number that has to be refused.
  EXPECT_FALSE(p.SetCopies(static_cast<short>(p.GetMaxCopies() + 1)));
  EXPECT_EQ(p.GetCopies(), copies);
  EXPECT_EQ(p.GetDevMode()->dmCopies, copies);
  EXPECT_TRUE(p.SetCopies(1));
  EXPECT_EQ(p.GetCopies(), 1);
  // TrueType option 0 leaves the DEVMODE alone.
  const DWORD fields = p.GetDevMode()->dmFields;
  // Leaving the option alone still counts as success here, whereas an object without a DEVMODE
  // answers false to the same call.
  EXPECT_TRUE(p.SetTTOption(0));
  EXPECT_EQ(p.GetDevMode()->dmFields, fields);
  EXPECT_TRUE(p.SetTTOption(DMTT_DOWNLOAD));
  EXPECT_EQ(p.GetTTOption(), DMTT_DOWNLOAD);
  EXPECT_TRUE(p.SetCollate(DMCOLLATE_TRUE));
  EXPECT_EQ(p.GetDevMode()->dmCollate, DMCOLLATE_TRUE);
  EXPECT_TRUE(p.SetColor(DMCOLOR_MONOCHROME));
  EXPECT_TRUE(p.SetDuplex(DMDUP_VERTICAL));
  EXPECT_EQ(p.GetDuplex(), DMDUP_VERTICAL);
  EXPECT_TRUE(p.SetDefaultSource(DMBIN_MANUAL));
  // Setting the value that is already there must succeed too.
  EXPECT_TRUE(p.SetDefaultSource(DMBIN_MANUAL));
  EXPECT_EQ(p.GetDevMode()->dmDefaultSource, DMBIN_MANUAL);
}

// Presses a button of the first window that the calling thread shows within ten seconds.
class DialogPresser {
 public:
  // Must be created on the thread that will show the dialog, since that thread's windows are
  // searched. The pressing needs a thread of its own because a modal dialog holds its caller until
  // it is closed.
  explicit DialogPresser(int button) : button_(button), owner_(GetCurrentThreadId()) {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  // Waits for the worker, which uses this object until it ends; if no window appears, that takes
  // the full ten seconds.
  ~DialogPresser() {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  bool pressed = false;

 private:
  static DWORD WINAPI Run(void* self) {
    DialogPresser* p = static_cast<DialogPresser*>(self);
    // 200 rounds of 50 ms make up the ten seconds, and a pressed button ends them early.
    for (int i = 0; i < 200 && !p->pressed; ++i) {
      Sleep(50);
      EnumThreadWindows(p->owner_, Found, reinterpret_cast<LPARAM>(p));
    }
    return 0;
  }
  static BOOL CALLBACK Found(HWND window, LPARAM self) {
    DialogPresser* p = reinterpret_cast<DialogPresser*>(self);
    // TRUE goes on to the thread's next window, so hidden helper windows are passed over; the
    // FALSE below stops at the first visible one.
    if (!IsWindowVisible(window)) return TRUE;
    // Posted rather than sent, so the worker does not wait while the property sheet handles the
    // button in its own message loop.
    PostMessage(window, PSM_PRESSBUTTON, p->button_, 0);
    p->pressed = true;
    return FALSE;
  }
  int button_;
  DWORD owner_;
  HANDLE thread_ = nullptr;
};

// The DEVMODE given to the dialog differs from the object's in orientation and device name. Both
// must come back, which shows that the dialog started from the given one.
TEST_F(PrinterTest, TheDriversDialogEditsTheDevModeAndKeepsTheDeviceName) {
  CPrinter p(kPrinter, 1, nullptr, nullptr);
  ASSERT_NE(p.GetDevMode(), nullptr);
  std::vector<BYTE> input(reinterpret_cast<const BYTE*>(p.GetDevMode()),
                          reinterpret_cast<const BYTE*>(p.GetDevMode()) + p.GetDevModeSize());
  DEVMODE* in = reinterpret_cast<DEVMODE*>(input.data());
  in->dmFields |= DM_ORIENTATION;
  in->dmOrientation = DMORIENT_LANDSCAPE;
  // A name other than the printer's, so that a driver putting its own name there would be noticed.
  lstrcpy(reinterpret_cast<TCHAR*>(in->dmDeviceName), TEXT("Anderer Name"));
  // (Wine's PostScript driver answers OK also when its sheet is cancelled: only OK is pressed.)
  const DEVMODE* edited = nullptr;
  {
    // Created before the blocking call and destroyed at the end of the block, so the worker has
    // ended before the results are checked.
    DialogPresser ok(PSBTN_OK);
    edited = p.EditDocumentProperties(nullptr, in);
    EXPECT_TRUE(ok.pressed);
  }
  // The result is the object's own DEVMODE, updated in place, and not the caller's input.
  ASSERT_EQ(edited, p.GetDevMode());
  EXPECT_EQ(tstring(reinterpret_cast<const TCHAR*>(edited->dmDeviceName)), tstring(TEXT("Anderer Name")));
  EXPECT_EQ(edited->dmOrientation, DMORIENT_LANDSCAPE);
}

// An empty name and an unknown one must both give an object whose methods can still be called:
// setters refuse, and getters answer with neutral values.
TEST_F(PrinterTest, AnObjectWithoutPrinterStaysUsable) {
  for (const TCHAR* name : {TEXT(""), kMissing}) {
    SCOPED_TRACE(name);
    CPrinter p(name, 1, nullptr, nullptr);
    EXPECT_EQ(p.GetHandle(), nullptr);
    EXPECT_EQ(p.GetDevMode(), nullptr);
    EXPECT_EQ(p.GetDC(), nullptr);
    EXPECT_FALSE(p.SetOrientation(2));
    EXPECT_FALSE(p.SetPaperSize(DMPAPER_A4));
    EXPECT_FALSE(p.SetTTOption(0));
    EXPECT_FALSE(p.ResetDC());
    // One-sided printing and a single copy are the neutral answers here, so these are 1 and not 0.
    EXPECT_EQ(p.GetDuplex(), 1);
    EXPECT_EQ(p.GetCopies(), 1);
    EXPECT_EQ(p.GetTTOption(), 0);
    EXPECT_EQ(p.GetPhysicalSize().cx, 0);
    EXPECT_EQ(p.GetLineHeight(), 0);
    EXPECT_FALSE(p.IsPostScript());
    const RECT r = p.GetBalancedRect();
    EXPECT_TRUE(IsRectEmpty(&r));
    short paper = 7;
    // Preset to values other than 0, so that the 0 expected below proves the output was written.
    SIZE device{1, 1}, micrometres{1, 1};
    EXPECT_EQ(p.GetPaperInfo(&paper, &device, &micrometres), 0);
    EXPECT_EQ(micrometres.cx, 0);
    EXPECT_EQ(p.EditDocumentProperties(nullptr, nullptr), nullptr);
    EXPECT_EQ(p.GetBinCount(), 0);
  }
  EXPECT_TRUE(PrinterIsUsable(kPrinter));
  EXPECT_FALSE(PrinterIsUsable(kMissing));
  // None of the failures above may have opened a message box; the recorder would have kept the
  // call.
  EXPECT_TRUE(boxes_.calls.empty());
}

// Coordinates count from the printable area's corner, and right and bottom name the last pixel. In
// the first case the width is 1000 - 2 * 80 = 840, from 80 - 50 = 30 to 869; the height is 1500 -
// 2 * 60 = 1380, from 0 to 1379.
TEST_F(PrinterTest, BalancedRectanglesMirrorTheLargerMargin) {
  struct Case {
    SIZE physical, printable, offset;
    RECT expected;
  } const cases[] = {
      // offsets 50/60, right and bottom margins 80/40: left 80 and top 60, each side mirrored
      {{1000, 1500}, {870, 1400}, {50, 60}, {30, 0, 869, 1379}},
      // equal margins: the printable area itself, less the last pixel
      {{1000, 1500}, {900, 1300}, {50, 100}, {0, 0, 899, 1299}},
      // no margins at all
      {{600, 800}, {600, 800}, {0, 0}, {0, 0, 599, 799}},
  };
  for (const Case& c : cases) {
    const RECT r = BalancedRect(c.physical, c.printable, c.offset);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST_F(PrinterTest, BinsComeWithTheirNumbersAndNames) {
  struct Case {
    // Both slots lie in one literal with zeros inside, so a slot's start follows from its fixed
    // width and not from the end of the text before it.
    const TCHAR* slots;  // two slots of 24 characters
    const TCHAR* first;
  } const cases[] = {
      {TEXT("   Upper tray\0..........Lower tray\0............."), TEXT("Upper tray")},
      // a name that fills its slot has no end of its own
      {TEXT("Einzelblatteinzug Manuel1Lower tray\0............."), TEXT("Einzelblatteinzug Manuel1")},
      {TEXT("                        Lower tray\0............."), TEXT("")},
  };
  for (const Case& c : cases) {
    // 24 characters of a full slot and the closing zero.
    TCHAR name[25];
    BinNameFromSlot(c.slots, name);
    // The second name has 25 characters, one more than a slot, so only "Einzelblatteinzug Manuel"
    // is expected. Leading blanks are dropped, and a slot of blanks alone gives an empty name.
    EXPECT_EQ(tstring(name), tstring(c.first).substr(0, 24));
  }

  CPrinter p(kPrinter, 1, nullptr, nullptr);
  const int count = p.GetBinCount();
  ASSERT_GT(count, 0);
  WORD number = 0;
  TCHAR name[25];
  ASSERT_TRUE(p.GetBin(0, &number, name));
  EXPECT_NE(number, 0);
  EXPECT_NE(name[0], ' ');
  // Valid indexes run from 0 to count - 1; the values just outside on both sides are refused.
  EXPECT_FALSE(p.GetBin(count, &number, name));
  EXPECT_FALSE(p.GetBin(-1, &number, name));
  EXPECT_EQ(p.GetBinCount(), count);  // loaded once
}

// Checks the spooler's texts against what the test installed, and then the port in the profile
// against the same value.
TEST_F(PrinterTest, TheSpoolersTextsOfAPrinter) {
  TCHAR driver[MAX_PATH], port[MAX_PATH], share[MAX_PATH], file[MAX_PATH];
  // No driver file is asked for, so the driver lookup is left out and the call succeeds in any
  // environment.
  ASSERT_TRUE(GetPrinterStrings(kPrinter, driver, port, share, nullptr));
  EXPECT_EQ(tstring(driver), T(test::kWinePrinterDriver));
  EXPECT_EQ(tstring(port), T(test::WindowsPathOf(kPortFile)));
  EXPECT_EQ(tstring(share), tstring());
  ASSERT_TRUE(GetPrinterDriverName(kPrinter, driver));
  EXPECT_EQ(tstring(driver), T(test::kWinePrinterDriver));
  ASSERT_TRUE(GetPrinterPortName(kPrinter, port));
  // The driver file is looked up in this system's own environment, where only the 32-bit
  // Windows has the test's driver.
  const bool x86 = lstrcmp(GetPrinterEnvironment(), TEXT("Windows NT x86")) == 0;
  EXPECT_EQ(GetPrinterStrings(kPrinter, nullptr, nullptr, nullptr, file), x86 ? 1 : 0);
  // Where the lookup fails, the buffer must be empty rather than keep its uninitialized content.
  EXPECT_EQ(tstring(file), x86 ? tstring(TEXT("wineps")) : tstring());
  EXPECT_FALSE(GetPrinterStrings(kMissing, driver, port, nullptr, nullptr));
  // The buffer still held the driver's name from the calls above, so this shows that a failure
  // clears it.
  EXPECT_EQ(driver[0], 0);

  tstring winini_port;
  ASSERT_TRUE(GetPrinterPortFromWinIni(kPrinter, &winini_port));
  EXPECT_EQ(winini_port, T(test::WindowsPathOf(kPortFile)));
  EXPECT_FALSE(GetPrinterPortFromWinIni(kMissing, &winini_port));
  EXPECT_FALSE(PrinterHasDuplex(kMissing));
}

// First shares and unshares the local printer through the spooler, then looks up printers of an
// invented server for which only registry keys exist.
TEST_F(PrinterTest, SharesOfLocalPrintersAndOfPrintersOnServers) {
  ASSERT_TRUE(SetPrinterShare(kPrinter, TEXT("QfEtiketten")));
  TCHAR share[MAX_PATH];
  EXPECT_TRUE(IsPrinterShared(kPrinter));
  ASSERT_TRUE(GetPrinterShareName(kPrinter, share));
  EXPECT_EQ(tstring(share), tstring(TEXT("QfEtiketten")));
  TCHAR computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerName(computer, &length));
  TCHAR found[MAX_PATH];
  // This computer stands in for the server. The share is written in lower case on purpose, as
  // share names are compared without regard to case.
  EXPECT_TRUE(FindSharedPrinter(computer, TEXT("qfetiketten"), found, MAX_PATH));
  EXPECT_EQ(tstring(found), tstring(kPrinter));
  EXPECT_FALSE(FindSharedPrinter(computer, TEXT("QfNothing"), found, MAX_PATH));
  // The previous search left the printer's name here; a search without a match must clear it.
  EXPECT_EQ(found[0], 0);
  ASSERT_TRUE(SetPrinterShare(kPrinter, TEXT("")));
  EXPECT_FALSE(IsPrinterShared(kPrinter));

  // A printer on a server: the print servers' key names its share, also an empty one.
  CPrintServersKey servers(1);
  ASSERT_NE(servers.GetKey(), nullptr);
  {
    CRegistryKey key;
    ASSERT_TRUE(key.CreateF(servers.GetKey(), TEXT("qfsrv\\Printers\\Etiketten")));
    ASSERT_TRUE(key.SetString(TEXT("Share Name"), TEXT("Etiketten2")));
    CRegistryKey unshared;
    // This key gets no "Share Name" value: the printer is known there but has no share.
    ASSERT_TRUE(unshared.CreateF(servers.GetKey(), TEXT("qfsrv\\Printers\\Leer")));
  }
  EXPECT_TRUE(GetPrinterShareName(TEXT("\\\\qfsrv\\Etiketten"), share));
  EXPECT_EQ(tstring(share), tstring(TEXT("Etiketten2")));
  // True with an empty text: the opened key settles the answer, so the spooler is not asked about
  // a server that does not exist.
  EXPECT_TRUE(GetPrinterShareName(TEXT("\\\\qfsrv\\Leer"), share));
  EXPECT_EQ(share[0], 0);
  EXPECT_FALSE(GetShareNameFromServersKey(TEXT("\\\\qfsrv\\Anderer"), share));
  // A local name has no server part, so the key is not even looked for.
  EXPECT_FALSE(GetShareNameFromServersKey(kPrinter, share));
  DeleteRegistryTree(servers.GetKey(), TEXT("qfsrv"));
}

TEST_F(PrinterTest, TheDefaultPrinterIsTheProfilesDeviceEntry) {
  // The user's own default printer is kept here and put back at the end.
  TCHAR before[MAX_PATH];
  GetProfileString(TEXT("Windows"), TEXT("Device"), TEXT(""), before, MAX_PATH);
  ASSERT_TRUE(SetDefaultPrinter(kPrinter));
  TCHAR entry[MAX_PATH];
  GetProfileString(TEXT("Windows"), TEXT("Device"), TEXT(""), entry, MAX_PATH);
  TCHAR port[MAX_PATH];
  ASSERT_TRUE(GetPrinterPortName(kPrinter, port));
  EXPECT_EQ(tstring(entry), tstring(kPrinter) + TEXT(",WINSPOOL,") + port);
  // The platform's own view of the default printer agrees.
  TCHAR platform[MAX_PATH];
  DWORD size = MAX_PATH;
  ASSERT_TRUE(GetDefaultPrinter(platform, &size));
  EXPECT_EQ(tstring(platform), tstring(kPrinter));

  // A text with a comma goes into the profile as it stands; neither the printer nor the port has
  // to exist.
  ASSERT_TRUE(SetDefaultPrinter(TEXT("Anderer,winspool,LPT9:")));
  GetProfileString(TEXT("Windows"), TEXT("Device"), TEXT(""), entry, MAX_PATH);
  EXPECT_EQ(tstring(entry), tstring(TEXT("Anderer,winspool,LPT9:")));
  // 300 characters and the 15 of the ending make 315, above the limit of MAX_PATH, 260. The call
  // fails before writing, so the entry set above must still be there.
  const tstring too_long = tstring(300, 'x') + TEXT(",winspool,LPT1:");
  EXPECT_FALSE(SetDefaultPrinter(too_long.c_str()));
  GetProfileString(TEXT("Windows"), TEXT("Device"), TEXT(""), entry, MAX_PATH);
  EXPECT_EQ(tstring(entry), tstring(TEXT("Anderer,winspool,LPT9:")));
  // Null removes the entry, which restores a profile that had no default printer; an empty text
  // would leave an empty entry behind.
  WriteProfileString(TEXT("Windows"), TEXT("Device"), before[0] ? before : nullptr);
}

TEST_F(PrinterTest, DriverListsOfOneEnvironment) {
  CPrinterDriversNT nt;
  ASSERT_GT(nt.GetCount(), 0);
  const tstring name = T(test::kWinePrinterDriver);
  const int index = nt.Find(name.c_str());
  ASSERT_GE(index, 0);
  EXPECT_EQ(nt.Find(TEXT("varo test ps")), index);
  EXPECT_EQ(nt.Find(TEXT("Quillforge No Such Driver")), -1);
  EXPECT_EQ(tstring(nt.GetAt(index)->pName), name);
  // The driver is found under 3 and not under 2, while 0 does not narrow the search by version.
  EXPECT_TRUE(nt.HasDriver(0, name.c_str()));
  EXPECT_TRUE(nt.HasDriver(3, name.c_str()));
  EXPECT_FALSE(nt.HasDriver(2, name.c_str()));
  // Both indexes lie just outside the list, which answers with null instead of reading past its
  // ends.
  EXPECT_EQ(nt.GetAt(-1), nullptr);
  EXPECT_EQ(nt.GetAt(nt.GetCount()), nullptr);
  int walked = 0;
  for (const DRIVER_INFO_3* d = nt.First(); d; d = nt.Next()) ++walked;
  // The walk ends with null after the last entry and must have met as many drivers as the count
  // says.
  EXPECT_EQ(walked, nt.GetCount());

  CPrinterDrivers none;
  // Without an environment the list starts empty; First with an environment loads it and returns
  // the first driver.
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_EQ(none.First(), nullptr);
  EXPECT_NE(none.First(TEXT("Windows NT x86")), nullptr);  // loads when given
  EXPECT_EQ(none.GetCount(), nt.GetCount());
  CPrinterDriversIA64 itanium;
  EXPECT_EQ(itanium.GetCount(), 0);
  EXPECT_FALSE(itanium.HasDriver(0, name.c_str()));
}

// The spooler's key of the printer keeps "Priority", which writing the printer's record always
// rewrites: a removed "Priority" tells whether the record was written.
TEST_F(PrinterTest, AnEqualDefaultDevModeIsNotWrittenAgain) {
  // The test looks at the spooler's own key of the printer, because a write of an unchanged record
  // could not be told from the printer's data.
  const tstring key_path = tstring(TEXT("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\")) + kPrinter;
  CRegistryKey key;
  ASSERT_TRUE(key.Open(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, key_path.c_str()));
  PRINTER_DEFAULTS all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterEx(kPrinter, &h, &all, nullptr));
  std::vector<BYTE> current;
  ASSERT_TRUE(CPrinter::GetDfltDevMode(h, &current, 0));
  ASSERT_FALSE(current.empty());
  // Points into `current`, so the changes below go straight into the buffer that is passed on.
  DEVMODE* dm = reinterpret_cast<DEVMODE*>(current.data());

  key.DeleteValue(TEXT("Priority"));
  EXPECT_TRUE(SetDfltDevMode(h, dm, DWORD(current.size()), 0));
  // Still missing, so the equal DEVMODE was recognized and the record was not written.
  EXPECT_FALSE(key.ValueExists(TEXT("Priority")));

  dm->dmFields |= DM_ORIENTATION;
  // Turns whichever orientation is the default now into the other one, so the DEVMODE surely
  // differs.
  dm->dmOrientation = dm->dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  EXPECT_TRUE(SetDfltDevMode(h, dm, DWORD(current.size()), 0));
  EXPECT_TRUE(key.ValueExists(TEXT("Priority")));
  std::vector<BYTE> stored;
  ASSERT_TRUE(CPrinter::GetDfltDevMode(h, &stored, 0));
  // Read back through the spooler, to show that the new orientation was stored and not merely that
  // something was written.
  EXPECT_EQ(reinterpret_cast<const DEVMODE*>(stored.data())->dmOrientation, dm->dmOrientation);
  ClosePrinter(h);
}

// The printer lists in the build's own texts (the wide build asks the spooler in UTF-16 as is).
TEST_F(PrinterTest, PrinterListsHoldTheBuildsTexts) {
  for (DWORD flags : {DWORD{PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS}, DWORD{PRINTER_ENUM_LOCAL}}) {
    SCOPED_TRACE(flags);
    CEnumPrinters list(flags, nullptr);
    // A new list has the printer selected already, as it is found here before anything was
    // selected.
    const int n = list.FindSelected(kPrinter);
    ASSERT_GE(n, 0);
    const CEnumPrinters::Entry* e = list.GetSelectedEntry(n);
    EXPECT_EQ(e->driver, T(test::kWinePrinterDriver));
    EXPECT_EQ(e->port, T(test::WindowsPathOf(kPortFile)));
    list.DeselectAll();
    // The selection was emptied just before, so finding the printer again is the work of this
    // call. Other printers may use the same driver, hence at least 1.
    EXPECT_GE(list.SelectByDriver(T(test::kWinePrinterDriver).c_str()), 1);
    EXPECT_GE(list.FindSelected(kPrinter), 0);
    int entry = 0, driver = 0, major = 0, minor = 0;
    // Wine's PostScript driver file carries Wine's own version, above 0.0.
    ASSERT_TRUE(list.FindNewestDriver(&entry, &driver, &major, &minor));
    // Joins both parts into one number that is 0 only for version 0.0: 9.0 gives 900 and 0.1 gives
    // 1.
    EXPECT_GT(major * 100 + minor, 0);
  }
}

#ifndef UNICODE
// The name a printer's records get when its UTF-16 name differs from the spooler's 8-bit one (not
// so on Wine, whose 8-bit spooler converts names as this library does): every place that names
// the printer, and the share name taken from the UTF-16 record.
TEST_F(PrinterTest, ANameOverrideTakesEveryPlaceThatNamesThePrinter) {
  // Shared first, so that the level 2 record has a share name to check.
  ASSERT_TRUE(SetPrinterShare(kPrinter, "QfTeilen"));
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterEx(kPrinter, &h, nullptr, nullptr));
  // The literal is split because the letters "be" are hexadecimal digits too and would be read as
  // part of the escape \xDC.
  const char kOther[] = "Quillforge \xDC""berschrieben mit einem langen Namen";
  // dmDeviceName holds 32 characters with its end, so of the 47 in the name only the first 31 can
  // arrive there.
  const std::string device(kOther, 31);
  // A replaced text must lie within the record's own block: then it lives exactly as long as the
  // vector and no one has to free it.
  auto inside = [](const std::vector<BYTE>& record, const void* p) {
    return p >= record.data() && p < record.data() + record.size();
  };
  // Levels 1, 2, 4 and 5 carry the printer's name, and levels 2, 8 and 9 a DEVMODE with the device
  // name; level 2 has both and the share name as well.
  for (DWORD level : {1, 2, 4, 5, 8, 9}) {
    SCOPED_TRACE(level);
    std::vector<BYTE> record = GetPrinterInfoA(h, kOther, level, 1);
    ASSERT_FALSE(record.empty());
    const char* name = nullptr;
    const DEVMODEA* dm = nullptr;
    switch (level) {
      case 1: name = reinterpret_cast<PRINTER_INFO_1A*>(record.data())->pName; break;
      case 2: {
        const PRINTER_INFO_2A* info = reinterpret_cast<PRINTER_INFO_2A*>(record.data());
        name = info->pPrinterName;
        dm = info->pDevMode;
        ASSERT_NE(dm, nullptr);
        ASSERT_NE(info->pShareName, nullptr);
        EXPECT_STREQ(info->pShareName, "QfTeilen");
        EXPECT_TRUE(inside(record, info->pShareName));
        break;
      }
      case 4: name = reinterpret_cast<PRINTER_INFO_4A*>(record.data())->pPrinterName; break;
      case 5: name = reinterpret_cast<PRINTER_INFO_5A*>(record.data())->pPrinterName; break;
      case 8: dm = reinterpret_cast<PRINTER_INFO_8A*>(record.data())->pDevMode; break;
      case 9: dm = reinterpret_cast<PRINTER_INFO_9A*>(record.data())->pDevMode; break;
    }
    if (name) {
      EXPECT_STREQ(name, kOther);
      EXPECT_TRUE(inside(record, name));
    }
    // Levels 8 and 9 may come without a DEVMODE and are then passed over; for level 2 its presence
    // is asserted above.
    if (dm) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(dm->dmDeviceName)), device);
    }
  }
  // Without a differing UTF-16 name the record keeps the spooler's.
  std::vector<BYTE> plain = GetPrinterInfo2(h, 1);
  ASSERT_FALSE(plain.empty());
  EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_2A*>(plain.data())->pPrinterName, kPrinter);
  ClosePrinter(h);
  // Ends the sharing, so that the suite's printer is left unshared as it was before.
  ASSERT_TRUE(SetPrinterShare(kPrinter, ""));
}
#endif

}  // namespace

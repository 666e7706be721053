// The answers about the printer's abilities and settings, as GDI, the spooler and applications
// ask for them: capability tables, papers with the user's own, resolutions around the current
// one, the conversion's modes and sizes, and the settings copied out in the caller's layout.
#include "companions/capabilities.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/globals.h"
#include "common/papers.h"
#include "common/printer.h"
#include "tests/wine_printer.h"

namespace {

// A writable array, because the library's functions take the name as PWSTR, which a string literal
// does not convert to.
wchar_t kPrinter[] = L"Quillforge Capabilities Test";
const wchar_t kPaperName[] = L"Capabilities Test Paper";

class CapabilitiesTest : public ::testing::Test {
 protected:
  // The answers draw on the resource library and the paper lists, so a failed start-up stops the
  // suite here.
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  // Takes the test's paper out of the stored list through a list of its own, then reloads the
  // process-wide one. Otherwise the paper would stay in the counts of later tests. It also runs
  // after a failed assertion.
  void TearDown() override {
    CCustomPaperList list;
    list.Load(0);
    list.Remove(kPaperName);
    CustomPapers().Load(0);
  }
  static DWORD Ask(WORD capability, void* output = nullptr, DEVMODEW* devmode = nullptr) {
    return DrvDeviceCapabilities(nullptr, kPrinter, capability, output, devmode);
  }
  // An application's settings with the given resolution.
  static DriverDevMode WithResolution(int dpi) {
    // The resolution goes into both parts, and the private one gets its valid flag, so the two
    // agree whichever the merge reads.
    DriverDevMode block;
    InitDriverDevMode(kPrinter, &block);
    block.priv.Resolution = static_cast<WORD>(dpi);
    block.priv.ValidFlags |= kValidResolution;
    block.dm.dmPrintQuality = block.dm.dmYResolution = static_cast<short>(dpi);
    return block;
  }
};

TEST_F(CapabilitiesTest, AnswersTheFixedCapabilities) {
  struct Case {
    WORD capability;
    DWORD result;
  };
  // The result type is unsigned, so the "not supported" answer -1 is compared as 0xFFFFFFFF.
  const DWORD none = static_cast<DWORD>(-1);
  // DC_SIZE and DC_EXTRA add up to the 840 bytes (220 + 620) that the conversion and document
  // properties tests expect. DC_TRUETYPE 6 is DCTT_DOWNLOAD (2) with DCTT_SUBDEV (4), and 270 is
  // the turn in degrees from portrait to landscape.
  for (const Case c : {Case{DC_MINEXTENT, none}, Case{DC_MAXEXTENT, none}, Case{DC_DUPLEX, 0}, Case{DC_SIZE, 220},
                       Case{DC_EXTRA, 620}, Case{DC_VERSION, DM_SPECVERSION}, Case{DC_DRIVER, kDevModeDriverVersion},
                       Case{DC_TRUETYPE, 6}, Case{DC_ORIENTATION, 270}, Case{DC_COPIES, 1},
                       Case{DC_FILEDEPENDENCIES, 0}, Case{0, none}, Case{19, none}, Case{40, none}})
    EXPECT_EQ(Ask(c.capability), c.result) << c.capability;

  // The 600 has no influence on this comparison: WithResolution changes values but leaves dmFields
  // as InitDriverDevMode set them.
  DriverDevMode block = WithResolution(600);
  EXPECT_EQ(Ask(DC_FIELDS), block.dm.dmFields);

  // The third element is a guard: it must keep 0xEEEE, since two bins may write only two words.
  WORD bins[3] = {0, 0, 0xEEEE};
  EXPECT_EQ(Ask(DC_BINS, bins), 2u);
  EXPECT_EQ(std::vector<WORD>(bins, bins + 3), (std::vector<WORD>{DMBIN_UPPER, DMBIN_MANUAL, 0xEEEE}));
  // Each bin name has a fixed slot of 24 characters, so the second starts at index 24 whatever the
  // first one's length. The filling of x means the terminators must come from the answer.
  std::vector<wchar_t> names(2 * 24, L'x');
  EXPECT_EQ(Ask(DC_BINNAMES, names.data()), 2u);
  EXPECT_EQ(std::wstring(names.data()), L"Upper tray");
  EXPECT_EQ(std::wstring(names.data() + 24), L"Manual feed");
  // No dependent files still means an empty string is written, not an untouched buffer.
  wchar_t dependencies[2] = {L'x', L'x'};
  EXPECT_EQ(Ask(DC_FILEDEPENDENCIES, dependencies), 0u);
  EXPECT_EQ(dependencies[0], 0);
}

TEST_F(CapabilitiesTest, PapersAreTheBuiltInOnesThenTheUsersReadAfreshWhenWritten) {
  // Brings the cached list level with the stored one, so that `before` is a count the later
  // additions can be measured against.
  CustomPapers().Load(0);
  const DWORD before = Ask(DC_PAPERS);
  EXPECT_EQ(before, DWORD{kBuiltinPaperCount} + CustomPapers().GetCount());

  // Another process adds a paper: only an answer with an output reads the list again.
  PaperEntry paper{};
  lstrcpyW(paper.name, kPaperName);
  // Lengths are in micrometres: 210000 is 210 mm. DC_PAPERSIZE answers in tenths of a millimetre,
  // so this paper must come back as 210000 / 100 = 2100 by 2970.
  paper.width = 210000;
  paper.height = 297000;
  paper.units = 2;
  // A second list object stands in for the other process: it changes the store, while the cached
  // list behind CustomPapers() hears nothing of it.
  CCustomPaperList other;
  other.Load(0);
  ASSERT_EQ(other.AddOrUpdate(paper), 1);
  EXPECT_EQ(Ask(DC_PAPERS), before);

  // One element more than the last count, because an answer with an output finds the new paper.
  // Index `before` is therefore its place, after all the others.
  std::vector<WORD> ids(before + 1);
  ASSERT_EQ(Ask(DC_PAPERS, ids.data()), before + 1);
  EXPECT_EQ(ids[0], BuiltinPapers().GetAt(0)->id);
  EXPECT_GE(ids[before], kFirstCustomPaperId);
  std::vector<POINT> sizes(before + 1);
  ASSERT_EQ(Ask(DC_PAPERSIZE, sizes.data()), before + 1);
  EXPECT_EQ(sizes[before].x, 2100);
  EXPECT_EQ(sizes[before].y, 2970);
  EXPECT_EQ(sizes[0].x, static_cast<LONG>(BuiltinPapers().GetAt(0)->width / 100));
  // Paper names have slots of 64 characters, so the new paper's name starts at before * 64.
  std::vector<wchar_t> names((before + 1) * 64);
  ASSERT_EQ(Ask(DC_PAPERNAMES, names.data()), before + 1);
  EXPECT_EQ(std::wstring(names.data() + before * 64), kPaperName);
  EXPECT_EQ(std::wstring(names.data()), BuiltinPapers().GetAt(0)->name);
}

TEST_F(CapabilitiesTest, ResolutionsPutTheCurrentOneInItsAscendingPlace) {
  struct Case {
    int dpi;
    std::vector<LONG> list;
  };
  // 600 is already among these seven and must not appear twice. 100 goes to the front, 400 between
  // 360 and 600, and 2400 to the end, each making eight.
  const std::vector<LONG> standard = {150, 300, 360, 600, 720, 1200, 1440};
  for (const Case& c : {Case{600, standard}, Case{100, {100, 150, 300, 360, 600, 720, 1200, 1440}},
                        Case{400, {150, 300, 360, 400, 600, 720, 1200, 1440}},
                        Case{2400, {150, 300, 360, 600, 720, 1200, 1440, 2400}}}) {
    DriverDevMode block = WithResolution(c.dpi);
    EXPECT_EQ(Ask(DC_ENUMRESOLUTIONS, nullptr, &block.dm), c.list.size()) << c.dpi;
    // Room for nine pairs, one more than the longest list, filled with -5: the element after the
    // last expected pair shows whether too much was written.
    std::vector<LONG> pairs(2 * 9, -5);
    ASSERT_EQ(Ask(DC_ENUMRESOLUTIONS, pairs.data(), &block.dm), c.list.size()) << c.dpi;
    std::vector<LONG> x;
    // The answer counts pairs, not numbers: entry i has its horizontal value at 2 * i and its
    // vertical one right after it.
    for (size_t i = 0; i < c.list.size(); ++i) {
      EXPECT_EQ(pairs[2 * i], pairs[2 * i + 1]);
      x.push_back(pairs[2 * i]);
    }
    EXPECT_EQ(x, c.list) << c.dpi;
    EXPECT_EQ(pairs[2 * c.list.size()], -5) << c.dpi;
  }
}

TEST_F(CapabilitiesTest, ConversionChecksModeAndSizeThenWritesTheWholeBlock) {
  DriverDevMode input = WithResolution(720);
  DriverDevMode output;
  std::memset(&output, 0xCC, sizeof output);
  // Exactly enough room, so the refusal can only come from mode 2.
  LONG size = 840;
  SetLastError(0);
  EXPECT_FALSE(DrvConvertDevMode(kPrinter, &input.dm, &output.dm, &size, 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  // One byte short: the call must fail, replace the size by the 840 it needs and leave the output
  // alone, so dmSize still reads as the 0xCCCC filling.
  size = 839;
  EXPECT_FALSE(DrvConvertDevMode(kPrinter, &input.dm, &output.dm, &size, kConvertDevMode));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 840);
  EXPECT_EQ(output.dm.dmSize, 0xCCCC);

  // Both modes merge the input, so 720 survives even when the driver's defaults are asked for. The
  // size comes back as the bytes used, 840, not the 1000 offered.
  for (DWORD mode : {kConvertDevMode, kConvertDriverDefault}) {
    std::memset(&output, 0xCC, sizeof output);
    size = 1000;
    ASSERT_TRUE(DrvConvertDevMode(kPrinter, &input.dm, &output.dm, &size, mode)) << mode;
    EXPECT_EQ(size, 840);
    EXPECT_EQ(output.dm.dmSize, 220);
    EXPECT_EQ(output.dm.dmDriverExtra, 620);
    EXPECT_EQ(output.priv.Signature, kDevModeSignature);
    EXPECT_EQ(output.priv.Resolution, 720) << mode;
  }
}

TEST_F(CapabilitiesTest, DocumentPropertiesCopiesOutInTheCallersLayout) {
  // Mode 0 without buffers is the question for the size: 220 public and 620 private bytes.
  EXPECT_EQ(DrvDocumentProperties(nullptr, nullptr, kPrinter, nullptr, nullptr, 0), 840);
  DriverDevMode input = WithResolution(1200);
  DriverDevMode output;
  std::memset(&output, 0xCC, sizeof output);
  // A request to prompt is refused as a whole; the copy flags beside it must not cause a partial
  // answer.
  EXPECT_EQ(DrvDocumentProperties(nullptr, nullptr, kPrinter, &output.dm, &input.dm,
                                  DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            -1);
  EXPECT_EQ(output.dm.dmSize, 0xCCCC);

  EXPECT_EQ(DrvDocumentProperties(nullptr, nullptr, kPrinter, &output.dm, &input.dm, DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(output.dm.dmDriverExtra, 620);
  EXPECT_EQ(output.priv.Resolution, 1200);

  // A caller that knows no private part gets the public one only, still merged from its settings.
  input.dm.dmDriverExtra = 0;
  // The private part still says 1200 but is now declared absent. Getting 360 back proves that the
  // merge went by the public fields and did not read past them.
  input.dm.dmPrintQuality = input.dm.dmYResolution = 360;
  std::memset(&output, 0xCC, sizeof output);
  EXPECT_EQ(DrvDocumentProperties(nullptr, nullptr, kPrinter, &output.dm, &input.dm, DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(output.dm.dmSize, 220);
  EXPECT_EQ(output.dm.dmDriverExtra, 0);
  EXPECT_EQ(output.dm.dmPrintQuality, 360);
  // The copy must end after the 220 public bytes, so the private part behind them keeps its
  // filling.
  EXPECT_EQ(output.priv.Signature, 0xCCCC);
}

// The library as the spooler loads it: the exports by their plain names, answering on their own.
TEST(InterfaceLibrary, ExportsTheSettingsAnswersByName) {
  // Loading runs the library's own start-up, which refuses the load when the common library cannot
  // start; that failure would show here as a null module.
  HMODULE library = LoadLibraryW(L"qfxint2.dll");
  ASSERT_NE(library, nullptr) << GetLastError();
  // The types are taken from the header's declarations, so a call through the pointer matches
  // them. The step over void* avoids the compiler's warning about casting between function types.
  auto capabilities = reinterpret_cast<decltype(&DrvDeviceCapabilities)>(
      reinterpret_cast<void*>(GetProcAddress(library, "DrvDeviceCapabilities")));
  auto properties = reinterpret_cast<decltype(&DrvDocumentProperties)>(
      reinterpret_cast<void*>(GetProcAddress(library, "DrvDocumentProperties")));
  auto convert = reinterpret_cast<decltype(&DrvConvertDevMode)>(
      reinterpret_cast<void*>(GetProcAddress(library, "DrvConvertDevMode")));
  ASSERT_TRUE(capabilities && properties && convert);
  EXPECT_EQ(capabilities(nullptr, kPrinter, DC_EXTRA, nullptr, nullptr), 620u);
  EXPECT_EQ(properties(nullptr, nullptr, kPrinter, nullptr, nullptr, 0), 840);
  // With no buffers the call fails but still reports the size, which is how a caller learns how
  // much to allocate.
  LONG size = 0;
  EXPECT_FALSE(convert(kPrinter, nullptr, nullptr, &size, kConvertDriverDefault));
  EXPECT_EQ(size, 840);
  FreeLibrary(library);
}

// A spooler printer whose default settings are a whole block of ours.
TEST_F(CapabilitiesTest, DefaultSettingsIgnoreOnlyWhoAsksAndWhichProgramPrinted) {
  std::string error;
  ASSERT_TRUE(test::InstallWinePrinter("Quillforge Capabilities Test", test::WindowsPathOf("/tmp/qf_caps.ps"), &error))
      << error;
  HANDLE printer = nullptr;
  // Full access is needed for storing the default settings and for the trial write that
  // CanWritePrinterData makes.
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, &defaults));
  DriverDevMode standard = WithResolution(600);
  ASSERT_TRUE(SetDfltDevMode(printer, &standard.dm, sizeof standard, 0));
  // The block as the spooler holds it: Wine keeps the names' texts but not the bytes after them.
  std::vector<BYTE> held;
  ASSERT_TRUE(CPrinter::GetDfltDevMode(printer, &held, 0));
  ASSERT_EQ(held.size(), sizeof standard);
  // The cases start from the bytes the spooler returned, so any difference IsDefault finds is the
  // one the case made.
  std::memcpy(&standard, held.data(), sizeof standard);

  struct Case {
    const char* change;
    void (*apply)(DriverDevMode*);
    int result;
  };
  const Case cases[] = {
      {"nothing", [](DriverDevMode*) {}, 1},
      {"the device name", [](DriverDevMode* b) { lstrcpyW(b->dm.dmDeviceName, L"Another Name"); }, 1},
      {"the program", [](DriverDevMode* b) { std::strcpy(b->priv.AppName, "winword"); }, 1},
      {"a public field", [](DriverDevMode* b) { b->dm.dmOrientation = DMORIENT_LANDSCAPE; }, 0},
      {"a private field", [](DriverDevMode* b) { b->priv.JpegQuality ^= 1; }, 0},
      {"the last byte", [](DriverDevMode* b) { b->priv.Exec[259] ^= 1; }, 0},
      {"the private version", [](DriverDevMode* b) { b->priv.PrivateVersion = 4; }, 0},
  };
  // Each case changes a fresh copy. Flipping a bit with ^= 1 makes a difference whatever value was
  // there, and the case on the last byte shows that the comparison runs to the block's end.
  for (const Case& c : cases) {
    DriverDevMode block = standard;
    c.apply(&block);
    EXPECT_EQ(IsDefault(printer, kPrinter, &block.dm), c.result) << c.change;
  }
  // Without a printer there are no defaults to compare with, so even the matching block gives 0.
  EXPECT_EQ(IsDefault(nullptr, kPrinter, &standard.dm), 0);

  EXPECT_EQ(CanWritePrinterData(printer), 1);
  // Wine's spooler removes no printer data (its removal is a stub): there the trial value stays
  // until the printer goes. Windows must be left without it.
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  DWORD type = 0, value = 0, needed = 0;
  wchar_t name[] = L"Test";
  // On Windows the trial value must be gone again, so looking it up by name has to fail.
  if (!wine) {
    EXPECT_EQ(GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
  ClosePrinter(printer);
  test::RemoveWinePrinter("Quillforge Capabilities Test");
}

}  // namespace

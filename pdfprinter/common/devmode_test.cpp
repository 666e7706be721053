// The settings block in the build this test is compiled for (the 8-bit and the wide test programs
// share this source): defaults byte by byte, the layouts of earlier releases taken over field by
// field, and blocks that are damaged or lie about their sizes, read from memory that ends exactly
// where the block ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/devmode_convert.h"
#include "common/globals.h"
#include "common/papers.h"
#include "common/testdata/msgbox_recorder.h"

namespace {

// Size of the public part in this build, and so the offset at which the private part starts. The
// device name and the form name hold 32 characters each; at two bytes to a character they take 64
// bytes more, which turns 156 into 220.
constexpr DWORD kPublic = sizeof(TCHAR) == 1 ? 156 : 220;
constexpr bool kWide = sizeof(TCHAR) == 2;

class DevModeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  MsgBoxRecorder boxes_;  // nothing here may ask: a box would wait for a click
};

// Puts the number together from single bytes, lowest first in memory, so the offset needs no
// alignment. The bytes 51 46 at width 2 give 0x46, then 0x4651. The width may be at most 4.
std::uint32_t At(const void* block, DWORD offset, int width) {
  const BYTE* p = static_cast<const BYTE*>(block) + offset;
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The 8-bit platform headers give the public texts as bytes.
const TCHAR* FormName(const DriverDevMode& b) { return reinterpret_cast<const TCHAR*>(b.dm.dmFormName); }
const TCHAR* DeviceName(const DriverDevMode& b) { return reinterpret_cast<const TCHAR*>(b.dm.dmDeviceName); }

std::string TextAt(const void* block, DWORD offset) {
  return std::string(reinterpret_cast<const char*>(block) + offset);
}

// Memory whose last readable byte is the block's last byte: a read past it faults.
class EdgeBlock {
 public:
  // Two stretches of 64 KB are committed and the second is made inaccessible; the block is pushed
  // up against the border, so 840 bytes start at base_ + 0xFCB8. The size may be at most 0x10000,
  // and a block of size 0 faults at its first byte. Reads before the start are not caught.
  explicit EdgeBlock(DWORD size) : size_(size) {
    base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, 0x20000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_ + 0x10000, 0x10000, PAGE_NOACCESS, &old);
    data_ = base_ + 0x10000 - size;
  }
  // MEM_RELEASE takes the address VirtualAlloc returned together with size 0, which is why base_
  // is kept beside data_.
  ~EdgeBlock() { VirtualFree(base_, 0, MEM_RELEASE); }
  BYTE* data() { return data_; }
  DEVMODE* dm() { return reinterpret_cast<DEVMODE*>(data_); }
  DWORD size() const { return size_; }

 private:
  BYTE* base_;
  BYTE* data_;
  DWORD size_;
};

TEST_F(DevModeTest, DefaultsLieWhereOtherProgramsReadThem) {
  DriverDevMode block;
  // The fill makes a byte that InitDriverDevMode leaves untouched show up as 0xCC instead of
  // passing for a zero; the check of the block's last byte, p + 619, depends on it.
  std::memset(&block, 0xCC, sizeof(block));
  InitDriverDevMode(TEXT("\\\\server\\Office PDF"), &block);
  const DWORD p = kPublic;
  ASSERT_EQ(sizeof(block), kWide ? 840u : 776u);
  struct Field {
    const char* name;
    DWORD offset;
    int width;
    std::uint32_t value;
  };
  const DWORD s = kWide ? 64 : 32;  // device name and everything behind it move in the wide build
  // Fields before the form name are counted from s, those behind it back from the end of the
  // public part, because the form name between them changes its width too. dmFields is at 40 or
  // 72, dmLogPixels at 102 or 166.
  const Field fields[] = {
      {"dmSpecVersion", s, 2, 0x0401},     {"dmDriverVersion", s + 2, 2, 558},
      {"dmSize", s + 4, 2, p},             {"dmDriverExtra", s + 6, 2, 620},
      {"dmFields", s + 8, 4, 0x66E03 | DM_FORMNAME},
      {"dmOrientation", s + 12, 2, 1},     {"dmPaperSize", s + 14, 2, 9},
      {"dmPaperLength", s + 16, 2, 0},     {"dmPaperWidth", s + 18, 2, 0},
      {"dmScale", s + 20, 2, 100},         {"dmCopies", s + 22, 2, 1},
      {"dmDefaultSource", s + 24, 2, 1},   {"dmPrintQuality", s + 26, 2, 300},
      {"dmColor", s + 28, 2, 2},           {"dmDuplex", s + 30, 2, 0},
      {"dmYResolution", s + 32, 2, 300},   {"dmTTOption", s + 34, 2, 3},
      {"dmCollate", s + 36, 2, 0},         {"dmLogPixels", p - 54, 2, 300},
      {"dmBitsPerPel", p - 52, 4, 24},     {"dmPelsWidth", p - 48, 4, 0},
      {"Signature", p, 2, 0x4651},         {"PrivateVersion", p + 2, 2, 5},
      {"ValidFlags", p + 36, 4, 0x7EFF},   {"Resolution", p + 40, 2, 300},
      {"MarginLeft", p + 42, 2, 250},      {"MarginTop", p + 44, 2, 250},
      {"MarginRight", p + 46, 2, 250},     {"MarginBottom", p + 48, 2, 250},
      {"ShowDlg", p + 50, 2, 1},           {"reserved", p + 52, 2, 0},
      {"Compression", p + 54, 2, 0x71},    {"PathEscapes", p + 88, 2, 1},
      {"AutoEm", p + 90, 2, 0},            {"Units", p + 92, 2, 1},
      {"PrinterEm", p + 94, 1, 0},         {"ResDownSamp", p + 354, 2, 96},
      {"JpegQuality", p + 356, 2, 75},     {"PdfAction", p + 358, 2, 1},
      {"Exec", p + 360, 1, 0},             {"last byte", p + 619, 1, 0},
  };
  for (const Field& f : fields) EXPECT_EQ(At(&block, f.offset, f.width), f.value) << f.name;
  EXPECT_STREQ(FormName(block), TEXT("A4"));
  EXPECT_STREQ(DeviceName(block), TEXT("Office PDF"));
  EXPECT_EQ(TextAt(&block, p + 56), "Arial");
  // The test program's own name: "devmode_test" or "devmode_wide_test".
  EXPECT_NE(TextAt(&block, p + 4).find("devmode_"), std::string::npos);
}

TEST_F(DevModeTest, DeviceNamesAndFormNamesFromTheirSources) {
  // A leading server name is cut off together with the backslash before the printer; a server
  // without a printer, an empty name and a null pointer each give an empty text. The last name is
  // cut to 31 characters, which with the NUL fill the 32 of dmDeviceName.
  struct Case {
    const TCHAR* printer;
    const TCHAR* device;
  } cases[] = {
      {TEXT("Local"), TEXT("Local")},
      {TEXT("\\\\srv\\Remote"), TEXT("Remote")},
      {TEXT("\\\\srv"), TEXT("")},
      {TEXT(""), TEXT("")},
      {nullptr, TEXT("")},
      {TEXT("A printer name of forty characters long"), TEXT("A printer name of forty charact")},
  };
  for (const Case& c : cases) {
    DriverDevMode block;
    InitDriverDevMode(c.printer, &block);
    EXPECT_STREQ(DeviceName(block), c.device);
  }
  // The blocks start out with A4 and its DM_FORMNAME bit, so a paper id without a form, 48 or 300,
  // also shows that the old name and its bit are taken away together.
  struct Paper {
    short id;
    const TCHAR* form;
    bool has_form;
  } papers[] = {{9, TEXT("A4"), true}, {48, TEXT(""), false}, {68, TEXT("A3 Extra Transverse"), true},
                {56, TEXT("Letter Extra Transverse"), true}, {300, TEXT(""), false}};
  for (const Paper& c : papers) {
    DriverDevMode block;
    InitDriverDevMode(TEXT("p"), &block);
    block.dm.dmPaperSize = c.id;
    SetFormNameFromPaper(&block);
    EXPECT_STREQ(FormName(block), c.form) << c.id;
    EXPECT_EQ((block.dm.dmFields & DM_FORMNAME) != 0, c.has_form) << c.id;
  }
  DriverDevMode block;
  InitDriverDevMode(TEXT("p"), &block);
  block.dm.dmPaperSize = 301;
  block.dm.dmPaperWidth = 1200;
  block.dm.dmPaperLength = 900;
  block.dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  ResetCustomPaper(&block);
  EXPECT_EQ(block.dm.dmPaperSize, 9);
  EXPECT_EQ(block.dm.dmPaperWidth, 0);
  EXPECT_EQ(block.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
  EXPECT_STREQ(FormName(block), TEXT("A4"));
}

TEST_F(DevModeTest, SystemProgramsAreNeverThePrintingApplication) {
  // Letter case does not matter, but the whole name has to match: explorer.exe fails for its
  // extension and spools for being just the beginning of spoolss.
  for (const char* name : {"csrss", "EXPLORER", "RunDll32", "spoolss"}) EXPECT_TRUE(IsSystemProcessName(name));
  for (const char* name : {"", "explorer.exe", "winword", "spools"}) EXPECT_FALSE(IsSystemProcessName(name));
  EXPECT_TRUE(IsSystemProcessNameW(L"Explorer"));
  EXPECT_FALSE(IsSystemProcessNameW(L"notepad"));
}

// An older block as an earlier release wrote it: public part, then the private part of the given
// layout with recognisable values at that layout's offsets.
using MergeHandler = void (*)(ByteCursor, DriverDevMode*, bool);

// Where each field lies in one stored layout, counted from the start of the private part. A
// negative offset stands for a field the layout does not have: Put16 and PutText then write
// nothing, and the merge test expects the target to keep its own value.
struct OldLayout {
  const char* name;
  MergeHandler merge;  // the handler that reads this layout (where this build accepts it)
  int version;  // written at offset 2; -1 for version 0, which has none
  DWORD size;
  bool wide;
  int app_name, valid_flags, resolution, margins, show_dlg, compression, default_font, path_escapes;
  int auto_em, units, printer_em, res_down_samp, jpeg_quality, pdf_action, exec;
};

// The tests pick rows by index (4, 5, 8 and 9), so a new row belongs at the end. In the UTF-16
// rows 32 characters of program name take 64 bytes instead of 32, which moves valid_flags from 36
// to 68. The version word alone does not settle a layout: both version 3 rows carry 3 and differ
// in size, 356 against 680.
const OldLayout kOldLayouts[] = {
    {"v0 8-bit", MergeDevModePrivateV0, -1, 94, false, -1, 34, 38, 40, 48, -1, 60, -1, -1, -1, -1, -1, -1, -1, -1},
    {"v0 UTF-16", MergeDevModePrivateV0, -1, 158, true, -1, 66, 70, 72, 80, -1, 92, -1, -1, -1, -1, -1, -1, -1, -1},
    {"v1 8-bit", MergeDevModePrivateV1, 1, 92, false, 4, 36, 40, 42, 50, 54, 56, 88, -1, -1, -1, -1, -1, -1, -1},
    {"v1 UTF-16", MergeDevModePrivateV1, 1, 156, true, 4, 68, 72, 74, 82, 86, 88, 152, -1, -1, -1, -1, -1, -1, -1},
    {"v2 8-bit", MergeDevModePrivateV2, 2, 356, false, 4, 36, 40, 42, 50, 54, 56, 88, 90, 92, 94, -1, -1, -1, -1},
    {"v2 UTF-16", MergeDevModePrivateV2, 2, 680, true, 4, 68, 72, 74, 82, 86, 88, 152, 154, 156, 158, -1, -1, -1, -1},
    {"v3 8-bit", MergeDevModePrivateV3, 3, 356, false, 4, 36, 40, 42, 50, 54, 56, 88, 90, 92, 94, 354, -1, -1, -1},
    {"v3 UTF-16", MergeDevModePrivateV3Long, 3, 680, true, 4, 68, 72, 74, 82, 86, 88, 152, 154, 156, 158, 678, -1, -1, -1},
    {"v4", MergeDevModePrivateV4, 4, 356, false, 4, 36, 40, 42, 50, 54, 56, 88, 90, 92, 94, 354, -1, -1, -1},
    {"v5", MergeDevModePrivateV5, 5, 620, false, 4, 36, 40, 42, 50, 54, 56, 88, 90, 92, 94, 354, 356, 358, 360},
};

// Stores the low 16 bits, lowest byte first, so negative margins come out in two's complement: -10
// becomes F6 FF.
void Put16(BYTE* p, int offset, int value) {
  if (offset < 0) return;
  p[offset] = static_cast<BYTE>(value);
  p[offset + 1] = static_cast<BYTE>(value >> 8);
}

// Writes no NUL, so the bytes behind the text have to be zero already, as they are in the vector
// that WriteOldBlock fills.
void PutText(BYTE* p, int offset, const char* text, bool wide) {
  if (offset < 0) return;
  for (int i = 0; text[i]; ++i) {
    if (wide)
      Put16(p, offset + 2 * i, static_cast<BYTE>(text[i]));
    else
      p[offset + i] = static_cast<BYTE>(text[i]);
  }
}

// The private part gets values that differ from this build's defaults, so a field that a merge
// failed to take over shows up.
std::vector<BYTE> WriteOldBlock(const OldLayout& l, DWORD valid) {
  DriverDevMode base;
  InitDriverDevMode(TEXT("old"), &base);
  std::vector<BYTE> bytes(kPublic + l.size, 0);
  std::memcpy(bytes.data(), &base, kPublic);
  // The copied public part announces 620 private bytes, so without this line the shorter layouts
  // would claim more than they hold. The v4 block of the 8-bit build has 156 + 356 = 512 bytes.
  reinterpret_cast<DEVMODE*>(bytes.data())->dmDriverExtra = static_cast<WORD>(l.size);
  BYTE* p = bytes.data() + kPublic;
  Put16(p, 0, 0x4651);
  if (l.version >= 0) Put16(p, 2, l.version);
  PutText(p, l.app_name, "Writer", l.wide);
  Put16(p, l.valid_flags, static_cast<int>(valid & 0xFFFF));
  Put16(p, l.resolution, 600);
  for (int i = 0; i < 4; ++i) Put16(p, l.margins + 2 * i, -10 - i);
  Put16(p, l.show_dlg, 4);
  Put16(p, l.compression, 0x19);
  PutText(p, l.default_font, "Courier New", l.wide);
  Put16(p, l.path_escapes, 7);
  Put16(p, l.auto_em, 1);
  Put16(p, l.units, 2);
  PutText(p, l.printer_em, "Laser 5", l.wide);
  Put16(p, l.res_down_samp, 150);
  Put16(p, l.jpeg_quality, 40);
  Put16(p, l.pdf_action, 2);
  PutText(p, l.exec, "notepad.exe", l.wide);
  return bytes;
}

// Versions 3 to 5 are read by both builds, older ones where their texts have the build's own
// character width: the row v1 8-bit is taken by the 8-bit program and refused by the wide one.
bool AcceptedHere(const OldLayout& l) {
  const int v = l.version < 0 ? 0 : l.version;
  if (v == 3 || v == 4 || v == 5) return true;
  return l.wide == kWide;
}

TEST_F(DevModeTest, OlderBlocksAreTakenOverFieldByField) {
  for (const OldLayout& l : kOldLayouts) {
    SCOPED_TRACE(l.name);
    const std::vector<BYTE> bytes = WriteOldBlock(l, 0xFFFF);
    EdgeBlock edge(static_cast<DWORD>(bytes.size()));
    std::memcpy(edge.data(), bytes.data(), bytes.size());
    // Start values that no row expects, so an output left unwritten fails the checks.
    DWORD size = 1;
    int version = 9;
    ASSERT_TRUE(GetDevModePrivateVersion(edge.dm(), edge.size(), &size, &version));
    // A layout that belongs to the other build still returns true, because the block's sizes are
    // in order; the version of -1 and the size of 0 tell the caller to leave the private part
    // alone.
    if (!AcceptedHere(l)) {
      EXPECT_EQ(version, -1);
      EXPECT_EQ(size, 0u);
      continue;
    }
    ASSERT_EQ(version, l.version < 0 ? 0 : l.version);
    ASSERT_EQ(size, l.size);

    DriverDevMode target;
    InitDriverDevMode(TEXT("t"), &target);
    // InitDriverDevMode puts the running program's name here, so a fixed text is needed to see
    // that a version 0 block, which has no program name, leaves it alone.
    std::strcpy(target.priv.AppName, "Target");
    const DriverDevModePrivate before = target.priv;
    MergeDevModePrivate(version, ByteCursor(edge.data() + kPublic, size), &target);
    const DriverDevModePrivate& t = target.priv;
    auto has = [](int offset) { return offset >= 0; };
    EXPECT_STREQ(t.AppName, has(l.app_name) ? "Writer" : "Target");
    EXPECT_EQ(t.Resolution, 600);
    EXPECT_EQ(t.MarginLeft, -10);
    EXPECT_EQ(t.MarginTop, -11);
    EXPECT_EQ(t.MarginRight, -12);
    EXPECT_EQ(t.MarginBottom, -13);
    EXPECT_EQ(t.ShowDlg, 4);
    EXPECT_EQ(t.Compression, has(l.compression) ? 0x19 : before.Compression);
    EXPECT_STREQ(t.DefaultFont, "Courier New");
    EXPECT_EQ(t.PathEscapes, has(l.path_escapes) ? 7 : before.PathEscapes);
    EXPECT_EQ(t.AutoEm, has(l.auto_em) ? 1 : before.AutoEm);
    EXPECT_EQ(t.Units, has(l.units) ? 2 : before.Units);
    EXPECT_STREQ(t.PrinterEm, has(l.printer_em) ? "Laser 5" : "");
    EXPECT_EQ(t.ResDownSamp, has(l.res_down_samp) ? 150 : before.ResDownSamp);
    EXPECT_EQ(t.JpegQuality, has(l.jpeg_quality) ? 40 : before.JpegQuality);
    EXPECT_EQ(t.PdfAction, has(l.pdf_action) ? 2 : before.PdfAction);
    EXPECT_STREQ(t.Exec, has(l.exec) ? "notepad.exe" : "");
    // The target starts with 0x7EFF. Bit 0x0100 is not taken from the stored 0xFFFF, and bit
    // 0x8000 is gained with the row that has a command: 0x7EFF | 0x8000 = 0xFEFF.
    EXPECT_EQ(t.ValidFlags, has(l.exec) ? 0xFEFFu : 0x7EFFu);
    EXPECT_EQ(t.Signature, 0x4651);
    EXPECT_EQ(t.PrivateVersion, 5);
  }
}

TEST_F(DevModeTest, OnlyFieldsWithTheirBitAreTakenOver) {
  const OldLayout& v5 = kOldLayouts[9];
  const OldLayout& v2 = kOldLayouts[kWide ? 5 : 4];
  struct Case {
    const OldLayout* layout;
    DWORD valid;
  } cases[] = {{&v5, kValidMarginTop | kValidUnits}, {&v5, 0}, {&v2, kValidShowDlg | kValidDefaultFont}};
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = WriteOldBlock(*c.layout, c.valid);
    Put16(bytes.data() + kPublic, c.layout->show_dlg, 0);  // a stored 0 comes out as 1
    DriverDevMode target;
    InitDriverDevMode(TEXT("t"), &target);
    // With no bits to begin with, the result shows exactly the bits that the merge added.
    target.priv.ValidFlags = 0;
    MergeDevModePrivate(c.layout->version, ByteCursor(bytes.data() + kPublic, c.layout->size), &target);
    EXPECT_EQ(target.priv.ValidFlags, c.valid) << c.valid;
    EXPECT_EQ(target.priv.MarginTop, c.valid & kValidMarginTop ? -11 : 250);
    EXPECT_EQ(target.priv.MarginLeft, 250);
    EXPECT_EQ(target.priv.Units, c.valid & kValidUnits ? 2 : 1);
    // Reached in two ways: the v5 blocks lack the bit and leave the default 1, the v2 block has it
    // and its stored 0 is turned into 1.
    EXPECT_EQ(target.priv.ShowDlg, 1);
    EXPECT_STREQ(target.priv.DefaultFont, c.valid & kValidDefaultFont ? "Courier New" : "Arial");
    // Texts without a bit count when they are not empty.
    EXPECT_STREQ(target.priv.PrinterEm, "Laser 5");
  }
  // An empty font with its bit set leaves the target's font.
  std::vector<BYTE> bytes = WriteOldBlock(v5, kValidDefaultFont);
  std::memset(bytes.data() + kPublic + 56, 0, 32);
  DriverDevMode target;
  InitDriverDevMode(TEXT("t"), &target);
  MergeDevModePrivateV5(ByteCursor(bytes.data() + kPublic, 620), &target);
  EXPECT_STREQ(target.priv.DefaultFont, "Arial");
}

TEST_F(DevModeTest, AnApplicationsBlockBringsNoCommand) {
  std::vector<BYTE> bytes = WriteOldBlock(kOldLayouts[9], 0xFFFF);
  Put16(bytes.data() + kPublic, 358, kPdfActionExec);
  DriverDevMode target;
  InitDriverDevMode(TEXT("t"), &target);
  // The last argument marks the block as an application's. Its command notepad.exe is dropped, and
  // as the stored action then has nothing to run, it falls back to kPdfActionOpen.
  MergeDevModePrivateV5(ByteCursor(bytes.data() + kPublic, 620), &target, false);
  EXPECT_STREQ(target.priv.Exec, "");
  EXPECT_EQ(target.priv.PdfAction, kPdfActionOpen);
  EXPECT_EQ(target.priv.ValidFlags & (kValidExec), 0u);
  EXPECT_EQ(target.priv.JpegQuality, 40);  // everything else is taken
  // With a command from the stored settings the application may choose to run it.
  std::strcpy(target.priv.Exec, "stored.exe");
  target.priv.ValidFlags |= kValidExec;
  // The target's own command survives, and the block's choice of kPdfActionExec now counts;
  // notepad.exe still does not get in.
  MergeDevModePrivateV5(ByteCursor(bytes.data() + kPublic, 620), &target, false);
  EXPECT_STREQ(target.priv.Exec, "stored.exe");
  EXPECT_EQ(target.priv.PdfAction, kPdfActionExec);
}

TEST_F(DevModeTest, DamagedBlocksAreRefusedWithoutReadingPastTheirEnd) {
  DriverDevMode good;
  InitDriverDevMode(TEXT("p"), &good);
  // valid tells whether the sizes add up to what is held, expected whether the private part can be
  // read: a version 6 block passes the first and fails the second. dmSize has to be this build's
  // own value; in the wide build 156 + 620 = 776 would fit into the 840 bytes held and is refused
  // all the same.
  struct Case {
    const char* name;
    DWORD held;          // bytes the reader is given (and that are readable)
    int public_size;     // dmSize written
    int extra;           // dmDriverExtra written
    int version;         // version word written
    WORD signature;
    bool valid;
    int expected;
  } cases[] = {
      {"whole", sizeof(good), int(kPublic), 620, 5, 0x4651, true, 5},
      {"short by one byte", sizeof(good) - 1, int(kPublic), 620, 5, 0x4651, false, -1},
      {"public part only", kPublic, int(kPublic), 620, 5, 0x4651, false, -1},
      {"cut inside the public part", 40, int(kPublic), 620, 5, 0x4651, false, -1},
      {"long private part", sizeof(good) + 80, int(kPublic), 700, 5, 0x4651, true, -1},
      {"version 4 at 620 bytes", sizeof(good), int(kPublic), 620, 4, 0x4651, true, -1},
      {"version 6", sizeof(good), int(kPublic), 620, 6, 0x4651, true, -1},
      {"version 0xFFFF", sizeof(good), int(kPublic), 620, 0xFFFF, 0x4651, true, -1},
      {"no signature", sizeof(good), int(kPublic), 620, 5, 0x4650, true, -1},
      {"private part of 3 bytes", kPublic + 3, int(kPublic), 3, 5, 0x4651, true, -1},
      {"no private part", kPublic, int(kPublic), 0, 5, 0x4651, true, -1},
      {"other build's public size", sizeof(good), kWide ? 156 : 220, 620, 5, 0x4651, false, -1},
      {"public size 0", sizeof(good), 0, 620, 5, 0x4651, false, -1},
      {"private size beyond the block", sizeof(good), int(kPublic), 0xFFFF, 5, 0x4651, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes(c.held + 0x100, 0);
    std::memcpy(bytes.data(), &good, std::min<std::size_t>(sizeof(good), bytes.size()));
    EdgeBlock edge(c.held);
    std::memcpy(edge.data(), bytes.data(), c.held);
    // In the wide build dmSize is at byte 68, so writing it into the block of 40 bytes would fault
    // in the test itself; that block keeps the bytes copied from the good one.
    if (c.held >= kPublic) {
      edge.dm()->dmSize = static_cast<WORD>(c.public_size);
      edge.dm()->dmDriverExtra = static_cast<WORD>(c.extra);
      // Signature and version take four bytes, more than the block with a private part of 3 bytes
      // has.
      if (c.held >= kPublic + 4) {
        Put16(edge.data() + kPublic, 0, c.signature);
        Put16(edge.data() + kPublic, 2, c.version);
      }
    }
    DWORD size = 7;
    int version = 7;
    EXPECT_EQ(GetDevModePrivateVersion(edge.dm(), edge.size(), &size, &version), c.valid);
    EXPECT_EQ(version, c.expected);
    EXPECT_EQ(size, c.expected >= 0 ? DWORD(c.extra) : 0u);
  }
  DWORD size = 1;
  int version = 1;
  EXPECT_FALSE(GetDevModePrivateVersion(nullptr, 1000, &size, &version));
  EXPECT_EQ(version, -1);

  // A private part that is shorter than its layout gives nothing, at every length.
  for (const OldLayout& l : kOldLayouts) {
    const std::vector<BYTE> bytes = WriteOldBlock(l, 0xFFFF);
    for (DWORD cut : {DWORD{0}, DWORD{4}, l.size / 2, l.size - 1}) {
      EdgeBlock edge(cut);
      std::memcpy(edge.data(), bytes.data() + kPublic, cut);
      DriverDevMode target;
      InitDriverDevMode(TEXT("t"), &target);
      const DriverDevMode before = target;
      MergeDevModePrivate(l.version < 0 ? 0 : l.version, ByteCursor(edge.data(), cut), &target);
      // MergeDevModePrivate chooses by version and could refuse the part before a handler sees it,
      // so the handler is also called directly. One comparison of all bytes then covers both
      // calls.
      if (AcceptedHere(l)) l.merge(ByteCursor(edge.data(), cut), &target, true);
      EXPECT_EQ(std::memcmp(&target, &before, sizeof(target)), 0) << l.name << " cut at " << cut;
    }
  }
  // Texts that fill their whole field without a NUL are cut at the field's end.
  std::vector<BYTE> full = WriteOldBlock(kOldLayouts[9], 0xFFFF);
  // The command's 260 bytes run from 360 to the last byte of the block, so a search for a NUL
  // beyond the field would hit the inaccessible page. One place goes to the NUL: 259 of 260
  // characters stay, and 31 of the font's 32.
  std::memset(full.data() + kPublic + 360, 'x', 260);
  std::memset(full.data() + kPublic + 56, 'f', 32);
  EdgeBlock edge(static_cast<DWORD>(full.size()));
  std::memcpy(edge.data(), full.data(), full.size());
  DriverDevMode target;
  InitDriverDevMode(TEXT("t"), &target);
  MergeDevModePrivateV5(ByteCursor(edge.data() + kPublic, 620), &target);
  EXPECT_EQ(std::string(target.priv.Exec), std::string(259, 'x'));
  EXPECT_EQ(std::string(target.priv.DefaultFont), std::string(31, 'f'));
}

TEST_F(DevModeTest, CopiesTakeThePrivatePartOnlyForTheCurrentVersion) {
  DriverDevMode source;
  InitDriverDevMode(TEXT("src"), &source);
  std::vector<BYTE> v4 = WriteOldBlock(kOldLayouts[8], 0xFFFF);
  struct Case {
    // The reference decides how much is copied: without one, or with a current one, the whole
    // block; with a version 4 one the public part alone, and dmDriverExtra then says 0 so that the
    // copy's sizes stay true.
    const DEVMODE* reference;
    DWORD reference_size;
    WORD extra;
    DWORD copied;
  } cases[] = {
      {nullptr, 0, 620, sizeof(source)},
      {&source.dm, sizeof(source), 620, sizeof(source)},
      {reinterpret_cast<const DEVMODE*>(v4.data()), DWORD(v4.size()), 0, kPublic},
  };
  for (const Case& c : cases) {
    // The fill and the 16 spare bytes let the check of dest[c.copied] show that nothing was
    // written right behind the copy.
    std::vector<BYTE> dest(sizeof(source) + 16, 0xAB);
    ASSERT_TRUE(CopyDevModeWithPrivate(reinterpret_cast<DEVMODE*>(dest.data()), DWORD(dest.size()), &source.dm,
                                       sizeof(source), c.reference, c.reference_size));
    const DEVMODE* copy = reinterpret_cast<const DEVMODE*>(dest.data());
    EXPECT_EQ(copy->dmDriverExtra, c.extra);
    EXPECT_EQ(std::memcmp(dest.data() + sizeof(DEVMODE), &source.priv, c.copied - kPublic), 0);
    EXPECT_EQ(dest[c.copied], 0xAB);
  }
  // Ten bytes beyond the public part are too few for the whole block, and the copy fails instead
  // of shrinking to the public part.
  std::vector<BYTE> small(kPublic + 10);
  EXPECT_FALSE(CopyDevModeWithPrivate(reinterpret_cast<DEVMODE*>(small.data()), DWORD(small.size()), &source.dm,
                                      sizeof(source), nullptr, 0));
  EXPECT_FALSE(CopyDevModeWithPrivate(reinterpret_cast<DEVMODE*>(small.data()), DWORD(small.size()), &source.dm,
                                      sizeof(source) - 1, nullptr, 0));
}

TEST_F(DevModeTest, BothFormsOfTheRecordCarryTheSameSettings) {
  DriverDevMode block;
  // In the 8-bit build the last character is the single byte E4, which has to arrive as U+00E4 in
  // the wide record.
  InitDriverDevMode(TEXT("Forms \x00e4"), &block);
  block.priv.JpegQuality = 12;
#ifdef UNICODE
  const std::vector<BYTE> narrow = DevModeWToA(&block.dm, sizeof(block));
#else
  const std::vector<BYTE> narrow(reinterpret_cast<const BYTE*>(&block), reinterpret_cast<const BYTE*>(&block + 1));
#endif
  ASSERT_EQ(narrow.size(), 776u);
  const DEVMODEA* a = reinterpret_cast<const DEVMODEA*>(narrow.data());
  const std::vector<BYTE> wide = DevModeAToW(a, DWORD(narrow.size()));
  ASSERT_EQ(wide.size(), 840u);
  const DEVMODEW* w = reinterpret_cast<const DEVMODEW*>(wide.data());
  EXPECT_EQ(w->dmSize, 220);
  EXPECT_STREQ(w->dmDeviceName, L"Forms \x00e4");
  EXPECT_STREQ(w->dmFormName, L"A4");
  EXPECT_EQ(w->dmYResolution, 300);
  // The private part is moved as it is, from offset 156 to 220, and no text in it is widened.
  EXPECT_EQ(std::memcmp(wide.data() + 220, narrow.data() + 156, 620), 0);
  const std::vector<BYTE> back = DevModeWToA(w, DWORD(wide.size()));
  EXPECT_TRUE(DevModesEqual(a, DWORD(narrow.size()), reinterpret_cast<const DEVMODEA*>(back.data()), DWORD(back.size())));
  std::vector<BYTE> other = back;
  // This is the low byte of JpegQuality, so 12 becomes 13.
  other[156 + 356] ^= 1;  // one private byte
  EXPECT_FALSE(DevModesEqual(a, DWORD(narrow.size()), reinterpret_cast<const DEVMODEA*>(other.data()), DWORD(other.size())));
  // A record whose sizes claim more than is held is no record.
  EXPECT_TRUE(DevModeAToW(a, DWORD(narrow.size()) - 1).empty());
  EXPECT_FALSE(DevModesEqual(a, DWORD(narrow.size()) - 1, a, DWORD(narrow.size())));
}

}  // namespace

// The graphics driver driven as the engine drives it, on our engine, with a real Wine printer
// behind its handle, a recording stand-in for the spooler's jobs (Wine knows none of ours) and the
// stand-in dispatcher process of the common library's tests: the entry points and capability
// blocks, the record heads at their length borders with and without compression, the document
// lifecycle byte by byte and request by request, and the documents that must leave no file.
// The job files it leaves in driver_data are read after it by the job-file reader (an 8-bit
// program of its own) and by the independent Python dumper.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/dispatcherclient.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/papers.h"
#include "common/strconv.h"
#include "common/testdata/fake_dispatcher_launch.h"
#include "common/testdata/msgbox_recorder.h"
#include "driver/bitmaps.h"
#include "driver/driver.h"
#include "driver/paths.h"
#include "driver/spooler.h"
#include "driver/testdata/engine_device.h"
#include "driver/testdata/job_patterns.h"
#include "driver/testdata/mapped_pages.h"
#include "driver/testdata/test_page.h"
#include "driver/writer.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "qfx_ids.h"
#include "jobfile/records.h"
#include "common/dibs.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"

namespace {

using driver_test::Device;
using driver_test::Pattern;

const char kPrinter[] = "QF Driver Test";
const wchar_t kWndClass[] = L"QfDriverTestDispWnd";
const wchar_t kPipeBase[] = L"\\\\.\\pipe\\QfDriverTestDispatcher";
const wchar_t kNoDispatcherProgram[] = L"C:\\QfDriverTestNoDispatcher\\qfxdis2a.exe";
const std::string kExchange = "driver_data";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The spooler's jobs as the test makes them up: GetJob answers for the known ones with their
// document name, SetJob is recorded. The printer's record comes from Wine's spooler.
class RecordingSpooler : public DriverSpooler {
 public:
  BOOL QueryJob(HANDLE, DWORD job_id, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) override {
    const auto it = documents.find(job_id);
    if (level != 2 || it == documents.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const DWORD text = static_cast<DWORD>((it->second.size() + 1) * sizeof(wchar_t));
    *needed = sizeof(JOB_INFO_2W) + text;
    if (!buffer || size < *needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    auto* info = reinterpret_cast<JOB_INFO_2W*>(buffer);
    *info = JOB_INFO_2W{};
    info->JobId = job_id;
    info->pDocument = reinterpret_cast<wchar_t*>(buffer + sizeof(JOB_INFO_2W));
    std::memcpy(info->pDocument, it->second.c_str(), text);
    return TRUE;
  }
  BOOL ControlJob(HANDLE, DWORD job_id, DWORD level, BYTE* record, DWORD command) override {
    set_jobs.push_back({job_id, level, record != nullptr, command});
    return TRUE;
  }
  struct SetJobCall {
    DWORD job_id, level;
    bool record;
    DWORD command;
  };
  std::map<DWORD, std::wstring> documents;
  std::vector<SetJobCall> set_jobs;
};


// One record head as it lies in the file.
struct Head {
  BYTE type;
  DWORD at, body_at, stored, unpacked;
  BYTE codec;
};

// Record heads from the first behind the signature up to and including OpEndOfData.
std::vector<Head> Heads(const std::string& f) {
  std::vector<Head> out;
  size_t at = 4;
  while (at + 2 <= f.size()) {
    Head h{static_cast<BYTE>(f[at]), static_cast<DWORD>(at), 0, 0, 0, 0};
    const BYTE n = static_cast<BYTE>(f[at + 1]);
    size_t p = at + 2;
    if (n < 254) {
      h.stored = n;
    } else if (n == 254) {
      WORD w;
      std::memcpy(&w, &f[p], 2);
      h.stored = w;
      p += 2;
    } else {
      h.codec = static_cast<BYTE>(f[p++]);
      std::memcpy(&h.stored, &f[p], 4);
      p += 4;
      if (h.codec) {
        std::memcpy(&h.unpacked, &f[p], 4);
        p += 4;
      }
    }
    h.body_at = static_cast<DWORD>(p);
    out.push_back(h);
    if (h.type == OpEndOfData || p + h.stored > f.size()) break;
    at = p + h.stored;
  }
  return out;
}

std::vector<BYTE> RawInflate(const BYTE* data, DWORD n, DWORD expected) {
  std::vector<BYTE> out(expected + 16);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<BYTE*>(data);
  z.avail_in = n;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

class Driver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleW(nullptr)), 1);
    std::string error;
    static test::TempFolder port_folder;
    ASSERT_TRUE(test::InstallWinePrinter(kPrinter, port_folder.path() + "\\port.ps", &error)) << error;
    CreateDirectoryA(kExchange.c_str(), nullptr);
    ASSERT_TRUE(driver_test::AddTextPageFonts());
  }
  static void TearDownTestSuite() { test::RemoveWinePrinter(kPrinter); }

  void SetUp() override {
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(Wide(kPrinter).c_str()), &printer_, nullptr));
    SetDriverSpooler(&spooler_);
    jobs_ = folder_.path() + "\\Jobs";
    CreateDirectoryA(jobs_.c_str(), nullptr);
    ASSERT_TRUE(SetPrinterJobsDir(Wide(kPrinter).c_str(), Wide(jobs_).c_str()));
    WStrCopyBounded(CommonGlobals.Names.DispWndClass, 64, kWndClass);
    WStrCopyBounded(CommonGlobals.DispatcherPipeBase, 256, kPipeBase);
    // A document that finds no dispatcher starts one: here a program that is not there, never the
    // package's dispatcher that another test may have installed into the driver folder.
    dispatcher_file_ = CommonGlobals.DispatcherFile;
    CommonGlobals.DispatcherFile = kNoDispatcherProgram;
    quit_ = CreateEventA(nullptr, TRUE, FALSE, "QfFakeDispatcherQuit");
    ResetEvent(quit_);
    log_ = folder_.path() + "\\requests.log";
    job_path_ = jobs_ + "\\~QFX0001.QF";
  }
  void TearDown() override {
    StopDispatcher();
    CommonGlobals.DispatcherFile = dispatcher_file_;
    CloseHandle(quit_);
    SetDriverSpooler(nullptr);
    SetPrinterJobsDir(Wide(kPrinter).c_str(), nullptr);
    ClosePrinter(printer_);
  }

  // The stand-in dispatcher with its window and its session's pipe, naming `job_path` on request 200.
  void StartDispatcher(const std::string& job_path) {
    wchar_t pipe[256];
    MakeDispatcherPipeName(kPipeBase, GetDispatcherSession().session_id, pipe);
    const std::string pipe_name(pipe, pipe + wcslen(pipe));
    const std::string cls(kWndClass, kWndClass + wcslen(kWndClass));
    SetEnvironmentVariableA("QF_FAKE_LOG", log_.c_str());
    SetEnvironmentVariableA("QF_FAKE_CLASS", cls.c_str());
    SetEnvironmentVariableA("QF_FAKE_PIPE", pipe_name.c_str());
    SetEnvironmentVariableA("QF_FAKE_REPLY", "42");
    SetEnvironmentVariableA("QF_FAKE_JOB_PATH", job_path.c_str());
    process_ = LaunchFakeDispatcher(cls.c_str(), pipe_name);
    ASSERT_NE(process_, nullptr) << "the stand-in dispatcher did not come up";
  }
  void StopDispatcher() {
    SetEvent(quit_);
    if (process_) {
      WaitForSingleObject(process_, 20000);
      CloseHandle(process_);
      process_ = nullptr;
    }
    ResetEvent(quit_);
  }
  // The request codes the dispatcher received, in order.
  std::vector<DWORD> Requests() {
    std::ifstream in(log_);
    std::vector<DWORD> codes;
    for (std::string line; std::getline(in, line);)
      if (line.size() > 2 && (line[0] == 'W' || line[0] == 'P')) codes.push_back(std::stoul(line.substr(2)));
    return codes;
  }
  // The hex of the last request with that code.
  std::string RequestData(DWORD code) {
    std::ifstream in(log_);
    std::string found;
    std::string prefix = " ";
    prefix += std::to_string(code);
    prefix += ' ';
    for (std::string line; std::getline(in, line);)
      if (line.size() > 2 && line.compare(1, prefix.size(), prefix) == 0)
        found = line.substr(line.find(' ', 1 + prefix.size()) + 1);
    return found;
  }

  Device Enable(const DEVMODEW* devmode = nullptr, GDIINFO* gdi = nullptr, DEVINFO* dev = nullptr) {
    return driver_test::EnableDevice(printer_, devmode, gdi, dev);
  }
  void Disable(Device& d) { driver_test::DisableDevice(d); }
  // A document of `pages` empty pages; the file stays where the dispatcher named it.
  BOOL Print(Device& d, const wchar_t* name, DWORD job_id, int pages) {
    if (!DrvStartDoc(d.so, const_cast<wchar_t*>(name), job_id)) return FALSE;
    for (int i = 0; i < pages; ++i)
      if (!DrvStartPage(d.so) || !DrvSendPage(d.so)) return FALSE;
    return DrvEndDoc(d.so, 0);
  }
  void Keep(const std::string& name) {
    ASSERT_TRUE(CopyFileA(job_path_.c_str(), (kExchange + "\\" + name + ".qf").c_str(), FALSE)) << name;
  }

  test::TempFolder folder_;
  std::string jobs_, log_, job_path_;
  HANDLE printer_ = nullptr;
  HANDLE quit_ = nullptr;
  HANDLE process_ = nullptr;
  RecordingSpooler spooler_;
  MsgBoxRecorder boxes_;
  const wchar_t* dispatcher_file_ = nullptr;
};

TEST_F(Driver, EnablingChecksTheEngineVersionAndTheBufferAndHandsOutTheTableInOrder) {
  DRVENABLEDATA data{};
  SetLastError(0);
  EXPECT_FALSE(DrvEnableDriver(0x1FFFF, sizeof data, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_DRIVER_LEVEL));
  EXPECT_FALSE(DrvEnableDriver(0x20000, 11, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(DrvEnableDriver(0x20000, 12, &data));
  EXPECT_EQ(data.iDriverVersion, 0x30000u);
  ASSERT_EQ(data.c, 28u);
  const ULONG order[28] = {8, 0, 7, 1, 2, 3, 4, 32, 33, 35, 34, 18, 20, 19, 23, 37, 43, 26, 27, 28, 53, 47, 14, 15, 16, 12, 24, 25};
  for (ULONG i = 0; i < 28; ++i) EXPECT_EQ(data.pdrvfn[i].iFunc, order[i]) << i;
  EXPECT_EQ(reinterpret_cast<void*>(data.pdrvfn[9].pfn), reinterpret_cast<void*>(DrvStartDoc));

  DWORD needed = 0, mode = 0;
  EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &mode, 3, &needed));
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &mode, 4, &needed));
  EXPECT_EQ(mode, 1u);
  EXPECT_FALSE(DrvQueryDriverInfo(2, &mode, 4, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The application's settings as a wide DEVMODE with the private part.
DriverDevMode Settings(WORD resolution, const char* default_font) {
  DriverDevMode block{};
  InitDriverDevMode(Wide(kPrinter).c_str(), &block);
  block.priv.Resolution = resolution;
  std::memset(block.priv.DefaultFont, 0, sizeof block.priv.DefaultFont);
  std::memcpy(block.priv.DefaultFont, default_font, std::strlen(default_font));
  block.priv.ValidFlags |= kValidResolution | kValidDefaultFont;
  return block;
}

TEST_F(Driver, CapabilityBlocksFollowTheSettings) {
  // The application's resolution reaches the settings, the blocks and the surface.
  for (WORD resolution : {600, 300}) {
    const DriverDevMode block = Settings(resolution, "Arial");
    GDIINFO gdi{};
    DEVINFO dev{};
    Device d = Enable(reinterpret_cast<const DEVMODEW*>(&block), &gdi, &dev);
    ASSERT_NE(d.dhpdev, nullptr);
    EXPECT_EQ(wcscmp(d.pdev()->job.printer_name, Wide(kPrinter).c_str()), 0);
    EXPECT_EQ(d.pdev()->settings.priv.Resolution, resolution);
    EXPECT_EQ(gdi.ulLogPixelsX, resolution);
    EXPECT_EQ(gdi.ulTechnology, static_cast<ULONG>(DT_RASPRINTER));
    EXPECT_EQ(gdi.ulVersion, 0x502Eu);
    EXPECT_EQ(static_cast<LONG>(gdi.szlPhysSize.cx), d.so->sizlBitmap.cx);
    EXPECT_EQ(gdi.ulHorzRes, static_cast<ULONG>(gdi.szlPhysSize.cx - GetMarginLeftPixels(&d.pdev()->settings) -
                                                GetMarginRightPixels(&d.pdev()->settings)));
    EXPECT_EQ(dev.lfDefaultFont.lfHeight, resolution == 600 ? -100 : -50);
    EXPECT_EQ(wcscmp(dev.lfDefaultFont.lfFaceName, L"Arial"), 0);
    EXPECT_EQ(dev.flGraphicsCaps, 0x20A13Fu);
    EXPECT_EQ(EnginePaletteMode(dev.hpalDefault), static_cast<ULONG>(PAL_RGB));
    // The surface is ours, hooked, and leads back to the device state.
    EXPECT_EQ(EngineSurfaceHooks(d.surface), 0x4EBu);
    EXPECT_EQ(PdevFromSurface(d.so, 1, 1), d.pdev());
    Disable(d);
  }
  // The default font of each resolution, and its face when the settings name none.
  const struct {
    WORD resolution;
    const char* font;
    LONG height;
    const wchar_t* face;
  } cases[] = {{600, "", -100, L"Courier New"}, {300, "Arial", -50, L"Arial"}, {96, "", -16, L"Courier New"}};
  Device d = Enable();
  ASSERT_NE(d.dhpdev, nullptr);
  for (const auto& c : cases) {
    QfPdev* pdev = d.pdev();
    pdev->settings.priv.Resolution = c.resolution;
    std::memset(pdev->settings.priv.DefaultFont, 0, sizeof pdev->settings.priv.DefaultFont);
    std::memcpy(pdev->settings.priv.DefaultFont, c.font, std::strlen(c.font));
    EngDeletePalette(pdev->job.default_palette);
    DEVINFO dev{};
    FillDevInfo(pdev, &dev);
    for (const LOGFONTW* f : {&dev.lfDefaultFont, &dev.lfAnsiVarFont, &dev.lfAnsiFixFont}) {
      EXPECT_EQ(f->lfHeight, c.height) << c.resolution;
      EXPECT_EQ(wcscmp(f->lfFaceName, c.face), 0) << c.resolution;
      EXPECT_EQ(f->lfWeight, FW_NORMAL);
      EXPECT_EQ(f->lfCharSet, DEFAULT_CHARSET);
    }
  }
  Disable(d);
  EXPECT_EQ(EngineLivePalettes(), 0);
  EXPECT_EQ(EngineLiveSurfaces(), 0);

  // Short and long engine buffers.
  const DriverDevMode block = Settings(600, "");
  BYTE gdi[400], dev[400];
  std::memset(gdi, 0xCC, sizeof gdi);
  std::memset(dev, 0xCC, sizeof dev);
  DHPDEV p = DrvEnablePDEV(const_cast<DEVMODEW*>(reinterpret_cast<const DEVMODEW*>(&block)), nullptr, 0, nullptr, 100,
                           reinterpret_cast<ULONG*>(gdi), sizeof dev, reinterpret_cast<DEVINFO*>(dev), nullptr, nullptr,
                           printer_);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(gdi[99], 0xCC);
  EXPECT_EQ(gdi[100], 0xCC);
  EXPECT_EQ(dev[300], 0xCC);
  EXPECT_NE(reinterpret_cast<DEVINFO*>(dev)->cFonts, 0xCCCCCCCCu);
  DrvDisablePDEV(p);
}

TEST_F(Driver, RecordHeadsAtTheLengthBordersWithAndWithoutCompression) {
  StartDispatcher(job_path_);
  Device d = Enable();
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Kopfformen"), 7));
  ASSERT_TRUE(DrvStartPage(d.so));
  QfPdev* pdev = d.pdev();
  const struct {
    DWORD length;
    bool compress;
    BYTE form;  // the head's second byte
    BYTE codec;
  } cases[] = {{253, false, 253, 0}, {254, false, 254, 0},  {65535, false, 254, 0}, {65536, false, 255, 0},
               {253, true, 253, 0},  {254, true, 255, 2},   {70000, true, 255, 2}};
  static_assert(std::size(cases) == std::size(driver_test::kHeadLengths));
  for (const auto& c : cases) {
    if (c.compress)
      pdev->settings.priv.Compression |= kCompressDeflate;
    else
      pdev->settings.priv.Compression &= ~kCompressDeflate;
    const std::vector<BYTE> body = Pattern(c.length, c.length);
    ASSERT_EQ(WriteRecord(pdev, OpAppData, c.length, body.data()), 1);
  }
  ASSERT_TRUE(DrvSendPage(d.so));
  ASSERT_TRUE(DrvEndDoc(d.so, 0));
  Disable(d);
  Keep("heads");

  const std::string f = test::read_file(job_path_);
  const std::vector<Head> heads = Heads(f);
  std::vector<Head> data;
  for (const Head& h : heads)
    if (h.type == OpAppData) data.push_back(h);
  ASSERT_EQ(data.size(), std::size(cases));
  for (size_t i = 0; i < data.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(static_cast<BYTE>(f[data[i].at + 1]), c.form) << c.length;
    EXPECT_EQ(data[i].codec, c.codec) << c.length;
    const std::vector<BYTE> body = Pattern(c.length, c.length);
    const BYTE* stored = reinterpret_cast<const BYTE*>(f.data()) + data[i].body_at;
    if (c.codec == 2) {
      EXPECT_EQ(data[i].unpacked, c.length);
      EXPECT_EQ(RawInflate(stored, data[i].stored, c.length), body) << c.length;
    } else {
      EXPECT_EQ(data[i].stored, c.length);
      EXPECT_EQ(std::memcmp(stored, body.data(), c.length), 0) << c.length;
    }
  }
  // The head of 65535 bytes: type, 254, FF FF; of 65536: type, 255, 0, u32.
  EXPECT_EQ(f.substr(data[2].at, 4), std::string("\x2B\xFE\xFF\xFF", 4));
  EXPECT_EQ(f.substr(data[3].at, 7), std::string("\x2B\xFF\x00\x00\x00\x01\x00", 7));
}

TEST_F(Driver, AOnePageDocumentIsFramedAndHandedToTheDispatcher) {
  StartDispatcher(job_path_);
  spooler_.documents[77] = L"Rechnung M\u00FCller.docx";
  Device d = Enable();
  ASSERT_EQ(Print(d, L"given name", 77, 1), TRUE);
  Disable(d);
  Keep("one_page");

  const std::string f = test::read_file(job_path_);
  ASSERT_EQ(f.substr(0, 4), "TAVN");
  std::vector<BYTE> types;
  const std::vector<Head> heads = Heads(f);
  for (const Head& h : heads) types.push_back(h.type);
  EXPECT_EQ(types, (std::vector<BYTE>{OpHeader, OpDocStart, OpPageStart, OpPageEnd, OpDocEnd, OpEndOfData}));
  EXPECT_EQ(f.substr(heads[0].at, 8), std::string("\x01\x06\x0C\x00\x00\xC0\x2E\x02", 8));
  // The trailer: page table, title, application name (none here), end with the table's offset.
  DWORD trailer = 0;
  std::memcpy(&trailer, &f[f.size() - 4], 4);
  EXPECT_EQ(static_cast<size_t>(trailer), heads.back().body_at);
  EXPECT_EQ(static_cast<BYTE>(f[trailer]), OpToc);
  EXPECT_EQ(static_cast<BYTE>(f[trailer + 1]), 52 + 28);
  const std::string title(f.data() + trailer + 2 + 80 + 2, 2 * 21);
  EXPECT_EQ(static_cast<BYTE>(f[trailer + 2 + 80]), OpTitle);
  EXPECT_EQ(std::memcmp(title.data(), L"Rechnung M\u00FCller.docx", title.size()), 0) << "the spooler's document name";
  EXPECT_EQ(f.substr(f.size() - 6, 2), std::string("\x26\x04", 2));

  EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 2}));
  // The start carries the spooler's job id; the end names the file.
  EXPECT_EQ(RequestData(1).substr(8, 8), "4d000000");
  const std::string end = RequestData(2);
  std::string path;
  for (size_t i = 32; i + 1 < end.size() && end.compare(i, 2, "00") != 0; i += 2)
    path += static_cast<char>(std::stoi(end.substr(i, 2), nullptr, 16));
  EXPECT_EQ(lstrcmpiA(path.c_str(), job_path_.c_str()), 0) << path;
  ASSERT_EQ(spooler_.set_jobs.size(), 1u);
  EXPECT_EQ(spooler_.set_jobs[0].job_id, 77u);
  EXPECT_EQ(spooler_.set_jobs[0].command, static_cast<DWORD>(JOB_CONTROL_CANCEL));
  EXPECT_FALSE(spooler_.set_jobs[0].record);
  EXPECT_TRUE(boxes_.calls.empty());
}

TEST_F(Driver, AHundredAndOnePagesNeedTwoPageTableNodes) {
  StartDispatcher(job_path_);
  Device d = Enable();
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Lang"), 9));
  for (int i = 0; i < 101; ++i) {
    ASSERT_TRUE(DrvStartPage(d.so));
    ASSERT_TRUE(DrvSendPage(d.so));
  }
  ASSERT_NE(d.pdev()->job.first_node->next, nullptr);
  EXPECT_EQ(d.pdev()->job.first_node->next->count, 1u);
  ASSERT_TRUE(DrvEndDoc(d.so, 0));
  Disable(d);
  Keep("pages_101");
  const std::string f = test::read_file(job_path_);
  DWORD trailer = 0;
  std::memcpy(&trailer, &f[f.size() - 4], 4);
  // The page table's long head: type, 254, u16 52 + 28 x 101 = 2880.
  EXPECT_EQ(f.substr(trailer, 4), std::string("\x15\xFE\x40\x0B", 4));
  DWORD count = 0;
  std::memcpy(&count, &f[trailer + 4 + 48], 4);
  EXPECT_EQ(count, 101u);
  EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 2}));
}

TEST_F(Driver, DocumentsThatEndWithoutPagesOrAbortedLeaveNoFileAndWithdrawTheJob) {
  StartDispatcher(job_path_);
  {
    Device d = Enable();
    EXPECT_TRUE(Print(d, L"Leer", 5, 0));
    Disable(d);
    EXPECT_FALSE(Exists(job_path_));
    EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 3}));
    EXPECT_EQ(RequestData(3), "05000000");
  }
  {
    Device d = Enable();
    ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Abgebrochen"), 6));
    ASSERT_TRUE(DrvStartPage(d.so));
    EXPECT_TRUE(Exists(job_path_));
    EXPECT_FALSE(DrvEndDoc(d.so, ED_ABORTDOC));
    EXPECT_FALSE(Exists(job_path_));
    Disable(d);
    EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 3, 1, 200, 3}));
    ASSERT_EQ(spooler_.set_jobs.size(), 2u);
    EXPECT_EQ(spooler_.set_jobs[1].job_id, 6u);
  }
  {
    // A drawing the driver cannot record fails the document: refused, nothing more drawn, the
    // end still runs and withdraws the job.
    Device d = Enable();
    ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Fehlschlag"), 8));
    ASSERT_TRUE(DrvStartPage(d.so));
    RECTL r{0, 0, 10, 10};
    EXPECT_FALSE(DrvTextOut(d.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, 0x0D0D));
    EXPECT_EQ(d.pdev()->job.failed, 1);
    EXPECT_FALSE(DrvSendPage(d.so));
    EXPECT_EQ(DrvFillPath(d.so, nullptr, nullptr, nullptr, nullptr, 0, 0), static_cast<BOOL>(DDI_ERROR));
    EXPECT_FALSE(DrvEndDoc(d.so, 0));
    EXPECT_FALSE(Exists(job_path_));
    EXPECT_EQ(d.pdev()->job.failed, 0);
    // No page is open after the end: drawing is refused.
    EXPECT_FALSE(DrvBitBlt(d.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xF0F0));
    EXPECT_EQ(d.pdev()->job.failed, 0);
    Disable(d);
    EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 3, 1, 200, 3, 1, 200, 3}));
  }
}

TEST_F(Driver, ASecondStartWhileOpenChangesNothing) {
  StartDispatcher(job_path_);
  Device d = Enable();
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Erster"), 11));
  ASSERT_TRUE(DrvStartPage(d.so));
  const DWORD offset = d.pdev()->job.stream_offset;
  EXPECT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Zweiter"), 12));
  EXPECT_EQ(d.pdev()->job.stream_offset, offset);
  EXPECT_EQ(d.pdev()->job.job_id, 11u);
  EXPECT_EQ(wcscmp(d.pdev()->job.title, L"Erster"), 0);
  ASSERT_TRUE(DrvSendPage(d.so));
  ASSERT_TRUE(DrvEndDoc(d.so, 0));
  Disable(d);
  EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 2}));
}

TEST_F(Driver, AStartWithNeitherNameNorJobLeavesNoFileAndLaterWritesFailCleanly) {
  StartDispatcher(job_path_);
  Device d = Enable();
  EXPECT_TRUE(DrvStartDoc(d.so, nullptr, 0));
  EXPECT_EQ(d.pdev()->job.doc_open, 0);
  EXPECT_FALSE(DrvStartPage(d.so));
  EXPECT_EQ(WriteJobU32(d.pdev(), 1), 0);
  EXPECT_FALSE(DrvSendPage(d.so));
  EXPECT_FALSE(DrvEndDoc(d.so, 0));
  Disable(d);
  EXPECT_FALSE(Exists(job_path_));
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(spooler_.set_jobs.empty());
}

TEST_F(Driver, AJobFileNamedOutsideTheJobsFolderIsNotTaken) {
  // Each named file lies outside the jobs folder once the path is made whole: elsewhere, up and
  // out again, in a folder whose name only begins like it, the folder itself.
  const std::string named[] = {folder_.path() + "\\elsewhere.QF", jobs_ + "\\..\\climbed.QF",
                               jobs_ + "2\\prefix.QF", jobs_ + "\\"};
  CreateDirectoryA((jobs_ + "2").c_str(), nullptr);
  for (const std::string& outside : named) {
    StartDispatcher(outside);
    Device d = Enable();
    ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Umgeleitet"), 13)) << outside;
    const std::wstring used = d.pdev()->job.job_file ? d.pdev()->job.job_file->GetPath() : L"";
    EXPECT_FALSE(used.empty()) << outside;
    EXPECT_EQ(used.find(Wide(folder_.path())), std::wstring::npos) << outside << ": a temporary file of our own";
    ASSERT_TRUE(DrvStartPage(d.so));
    ASSERT_TRUE(DrvSendPage(d.so));
    ASSERT_TRUE(DrvEndDoc(d.so, 0));
    Disable(d);
    StopDispatcher();
    if (outside.back() != '\\') {
      EXPECT_FALSE(Exists(outside)) << outside;
    }
    DeleteFileW(used.c_str());
  }
}

// The start of a document that finds no dispatcher starts one (and waits for it, asking whether to
// go on waiting); when none comes, the document fails and says so.
TEST_F(Driver, WithoutADispatcherTheDocumentFailsAndSaysSo) {
  Device d = Enable();
  EXPECT_FALSE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Niemand"), 14));
  EXPECT_EQ(d.pdev()->job.failed, 1);
  ASSERT_FALSE(boxes_.calls.empty());
  EXPECT_EQ(boxes_.calls.front().id, UINT(IDS_DISPATCHER_RETRY)) << "a dispatcher was started and waited for";
  EXPECT_EQ(boxes_.calls.back().id, UINT(IDS_DISPATCHER_MISSING));
  EXPECT_FALSE(DrvStartPage(d.so));
  EXPECT_FALSE(DrvEndDoc(d.so, 0));
  Disable(d);
  EXPECT_FALSE(Exists(job_path_));
}

TEST_F(Driver, AResetMovesTheDocumentToTheNewState) {
  StartDispatcher(job_path_);
  Device old_state = Enable();
  Device new_state = Enable();
  ASSERT_TRUE(DrvStartDoc(old_state.so, const_cast<wchar_t*>(L"Umgezogen"), 15));
  ASSERT_TRUE(DrvStartPage(old_state.so));
  ASSERT_TRUE(DrvSendPage(old_state.so));
  EXPECT_TRUE(DrvResetPDEV(old_state.dhpdev, new_state.dhpdev));
  // The old state is still ours but holds no document: it draws and pages nothing.
  EXPECT_EQ(PdevFromSurface(old_state.so, 1, 1), old_state.pdev());
  EXPECT_EQ(old_state.pdev()->job.doc_open, 0);
  EXPECT_FALSE(DrvStartPage(old_state.so));
  ASSERT_TRUE(DrvStartPage(new_state.so));
  ASSERT_TRUE(DrvSendPage(new_state.so));
  ASSERT_TRUE(DrvEndDoc(new_state.so, 0));
  Disable(old_state);
  Disable(new_state);
  Keep("reset");
  EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 2}));
}

TEST_F(Driver, DisablingADeviceWithAnOpenDocumentWithdrawsIt) {
  StartDispatcher(job_path_);
  Device d = Enable();
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Offen"), 16));
  ASSERT_TRUE(DrvStartPage(d.so));
  Disable(d);
  EXPECT_FALSE(Exists(job_path_));
  EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 3}));
}

// One record of a page: its type and body (inflated when it was stored deflated).
struct Rec {
  BYTE type;
  std::string body;
};

std::vector<Rec> Records(const std::string& f) {
  std::vector<Rec> out;
  for (const Head& h : Heads(f)) {
    if (!h.codec) {
      out.push_back({h.type, f.substr(h.body_at, h.stored)});
      continue;
    }
    const std::vector<BYTE> body = RawInflate(reinterpret_cast<const BYTE*>(f.data()) + h.body_at, h.stored, h.unpacked);
    out.push_back({h.type, std::string(body.begin(), body.end())});
  }
  return out;
}

std::vector<Rec> OfType(const std::vector<Rec>& all, BYTE type) {
  std::vector<Rec> out;
  for (const Rec& r : all)
    if (r.type == type) out.push_back(r);
  return out;
}

// A path of polylines (open figures) and closed polygons in whole pixels.
PATHOBJ* Polyline(std::initializer_list<POINT> points, bool closed = false) {
  PATHOBJ* path = EngCreatePath();
  auto it = points.begin();
  PATHOBJ_bMoveTo(path, POINTFIX{it->x << 4, it->y << 4});
  for (++it; it != points.end(); ++it) {
    POINTFIX p{it->x << 4, it->y << 4};
    PATHOBJ_bPolyLineTo(path, &p, 1);
  }
  if (closed) PATHOBJ_bCloseFigure(path);
  return path;
}

LINEATTRS Cosmetic(LONG width) {
  LINEATTRS a{};
  a.elWidth.l = width;
  return a;
}

LINEATTRS Geometric(float width) {
  LINEATTRS a{};
  a.fl = LA_GEOMETRIC;
  a.iJoin = JOIN_MITER;
  a.iEndCap = ENDCAP_ROUND;
  std::memcpy(&a.elWidth.e, &width, 4);
  const float miter = 10;
  std::memcpy(&a.eMiterLimit, &miter, 4);
  return a;
}

TEST_F(Driver, PathsClipsBrushesAndPensBecomeRecordsWithOnlyWhatChanged) {
  StartDispatcher(job_path_);
  Device d = Enable();
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Vektoren"), 21));
  ASSERT_TRUE(DrvStartPage(d.so));
  EngineBrushDesc black_desc, white_desc, blue_desc, hatch_desc;
  black_desc.color = 0x000000;
  white_desc.color = 0xFFFFFF;
  blue_desc.color = 0xFF0000;
  hatch_desc.style = BS_HATCHED;
  hatch_desc.hatch = HS_DIAGCROSS;
  hatch_desc.color = 0x0000FF;
  hatch_desc.background = 0xFFFFFF;
  BRUSHOBJ* black = EngineCreateBrush(black_desc, d.so, DrvRealizeBrush);
  BRUSHOBJ* white = EngineCreateBrush(white_desc, d.so, DrvRealizeBrush);
  BRUSHOBJ* blue = EngineCreateBrush(blue_desc, d.so, DrvRealizeBrush);
  BRUSHOBJ* hatch = EngineCreateBrush(hatch_desc, d.so, DrvRealizeBrush);
  const MIX copy = R2_COPYPEN | (R2_COPYPEN << 8);

  // 1. A white fill on the empty page records nothing.
  PATHOBJ* box = Polyline({{10, 10}, {50, 10}, {50, 40}, {10, 40}}, true);
  EXPECT_TRUE(DrvFillPath(d.so, box, nullptr, white, nullptr, copy, FP_WINDINGMODE));
  EXPECT_EQ(d.pdev()->job.stream_offset, d.pdev()->job.page_start);
  // 2. A cosmetic pen of width 0 along one horizontal line: width 1, two points.
  LINEATTRS thin = Cosmetic(0);
  PATHOBJ* line = Polyline({{0, 5}, {10, 5}, {20, 5}, {30, 5}});
  EXPECT_TRUE(DrvStrokePath(d.so, line, nullptr, nullptr, black, nullptr, &thin, copy));
  // 3. Going back along a line keeps all three points.
  PATHOBJ* back = Polyline({{0, 7}, {10, 7}, {5, 7}});
  EXPECT_TRUE(DrvStrokePath(d.so, back, nullptr, nullptr, black, nullptr, &thin, copy));
  // 4. Geometric widths 300, 300, 2.
  for (float w : {300.0f, 300.0f, 2.0f}) {
    LINEATTRS wide = Geometric(w);
    EXPECT_TRUE(DrvStrokePath(d.so, line, nullptr, nullptr, black, nullptr, &wide, copy));
  }
  // 5. Dashed cosmetic pens {2,2,2,2} and {4,4}.
  FLOAT_LONG dots[4], dashes[2];
  for (auto& e : dots) e.l = 2;
  for (auto& e : dashes) e.l = 4;
  LINEATTRS dotted = Cosmetic(1), dashed = Cosmetic(1);
  dotted.cstyle = 4;
  dotted.pstyle = dots;
  dashed.cstyle = 2;
  dashed.pstyle = dashes;
  EXPECT_TRUE(DrvStrokePath(d.so, line, nullptr, nullptr, black, nullptr, &dotted, copy));
  EXPECT_TRUE(DrvStrokePath(d.so, line, nullptr, nullptr, black, nullptr, &dashed, copy));
  // 6. A hatch brush twice (one brush record), a solid blue fill, a pen that draws nothing.
  EXPECT_TRUE(DrvFillPath(d.so, box, nullptr, hatch, nullptr, copy, FP_ALTERNATEMODE));
  EXPECT_TRUE(DrvFillPath(d.so, box, nullptr, hatch, nullptr, copy, FP_ALTERNATEMODE));
  EXPECT_EQ(EngineBrushRealizations(hatch), 1);
  EXPECT_TRUE(DrvStrokeAndFillPath(d.so, box, nullptr, nullptr, black, &thin, blue, nullptr, copy, FP_WINDINGMODE));
  const DWORD before_nop = d.pdev()->job.stream_offset;
  EXPECT_TRUE(DrvStrokePath(d.so, line, nullptr, nullptr, black, nullptr, &thin, R2_NOP | (R2_NOP << 8)));
  EXPECT_EQ(d.pdev()->job.stream_offset, before_nop);
  // 7. Clips: three rectangles; then a rectangle holding the whole drawing (the clip ends, once).
  CLIPOBJ* clip = EngCreateClip();
  const RECTL rects[] = {{0, 0, 20, 20}, {30, 0, 60, 20}, {0, 20, 60, 45}};
  EngineClipSetRects(clip, rects, 3, RECTL{});
  EXPECT_TRUE(DrvFillPath(d.so, box, clip, blue, nullptr, copy, FP_WINDINGMODE));
  const RECTL all{0, 0, 100, 100};
  EngineClipSetRects(clip, &all, 1, RECTL{});
  EXPECT_TRUE(DrvFillPath(d.so, box, clip, blue, nullptr, copy, FP_WINDINGMODE));
  EXPECT_TRUE(DrvFillPath(d.so, box, clip, blue, nullptr, copy, FP_WINDINGMODE));
  const RECTL part{20, 20, 30, 30};
  EngineClipSetRects(clip, &part, 1, RECTL{});
  EXPECT_TRUE(DrvFillPath(d.so, box, clip, blue, nullptr, copy, FP_WINDINGMODE));
  // 8. 254 lines as 254 figures; Béziers kept whole.
  PATHOBJ* many = EngCreatePath();
  for (LONG i = 0; i < 254; ++i) {
    PATHOBJ_bMoveTo(many, POINTFIX{i << 4, 0});
    POINTFIX to{i << 4, 100 << 4};
    PATHOBJ_bPolyLineTo(many, &to, 1);
  }
  EXPECT_TRUE(DrvStrokePath(d.so, many, nullptr, nullptr, black, nullptr, &thin, copy));
  PATHOBJ* curve = EngCreatePath();
  PATHOBJ_bMoveTo(curve, POINTFIX{0, 0});
  POINTFIX bez[3] = {{10 << 4, 0}, {20 << 4, 0}, {30 << 4, 0}};
  PATHOBJ_bPolyBezierTo(curve, bez, 3);
  EXPECT_TRUE(DrvStrokePath(d.so, curve, nullptr, nullptr, black, nullptr, &thin, copy));
  for (PATHOBJ* p : {box, line, back, many, curve}) EngDeletePath(p);
  EngDeleteClip(clip);
  ASSERT_TRUE(DrvSendPage(d.so));
  ASSERT_TRUE(DrvEndDoc(d.so, 0));
  for (BRUSHOBJ* b : {black, white, blue, hatch}) EngineDeleteBrush(b);
  Disable(d);
  Keep("vectors");

  const std::vector<Rec> all_records = Records(test::read_file(job_path_));
  const std::vector<Rec> strokes = OfType(all_records, OpStrokePathEx);
  const std::vector<Rec> states = OfType(all_records, OpGraphicsState);
  ASSERT_EQ(strokes.size(), 9u);
  // Path heads: flags, figure count; figure: flags, point count, points.
  EXPECT_EQ(strokes[0].body.substr(0, 4), std::string("\x00\x01\x07\x02", 4));
  EXPECT_EQ(strokes[0].body.size(), 2u + 2 + 8);
  EXPECT_EQ(static_cast<BYTE>(strokes[1].body[3]), 3);
  EXPECT_EQ(strokes[7].body.substr(0, 4), std::string("\x00\xFE\xFE\x00", 4)) << "254 figures";
  EXPECT_EQ(strokes[8].body.substr(0, 4), std::string("\x01\x01\x17\x04", 4)) << "a curve keeps its points";
  // States: the first stroke sets pen, mix, width 1 and a solid line.
  ASSERT_GE(states.size(), 6u);
  EXPECT_EQ(states[0].body, std::string("\xF0\x00\x04\x00\x00\x80\x0D\x01\x00", 9));
  // Width 300 as u16 (with cap, join and miter limit), then nothing for 300 again, then u8 2.
  EXPECT_EQ(states[1].body.substr(0, 2), std::string("\x00\xF0", 2));
  EXPECT_EQ(states[1].body.substr(8, 2), std::string("\x2C\x01", 2));
  EXPECT_EQ(states[2].body, std::string("\x20\x00\x02", 3));
  // Dashes: a cosmetic width 1 again and the masks 0x33 and 0x0F.
  EXPECT_EQ(states[3].body, std::string("\x30\x00\x01\x33", 4));
  EXPECT_EQ(states[4].body, std::string("\x10\x00\x0F", 3));
  // The hatch: one brush record (id, kind 2, colour, hatch, background) named by its offset.
  const std::vector<Rec> brushes = OfType(all_records, OpBrush);
  ASSERT_EQ(brushes.size(), 1u);
  DWORD head[5];
  std::memcpy(head, brushes[0].body.data(), 20);
  EXPECT_EQ(head[0] & 0xF0000000, 0x20000000u);
  EXPECT_EQ(head[1], 2u);
  EXPECT_EQ(head[2], 0x0000FFu);
  EXPECT_EQ(head[3], static_cast<DWORD>(HS_DIAGCROSS));
  EXPECT_EQ(head[4], 0xFFFFFFu);
  EXPECT_EQ(states[5].body.substr(0, 2), std::string("\x0E\x00", 2));
  DWORD id = 0;
  std::memcpy(&id, states[5].body.data() + 2, 4);
  EXPECT_EQ(id, head[0]);
  EXPECT_EQ(states[5].body.substr(6), std::string("\x0D\x01", 2)) << "copy mix, alternate fill";
  // The blue fill names its colour.
  bool blue_named = false;
  for (const Rec& r : states)
    if (r.body.find(std::string("\x00\x00\xFF\x40", 4)) != std::string::npos) blue_named = true;
  EXPECT_TRUE(blue_named);
  EXPECT_EQ(OfType(all_records, OpStrokeFillPathEx).size(), 1u);
  // Clips: the three rectangles, then none once, then the partial rectangle, then none again for
  // the unclipped strokes after it.
  std::vector<BYTE> clips;
  for (const Rec& r : all_records)
    if (r.type == OpClipRects || r.type == OpClipNone || r.type == OpClipPathEx) clips.push_back(r.type);
  EXPECT_EQ(clips, (std::vector<BYTE>{OpClipRects, OpClipNone, OpClipRects, OpClipNone}));
  EXPECT_EQ(OfType(all_records, OpClipRects)[0].body.size(), 24u);
}

TEST_F(Driver, PenWidthsAndLineStylesFollowTheLineAttributes) {
  XFORM m{};
  m.eM11 = 2;
  m.eM22 = 3;
  XFORMOBJ* xform = EngineCreateXform(m);
  const LINEATTRS zero = Cosmetic(0), five = Cosmetic(0x10005), geometric = Geometric(7.9f);
  EXPECT_EQ(ComputePenWidth(&zero, nullptr), 1u);
  EXPECT_EQ(ComputePenWidth(&five, nullptr), 5u) << "the low 16 bits";
  EXPECT_EQ(ComputePenWidth(&geometric, nullptr), 7u);
  EXPECT_EQ(ComputePenWidth(&geometric, xform), 21u) << "the larger of 7 x 2 and 7 x 3";
  EngineDeleteXform(xform);

  FLOAT_LONG geo[2];
  const float on = 3, off = 1;
  std::memcpy(&geo[0].e, &on, 4);
  std::memcpy(&geo[1].e, &off, 4);
  LINEATTRS styled = Geometric(1);
  styled.cstyle = 2;
  styled.pstyle = geo;
  EXPECT_EQ(LineStyleMask(&styled), 0x03) << "6 units of dash, 2 of gap";
  EXPECT_EQ(GetStockColorIndex(0x404040), 3);
  EXPECT_EQ(GetStockColorIndex(0x123456), -1);
}

// Points and bounds far off the page keep to the edge of the 16-bit range on their own side: a
// point at x = 40000 that came back as -25536 would draw across the page.
TEST(DriverPaths, CoordinatesBeyondSixteenBitsStopAtTheEdgeOfTheRange) {
  const struct {
    LONG x, y;
    std::int16_t stored_x, stored_y;
  } cases[] = {{5, -6, 5, -6},
               {32767, -32768, 32767, -32768},
               {32768, -32769, 32767, -32768},
               {40000, -40000, 32767, -32768},
               {-1000000, 70000, -32768, 32767}};
  for (const auto& c : cases) {
    POINTFIX points[2] = {{0, 0}, {c.x << 4, c.y << 4}};
    const PATHDATA data{PD_BEGINSUBPATH | PD_ENDSUBPATH, 2, points};
    const std::vector<Point16> kept = PackFigure(data);
    ASSERT_EQ(kept.size(), 2u) << c.x;
    EXPECT_EQ(kept[1].x, c.stored_x) << c.x;
    EXPECT_EQ(kept[1].y, c.stored_y) << c.y;
    PATHOBJ* path = Polyline({{0, 0}, {c.x, c.y}});
    PathInfo info;
    MeasurePathObj(path, &info);
    EngDeletePath(path);
    EXPECT_EQ(info.bounds.left, std::min<std::int16_t>(0, c.stored_x)) << c.x;
    EXPECT_EQ(info.bounds.right, std::max<std::int16_t>(0, c.stored_x)) << c.x;
    EXPECT_EQ(info.bounds.top, std::min<std::int16_t>(0, c.stored_y)) << c.y;
    EXPECT_EQ(info.bounds.bottom, std::max<std::int16_t>(0, c.stored_y)) << c.y;
  }
}

HENHMETAFILE Recorded(void (*draw)(HDC)) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  draw(dc);
  return CloseEnhMetaFile(dc);
}

// The bytes of a recorded page (the metafile handle is released) and where its last record of
// one type starts (0: there is none, the header always comes first).
struct RecordedBytes {
  std::vector<BYTE> bytes;
  size_t last = 0;
};
RecordedBytes BytesWithLastRecord(HENHMETAFILE page, DWORD type) {
  RecordedBytes out;
  out.bytes.resize(GetEnhMetaFileBits(page, 0, nullptr));
  GetEnhMetaFileBits(page, static_cast<UINT>(out.bytes.size()), out.bytes.data());
  DeleteEnhMetaFile(page);
  for (size_t p = 0; p + 8 <= out.bytes.size();) {
    const auto* r = reinterpret_cast<const ENHMETARECORD*>(&out.bytes[p]);
    if (r->iType == type) out.last = p;
    if (r->nSize < 8) break;
    p += r->nSize;
  }
  return out;
}

std::string Untranslated(const EngineHostResult& played) {
  std::string out;
  for (const auto& [type, count] : played.untranslated) out += std::to_string(type) + "x" + std::to_string(count) + " ";
  return out;
}

// Plays one page drawn with GDI through the host into a job file kept as `name`.
EngineHostResult PlayPage(void (*draw)(HDC), HANDLE printer, const wchar_t* title, DWORD job_id,
                          const DEVMODEW* settings = nullptr) {
  HENHMETAFILE page = Recorded(draw);
  EXPECT_NE(page, nullptr);
  const EngineHostResult played = EnginePlayDocument(reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)),
                                                     printer, settings, title, job_id, {page});
  DeleteEnhMetaFile(page);
  std::printf("records the host did not translate (type x count): %s\n", Untranslated(played).c_str());
  return played;
}

TEST_F(Driver, AMetafileDrawnWithGdiPlaysThroughTheHostIntoAJobFile) {
  StartDispatcher(job_path_);
  const EngineHostResult played = PlayPage(driver_test::DrawTestPage, printer_, L"Metadatei", 31);
  EXPECT_TRUE(played.document);
  EXPECT_EQ(played.failed_calls, 0);
  EXPECT_EQ(played.drawing_calls, 7);
  for (DWORD drawn : {EMR_RECTANGLE, EMR_ELLIPSE, EMR_POLYGON16, EMR_POLYBEZIER16, EMR_LINETO, EMR_EXTSELECTCLIPRGN,
                      EMR_CREATEPEN, EMR_EXTCREATEPEN, EMR_CREATEBRUSHINDIRECT, EMR_SELECTOBJECT})
    EXPECT_EQ(played.untranslated.count(drawn), 0u) << drawn << " among " << Untranslated(played);
  Keep("emf_page");

  const std::vector<Rec> all_records = Records(test::read_file(job_path_));
  EXPECT_EQ(OfType(all_records, OpStrokePathEx).size(), 3u) << "the two lines and the curve";
  EXPECT_EQ(OfType(all_records, OpStrokeFillPathEx).size(), 4u);
  EXPECT_EQ(OfType(all_records, OpBrush).size(), 1u) << "the hatch";
  const std::vector<Rec> clips = OfType(all_records, OpClipRects);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].body.size(), 32u) << "the region's two rectangles as four bands";
  EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 2}));
}

// A recorded page played through the host as a document of its own (the page is released): the
// document ends whole, every drawing call answers and every record is translated.
EngineHostResult PlayedWhole(HENHMETAFILE page, HANDLE printer, const wchar_t* title, DWORD job_id,
                             const std::string& name) {
  const EngineHostResult played = EnginePlayDocument(reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)),
                                                     printer, nullptr, title, job_id, {page});
  DeleteEnhMetaFile(page);
  EXPECT_TRUE(played.document) << name;
  EXPECT_EQ(played.failed_calls, 0) << name;
  EXPECT_TRUE(played.untranslated.empty()) << name << ": " << Untranslated(played);
  return played;
}

// Pages drawn in logical units under each mapping mode and world transform: every record is
// translated (the stock brushes and pens among them), the comment is counted as ignored, the text
// is drawn where the mapping keeps the axes. The job-file reader's test compares them with GDI's.
TEST_F(Driver, PagesDrawnInLogicalUnitsUnderMappingsAndWorldTransformsPlayThroughTheHost) {
  StartDispatcher(job_path_);
  for (const driver_test::MappedPage& page : driver_test::kMappedPages) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    driver_test::DrawMappedPage(dc, page);
    HENHMETAFILE recorded = CloseEnhMetaFile(dc);
    ASSERT_NE(recorded, nullptr) << page.name;
    const EngineHostResult played = PlayedWhole(recorded, printer_, L"Massstab", 71, page.name);
    EXPECT_EQ(played.ignored.count(EMR_GDICOMMENT) ? played.ignored.at(EMR_GDICOMMENT) : 0, 1) << page.name;
    EXPECT_EQ(played.text_calls, page.text ? 1 : 0) << page.name;
    Keep(page.name);
  }
}

int CALLBACK CountRecord(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM seen) {
  ++(*reinterpret_cast<std::map<DWORD, int>*>(seen))[r->iType];
  return 1;
}

// The turn of a described font's glyphs on the page in whole degrees, counterclockwise as seen,
// from the transform behind its logical font.
int FontTurn(const Rec& font) {
  float m[2];
  std::memcpy(m, font.body.data() + 4 + sizeof(LOGFONTW), sizeof m);
  const int degrees = static_cast<int>(std::lround(std::atan2(-m[1], m[0]) * 180 / 3.14159265358979));
  return (degrees + 360) % 360;
}

// Pages of text: every string reaches the driver, in fonts turned as the page turns them and without
// the font's own underline and strike-out, which come as fills of their own; strings whose spacing
// arrays are taken out of the page are spaced by the font. The job-file reader's test compares them
// with GDI's.
TEST_F(Driver, TurnedLinedContinuedAndSpacedTextPlaysThroughTheHost) {
  StartDispatcher(job_path_);
  const std::map<std::string, std::set<int>> turns = {
      {"text_turned", {30, 90, 330}},     {"text_turned_lometric", {330, 270, 30}},
      {"text_lined", {0}},                {"text_lined_world_turn", {330}},
      {"text_spaced_lometric", {0}},      {"text_font_spaced_lometric", {0}}};
  for (const driver_test::TextPage& page : driver_test::kTextPages) {
    HENHMETAFILE recorded = driver_test::RecordTextPage(page);
    ASSERT_NE(recorded, nullptr) << page.name;
    std::map<DWORD, int> met;
    EnumEnhMetaFile(nullptr, recorded, CountRecord, &met, nullptr);
    const EngineHostResult played = PlayedWhole(recorded, printer_, L"Schriftlage", 72, page.name);
    EXPECT_EQ(played.text_calls, met[EMR_EXTTEXTOUTW]) << page.name;
    Keep(page.name);
    const std::vector<Rec> all = Records(test::read_file(job_path_));
    std::set<int> turned;
    for (const Rec& font : OfType(all, OpFont)) {
      turned.insert(FontTurn(font));
      LOGFONTW lf;
      std::memcpy(&lf, font.body.data() + 4, sizeof lf);
      EXPECT_FALSE(lf.lfUnderline || lf.lfStrikeOut) << page.name << ": the lines are drawn apart from the glyphs";
    }
    EXPECT_EQ(turned, turns.at(page.name)) << page.name;
  }
}

// The metafile records of the shapes page, and which of them the page uses: each is met, and none
// is left untranslated.
TEST_F(Driver, SavedStatesCombinedClipsArcsAndFarPointsPlayThroughTheHost) {
  StartDispatcher(job_path_);
  std::map<DWORD, int> met;
  HENHMETAFILE page = Recorded(driver_test::DrawShapesPage);
  EnumEnhMetaFile(nullptr, page, CountRecord, &met, nullptr);
  DeleteEnhMetaFile(page);
  const EngineHostResult played = PlayPage(driver_test::DrawShapesPage, printer_, L"Formen", 32);
  EXPECT_TRUE(played.document);
  EXPECT_EQ(played.failed_calls, 0);
  for (DWORD used : {EMR_SAVEDC, EMR_RESTOREDC, EMR_INTERSECTCLIPRECT, EMR_EXCLUDECLIPRECT, EMR_EXTSELECTCLIPRGN,
                     EMR_ROUNDRECT, EMR_ARC, EMR_ARCTO, EMR_PIE, EMR_CHORD, EMR_ANGLEARC, EMR_SETARCDIRECTION,
                     EMR_POLYPOLYLINE16, EMR_POLYPOLYGON16, EMR_POLYLINE, EMR_POLYLINETO, EMR_POLYBEZIER,
                     EMR_POLYBEZIERTO, EMR_POLYPOLYLINE, EMR_POLYGON, EMR_POLYPOLYGON}) {
    EXPECT_GT(met[used], 0) << "GDI recorded no record " << used;
    EXPECT_EQ(played.untranslated.count(used), 0u) << used << " among " << Untranslated(played);
  }
  Keep("shapes");

  const std::vector<Rec> all_records = Records(test::read_file(job_path_));
  // The clipped rounded rectangle and the four combined clips; the rounded rectangle after the
  // restore is drawn without one.
  std::vector<BYTE> clips;
  for (const Rec& r : all_records)
    if (r.type == OpClipRects || r.type == OpClipNone || r.type == OpClipPathEx) clips.push_back(r.type);
  ASSERT_GE(clips.size(), 2u);
  EXPECT_EQ(clips[0], OpClipRects);
  EXPECT_EQ(clips[1], OpClipNone);
  // Every point stays within the 16-bit range on its side of the page: the far points stop at its
  // edge.
  int far_points = 0;
  for (const Rec& r : all_records) {
    if (r.type < OpStrokePathEx || r.type > OpStrokeFillPathEx) continue;
    if (r.body.find(std::string("\xFF\x7F", 2)) != std::string::npos) ++far_points;
  }
  EXPECT_GE(far_points, 7) << "each far drawing names x = 32767";
  EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 2}));
}

// The bitmap of a record 18 body: its header and where its colours and bits start (the job-file
// reader's own parsing is checked by the reader's test).
struct DibOfRecord {
  BITMAPINFOHEADER header{};
  DWORD colors_offset = 0, bits_offset = 0;
};
bool ParseDibRecord(const std::string& body, DibOfRecord* out) {
  if (body.size() < 17 + sizeof(BITMAPINFOHEADER)) return false;
  std::memcpy(&out->header, body.data() + 17, sizeof out->header);
  int table = 0;
  GetDibInfo(&out->header, nullptr, &table, nullptr, nullptr);
  out->colors_offset = 17 + out->header.biSize;
  out->bits_offset = out->colors_offset + static_cast<DWORD>(table);
  return out->bits_offset <= body.size();
}

// A surface of the engine holding a test DIB's pixels (top-down when asked), with the translation
// of its colours: the palette, or the masks of 16-bit 5-5-5 and of blue-green-red bytes.
struct TestSurface {
  TestSurface(const driver_test::TestDib& d, bool top_down = false) {
    const BITMAPINFOHEADER& h = d.bmi()->bmiHeader;
    const int stride = (h.biWidth * h.biBitCount + 31) / 32 * 4;
    std::vector<BYTE> rows = d.bits;
    if (top_down)
      for (LONG y = 0; y < h.biHeight; ++y)
        std::memcpy(&rows[y * stride], &d.bits[(h.biHeight - 1 - y) * stride], stride);
    surface = EngineCreateBitmapFrom(h.biWidth, h.biHeight, h.biBitCount, top_down, rows.data(), stride);
    if (h.biBitCount <= 8) {
      std::vector<ULONG> palette(1u << h.biBitCount, 0);
      for (DWORD i = 0; i < h.biClrUsed; ++i) {
        const DWORD c = reinterpret_cast<const DWORD*>(d.info.data() + h.biSize)[i];
        palette[i] = RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF);
      }
      xlate = EngineCreateXlate(palette.data(), static_cast<ULONG>(palette.size()));
    } else if (h.biBitCount == 16) {
      xlate = EngineCreateXlateMasks(0x7C00, 0x03E0, 0x001F);
    } else {
      xlate = EngineCreateXlateMasks(0xFF0000, 0xFF00, 0xFF);
    }
    so = EngLockSurface(surface);
  }
  ~TestSurface() {
    EngDeleteSurface(surface);
    EngineDeleteXlate(xlate);
  }
  HSURF surface = nullptr;
  XLATEOBJ* xlate = nullptr;
  SURFOBJ* so = nullptr;
};

std::vector<DWORD> Colors(int n) {
  std::vector<DWORD> c;
  for (int i = 0; i < n; ++i) c.push_back(static_cast<DWORD>(i * 0x010203 + 0x100000));
  return c;
}

// How each picture is recorded, by its depth and the settings' Compression word: JPEG, run-length
// packing, palette reduction and downsampling at their borders.
TEST_F(Driver, BitmapsAreRecordedAsTheirSizeColoursAndTheSettingsSay) {
  using driver_test::MakeTestDib;
  auto index = [](DWORD n) { return [n](int x, int y) { return static_cast<DWORD>((x / 3 + y) % n); }; };
  auto rgb = [](int x, int y) { return static_cast<DWORD>((x * 7) << 16 | (y * 5) << 8 | ((x + y) & 0xFF)); };
  const struct Case {
    const char* name;
    driver_test::TestDib dib;
    WORD compression;
    RECTL target;
    bool stretch;
    ROP4 rop;
    BYTE record;  // 0: none
    WORD bits;
    DWORD dib_compression;
    LONG width;
  } cases[] = {
      {"destination unchanged", MakeTestDib(4, 4, 24, {}, rgb), 0x01, {0, 0, 4, 4}, false, 0xAAAA, 0, 0, 0, 0},
      {"32 x 11 at 24 bits", MakeTestDib(32, 11, 24, {}, rgb), 0x01, {0, 0, 32, 11}, false, 0xCCCC, OpJpeg, 0, 0, 0},
      {"32 x 10 at 24 bits", MakeTestDib(32, 10, 24, {}, rgb), 0x01, {0, 0, 32, 10}, false, 0xCCCC, OpDib, 24, BI_RGB, 32},
      {"8 bits 10 wide", MakeTestDib(10, 4, 8, Colors(256), index(200)), 0x08, {0, 0, 10, 4}, false, 0xCCCC, OpDib, 8, BI_RGB, 10},
      {"8 bits 11 wide", MakeTestDib(11, 4, 8, Colors(256), index(200)), 0x08, {0, 0, 11, 4}, false, 0xCCCC, OpDib, 8, BI_RLE8, 11},
      {"4 bits 20 wide", MakeTestDib(20, 4, 4, Colors(16), index(16)), 0x08, {0, 0, 20, 4}, false, 0xCCCC, OpDib, 4, BI_RGB, 20},
      {"4 bits 21 wide", MakeTestDib(21, 4, 4, Colors(16), index(16)), 0x08, {0, 0, 21, 4}, false, 0xCCCC, OpDib, 4, BI_RLE4, 21},
      {"16 bits, 3 colours", MakeTestDib(9, 3, 16, {}, index(3)), 0x20, {0, 0, 9, 3}, false, 0xCCCC, OpDib, 4, BI_RGB, 9},
      {"24 bits, 300 colours", MakeTestDib(30, 10, 24, {}, [](int x, int y) { return static_cast<DWORD>(x + 30 * y); }),
       0x20, {0, 0, 30, 10}, false, 0xCCCC, OpDib, 24, BI_RGB, 30},
      {"32 bits, 300 colours", MakeTestDib(30, 10, 32, {}, [](int x, int y) { return static_cast<DWORD>(x + 30 * y); }),
       0x20, {0, 0, 30, 10}, false, 0xCCCC, OpDib, 24, BI_RGB, 30},
      {"24 bits, black and white", MakeTestDib(8, 2, 24, {}, [](int x, int) { return x % 2 ? 0u : 0xFFFFFFu; }), 0x20,
       {0, 0, 8, 2}, false, 0xCCCC, OpDib, 1, BI_RGB, 8},
      // 300 dpi on the 600-dpi page: cells of 3 x 3, ceil(30 x 96 / 300) = 10 columns.
      {"300 dpi stretched to 600", MakeTestDib(30, 30, 24, {}, rgb), 0x40, {0, 0, 60, 60}, true, 0xCCCC, OpDib, 24,
       BI_RGB, 10},
      {"empty target", MakeTestDib(4, 4, 24, {}, rgb), 0x00, {5, 5, 5, 9}, false, 0xCCCC, 0, 0, 0, 0},
  };
  StartDispatcher(job_path_);
  DriverDevMode block = Settings(600, "Arial");
  Device d = Enable(reinterpret_cast<DEVMODEW*>(&block));
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Bilder"), 41));
  ASSERT_TRUE(DrvStartPage(d.so));
  for (const Case& c : cases) {
    d.pdev()->settings.priv.Compression = c.compression;
    d.pdev()->settings.priv.ResDownSamp = 96;
    TestSurface source(c.dib);
    RECTL target = c.target;
    POINTL origin{0, 0};
    RECTL whole{0, 0, c.dib.bmi()->bmiHeader.biWidth, c.dib.bmi()->bmiHeader.biHeight};
    const BOOL ok = c.stretch ? DrvStretchBlt(d.so, source.so, nullptr, nullptr, source.xlate, nullptr, nullptr, &target,
                                              &whole, nullptr, COLORONCOLOR)
                              : DrvBitBlt(d.so, source.so, nullptr, nullptr, source.xlate, &target, &origin, nullptr,
                                          nullptr, nullptr, c.rop);
    EXPECT_TRUE(ok) << c.name;
  }
  ASSERT_TRUE(DrvSendPage(d.so));
  ASSERT_TRUE(DrvEndDoc(d.so, 0));
  Disable(d);
  Keep("bitmaps_direct");

  std::vector<Rec> pictures;
  for (const Rec& r : Records(test::read_file(job_path_)))
    if (r.type == OpDib || r.type == OpJpeg) pictures.push_back(r);
  size_t next = 0;
  for (const Case& c : cases) {
    if (!c.record) continue;
    ASSERT_LT(next, pictures.size()) << c.name;
    const Rec& r = pictures[next++];
    ASSERT_EQ(r.type, c.record) << c.name;
    const BYTE* body = reinterpret_cast<const BYTE*>(r.body.data());
    const DWORD n = static_cast<DWORD>(r.body.size());
    if (c.record == OpJpeg) {
      ASSERT_GT(n, 19u);
      EXPECT_EQ(body[17], 0xFF) << c.name << ": JPEG data starts behind the blit head";
      EXPECT_EQ(body[18], 0xD8) << c.name;
      continue;
    }
    DibOfRecord dib;
    ASSERT_TRUE(ParseDibRecord(r.body, &dib)) << c.name;
    EXPECT_EQ(dib.header.biBitCount, c.bits) << c.name;
    EXPECT_EQ(dib.header.biCompression, c.dib_compression) << c.name;
    EXPECT_EQ(dib.header.biWidth, c.width) << c.name;
    if (c.bits == 1) {
      const BYTE* black = body + dib.colors_offset;
      EXPECT_EQ(black[0] | black[1] | black[2], 0) << c.name << ": black at index 0";
    }
  }
  EXPECT_EQ(next, pictures.size());
}

// Rows of a top-down surface are stored bottom-up; a blit that reads the destination marks its page.
TEST_F(Driver, TopDownRowsAreStoredBottomUpAndDestinationReadsMarkThePage) {
  StartDispatcher(job_path_);
  Device d = Enable();
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Oben"), 42));
  ASSERT_TRUE(DrvStartPage(d.so));
  d.pdev()->settings.priv.Compression = 0;
  const driver_test::TestDib dib =
      driver_test::MakeTestDib(3, 2, 24, {}, [](int x, int y) { return static_cast<DWORD>(0x10 * (y + 1) + x); });
  TestSurface source(dib, true);
  RECTL target{0, 0, 3, 2};
  POINTL origin{0, 0};
  ASSERT_TRUE(DrvBitBlt(d.so, source.so, nullptr, nullptr, source.xlate, &target, &origin, nullptr, nullptr, nullptr,
                        0x8888));  // SRCAND reads the page
  EXPECT_EQ(d.pdev()->job.current_entry->flags & kQfPageReadsDest, kQfPageReadsDest);
  ASSERT_TRUE(DrvSendPage(d.so));
  ASSERT_TRUE(DrvEndDoc(d.so, 0));
  Disable(d);
  std::vector<Rec> dibs = OfType(Records(test::read_file(job_path_)), OpDib);
  ASSERT_EQ(dibs.size(), 1u);
  DibOfRecord rec;
  const BYTE* body = reinterpret_cast<const BYTE*>(dibs[0].body.data());
  ASSERT_TRUE(ParseDibRecord(dibs[0].body, &rec));
  EXPECT_EQ(body[0], 0x88);
  EXPECT_EQ(body[rec.bits_offset], 0x20) << "the bottom row first";
  EXPECT_EQ(body[rec.bits_offset + 12], 0x10);
}

// Surfaces that do not hold what they claim, and pictures the driver cannot read (JPEG, PNG), fail
// the blit and the document; nothing past the surface's bits is read.
TEST_F(Driver, SurfacesThatDoNotHoldTogetherAreRefused) {
  const driver_test::TestDib dib = driver_test::MakeTestDib(8, 4, 24, {}, [](int x, int y) { return static_cast<DWORD>(x * y); });
  const struct {
    const char* name;
    void (*damage)(SURFOBJ*);
  } cases[] = {
      {"JPEG data", [](SURFOBJ* s) { s->iBitmapFormat = BMF_JPEG; }},
      {"PNG data", [](SURFOBJ* s) { s->iBitmapFormat = BMF_PNG; }},
      {"rows longer than the bits", [](SURFOBJ* s) { s->cjBits = 16; }},
      {"row length of another width", [](SURFOBJ* s) { s->lDelta = s->lDelta < 0 ? s->lDelta + 4 : s->lDelta - 4; }},
      {"no bits", [](SURFOBJ* s) { s->pvBits = nullptr; }},
  };
  StartDispatcher(job_path_);
  for (const auto& c : cases) {
    Device d = Enable();
    ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Kaputt"), 43));
    ASSERT_TRUE(DrvStartPage(d.so));
    TestSurface source(dib);
    SURFOBJ damaged = *source.so;
    c.damage(&damaged);
    RECTL target{0, 0, 8, 4};
    POINTL origin{0, 0};
    EXPECT_FALSE(DrvBitBlt(d.so, &damaged, nullptr, nullptr, source.xlate, &target, &origin, nullptr, nullptr, nullptr,
                           0xCCCC))
        << c.name;
    EXPECT_EQ(d.pdev()->job.failed, 1) << c.name;
    EXPECT_FALSE(DrvEndDoc(d.so, 0)) << c.name;
    Disable(d);
    EXPECT_FALSE(Exists(job_path_)) << c.name;
  }
}

// The settings of the pages played through the host: pictures at their own resolution (the
// reference is drawn unreduced), JPEG, run-length packing, palette reduction and deflate on.
DriverDevMode PictureSettings() {
  DriverDevMode block = Settings(300, "Arial");
  block.priv.Compression = 0x39;
  block.priv.ValidFlags |= kValidCompression;
  return block;
}

TEST_F(Driver, BitmapsAndRasterFillsPlayThroughTheHost) {
  StartDispatcher(job_path_);
  const DriverDevMode block = PictureSettings();
  const EngineHostResult played =
      PlayPage(driver_test::DrawBitmapPage, printer_, L"Bilder", 44, reinterpret_cast<const DEVMODEW*>(&block));
  EXPECT_TRUE(played.document);
  EXPECT_EQ(played.failed_calls, 0);
  EXPECT_GE(played.bitmap_calls, 9);
  for (DWORD used : {EMR_STRETCHDIBITS, EMR_BITBLT, EMR_CREATEDIBPATTERNBRUSHPT})
    EXPECT_EQ(played.untranslated.count(used), 0u) << used << " among " << Untranslated(played);
  Keep("bitmaps");

  const std::vector<Rec> all_records = Records(test::read_file(job_path_));
  std::map<std::string, int> kinds;
  for (const Rec& r : OfType(all_records, OpDib)) {
    DibOfRecord dib;
    ASSERT_TRUE(ParseDibRecord(r.body, &dib));
    ++kinds[std::to_string(dib.header.biBitCount) + "/" + std::to_string(dib.header.biCompression)];
  }
  EXPECT_GE(kinds["1/0"], 2) << "the checker board and the two-colour 32-bit picture, reduced";
  EXPECT_EQ(kinds["4/2"], 1) << "the 4-bit stripes, packed";
  EXPECT_EQ(kinds["8/1"], 1) << "the 8-bit ramp, packed";
  EXPECT_GE(OfType(all_records, OpJpeg).size(), 1u) << "the photo";
  EXPECT_GE(OfType(all_records, OpPatBlt).size(), 2u) << "the solid and the pattern fill";
  // The pattern, once for each realisation the host makes of it (one per drawing).
  const std::vector<Rec> brushes = OfType(all_records, OpBrush);
  ASSERT_EQ(brushes.size(), 2u);
  for (const Rec& b : brushes)
    EXPECT_EQ(b.body.size(), 20u + 40 + 4 * 2 + 8 * 4) << "the pattern as a 2-colour 1-bit picture";
  EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 2}));
}

// Escape input as the application passes it: bytes of a u16 type and strings.
std::string Passthrough(WORD type, std::initializer_list<std::string> strings, bool wide) {
  std::string in(reinterpret_cast<const char*>(&type), 2);
  for (const std::string& t : strings) {
    for (char c : t) {
      in += c;
      if (wide) in += '\0';
    }
    in += std::string(wide ? 2 : 1, '\0');
  }
  return in;
}

ULONG Escape(SURFOBJ* so, ULONG code, const std::string& in, ULONG out_size = 0, void* out = nullptr) {
  return DrvEscape(so, code, static_cast<ULONG>(in.size()), const_cast<char*>(in.data()), out_size, out);
}

std::string U16(WORD v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
std::string U32(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// PATHINFO of the path escapes: render mode, fill mode, background mode, pen, brush.
std::string PathInfoInput(short render, DWORD pen_style, COLORREF pen_color, LONG width, DWORD brush_style) {
  std::string in = U16(static_cast<WORD>(render)) + std::string("\x02\x01", 2);
  in += U32(pen_style) + U32(static_cast<DWORD>(width)) + U32(0) + U32(pen_color);
  in += U32(brush_style) + U32(0x00FF00) + U32(0);
  return in;
}

TEST_F(Driver, EscapesAnswerQueriesKeepNameValuesAndDrawOrClipWithCollectedPaths) {
  StartDispatcher(job_path_);
  Device d = Enable();
  // Queries and the technology name, also with input or output too short for them.
  const struct {
    ULONG queried;
    ULONG answer;
  } queries[] = {{QUERYESCSUPPORT, 1}, {PASSTHROUGH, 1}, {GETTECHNOLOGY, 1}, {4096, 1}, {4098, 1}, {12345, 0}};
  for (const auto& q : queries) EXPECT_EQ(Escape(d.so, QUERYESCSUPPORT, U32(q.queried)), q.answer) << q.queried;
  EXPECT_EQ(Escape(d.so, QUERYESCSUPPORT, U16(8)), 0u) << "two bytes hold no code";
  d.pdev()->settings.priv.PathEscapes = 0;
  EXPECT_EQ(Escape(d.so, QUERYESCSUPPORT, U32(4096)), 0u);
  EXPECT_EQ(Escape(d.so, 4096, ""), 0u);
  d.pdev()->settings.priv.PathEscapes = 1;
  char name[16];
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(Escape(d.so, GETTECHNOLOGY, "", 3, name), 0u) << "no room for the name";
  EXPECT_EQ(name[0], 'x');
  EXPECT_EQ(Escape(d.so, GETTECHNOLOGY, "", sizeof name, name), 6u);
  EXPECT_STREQ(name, "Tavrin");
  EXPECT_EQ(DrvDrawEscape(d.so, 1, nullptr, nullptr, 0, nullptr), 0u);
  // Name/value pairs: none before the document, then kept newest first.
  EXPECT_EQ(Escape(d.so, PASSTHROUGH, Passthrough(1, {"Author", "Me", ""}, false)), 0u);
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Pfade"), 51));
  ASSERT_TRUE(DrvStartPage(d.so));
  const std::string forty(40, 'N');
  const struct {
    const char* name;
    std::string input;
    ULONG answer;
  } pairs[] = {
      {"one pair", Passthrough(1, {"Author", "Me", ""}, false), 11},
      {"a name of 40 characters, wide", Passthrough(2, {forty, "v", ""}, true), 32 + 2 + 1},
      {"no empty name at the end", Passthrough(1, {"Key", "Wert"}, false), 4 + 5 + 1},
      {"a value without its terminator", Passthrough(1, {"Key"}, false) + "Wer", 0},
      {"an odd byte of a wide string", Passthrough(2, {"Key"}, true) + "W", 0},
      {"another type", Passthrough(3, {"Key", "Wert", ""}, false), 0},
      {"no type", std::string("\x01"), 0},
  };
  for (const auto& p : pairs) EXPECT_EQ(Escape(d.so, PASSTHROUGH, p.input), p.answer) << p.name;
  ASSERT_NE(d.pdev()->job.name_values, nullptr);
  EXPECT_EQ(d.pdev()->job.name_values->size, 2u * 10) << "the newest block first";

  EngineBrushDesc black_desc;
  BRUSHOBJ* black = EngineCreateBrush(black_desc, d.so, DrvRealizeBrush);
  const MIX copy = R2_COPYPEN | (R2_COPYPEN << 8);
  LINEATTRS thin = Cosmetic(1);
  // A collected path drawn closed with the escape's pen; one with neither pen nor brush draws nothing.
  PATHOBJ* open_path = Polyline({{10, 10}, {60, 10}, {60, 40}});
  EXPECT_EQ(Escape(d.so, 4096, ""), 1u);
  const DWORD before = d.pdev()->job.stream_offset;
  EXPECT_TRUE(DrvStrokePath(d.so, open_path, nullptr, nullptr, black, nullptr, &thin, copy));
  EXPECT_EQ(d.pdev()->job.stream_offset, before) << "collected, not drawn";
  EXPECT_EQ(Escape(d.so, 4098, PathInfoInput(2, PS_SOLID, 0x0000FF, 3, BS_HOLLOW)), 1u);
  const DWORD after_stroke = d.pdev()->job.stream_offset;
  EXPECT_GT(after_stroke, before);
  EXPECT_EQ(Escape(d.so, 4096, ""), 1u);
  EXPECT_TRUE(DrvStrokePath(d.so, open_path, nullptr, nullptr, black, nullptr, &thin, copy));
  EXPECT_EQ(Escape(d.so, 4098, PathInfoInput(2, PS_NULL, 0, 1, BS_HOLLOW).substr(0, 24)), 1u) << "short input";
  EXPECT_EQ(d.pdev()->job.stream_offset, after_stroke);
  // Eight saves fit, a ninth does not; as many restores, then none.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Escape(d.so, 4097, U16(0)), 1u) << i;
  EXPECT_EQ(Escape(d.so, 4097, U16(0)), 0u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Escape(d.so, 4097, U16(1)), 1u) << i;
  EXPECT_EQ(Escape(d.so, 4097, U16(1)), 0u);
  EXPECT_EQ(Escape(d.so, 4097, ""), 0u) << "no mode";
  // Save, make a box the clip: it stands in for the engine's clip until the restore.
  FreeEscapePaths(d.pdev());
  EXPECT_EQ(Escape(d.so, 4097, U16(0)), 1u);
  EXPECT_EQ(Escape(d.so, 4097, U16(2)), 0u) << "no path collected yet";
  PATHOBJ* box = Polyline({{20, 20}, {80, 20}, {80, 70}, {20, 70}}, true);
  EXPECT_EQ(Escape(d.so, 4096, ""), 1u);
  EXPECT_TRUE(DrvFillPath(d.so, box, nullptr, black, nullptr, copy, FP_WINDINGMODE));
  EXPECT_EQ(Escape(d.so, 4098, PathInfoInput(0, PS_SOLID, 0, 1, BS_SOLID)), 1u);
  EXPECT_EQ(Escape(d.so, 4097, U16(2)), 1u);
  CLIPOBJ* clip = EngCreateClip();
  const RECTL small{0, 0, 30, 30};
  EngineClipSetRects(clip, &small, 1, RECTL{0, 0, 300, 300});
  PATHOBJ* wide_box = Polyline({{5, 5}, {100, 5}, {100, 100}, {5, 100}}, true);
  EXPECT_TRUE(DrvFillPath(d.so, wide_box, clip, black, nullptr, copy, FP_WINDINGMODE));
  EXPECT_EQ(Escape(d.so, 4097, U16(1)), 1u);
  EXPECT_TRUE(DrvFillPath(d.so, wide_box, clip, black, nullptr, copy, FP_WINDINGMODE));
  ASSERT_TRUE(DrvSendPage(d.so));
  ASSERT_TRUE(DrvEndDoc(d.so, 0));
  for (PATHOBJ* p : {open_path, box, wide_box}) EngDeletePath(p);
  EngDeleteClip(clip);
  EngineDeleteBrush(black);
  Disable(d);
  Keep("escapes");

  const std::vector<Rec> all_records = Records(test::read_file(job_path_));
  std::vector<BYTE> kinds;
  for (const Rec& r : all_records)
    if (r.type == OpStrokePathEx || r.type == OpFillPathEx || r.type == OpClipPathEx || r.type == OpClipRects ||
        r.type == OpClipNone)
      kinds.push_back(r.type);
  EXPECT_EQ(kinds, (std::vector<BYTE>{OpStrokePathEx, OpClipPathEx, OpFillPathEx, OpClipRects, OpFillPathEx}));
  // The stroke: path flags, one figure, the figure's flags.
  const Rec stroke = OfType(all_records, OpStrokePathEx).at(0);
  ASSERT_GT(stroke.body.size(), 3u);
  EXPECT_EQ(stroke.body[1], 1);
  EXPECT_TRUE(stroke.body[2] & PD_CLOSEFIGURE) << "render mode 2 closes the figure";
  // The trailer carries the name/value blocks, newest first.
  const std::string f = test::read_file(job_path_);
  EXPECT_NE(f.find(std::string("A\0u\0t\0h\0o\0r\0\0\0M\0e\0\0\0\0\0", 22)), std::string::npos);
  std::string cut;
  for (int i = 0; i < 31; ++i) cut += std::string("N\0", 2);
  EXPECT_NE(f.find(cut + std::string("\0\0v\0", 4)), std::string::npos) << "the long name cut to 31";
}

// Run-length rows decoded by GDI (an independent decoder) give back the pixels, and the rules for
// short literals hold: absolute mode always carries at least 3 bytes (RLE8) or 2 bytes (RLE4).
TEST(DriverBitmaps, RunLengthRowsDecodeBackThroughGdi) {
  const std::vector<std::vector<BYTE>> rows = {
      {1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},         // a short literal takes from the run
      {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 9},         // one byte after the last run
      {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 9},         // two
      {5, 5, 5, 5, 5, 5, 5, 5, 3, 3, 8},            // a short run before the tail
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},  // all literal, odd
      {4, 4, 1, 2, 2, 3, 3, 3, 3, 6, 6, 6, 6, 6, 6, 6, 2},
  };
  std::vector<std::vector<BYTE>> all = rows;
  std::vector<BYTE> long_row;
  for (int i = 0; i < 600; ++i) long_row.push_back(static_cast<BYTE>(i < 257 ? i * 7 : (i < 520 ? 3 : i)));
  all.push_back(long_row);
  std::vector<BYTE> wide_run(300, 0x42);
  wide_run.push_back(1);
  all.push_back(wide_run);
  for (int bits : {8, 4}) {
    for (const std::vector<BYTE>& values : all) {
      const int width = static_cast<int>(values.size());
      const int stride = (width * bits + 31) / 32 * 4;
      std::vector<BYTE> plain(stride * 2, 0);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x) {
          const BYTE v = bits == 8 ? values[x] : static_cast<BYTE>(values[(x / 2) % width] % 16);
          if (bits == 8)
            plain[y * stride + x] = v;
          else
            plain[y * stride + x / 2] |= static_cast<BYTE>(x % 2 ? v : v << 4);
        }
      const std::vector<BYTE> packed = bits == 8 ? RlePack8(plain.data(), width, stride, 2)
                                                 : RlePack4(plain.data(), width, stride, 2);
      // Walk the codes: every absolute run is long enough, every row ends, the picture ends.
      size_t at = 0;
      int ends = 0;
      while (at + 1 < packed.size()) {
        const BYTE n = packed[at], v = packed[at + 1];
        at += 2;
        if (n) continue;
        if (v == 0) ++ends;
        if (v == 1) break;
        if (v >= 3) {
          const size_t bytes = bits == 8 ? v : (v + 1) / 2;
          EXPECT_GE(v, 3) << width;
          at += bytes + (bytes % 2);
        }
      }
      EXPECT_EQ(ends, 2) << width << " at " << bits;
      EXPECT_EQ(at, packed.size()) << width << " at " << bits;

      struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
      } info{};
      info.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, 2, 1, static_cast<WORD>(bits),
                                static_cast<DWORD>(bits == 8 ? BI_RLE8 : BI_RLE4), static_cast<DWORD>(packed.size()),
                                0, 0, 0, 0};
      for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
      BITMAPINFO target{};
      target.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      HDC dc = CreateCompatibleDC(nullptr);
      DWORD* pixels = nullptr;
      HBITMAP section = CreateDIBSection(dc, &target, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0);
      HGDIOBJ old = SelectObject(dc, section);
      ASSERT_EQ(SetDIBitsToDevice(dc, 0, 0, width, 2, 0, 0, 0, 2, packed.data(), reinterpret_cast<BITMAPINFO*>(&info),
                                  DIB_RGB_COLORS),
                2);
      GdiFlush();
      int wrong = 0;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x) {
          const BYTE* row = &plain[(1 - y) * stride];
          const int index = bits == 8 ? row[x] : (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
          const DWORD expected = static_cast<DWORD>(index) | (255 - index) << 8 | 7 << 16;
          if ((pixels[y * width + x] & 0xFFFFFF) != expected) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << width << " pixels at " << bits << " bits";
      SelectObject(dc, old);
      DeleteObject(section);
      DeleteDC(dc);
    }
  }
  // The rules' own examples: a literal of 2 takes one byte from the run behind it.
  const std::vector<BYTE> first = RlePack8(rows[0].data(), 12, 12, 1);
  EXPECT_EQ(first, (std::vector<BYTE>{0, 3, 1, 2, 1, 0, 9, 1, 0, 0, 0, 1}));
  const std::vector<BYTE> tail = RlePack8(rows[1].data(), 12, 12, 1);
  EXPECT_EQ(tail, (std::vector<BYTE>{9, 7, 0, 3, 7, 7, 9, 0, 0, 0, 0, 1}));
}

void DrawOnePicture(HDC dc) {
  const driver_test::TestDib dib =
      driver_test::MakeTestDib(8, 4, 8, Colors(4), [](int x, int y) { return static_cast<DWORD>((x + y) % 4); });
  driver_test::PutDib(dc, 10, 10, 8, 4, dib);
}

// Bitmap records whose header, colour table or bits do not lie within the record (or claim what a
// surface cannot hold) are refused by the host and counted; nothing past the record is read and
// the document goes on.
TEST_F(Driver, DamagedBitmapRecordsAreRefusedByTheHost) {
  HENHMETAFILE good = Recorded(DrawOnePicture);
  auto [bytes, at] = BytesWithLastRecord(good, EMR_STRETCHDIBITS);
  ASSERT_NE(at, 0u) << "GDI recorded the picture";
  auto field = [&](size_t offset) -> DWORD* { return reinterpret_cast<DWORD*>(&bytes[at + offset]); };
  const DWORD bmi = *field(offsetof(EMRSTRETCHDIBITS, offBmiSrc));
  const struct {
    const char* name;
    size_t offset;  // from the record (bmi + n: within its header)
    bool in_header;
    DWORD value;
  } cases[] = {
      {"header size beyond the record", offsetof(BITMAPINFOHEADER, biSize), true, 0x7FFFFFF0},
      {"header size below 40", offsetof(BITMAPINFOHEADER, biSize), true, 12},
      {"more colours than the depth has", offsetof(BITMAPINFOHEADER, biClrUsed), true, 300},
      {"colour table past the header block", offsetof(BITMAPINFOHEADER, biClrUsed), true, 200},
      {"rows beyond the bits", offsetof(BITMAPINFOHEADER, biHeight), true, 4000},
      {"width beyond the bits", offsetof(BITMAPINFOHEADER, biWidth), true, 0x7FFFFFFF},
      {"a depth no surface holds", offsetof(BITMAPINFOHEADER, biBitCount), true, 0x00010003},
      {"JPEG data", offsetof(BITMAPINFOHEADER, biCompression), true, BI_JPEG},
      {"bits offset beyond the record", offsetof(EMRSTRETCHDIBITS, offBitsSrc), false, 0xFFFFFF00},
      {"bits size beyond the record", offsetof(EMRSTRETCHDIBITS, cbBitsSrc), false, 0x10000000},
      {"header offset beyond the record", offsetof(EMRSTRETCHDIBITS, offBmiSrc), false, 0x7FFFFFFF},
  };
  StartDispatcher(job_path_);
  for (const auto& c : cases) {
    std::vector<BYTE> damaged = bytes;
    std::swap(bytes, damaged);
    *field(c.in_header ? bmi + c.offset : c.offset) = c.value;
    std::swap(bytes, damaged);
    HENHMETAFILE page = SetEnhMetaFileBits(static_cast<UINT>(damaged.size()), damaged.data());
    ASSERT_NE(page, nullptr) << c.name;
    const EngineHostResult played = EnginePlayDocument(
        reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)), printer_, nullptr, L"Kaputt", 61, {page});
    DeleteEnhMetaFile(page);
    EXPECT_TRUE(played.document) << c.name;
    EXPECT_EQ(played.bitmap_calls, 0) << c.name;
    EXPECT_EQ(played.untranslated.count(EMR_STRETCHDIBITS), 1u) << c.name;
  }
}

// ---- text and fonts ----

std::vector<BYTE> ReadBytes(const std::string& path) {
  const std::string text = test::read_file(path);
  return std::vector<BYTE>(text.begin(), text.end());
}

// A realised TrueType font as the engine describes it: 2048 units to the em, 40 pixels high.
EngineFontDesc TextFont(const wchar_t* family, USHORT fs_type, std::vector<BYTE> file, ULONG_PTR file_unique) {
  EngineFontDesc desc;
  desc.family = family;
  desc.fs_type = fs_type;
  desc.units_per_em = 2048;
  desc.average_width = 1000;
  desc.transform = XFORM{40.0f / 2048, 0, 0, 40.0f / 2048, 0, 0};
  desc.file = std::move(file);
  desc.file_unique = file_unique;
  desc.char_set = ANSI_CHARSET;
  return desc;
}

struct TextCall {
  std::wstring codes;
  std::vector<POINTL> at;
  COLORREF fore, back;
  bool opaque;
  ULONG batch;
  FLONG accel = 0;
};

BOOL TextOut(SURFOBJ* so, FONTOBJ* font, const TextCall& call) {
  std::vector<GLYPHPOS> positions;
  for (const POINTL& p : call.at) positions.push_back(GLYPHPOS{0, nullptr, p});
  const LONG right = call.at.empty() ? 0 : call.at.back().x + 30;
  const RECTL background{call.at.empty() ? 0 : call.at.front().x, 10, right, 60};
  STROBJ* string = EngineCreateString(call.codes.c_str(), positions.data(), static_cast<ULONG>(call.codes.size()),
                                      background, call.accel, 1252, call.batch);
  EngineBrushDesc fore, back;
  fore.color = call.fore;
  back.color = call.back;
  BRUSHOBJ* fore_brush = EngineCreateBrush(fore, so, nullptr);
  BRUSHOBJ* back_brush = call.opaque ? EngineCreateBrush(back, so, nullptr) : nullptr;
  RECTL opaque{0, 0, 300, 70};
  const BOOL ok = DrvTextOut(so, string, font, nullptr, nullptr, call.opaque ? &opaque : nullptr, fore_brush,
                             back_brush, nullptr, 0x0D0D);
  EngineDeleteBrush(fore_brush);
  EngineDeleteBrush(back_brush);
  EngineDeleteString(string);
  return ok;
}

struct RunOf {
  BYTE flags;
  std::vector<WORD> codes;
  short x, y;
  std::vector<short> advances;
};
RunOf ParseRun(const std::string& body) {
  RunOf r{};
  const BYTE* b = reinterpret_cast<const BYTE*>(body.data());
  r.flags = b[0];
  const DWORD n = b[1];
  size_t at = 2;
  for (DWORD i = 0; i < n; ++i, at += 2) r.codes.push_back(static_cast<WORD>(b[at] | b[at + 1] << 8));
  if (r.flags & kQfRunWide) at += 2;
  std::memcpy(&r.x, b + at, 2);
  std::memcpy(&r.y, b + at + 2, 2);
  at += 4;
  for (DWORD i = 0; i < n; ++i, at += 2) {
    short a;
    std::memcpy(&a, b + at, 2);
    r.advances.push_back(a);
  }
  return r;
}

// The members of the text-attribute records of a page, the later ones replacing the earlier.
std::map<BYTE, DWORD> TextAttributes(const std::vector<Rec>& records) {
  std::map<BYTE, DWORD> members;
  for (const Rec& r : OfType(records, OpTextAttr)) {
    const BYTE* b = reinterpret_cast<const BYTE*>(r.body.data());
    size_t at = 1;
    for (BYTE flag : {kQfTextFont, kQfTextColor, kQfTextBackColor, kQfTextCodePage}) {
      if (!(b[0] & flag)) continue;
      DWORD v;
      std::memcpy(&v, b + at, 4);
      members[flag] = v;
      at += 4;
    }
    if (b[0] & kQfTextBackMode) members[kQfTextBackMode] = b[at];
  }
  return members;
}

// Records of the pages of a file, one list per page.
std::vector<std::vector<Rec>> Pages(const std::vector<Rec>& records) {
  std::vector<std::vector<Rec>> pages;
  for (const Rec& r : records) {
    if (r.type == OpPageStart || r.type == OpPageStartEx) pages.emplace_back();
    else if (!pages.empty()) pages.back().push_back(r);
  }
  return pages;
}

// The engine's strings become text runs: one run for a string on one left-to-right baseline, one
// per character otherwise; at most 255 codes; positions enumerated or handed over alike; colours
// near black or white snapped, black on black made readable; attributes written when they change.
TEST_F(Driver, TextRunsFollowThePositionsAndTheColoursSnap) {
  StartDispatcher(job_path_);
  Device d = Enable();
  ASSERT_NE(d.so, nullptr);
  FONTOBJ* font = EngineCreateFont(TextFont(driver_test::kTextFaceLatin, 0, {}, 1));
  auto line = [](size_t n, LONG step, LONG y_step = 0) {
    std::vector<POINTL> at;
    for (size_t i = 0; i < n; ++i) at.push_back(POINTL{static_cast<LONG>(20 + i * step), static_cast<LONG>(40 + i * y_step)});
    return at;
  };
  const struct Case {
    const char* name;
    TextCall call;
    size_t runs, codes_in_first;
    COLORREF text_color, background_color;
    BYTE mode;
  } cases[] = {
      {"one baseline", {L"abc", line(3, 10), RGB(1, 2, 200), 0, false, 0}, 1, 3, RGB(1, 2, 200), 0xFFFFFF, 1},
      {"enumerated in batches", {L"abcdefg", line(7, 10), RGB(1, 2, 200), 0, false, 3}, 1, 7, RGB(1, 2, 200), 0xFFFFFF, 1},
      {"right to left", {L"abc", line(3, -10), RGB(1, 2, 200), 0, false, 0}, 3, 1, RGB(1, 2, 200), 0xFFFFFF, 1},
      {"changing baseline", {L"abc", line(3, 10, 2), RGB(1, 2, 200), 0, false, 0}, 3, 1, RGB(1, 2, 200), 0xFFFFFF, 1},
      {"300 characters", {std::wstring(300, L'x'), line(300, 1), 0, 0, false, 0}, 1, 255, 0, 0xFFFFFF, 1},
      {"glyph indices", {L"\x0024\x0025", line(2, 10), 0, 0, false, 0, SO_GLYPHINDEX_TEXTOUT}, 1, 2, 0, 0xFFFFFF, 1},
      {"all 9: black", {L"a", line(1, 0), RGB(9, 9, 9), 0, false, 0}, 1, 1, 0, 0xFFFFFF, 1},
      {"all 246: white", {L"a", line(1, 0), RGB(246, 246, 246), RGB(1, 1, 1), true, 0}, 1, 1, 0xFFFFFF, RGB(1, 1, 1), 2},
      {"10 stays", {L"a", line(1, 0), RGB(10, 10, 10), 0, false, 0}, 1, 1, RGB(10, 10, 10), 0xFFFFFF, 1},
      {"245 stays", {L"a", line(1, 0), RGB(245, 245, 245), 0, false, 0}, 1, 1, RGB(245, 245, 245), 0xFFFFFF, 1},
      {"black on black", {L"a", line(1, 0), 0, 0, true, 0}, 1, 1, 0, 0xFFFFFF, 2},
  };
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Texte"), 71));
  for (const Case& c : cases) {
    ASSERT_TRUE(DrvStartPage(d.so));
    EXPECT_TRUE(TextOut(d.so, font, c.call)) << c.name;
    ASSERT_TRUE(DrvSendPage(d.so));
  }
  ASSERT_TRUE(DrvEndDoc(d.so, 0));
  const std::vector<Rec> all = Records(test::read_file(job_path_));
  EXPECT_EQ(OfType(all, OpFont).size(), 1u) << "one description for the job";
  EXPECT_EQ(OfType(all, OpFontFile).size(), 0u) << "an installed font that nobody may embed goes by name";
  const std::vector<std::vector<Rec>> pages = Pages(all);
  ASSERT_EQ(pages.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::vector<Rec> runs = OfType(pages[i], OpTextRun);
    ASSERT_EQ(runs.size(), c.runs) << c.name;
    const RunOf first = ParseRun(runs[0].body);
    EXPECT_EQ(first.codes.size(), c.codes_in_first) << c.name;
    EXPECT_EQ(first.x, c.call.at[0].x) << c.name;
    EXPECT_EQ(first.y, c.call.at[0].y) << c.name;
    EXPECT_EQ(first.flags & (kQfRunWide | kQfRunGlyphs), c.call.accel ? kQfRunGlyphs : kQfRunWide) << c.name;
    if (c.runs == 1 && c.codes_in_first > 1) {
      EXPECT_EQ(first.advances[0], c.call.at[1].x - c.call.at[0].x) << c.name;
      EXPECT_EQ(first.advances.back(), c.call.at.back().x + 30 - c.call.at[c.codes_in_first - 1].x)
          << c.name << ": the last reaches the background's right edge";
    }
    std::map<BYTE, DWORD> attributes = TextAttributes(pages[i]);
    EXPECT_EQ(attributes[kQfTextColor], c.text_color) << c.name;
    EXPECT_EQ(attributes[kQfTextBackColor], c.background_color) << c.name;
    EXPECT_EQ(attributes[kQfTextBackMode], c.mode) << c.name;
    EXPECT_EQ(attributes[kQfTextCodePage], 1252u) << c.name;
  }
  DrvDestroyFont(font);
  EXPECT_EQ(font->pvConsumer, nullptr);
  EngineDeleteFont(font);
  Disable(d);
}

// Fonts that must travel with the document carry their file once per job; a font installed here
// and free of embedding rights goes by name; the face of a collection is found in the collection,
// also in its vertical form.
TEST_F(Driver, FontFilesTravelOncePerJobAndCollectionsNameTheirFace) {
  const std::vector<BYTE> sans = ReadBytes("Z:\\usr\\share\\fonts\\truetype\\liberation\\LiberationSans-Regular.ttf");
  const std::vector<BYTE> pair = ReadBytes(std::string(QF_FONT_FIXTURES) + "/pair.ttc");
  ASSERT_FALSE(sans.empty());
  ASSERT_FALSE(pair.empty());
  const struct Case {
    const char* name;
    EngineFontDesc desc;
    size_t files;
    BYTE reference;  // the flags of the face-name field's reference; 0: the family name
    WORD index;
  } cases[] = {
      {"installed, no rights", TextFont(L"Liberation Sans", 0, sans, 11), 0, 0, 0},
      {"editable embedding", TextFont(L"Liberation Sans", 8, sans, 12), 1, 1, 0},
      {"embedded in the document", [&] { auto e = TextFont(L"Liberation Sans", 0, sans, 13); e.embed_id = 5; return e; }(),
       1, 1, 0},
      {"a temporary font", TextFont(L"AB12.tmp", 0, sans, 14), 1, 1, 0},
      {"not installed here", TextFont(L"Nirgends Sans", 0, sans, 15), 1, 1, 0},
      {"vertical face of a collection", TextFont(L"@DejaVu Serif", 4, pair, 16), 1, 1 | 2 | 4, 1},
      {"face missing from the collection", TextFont(L"Unbekannt", 4, pair, 17), 1, 0, 0},
  };
  StartDispatcher(job_path_);
  for (const Case& c : cases) {
    Device d = Enable();
    ASSERT_NE(d.so, nullptr);
    FONTOBJ* font = EngineCreateFont(c.desc);
    for (DWORD job : {81u, 82u}) {
      ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Schriften"), job));
      for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(DrvStartPage(d.so));
        EXPECT_TRUE(TextOut(d.so, font, TextCall{L"Ab", {POINTL{10, 40}, POINTL{30, 40}}, 0, 0, false, 0})) << c.name;
        ASSERT_TRUE(DrvSendPage(d.so));
      }
      ASSERT_TRUE(DrvEndDoc(d.so, 0)) << c.name;
      const std::vector<Rec> all = Records(test::read_file(job_path_));
      const std::vector<Rec> fonts = OfType(all, OpFont), files = OfType(all, OpFontFile);
      ASSERT_EQ(fonts.size(), 1u) << c.name << " in job " << job;
      ASSERT_EQ(files.size(), c.files) << c.name << " in job " << job;
      ASSERT_EQ(fonts[0].body.size(), 128u);
      LOGFONTW lf;
      std::memcpy(&lf, fonts[0].body.data() + 4, sizeof lf);
      EXPECT_EQ(lf.lfClipPrecision, c.files ? 128 : 32) << c.name;
      EXPECT_EQ(lf.lfOutPrecision, 7) << c.name;
      const BYTE* face = reinterpret_cast<const BYTE*>(lf.lfFaceName);
      if (c.reference) {
        DWORD file_id, file_record_id;
        std::memcpy(&file_id, face, 4);
        std::memcpy(&file_record_id, files[0].body.data(), 4);
        EXPECT_EQ(file_id, file_record_id) << c.name;
        EXPECT_EQ(face[6], c.reference) << c.name;
        WORD index;
        std::memcpy(&index, face + 8, 2);
        EXPECT_EQ(index, c.index) << c.name;
      } else {
        EXPECT_EQ(std::wstring(lf.lfFaceName), c.desc.family) << c.name;
        EXPECT_EQ(face[2 * c.desc.family.size() + 2], 0xFF) << c.name << ": the bytes after the name";
      }
      if (c.files) {
        DWORD size;
        std::memcpy(&size, files[0].body.data() + 4, 4);
        EXPECT_EQ(size, c.desc.file.size()) << c.name;
        EXPECT_EQ(files[0].body.size(), size + 8) << c.name;
        EXPECT_EQ(std::memcmp(files[0].body.data() + 8, c.desc.file.data(), size), 0) << c.name;
      }
    }
    DrvDestroyFont(font);
    EngineDeleteFont(font);
    Disable(d);
  }
  // An embeddable font whose file the engine does not give cannot be described: the text fails.
  Device d = Enable();
  FONTOBJ* font = EngineCreateFont(TextFont(L"Liberation Sans", 8, {}, 18));
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Ohne Datei"), 83));
  ASSERT_TRUE(DrvStartPage(d.so));
  EXPECT_FALSE(TextOut(d.so, font, TextCall{L"A", {POINTL{10, 40}}, 0, 0, false, 0}));
  DrvDestroyFont(font);
  EngineDeleteFont(font);
  Disable(d);
}

// A page of text drawn with GDI plays through the host: its strings become text runs in their
// fonts, the double-byte font's file travels with the job (its rights allow it), the fonts are
// described once for both pages.
TEST_F(Driver, TextInTrueTypeSymbolAndDoubleByteFontsPlaysThroughTheHost) {
  StartDispatcher(job_path_);
  DriverDevMode block = PictureSettings();
  HENHMETAFILE page = Recorded(driver_test::DrawTextPage);
  ASSERT_NE(page, nullptr);
  const EngineHostResult played =
      EnginePlayDocument(reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)), printer_,
                         reinterpret_cast<const DEVMODEW*>(&block), L"Schrift", 91, {page, page});
  DeleteEnhMetaFile(page);
  std::printf("records the host did not translate (type x count): %s\n", Untranslated(played).c_str());
  EXPECT_TRUE(played.document);
  EXPECT_EQ(played.failed_calls, 0);
  EXPECT_EQ(played.text_calls, 2 * 8);
  for (DWORD used : {EMR_EXTTEXTOUTW, EMR_EXTCREATEFONTINDIRECTW, EMR_SETTEXTCOLOR, EMR_SETBKMODE, EMR_SETTEXTALIGN})
    EXPECT_EQ(played.untranslated.count(used), 0u) << used << " among " << Untranslated(played);
  Keep("text");
  const std::vector<Rec> all = Records(test::read_file(job_path_));
  const std::vector<Rec> fonts = OfType(all, OpFont);
  ASSERT_EQ(fonts.size(), 4u) << "four realised fonts, each described once for both pages";
  ASSERT_EQ(OfType(all, OpFontFile).size(), 1u) << "the double-byte font's file, once";
  std::map<std::wstring, BYTE> charsets;
  int embedded = 0;
  for (const Rec& f : fonts) {
    LOGFONTW lf;
    std::memcpy(&lf, f.body.data() + 4, sizeof lf);
    if (lf.lfClipPrecision == 128) {
      ++embedded;
      EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
    } else {
      charsets[lf.lfFaceName] = lf.lfCharSet;
    }
  }
  EXPECT_EQ(embedded, 1);
  EXPECT_EQ(charsets[driver_test::kTextFaceLatin], ANSI_CHARSET == 0 ? 1 : ANSI_CHARSET) << "character set 0 is written as 1";
  std::string faces;
  for (const auto& [face, set] : charsets) faces += std::string(face.begin(), face.end()) + "/" + std::to_string(set) + " ";
  EXPECT_EQ(charsets[driver_test::kTextFaceSymbol], SYMBOL_CHARSET) << faces;
  std::wstring text;
  for (const Rec& r : OfType(Pages(all)[0], OpTextRun))
    for (WORD c : ParseRun(r.body).codes) text.push_back(static_cast<wchar_t>(c));
  EXPECT_NE(text.find(L"Gr\u00FC\u00DFe"), std::wstring::npos);
  EXPECT_NE(text.find(L"\u65E5\u672C\u8A9E"), std::wstring::npos);
  EXPECT_NE(text.find(L"Zw\u00F6lf Boxk\u00E4mpfer"), std::wstring::npos) << "the string enumerated in batches";
  EXPECT_EQ(Requests(), (std::vector<DWORD>{1, 200, 2}));
}

// Text records whose string or advances do not lie within the record are refused by the host and
// counted; nothing past the record is read and the document goes on.
TEST_F(Driver, DamagedTextRecordsAreRefusedByTheHost) {
  HENHMETAFILE good = Recorded([](HDC dc) {
    HFONT font = driver_test::TextPageFont(driver_test::kTextFaceLatin, 20, ANSI_CHARSET);
    HGDIOBJ old = SelectObject(dc, font);
    TextOutW(dc, 10, 10, L"Text", 4);
    SelectObject(dc, old);
    DeleteObject(font);
  });
  auto [bytes, at] = BytesWithLastRecord(good, EMR_EXTTEXTOUTW);
  ASSERT_NE(at, 0u) << "GDI recorded the text";
  const size_t text = at + offsetof(EMREXTTEXTOUTW, emrtext);
  const struct {
    const char* name;
    size_t offset;
    DWORD value;
  } cases[] = {
      {"more characters than the record holds", offsetof(EMRTEXT, nChars), 0x40000000},
      {"string beyond the record", offsetof(EMRTEXT, offString), 0xFFFFFFF0},
      {"advances beyond the record", offsetof(EMRTEXT, offDx), 0x7FFFFFF0},
      {"pairs of advances where the record holds single ones", offsetof(EMRTEXT, fOptions), ETO_PDY},
  };
  StartDispatcher(job_path_);
  for (const auto& c : cases) {
    std::vector<BYTE> damaged = bytes;
    std::memcpy(&damaged[text + c.offset], &c.value, 4);
    HENHMETAFILE page = SetEnhMetaFileBits(static_cast<UINT>(damaged.size()), damaged.data());
    ASSERT_NE(page, nullptr) << c.name;
    const EngineHostResult played = EnginePlayDocument(
        reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)), printer_, nullptr, L"Kaputt", 62, {page});
    DeleteEnhMetaFile(page);
    EXPECT_TRUE(played.document) << c.name;
    EXPECT_EQ(played.text_calls, 0) << c.name;
    EXPECT_EQ(played.untranslated.count(EMR_EXTTEXTOUTW), 1u) << c.name;
  }
}

}  // namespace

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
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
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
#include "driver/driver.h"
#include "driver/paths.h"
#include "driver/spooler.h"
#include "driver/testdata/job_patterns.h"
#include "driver/testdata/test_page.h"
#include "driver/writer.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"

namespace {

using driver_test::Pattern;

const char kPrinter[] = "QF Driver Test";
const wchar_t kWndClass[] = L"QfDriverTestDispWnd";
const wchar_t kPipeBase[] = L"\\\\.\\pipe\\QfDriverTestDispatcher";
const std::string kExchange = "driver_data";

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

// One device state on our engine: what the engine holds of it.
struct Device {
  EngineDevice engine;
  DHPDEV dhpdev = nullptr;
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  QfPdev* pdev() const { return reinterpret_cast<QfPdev*>(dhpdev); }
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
    quit_ = CreateEventA(nullptr, TRUE, FALSE, "QfFakeDispatcherQuit");
    ResetEvent(quit_);
    log_ = folder_.path() + "\\requests.log";
    job_path_ = jobs_ + "\\~QFX0001.QF";
  }
  void TearDown() override {
    StopDispatcher();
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
    Device d;
    GDIINFO g{};
    DEVINFO i{};
    HSURF patterns[HS_DDI_MAX] = {};
    d.dhpdev = DrvEnablePDEV(const_cast<DEVMODEW*>(devmode), nullptr, HS_DDI_MAX, patterns, sizeof g,
                             reinterpret_cast<ULONG*>(&g), sizeof i, &i, nullptr, const_cast<wchar_t*>(L"engine name"),
                             printer_);
    if (!d.dhpdev) return d;
    if (gdi) *gdi = g;
    if (dev) *dev = i;
    d.engine.dhpdev = d.dhpdev;
    DrvCompletePDEV(d.dhpdev, EngineDeviceHandle(&d.engine));
    d.surface = DrvEnableSurface(d.dhpdev);
    d.so = EngLockSurface(d.surface);
    return d;
  }
  void Disable(Device& d) {
    DrvDisableSurface(d.dhpdev);
    DrvDisablePDEV(d.dhpdev);
    d = Device{};
  }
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
    EXPECT_FALSE(DrvBitBlt(d.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xF0F0));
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

TEST_F(Driver, WithoutADispatcherTheDocumentFailsAndSaysSo) {
  Device d = Enable();
  EXPECT_FALSE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Niemand"), 14));
  EXPECT_EQ(d.pdev()->job.failed, 1);
  EXPECT_FALSE(boxes_.calls.empty());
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

std::string Untranslated(const EngineHostResult& played) {
  std::string out;
  for (const auto& [type, count] : played.untranslated) out += std::to_string(type) + "x" + std::to_string(count) + " ";
  return out;
}

// Plays one page drawn with GDI through the host into a job file kept as `name`.
EngineHostResult PlayPage(void (*draw)(HDC), HANDLE printer, const wchar_t* title, DWORD job_id) {
  HENHMETAFILE page = Recorded(draw);
  EXPECT_NE(page, nullptr);
  const EngineHostResult played = EnginePlayDocument(reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)),
                                                     printer, nullptr, title, job_id, {page});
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

int CALLBACK CountRecord(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM seen) {
  ++(*reinterpret_cast<std::map<DWORD, int>*>(seen))[r->iType];
  return 1;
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

}  // namespace

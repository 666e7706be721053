// The kernel-mode build of the graphics driver, driven as the engine drives it on our engine, with
// the print job's spool data kept by the host: its entry and queries, its settings from the
// printer's data and the application's DEVMODE, the settings prefix and the stream with its length
// patches, the failure path, and the documents of the user-mode build's tests played again. Their
// streams, once patched, must be the user-mode job files (left in driver_data by driver_test) apart
// from what the two builds are told to do differently: the header's user-mode bit and the
// application's name. The streams stay in kernel_data for the independent check in Python.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "driver/arithmetic.h"
#include "driver/driver.h"
#include "driver/kernel.h"
#include "driver/testdata/engine_device.h"
#include "driver/testdata/job_patterns.h"
#include "driver/testdata/mapped_pages.h"
#include "driver/testdata/test_page.h"
#include "driver/writer.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "engine/host_module.h"
#include "jobfile/jobformat.h"
#include "jobfile/records.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"

namespace {

const char kPrinter[] = "QF Kernel Driver Test";
const std::string kUserJobs = "driver_data";
const std::string kExchange = "kernel_data";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

DWORD U32(const std::string& s, size_t at) {
  DWORD v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// One record head; false when it does not fit in the bytes.
struct Head {
  BYTE type = 0;
  size_t at = 0, body_at = 0, end = 0;
  DWORD stored = 0, unpacked = 0;
  BYTE codec = 0;
};
bool ReadHead(const std::string& f, size_t at, Head* h) {
  if (at + 2 > f.size()) return false;
  *h = Head{};
  h->type = static_cast<BYTE>(f[at]);
  h->at = at;
  const BYTE n = static_cast<BYTE>(f[at + 1]);
  size_t p = at + 2;
  if (n < 254) {
    h->stored = n;
  } else if (n == 254) {
    if (p + 2 > f.size()) return false;
    WORD w;
    std::memcpy(&w, &f[p], 2);
    h->stored = w;
    p += 2;
  } else {
    if (p + 5 > f.size()) return false;
    h->codec = static_cast<BYTE>(f[p++]);
    h->stored = U32(f, p);
    p += 4;
    if (h->codec) {
      if (p + 4 > f.size()) return false;
      h->unpacked = U32(f, p);
      p += 4;
    }
  }
  h->body_at = p;
  h->end = p + h->stored;
  return h->end <= f.size();
}

// The trailer's records, from the start the last four bytes name up to and including OpTrailerEnd.
bool TrailerRecords(const std::string& f, std::vector<Head>* out) {
  out->clear();
  if (f.size() < 8) return false;
  size_t at = U32(f, f.size() - 4);
  Head h;
  while (ReadHead(f, at, &h)) {
    out->push_back(h);
    if (h.type == OpTrailerEnd) return h.end == f.size();
    at = h.end;
  }
  return false;
}

// What the spooler-side writer does with the stream, as a checked test applier: every pair of
// every patch record must name a placeholder u32 written as 0 that lies wholly between the
// signature and the trailer; then the patch records give way to a new OpTrailerEnd. False (and
// the stream unchanged) for a stream that does not hold together.
bool ApplyPatches(std::string* stream, std::string* error) {
  std::vector<Head> trailer;
  if (!TrailerRecords(*stream, &trailer)) {
    *error = "no trailer";
    return false;
  }
  const DWORD start = U32(*stream, stream->size() - 4);
  std::string out = *stream;
  size_t first_patch = 0;
  for (const Head& h : trailer) {
    if (h.type != OpPatchList) {
      if (first_patch && h.type != OpTrailerEnd) {
        *error = "a record behind the patches";
        return false;
      }
      continue;
    }
    if (!first_patch) first_patch = h.at;
    if (h.codec || h.stored < 8 || h.stored > 800 || h.stored % 8) {
      *error = "patch record of " + std::to_string(h.stored) + " bytes";
      return false;
    }
    for (size_t p = h.body_at; p < h.end; p += 8) {
      const DWORD offset = U32(out, p), value = U32(out, p + 4);
      if (offset < 4 || offset > start || start - offset < 4 || U32(out, offset) != 0) {
        *error = "patch at " + std::to_string(offset);
        return false;
      }
      std::memcpy(&out[offset], &value, 4);
    }
  }
  if (first_patch) {
    out.resize(first_patch);
    out += std::string("\x26\x04", 2);
    out.append(reinterpret_cast<const char*>(&start), 4);
  }
  *stream = out;
  return true;
}

// The trailer records as (type, body), the application's name left out.
std::vector<std::pair<BYTE, std::string>> TrailerBodies(const std::string& f) {
  std::vector<Head> trailer;
  std::vector<std::pair<BYTE, std::string>> out;
  if (!TrailerRecords(f, &trailer)) return {{0xFF, "no trailer"}};
  for (const Head& h : trailer)
    if (h.type != OpAppName) out.emplace_back(h.type, f.substr(h.body_at, h.stored));
  return out;
}

// Where the patched kernel stream and the user-mode job file differ, beyond what the builds are told
// to do differently; empty when they agree.
std::string Difference(const std::string& kernel, const std::string& user) {
  if (kernel.size() < 12 || user.size() < 12) return "too short";
  if (kernel.compare(0, 4, user, 0, 4) != 0 || kernel.compare(4, 2, user, 4, 2) != 0) return "signature or head";
  if (U32(kernel, 6) != 0x8000000C || U32(user, 6) != 0xC000000C) return "header words";
  const DWORD start = U32(kernel, kernel.size() - 4);
  if (start != U32(user, user.size() - 4)) return "trailer starts " + std::to_string(start);
  if (start > kernel.size() || start > user.size()) return "trailer start beyond the end";
  for (size_t i = 10; i < start; ++i)
    if (kernel[i] != user[i]) return "byte " + std::to_string(i);
  if (TrailerBodies(kernel) != TrailerBodies(user)) return "trailer records";
  return "";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using driver_test::Device;

class KernelDriver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    static test::TempFolder port_folder;
    port_ = port_folder.path() + "\\port.ps";
    ASSERT_TRUE(test::InstallWinePrinter(kPrinter, port_, &error)) << error;
    CreateDirectoryA(kExchange.c_str(), nullptr);
    ASSERT_TRUE(driver_test::AddTextPageFonts());
  }
  static void TearDownTestSuite() { test::RemoveWinePrinter(kPrinter); }

  void SetUp() override {
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(Wide(kPrinter).c_str()), &printer_, nullptr));
    SetPaper(0);
    EngineSetSpoolJob(printer_, &spool_);
    blocks_ = EngineLiveBlocks(kPoolTag);
    foreign_frees_ = EngineForeignFrees();
  }
  void TearDown() override {
    EngineSetSpoolJob(printer_, nullptr);
    EXPECT_EQ(EngineLiveBlocks(kPoolTag), blocks_) << "every block of the driver's pool is back";
    EXPECT_EQ(EngineForeignFrees(), foreign_frees_) << "the driver gave the pool only blocks of the pool";
    ClosePrinter(printer_);
  }
  // The printer's default paper in its data (0: none).
  void SetPaper(DWORD paper) {
    if (paper)
      SetPrinterDataW(printer_, const_cast<wchar_t*>(L"DefaultPaperSize"), REG_DWORD, reinterpret_cast<BYTE*>(&paper),
                      sizeof paper);
    else
      ForgetPaper();
  }
  // Wine's spooler has no DeletePrinterData: the value goes from the printer's key itself, and the
  // engine must then find none.
  void ForgetPaper() {
    const std::string key = std::string("System\\CurrentControlSet\\Control\\Print\\Printers\\") + kPrinter +
                            "\\PrinterDriverData";
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), "DefaultPaperSize");
    DWORD value = 0, type = 0, needed = 0;
    ASSERT_NE(EngGetPrinterData(printer_, const_cast<wchar_t*>(L"DefaultPaperSize"), &type,
                                reinterpret_cast<BYTE*>(&value), sizeof value, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  Device Enable(const DEVMODEW* devmode = nullptr) { return driver_test::EnableDevice(printer_, devmode, &gdi_); }
  void Disable(Device& d) {
    EngUnlockSurface(d.so);
    driver_test::DisableDevice(d);
  }
  // The spool data so far, split into prefix and stream.
  std::string Prefix() const { return std::string(spool_.bytes.begin(), spool_.bytes.begin() + 848); }
  std::string Stream() const { return std::string(spool_.bytes.begin() + 848, spool_.bytes.end()); }

  static inline std::string port_;
  GDIINFO gdi_{};  // of the device enabled last
  HANDLE printer_ = nullptr;
  EngineSpoolBuffer spool_;
  int blocks_ = 0;
  int foreign_frees_ = 0;
};

TEST_F(KernelDriver, TheEntryReportsTheKernelInterfaceAndNoUserMode) {
  DRVENABLEDATA data{};
  SetLastError(0);
  EXPECT_FALSE(DrvEnableDriver(0x1FFFF, sizeof data, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_DRIVER_LEVEL));
  EXPECT_FALSE(DrvEnableDriver(0x20000, sizeof data - 1, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof data, &data));
  EXPECT_EQ(data.iDriverVersion, 0x20000u);
  EXPECT_EQ(data.c, 28u);
  const struct {
    DWORD mode, size;
    BOOL result;
    DWORD error, answer;
  } queries[] = {
      {DRVQUERY_USERMODE, 4, TRUE, 0, 0},
      {DRVQUERY_USERMODE, 3, FALSE, ERROR_INSUFFICIENT_BUFFER, 7},
      {2, 4, FALSE, ERROR_INVALID_PARAMETER, 7},
  };
  for (const auto& q : queries) {
    DWORD answer = 7, needed = 0;
    SetLastError(0);
    EXPECT_EQ(DrvQueryDriverInfo(q.mode, &answer, q.size, &needed), q.result) << q.mode << "/" << q.size;
    if (!q.result) {
      EXPECT_EQ(GetLastError(), q.error);
    }
    EXPECT_EQ(answer, q.answer);
  }
}

// The settings come from the defaults, the printer's paper and the application's DEVMODE only:
// no application name, no default font; a custom paper needs its length and its width.
TEST_F(KernelDriver, SettingsComeFromThePrintersPaperAndTheApplicationsDevMode) {
  const struct Case {
    const char* name;
    DWORD printer_paper;
    short paper;
    DWORD fields;
    short length, width;
    short expected_paper, expected_length, expected_width;
  } cases[] = {
      {"no printer data", 0, 0, 0, 0, 0, DMPAPER_LETTER, 0, 0},
      {"the printer's A4", DMPAPER_A4, 0, 0, 0, 0, DMPAPER_A4, 0, 0},
      {"the application's A5", DMPAPER_A4, DMPAPER_A5, DM_PAPERSIZE, 0, 0, DMPAPER_A5, 0, 0},
      {"custom with its length only", DMPAPER_A4, 300, DM_PAPERSIZE | DM_PAPERLENGTH, 1500, 0, DMPAPER_A4, 0, 0},
      {"custom with length and width", DMPAPER_A4, 300, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 1500, 1000,
       300, 1500, 1000},
  };
  for (const Case& c : cases) {
    SetPaper(c.printer_paper);
    DEVMODEW app{};
    app.dmSize = sizeof app;
    app.dmFields = c.fields;
    app.dmPaperSize = c.paper;
    app.dmPaperLength = c.length;
    app.dmPaperWidth = c.width;
    Device d = Enable(c.fields ? &app : nullptr);
    ASSERT_NE(d.dhpdev, nullptr) << c.name;
    const DriverDevMode& s = d.pdev()->settings;
    EXPECT_EQ(s.dm.dmPaperSize, c.expected_paper) << c.name;
    if (c.expected_length) {
      EXPECT_EQ(s.dm.dmPaperLength, c.expected_length) << c.name;
      EXPECT_EQ(s.dm.dmPaperWidth, c.expected_width) << c.name;
    }
    EXPECT_EQ(s.priv.AppName[0], 0) << c.name;
    EXPECT_EQ(s.priv.DefaultFont[0], 0) << c.name;
    EXPECT_EQ(s.priv.ValidFlags, 0x76FFu) << c.name;
    EXPECT_EQ(s.priv.Compression, 0x71) << c.name;
    EXPECT_EQ(gdi_.ulAspectXY, 425u) << "whole numbers only: " << c.name;
    Disable(d);
  }
}

// A one-page document without compressed records: the prefix with the settings the document
// started with, then the frame with the kernel build's header word, and no patch record.
TEST_F(KernelDriver, AOnePageDocumentIsThePrefixAndTheFrameWithoutPatches) {
  SetPaper(DMPAPER_A4);
  Device d = Enable();
  ASSERT_NE(d.dhpdev, nullptr);
  const DriverDevMode settings = d.pdev()->settings;
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Rechnung"), 12));
  ASSERT_TRUE(DrvStartPage(d.so));
  ASSERT_TRUE(DrvSendPage(d.so));
  ASSERT_TRUE(DrvEndDoc(d.so, 0));
  Disable(d);
  ASSERT_GT(spool_.bytes.size(), 848u);
  const std::string prefix = Prefix(), f = Stream();
  EXPECT_EQ(U32(prefix, 0), 848u);
  EXPECT_EQ(U32(prefix, 4), 1u);
  EXPECT_EQ(std::memcmp(prefix.data() + 8, &settings, sizeof settings), 0);
  ASSERT_EQ(f.substr(0, 4), "TAVN");
  EXPECT_EQ(f.substr(4, 8), std::string("\x01\x06\x0C\x00\x00\x80\x2E\x02", 8));
  std::vector<BYTE> types;
  for (size_t at = 4;;) {
    Head h;
    ASSERT_TRUE(ReadHead(f, at, &h));
    types.push_back(h.type);
    if (h.type == OpEndOfData) break;
    at = h.end;
  }
  EXPECT_EQ(types, (std::vector<BYTE>{OpHeader, OpDocStart, OpPageStart, OpPageEnd, OpDocEnd, OpEndOfData}));
  std::vector<Head> trailer;
  ASSERT_TRUE(TrailerRecords(f, &trailer));
  types.clear();
  for (const Head& h : trailer) types.push_back(h.type);
  EXPECT_EQ(types, (std::vector<BYTE>{OpToc, OpTitle, OpTrailerEnd})) << "no patches, no application name";
  const std::string title = f.substr(trailer[1].body_at, trailer[1].stored);
  EXPECT_EQ(title, std::string(reinterpret_cast<const char*>(L"Rechnung"), 18));
  // The job stays the spooler's: its spool data is the document.
  std::string patched = f, error;
  EXPECT_TRUE(ApplyPatches(&patched, &error)) << error;
  EXPECT_EQ(patched, f);
}

// The document's name is its title; the programs' patterns shorten it only in their own case.
TEST_F(KernelDriver, TitlesAreShortenedOnlyWhenTheirCaseMatchesThePatterns) {
  const struct {
    const wchar_t* name;
    const wchar_t* title;
  } cases[] = {
      {L"Microsoft Word - Brief.doc", L"Brief.doc"},
      {L"microsoft word - Brief.doc", L"microsoft word - Brief.doc"},
      {L"Visio-Plan", L"Plan"},
      {L"visio-Plan", L"visio-Plan"},
      {L"Liste - Notepad", L"Liste"},
      {L"Liste - notepad", L"Liste - notepad"},
  };
  Device d = Enable();
  ASSERT_NE(d.dhpdev, nullptr);
  for (const auto& c : cases) {
    spool_.bytes.clear();
    ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(c.name), 3));
    ASSERT_TRUE(DrvStartPage(d.so));
    ASSERT_TRUE(DrvSendPage(d.so));
    ASSERT_TRUE(DrvEndDoc(d.so, 0));
    const std::string f = Stream();
    std::vector<Head> trailer;
    ASSERT_TRUE(TrailerRecords(f, &trailer));
    ASSERT_GE(trailer.size(), 2u);
    ASSERT_EQ(trailer[1].type, OpTitle);
    const std::wstring title(reinterpret_cast<const wchar_t*>(f.data() + trailer[1].body_at), trailer[1].stored / 2 - 1);
    EXPECT_EQ(title, c.title);
  }
  Disable(d);
}

// 120 deflated records: 240 patches in three patch records of 100, 100 and 40 pairs right before
// the trailer's end; patched, each record inflates to the body written, and its lengths are true.
TEST_F(KernelDriver, DeflatedRecordsGetTheirLengthsAsPatchesInRecordsOfAHundredPairs) {
  DRVENABLEDATA data{};
  ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof data, &data));
  Device d = Enable();
  ASSERT_NE(d.dhpdev, nullptr);
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Lang"), 5));
  ASSERT_TRUE(DrvStartPage(d.so));
  std::vector<std::vector<BYTE>> bodies;
  for (unsigned i = 0; i < 120; ++i) {
    bodies.push_back(driver_test::Pattern(300 + i, i));
    ASSERT_TRUE(WriteRecord(d.pdev(), OpAppData, static_cast<DWORD>(bodies.back().size()), bodies.back().data()));
  }
  // The deflate stream kept for the next compressed record lives in the driver's pool: the stream,
  // its output buffer and zlib's state, beside the body's own block.
  const int with_stream = EngineLiveBlocks(kPoolTag);
  FreeSpareCompressedBody(d.pdev());
  EXPECT_GE(with_stream - EngineLiveBlocks(kPoolTag), 4);
  ASSERT_TRUE(DrvSendPage(d.so));
  ASSERT_TRUE(DrvEndDoc(d.so, 0));
  Disable(d);
  const std::string f = Stream();
  std::vector<Head> trailer;
  ASSERT_TRUE(TrailerRecords(f, &trailer));
  std::vector<DWORD> pairs;
  for (const Head& h : trailer)
    if (h.type == OpPatchList) pairs.push_back(h.stored / 8);
  EXPECT_EQ(pairs, (std::vector<DWORD>{100, 100, 40}));
  ASSERT_GE(trailer.size(), 4u);
  EXPECT_EQ(trailer[trailer.size() - 2].type, OpPatchList) << "right before the end";
  std::string patched = f, error;
  ASSERT_TRUE(ApplyPatches(&patched, &error)) << error;
  // The first head behind the signature is at stream offset 4, whatever came before in the spool.
  Head h;
  ASSERT_TRUE(ReadHead(patched, 4, &h));
  EXPECT_EQ(h.type, OpHeader);
  size_t at = 4;
  size_t seen = 0;
  while (ReadHead(patched, at, &h) && h.type != OpEndOfData) {
    if (h.type == OpAppData) {
      ASSERT_LT(seen, bodies.size());
      EXPECT_EQ(h.codec, 2);
      std::vector<BYTE> out(h.unpacked + 1);
      z_stream z{};
      inflateInit2(&z, -15);
      z.next_in = reinterpret_cast<Bytef*>(&patched[h.body_at]);
      z.avail_in = h.stored;
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << seen;
      out.resize(z.total_out);
      inflateEnd(&z);
      EXPECT_EQ(out, bodies[seen]) << seen;
      ++seen;
    }
    at = h.end;
  }
  EXPECT_EQ(seen, bodies.size());
  std::vector<Head> after;
  ASSERT_TRUE(TrailerRecords(patched, &after));
  EXPECT_EQ(after.back().type, OpTrailerEnd);
  EXPECT_EQ(after.size(), trailer.size() - 3);
}

// A spool write refused in the middle: the document fails, nothing more is written for it, and
// the stream ends with the mark of a missing trailer.
TEST_F(KernelDriver, ARefusedSpoolWriteEndsTheStreamWithoutATrailer) {
  Device d = Enable();
  ASSERT_NE(d.dhpdev, nullptr);
  spool_.refuse_call = 8;  // the page's end (the start took six writes, the page's start one)
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Voll"), 6));
  DrvStartPage(d.so);
  DrvSendPage(d.so);
  const int calls = spool_.calls;
  EXPECT_FALSE(DrvEndDoc(d.so, 0));
  EXPECT_EQ(spool_.calls, calls + 1) << "only the mark";
  const std::string f = Stream();
  EXPECT_EQ(U32(f, f.size() - 4), 0xFFFFFFFFu);
  std::string patched = f, error;
  EXPECT_FALSE(ApplyPatches(&patched, &error));
  // The next document of the device starts afresh.
  spool_.bytes.clear();
  spool_.refuse_call = 0;
  ASSERT_TRUE(DrvStartDoc(d.so, const_cast<wchar_t*>(L"Danach"), 7));
  ASSERT_TRUE(DrvStartPage(d.so));
  ASSERT_TRUE(DrvSendPage(d.so));
  EXPECT_TRUE(DrvEndDoc(d.so, 0));
  Disable(d);
  EXPECT_EQ(Stream().substr(0, 4), "TAVN");
}

// The checked applier refuses patch lists that point outside the stream's records or at bytes
// that are not placeholders, and streams whose patches are not the trailer's last records.
TEST(KernelPatches, PatchesThatPointOutsideTheRecordsOrAtWrittenBytesAreRefused) {
  // A stream: signature, one record with a placeholder at 6 and a written u32 at 10, the trailer
  // (a patch record, the end).
  const auto stream = [](DWORD offset, bool extra_behind) {
    std::string f = "TAVN";
    f += std::string("\x10\x08", 2);
    f += std::string("\x00\x00\x00\x00\x07\x00\x00\x00", 8);
    const DWORD start = static_cast<DWORD>(f.size());
    f += std::string("\x20\x08", 2);
    f.append(reinterpret_cast<const char*>(&offset), 4);
    f += std::string("\x2A\x00\x00\x00", 4);
    if (extra_behind) f += std::string("\x17\x00", 2);
    f += std::string("\x26\x04", 2);
    f.append(reinterpret_cast<const char*>(&start), 4);
    return f;
  };
  const struct {
    DWORD offset;
    bool extra;
    bool ok;
  } cases[] = {{6, false, true}, {10, false, false}, {2, false, false}, {12, false, false},
               {16, false, false}, {0xFFFFFFFE, false, false}, {6, true, false}};
  for (const auto& c : cases) {
    std::string f = stream(c.offset, c.extra), error;
    const std::string before = f;
    EXPECT_EQ(ApplyPatches(&f, &error), c.ok) << c.offset << " " << error;
    if (!c.ok) {
      EXPECT_EQ(f, before);
    }
    if (c.ok) {
      EXPECT_EQ(U32(f, 6), 42u);
      EXPECT_EQ(f.size(), 14u + 6u);
    }
  }
}

// The user-mode build's documents played again into this build, through the host, each with the
// paper the user-mode file has: patched, the stream is that file.
struct Played {
  const char* name;
  void (*draw)(HDC);
  const wchar_t* title;
  DWORD job;
  bool pictures;
};

DriverDevMode PictureSettings() {
  DriverDevMode block{};
  InitDriverDevMode(L"", &block);
  block.priv.Resolution = 300;
  std::memset(block.priv.DefaultFont, 0, sizeof block.priv.DefaultFont);
  std::memcpy(block.priv.DefaultFont, "Arial", 5);
  block.priv.ValidFlags |= kValidResolution | kValidDefaultFont;
  block.priv.Compression = 0x39;
  block.priv.ValidFlags |= kValidCompression;
  return block;
}

HENHMETAFILE Recorded(void (*draw)(HDC)) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  draw(dc);
  return CloseEnhMetaFile(dc);
}

template <typename Fn>
Fn Bound(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The module qfxgraf2k.dll, loaded by the engine module beside it as the stand-in print system loads
// a driver, on a spooler job of the printer: without a job of the host's, the engine hands the spool
// data to the spooler's WritePrinter, and Wine's spooler puts it into the printer's port file. It
// is the spool data the same build makes in this process.
TEST_F(KernelDriver, TheModulesSpoolDataReachesThePrintersPortThroughTheSpooler) {
  SetPaper(DMPAPER_A4);
  HENHMETAFILE page = Recorded(driver_test::DrawShapesPage);
  ASSERT_NE(page, nullptr);
  const EngineHostResult here = EnginePlayDocument(reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)),
                                                   printer_, nullptr, L"Formen", 81, {page});
  ASSERT_TRUE(here.document);
  const std::string expected(spool_.bytes.begin(), spool_.bytes.end());

  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring folder(exe);
  folder = folder.substr(0, folder.find_last_of(L'\\')) + L"\\hosted\\";
  HMODULE engine = LoadLibraryW((folder + kEngineModuleName).c_str());
  ASSERT_NE(engine, nullptr);
  const auto open = Bound<EngineHostOpenFn>(engine, "EngineHostOpen");
  const auto start = Bound<EngineHostStartFn>(engine, "EngineHostStart");
  const auto play = Bound<EngineHostPageFn>(engine, "EngineHostPage");
  const auto end = Bound<EngineHostEndFn>(engine, "EngineHostEnd");
  const auto close = Bound<EngineHostCloseFn>(engine, "EngineHostClose");
  ASSERT_TRUE(open && start && play && end && close);
  DeleteFileA(port_.c_str());
  DOC_INFO_1W info{const_cast<wchar_t*>(L"Formen"), nullptr, const_cast<wchar_t*>(L"RAW")};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&info));
  ASSERT_NE(job, 0u);
  void* document = open((folder + L"qfxgraf2k.dll").c_str(), printer_, nullptr);
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(start(document, L"Formen", job));
  EXPECT_TRUE(play(document, page));
  EXPECT_TRUE(end(document, FALSE));
  close(document);
  EXPECT_TRUE(EndDocPrinter(printer_));
  DeleteEnhMetaFile(page);
  FreeLibrary(engine);
  // The spooler writes the port file when it runs the job.
  std::string port;
  for (int i = 0; i < 100 && port.size() < expected.size(); ++i) {
    Sleep(100);
    port = ReadFile(port_);
  }
  EXPECT_EQ(port.size(), expected.size());
  EXPECT_TRUE(port == expected) << "the module's spool data is the build's";
}

// Pictures with fewer colours and a lower resolution (the default compression) are made in new
// buffers, which the driver gives back to its pool like every other block of its own.
TEST_F(KernelDriver, PicturesMadeSmallerComeFromAndGoBackToThePool) {
  SetPaper(DMPAPER_A4);
  HENHMETAFILE page = Recorded(driver_test::DrawBitmapPage);
  ASSERT_NE(page, nullptr);
  DriverDevMode settings = PictureSettings();
  settings.priv.Compression = kCompressPalette | kCompressDownsample;
  settings.priv.ResDownSamp = 100;
  settings.priv.ValidFlags |= kValidResDownSamp;
  const EngineHostResult played =
      EnginePlayDocument(reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)), printer_,
                         reinterpret_cast<const DEVMODEW*>(&settings), L"Kleiner", 45, {page});
  DeleteEnhMetaFile(page);
  EXPECT_TRUE(played.document);
  EXPECT_EQ(played.failed_calls, 0);
  std::string stream = Stream(), error;
  ASSERT_TRUE(ApplyPatches(&stream, &error)) << error;
  // The two-coloured 24-bit section went out with fewer bits per pixel.
  int reduced = 0;
  Head h;
  for (size_t at = 4; ReadHead(stream, at, &h) && h.type != OpEndOfData; at = h.end) {
    if (h.type != OpDib || h.codec || h.stored < sizeof(QfBlitHead) + sizeof(BITMAPINFOHEADER)) continue;
    BITMAPINFOHEADER header;
    std::memcpy(&header, &stream[h.body_at + sizeof(QfBlitHead)], sizeof header);
    if (header.biBitCount < 24) ++reduced;
  }
  EXPECT_GT(reduced, 0);
}

TEST_F(KernelDriver, TheUserModeDocumentsPlayedAgainGiveTheirJobFilesOncePatched) {
  struct Page {
    std::string name;
    HENHMETAFILE page;
    const wchar_t* title;
    DWORD job;
    bool pictures;
  };
  std::vector<Page> pages = {
      {"emf_page", Recorded(driver_test::DrawTestPage), L"Metadatei", 31, false},
      {"shapes", Recorded(driver_test::DrawShapesPage), L"Formen", 32, false},
      {"bitmaps", Recorded(driver_test::DrawBitmapPage), L"Bilder", 44, true},
  };
  for (const driver_test::MappedPage& m : driver_test::kMappedPages) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    driver_test::DrawMappedPage(dc, m);
    pages.push_back({m.name, CloseEnhMetaFile(dc), L"Massstab", 71, false});
  }
  for (const driver_test::TextPage& t : driver_test::kTextPages)
    pages.push_back({t.name, driver_test::RecordTextPage(t), L"Schriftlage", 72, false});
  int compared = 0;
  for (Page& p : pages) {
    ASSERT_NE(p.page, nullptr) << p.name;
    const std::string user = ReadFile(kUserJobs + "\\" + p.name + ".qf");
    ASSERT_GT(user.size(), 80u) << p.name << ": driver_test leaves it";
    // The paper of the user-mode file's first page, as the printer's default.
    std::vector<Head> trailer;
    ASSERT_TRUE(TrailerRecords(user, &trailer)) << p.name;
    ASSERT_EQ(trailer[0].type, OpToc);
    WORD paper = 0;
    std::memcpy(&paper, &user[trailer[0].body_at + 52 + 4], 2);
    SetPaper(paper);
    spool_.bytes.clear();
    const DriverDevMode pictures = PictureSettings();
    const EngineHostResult played =
        EnginePlayDocument(reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)), printer_,
                           p.pictures ? reinterpret_cast<const DEVMODEW*>(&pictures) : nullptr, p.title, p.job, {p.page});
    DeleteEnhMetaFile(p.page);
    EXPECT_TRUE(played.document) << p.name;
    EXPECT_EQ(played.failed_calls, 0) << p.name;
    ASSERT_GT(spool_.bytes.size(), 848u) << p.name;
    std::ofstream(kExchange + "\\" + p.name + ".spl", std::ios::binary)
        .write(reinterpret_cast<const char*>(spool_.bytes.data()), static_cast<std::streamsize>(spool_.bytes.size()));
    std::string stream = Stream(), error;
    ASSERT_TRUE(ApplyPatches(&stream, &error)) << p.name << ": " << error;
    EXPECT_EQ(Difference(stream, user), "") << p.name;
    ++compared;
  }
  EXPECT_EQ(compared, 3 + static_cast<int>(std::size(driver_test::kMappedPages)) +
                          static_cast<int>(std::size(driver_test::kTextPages)));
}

// Where the two builds compute apart, they agree: the cells of pictures made smaller (single-
// precision floats here, the engine's floating-point objects in the kernel-mode build), the
// integer parts of pen widths and style entries, equal miter limits, and paper and margin sizes
// (MulDiv here, EngMulDiv there).
TEST(KernelArithmetic, TheEnginesArithmeticGivesWhatTheUserModeBuildComputes) {
  const ScaleStepsFn engine_steps = DriverScaleSteps();
  ASSERT_NE(engine_steps, nullptr);
  int differing = 0;
  auto compare = [&](int n, int m) {
    CScaleSteps floats, engine;
    ASSERT_EQ(floats.Build(n, m), engine_steps(&engine, n, m));
    for (int i = 0; i < m && differing < 10; ++i)
      if (floats.Get(i) != engine.Get(i)) {
        ADD_FAILURE() << n << " over " << m << ": cell " << i << " " << floats.Get(i) << " / " << engine.Get(i);
        ++differing;
      }
  };
  for (int n = 1; n <= 400; ++n)
    for (int m = 1; m <= n; ++m) compare(n, m);
  for (int n : {3000, 4961, 7016, 9999, 12345})
    for (int m : {n / 3 + 1, n / 4 - 1, n / 7, n / 2 + 1}) compare(n, m);

  auto bits = [](float f) {
    FLOAT_LONG value;
    std::memcpy(&value, &f, sizeof f);
    return value;
  };
  const float widths[] = {0.0f, 0.5f, 1.0f, 1.9999f, 2.5f, -2.5f, 300.75f, 16777217.0f, 1e9f, -1e9f};
  for (float w : widths) EXPECT_EQ(WholeOfFloatL(bits(w)), static_cast<LONG>(w)) << w;
  const float limits[] = {10.0f, 4.0f, 0.0f, -0.0f, 1e-40f};
  for (float a : limits)
    for (float b : limits) EXPECT_EQ(SameFloatL(bits(a).l, bits(b).l), a == b) << a << " " << b;

  DriverDevMode block;
  InitDriverDevMode(L"Quillforge", &block);
  block.priv.MarginLeft = 333;
  block.priv.MarginBottom = 1234;
  for (short paper : {DMPAPER_A4, DMPAPER_LETTER, DMPAPER_A3, DMPAPER_ENV_DL})
    for (int resolution : {72, 96, 150, 300, 600, 1200, 2400}) {
      block.dm.dmPaperSize = paper;
      block.priv.Resolution = static_cast<WORD>(resolution);
      int user[4], kernel[4];
      GetPaperSizePixels(&block, &user[0], &user[1], &user[2], &user[3], MulDiv);
      GetPaperSizePixels(&block, &kernel[0], &kernel[1], &kernel[2], &kernel[3], DriverMulDiv());
      EXPECT_TRUE(std::equal(user, user + 4, kernel)) << paper << " at " << resolution;
      EXPECT_EQ(GetMarginLeftPixels(&block, DriverMulDiv()), GetMarginLeftPixels(&block, MulDiv));
      EXPECT_EQ(GetMarginBottomMm(&block, DriverMulDiv()), GetMarginBottomMm(&block, MulDiv));
    }
}

}  // namespace

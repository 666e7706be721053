// The hosted print system with a real Wine printer whose driver is a logging driver built for the
// engine module: the label program's printer object prints on it as on any printer, the page
// geometry is the driver's, each page reaches the driver as it ends, a new orientation resets the
// device between pages, the driver finds its spooler job and nothing is left in the queue.
#include "spooler/hosted_printers.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/host_module.h"
#include "forms/globals.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"

namespace {

const char kPrinter[] = "QF Hosted Test";
const char kDriver[] = "QF Hosted Test Driver";

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The log once its last line is that one: the printer's own thread plays what the program hands
// over while the program goes on. Waits a minute at most, for a slow machine.
std::vector<std::string> LinesEndingWith(const std::string& path, const std::string& last) {
  std::vector<std::string> lines;
  for (int i = 0; i < 600; ++i) {
    lines = Lines(path);
    if (!lines.empty() && lines.back() == last) break;
    Sleep(100);
  }
  return lines;
}

// The first line that begins so; empty when none does.
std::string FirstStarting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines)
    if (line.rfind(start, 0) == 0) return line;
  return {};
}

class Hosted : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    const std::string driver = test::WindowsPathOf(QF_LOGGING_DRIVER);
    ASSERT_TRUE(test::InstallStandInDriver(kDriver, driver, &error)) << error;
    // The engine module goes beside the installed driver module, as the package installs it.
    HANDLE h = nullptr;
    static test::TempFolder port;
    port_file_ = port.path() + "\\port.out";
    ASSERT_TRUE(test::InstallStandInPrinter(kPrinter, kDriver, port_file_, &error)) << error;
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>(kPrinter), &h, nullptr));
    char buf[4096];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverA(h, nullptr, 2, reinterpret_cast<BYTE*>(buf), sizeof buf, &needed));
    ClosePrinter(h);
    std::string folder = reinterpret_cast<DRIVER_INFO_2A*>(buf)->pDriverPath;
    folder.resize(folder.find_last_of('\\'));
    engine_copy_ = folder + "\\qfengine.dll";
    ASSERT_TRUE(CopyFileA(test::WindowsPathOf(QF_ENGINE_MODULE).c_str(), engine_copy_.c_str(), FALSE));
  }
  static void TearDownTestSuite() {
    test::RemoveWinePrinter(kPrinter);
    DeletePrinterDriverA(nullptr, const_cast<char*>("Windows NT x86"), const_cast<char*>(kDriver));
    DeleteFileA(engine_copy_.c_str());
  }
  void SetUp() override {
    log_ = folder_.path() + "\\driver.log";
    SetEnvironmentVariableA("QF_DRIVER_LOG", log_.c_str());
    forms::set_print_system(&spooler::HostedPrintSystem());
  }
  void TearDown() override {
    forms::set_print_system(nullptr);
    SetEnvironmentVariableA("QF_DRIVER_LOG", nullptr);
  }
  // Whether the job waits in the printer's queue. Wine lists no jobs (EnumJobs is a stub that
  // fails), so the job is asked for by its number; the spooler must answer for the printer first,
  // so that a failing handle is not taken for a job that is gone.
  static bool JobWaits(DWORD job) {
    HANDLE h = nullptr;
    if (!OpenPrinterA(const_cast<char*>(kPrinter), &h, nullptr)) {
      ADD_FAILURE() << "OpenPrinter: " << GetLastError();
      return true;
    }
    DWORD needed = 0;
    GetPrinterA(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> printer(needed ? needed : 1);
    EXPECT_TRUE(needed && GetPrinterA(h, 2, printer.data(), needed, &needed)) << "GetPrinter: " << GetLastError();
    JOB_INFO_1A info[8];
    // A job it does not hold: Wine fails without an error code, Windows with an invalid parameter.
    SetLastError(0);
    const BOOL found = GetJobA(h, job, 1, reinterpret_cast<BYTE*>(info), sizeof info, &needed);
    const DWORD error = GetLastError();
    ClosePrinter(h);
    if (found) EXPECT_EQ(info[0].JobId, job);
    else EXPECT_TRUE(error == 0 || error == ERROR_INVALID_PARAMETER) << "GetJob: " << error;
    return found;
  }

  test::TempFolder folder_;
  std::string log_;
  static std::string port_file_, engine_copy_;
};
std::string Hosted::port_file_, Hosted::engine_copy_;

TEST_F(Hosted, ThePrinterObjectPrintsThroughTheDriverPageByPage) {
  forms::App().Title = "Etiketten";
  ASSERT_TRUE(forms::SelectPrinter({kPrinter}));
  forms::PrinterObject& p = forms::Printer();
  EXPECT_EQ(p.DeviceName(), kPrinter);
  // The printable area is the driver's: 2380 dots at 300 dpi are 11424 twips.
  EXPECT_DOUBLE_EQ(p.ScaleWidth(), 11424.0);
  EXPECT_DOUBLE_EQ(p.ScaleHeight(), (3508 - 120) * 1440.0 / 300);
  ASSERT_TRUE(p.FontName("Arial"));
  ASSERT_TRUE(p.CurrentX(1440));
  ASSERT_TRUE(p.CurrentY(720));
  ASSERT_TRUE(p.Print("Grüße aus Köln"));
  // A picture stretched in a mode of its own, which the driver hears of.
  HDC dc = p.hDC();
  ASSERT_NE(dc, nullptr);
  const DWORD pixels[4] = {0, 0xFFFFFF, 0xFFFFFF, 0};
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  SetStretchBltMode(dc, HALFTONE);
  ASSERT_GT(StretchDIBits(dc, 600, 600, 100, 50, 0, 0, 2, 2, pixels, &bi, DIB_RGB_COLORS, SRCCOPY), 0);
  ASSERT_TRUE(p.NewPage());
  // The first page reaches the driver once it ended, before the job does.
  std::vector<std::string> lines = LinesEndingWith(log_, "sendpage");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "sendpage");
  ASSERT_TRUE(p.Orientation(forms::vbPRORLandscape));
  EXPECT_DOUBLE_EQ(p.ScaleWidth(), (3508 - 100) * 1440.0 / 300);
  ASSERT_TRUE(p.Print("Seite 2"));
  ASSERT_TRUE(p.EndDoc());
  // The spooler's job, by the number the driver was given, ended with the document, not only when
  // the printer is let go: nothing waits in the queue once the driver's device state is gone.
  lines = LinesEndingWith(log_, "disabledriver");
  const std::string start = FirstStarting(lines, "startdoc ");
  const size_t at = start.find(" | job ");
  const unsigned long job = at == std::string::npos ? 0 : std::strtoul(start.c_str() + at + 7, nullptr, 10);
  EXPECT_NE(job, 0u) << start;
  EXPECT_FALSE(JobWaits(job));
  p.Release();

  lines = Lines(log_);
  const std::vector<std::string> expected = {
      "load",
      "enable portrait",
      "startdoc Etiketten | job " + std::to_string(job) + " | Etiketten",
      "startpage",
      "text Grüße aus Köln at 300,150",
      "stretchblt 100x50 mode 4",
      "sendpage",
      "enable landscape",
      "reset",
      "disable",
      "startpage",
      "text Seite 2 at 0,0",
      "sendpage",
      "enddoc",
      "disable",
      "disabledriver",
      "unload",
  };
  // The baseline of a text lies below its top by the font's ascent, which the test does not fix:
  // compare the text lines without their places, and the first one's x.
  ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (expected[i].rfind("text ", 0) == 0) {
      const std::string text = expected[i].substr(0, expected[i].find(" at "));
      EXPECT_EQ(lines[i].substr(0, lines[i].find(" at ")), text) << i;
    } else {
      EXPECT_EQ(lines[i], expected[i]) << i;
    }
  }
  const std::string text = FirstStarting(lines, "text ");
  EXPECT_EQ(text.substr(text.find(" at ") + 4, 4), "300,");
  // Nothing went to the port.
  std::ifstream port(port_file_, std::ios::binary | std::ios::ate);
  EXPECT_TRUE(!port || port.tellg() == 0);
}

// Job after job on the same printer, each on a device state of its own, with the driver module
// loaded once while the printer is open.
TEST_F(Hosted, TheDriverStaysLoadedFromJobToJob) {
  ASSERT_TRUE(forms::SelectPrinter({kPrinter}));
  forms::PrinterObject& p = forms::Printer();
  for (const char* text : {"Auftrag 1", "Auftrag 2", "Auftrag 3"}) {
    ASSERT_TRUE(p.Print(text));
    ASSERT_TRUE(p.EndDoc());
  }
  p.Release();
  std::vector<std::string> calls;
  for (const std::string& line : Lines(log_))
    if (line == "load" || line == "unload" || line == "enddoc" || line.rfind("enable", 0) == 0) calls.push_back(line);
  const std::vector<std::string> expected = {"load",  "enable portrait", "enddoc", "enable portrait", "enddoc",
                                             "enable portrait", "enddoc", "unload"};
  EXPECT_EQ(calls, expected);
}

// While the driver waits (for the program it hands its documents to), the program goes on: the
// job is handed over whole, and the driver plays it afterwards, in the order it was drawn.
TEST_F(Hosted, TheProgramGoesOnWhileTheDriverWaits) {
  const std::string hold_name = "QF Hosted Test Hold " + std::to_string(GetCurrentProcessId());
  HANDLE hold = CreateEventA(nullptr, TRUE, FALSE, hold_name.c_str());
  ASSERT_NE(hold, nullptr);
  SetEnvironmentVariableA("QF_DRIVER_HOLD", hold_name.c_str());
  const long pages_before = spooler::HostedPrintTimesSoFar().pages;
  ASSERT_TRUE(forms::SelectPrinter({kPrinter}));
  forms::PrinterObject& p = forms::Printer();
  for (const char* text : {"Seite 1", "Seite 2", "Seite 3"}) {
    ASSERT_TRUE(p.Print(text));
    ASSERT_TRUE(p.NewPage());
  }
  ASSERT_TRUE(p.EndDoc());
  const bool started_before = !FirstStarting(Lines(log_), "startdoc").empty();
  SetEvent(hold);
  p.Release();
  SetEnvironmentVariableA("QF_DRIVER_HOLD", nullptr);
  CloseHandle(hold);
  EXPECT_FALSE(started_before) << "the program waited for the driver";
  std::vector<std::string> calls;
  for (const std::string& line : Lines(log_))
    if (line.rfind("startdoc", 0) == 0 || line.rfind("text ", 0) == 0 || line == "enddoc")
      calls.push_back(line.substr(0, line.find(" at ")).substr(0, line.find(" |")));
  const std::vector<std::string> expected = {"startdoc Etiketten", "text Seite 1", "text Seite 2", "text Seite 3",
                                             "enddoc"};
  EXPECT_EQ(calls, expected);
  // The times count the pages and name the thread that played them: the printer's, not the program's.
  const spooler::HostedPrintTimes times = spooler::HostedPrintTimesSoFar();
  EXPECT_EQ(times.pages - pages_before, 3);
  EXPECT_NE(times.printer_thread, 0u);
  EXPECT_NE(times.printer_thread, GetCurrentThreadId());
}

// Pages drawn ahead of a waiting driver take up memory only up to a bound: the program waits
// once its pages not yet played fill the printer's queue, and goes on as the driver plays them.
TEST_F(Hosted, PagesAheadOfTheDriverAreBounded) {
  const std::string hold_name = "QF Hosted Test Bound " + std::to_string(GetCurrentProcessId());
  HANDLE hold = CreateEventA(nullptr, TRUE, FALSE, hold_name.c_str());
  ASSERT_NE(hold, nullptr);
  SetEnvironmentVariableA("QF_DRIVER_HOLD", hold_name.c_str());
  ASSERT_TRUE(forms::SelectPrinter({kPrinter}));
  constexpr int kPages = 40, kBound = 16;
  std::atomic<int> handed{0};
  std::thread program([&] {
    forms::PrinterObject& p = forms::Printer();
    for (int i = 0; i < kPages; ++i) {
      p.Print("Seite " + std::to_string(i + 1));
      p.NewPage();
      ++handed;
    }
    p.EndDoc();
  });
  // The program hands over pages until the queue is full, and then no more while the driver waits.
  for (int i = 0; i < 600 && handed < kBound; ++i) Sleep(100);
  Sleep(2000);
  const int while_held = handed;
  SetEvent(hold);
  program.join();
  forms::Printer().Release();
  SetEnvironmentVariableA("QF_DRIVER_HOLD", nullptr);
  CloseHandle(hold);
  EXPECT_GE(while_held, kBound);
  EXPECT_LE(while_held, kBound + 1);
  int played = 0;
  for (const std::string& line : Lines(log_)) played += line == "sendpage";
  EXPECT_EQ(played, kPages);
}

// The queue check finds a job that waits, and none under a number the spooler never gave.
TEST_F(Hosted, TheQueueCheckFindsAWaitingJob) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<char*>(kPrinter), &h, nullptr));
  DOC_INFO_1A info{const_cast<char*>("Wartet"), nullptr, const_cast<char*>("RAW")};
  const DWORD job = StartDocPrinterA(h, 1, reinterpret_cast<BYTE*>(&info));
  ASSERT_NE(job, 0u);
  EXPECT_TRUE(JobWaits(job));
  EXPECT_FALSE(JobWaits(job + 1000));
  SetJobA(h, job, 0, nullptr, JOB_CONTROL_CANCEL);
  EndDocPrinter(h);
  ClosePrinter(h);
}

TEST_F(Hosted, APrinterOfAnotherDriverOpensThroughTheSpooler) {
  // Wine's PostScript printer has no engine module beside its driver: the spooler's device.
  std::string error;
  test::TempFolder port;
  ASSERT_TRUE(test::InstallWinePrinter("QF Hosted Test PS", port.path() + "\\out.ps", &error)) << error;
  ASSERT_TRUE(forms::SelectPrinter({"QF Hosted Test PS"}));
  ASSERT_TRUE(forms::Printer().Print("PostScript"));
  ASSERT_TRUE(forms::Printer().EndDoc());
  forms::Printer().Release();
  test::RemoveWinePrinter("QF Hosted Test PS");
  EXPECT_TRUE(Lines(log_).empty());
}

}  // namespace

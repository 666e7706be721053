// The stand-in spooler's two routes to a PDF for the package's printer, under Wine: the package
// installed by its set-up program with the hosted driver, the engine module, the kernel-mode build
// and the job writer in the driver folder; the same document printed through the stand-in once on
// the kernel route (the printer's route when both modules lie beside the driver: the kernel-mode
// build writes the spool data, the stand-in hands it to the job writer) and once on the user route
// (QF_PRINT_ROUTE=user: the driver writes its job file). The job files, which the dispatcher's
// logging test handler leaves, and the PDFs, which its real handler library saves, are kept in
// print_routes_pdfs for the host check, which reads the job files with the independent dumper and
// compares the PDFs' text and rendered pages.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/handle.h"
#include "common/dispatcherclient.h"
#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/testdata/handler_log.h"
#include "driver/testdata/test_page.h"
#include "spooler/hosted_printers.h"
#include "tests/finished_pdf.h"
#include "tests/fresh_folder.h"
#include "tests/package_records.h"
#include "tests/temp_folder.h"

namespace {

const std::string kExchange = "print_routes_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
constexpr DWORD kPdfMs = 120000;
constexpr DWORD kDispatcherEndMs = 30000;
const char kJobDocument[] = "Wegevergleich";

// The job files ("*.QF": the jobs folder's and the package's temporary ones) of some folders.
std::vector<std::string> JobFilesIn(const std::vector<std::string>& folders) {
  std::vector<std::string> files;
  for (const std::string& folder : folders) {
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
    WIN32_FIND_DATAA found;
    const base::Find search(FindFirstFileA((pattern + "*.QF").c_str(), &found));
    if (!search) continue;
    do files.push_back(pattern + found.cFileName);
    while (FindNextFileA(search.get(), &found));
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool DispatcherGone(DWORD timeout) {
  for (DWORD waited = 0; IsDispatcherRunning(0); waited += 100) {
    if (waited >= timeout) return false;
    Sleep(100);
  }
  return true;
}

class PrintRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
    ASSERT_TRUE(driver_test::AddTextPageFonts());
    CreateDirectoryA(kExchange.c_str(), nullptr);
    folder_ = new test::TempFolder;
    autosave_ = folder_->path() + "\\PDF";
    const std::string bin = TestProgramFolder();
    ASSERT_EQ(package_records::RunSetup("/install /driver=\"" + bin + "\\hosted\\qfxgraf2.dll\" /dependent=\"" + bin +
                       "\\hosted\\qfengine.dll\" /dependent=\"" + bin + "\\hosted\\qfxgraf2k.dll\" /dependent=\"" + bin +
                       "\\qfxuser2.dll\" /autosave=\"" + autosave_ + "\""),
              0);
  }
  static void TearDownTestSuite() {
    SetEnvironmentVariableA("QF_PRINT_ROUTE", nullptr);
    EXPECT_EQ(package_records::RunSetup("/remove"), 0);
    delete folder_;
    folder_ = nullptr;
  }

  // The document of both routes, printed through the stand-in as the label program prints: a
  // test page, a text page and a page of bitmaps; its PDF copied to the exchange as <name>.pdf.
  // The route shows in the modules the open printer keeps: the kernel route's driver and job writer.
  // With `abort`, the program goes after the first page without ending the document.
  static void Print(const std::string& name, bool kernel, bool abort = false) {
    SCOPED_TRACE(name);
    std::unique_ptr<forms::PrintDevice> device = spooler::HostedPrintSystem().Open(CommonGlobals.PrinterName);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetModuleHandleA("qfxgraf2k.dll") != nullptr, kernel);
    EXPECT_EQ(GetModuleHandleA("qfxuser2.dll") != nullptr, kernel);
    ASSERT_TRUE(device->Geometry(device->DefaultOrientation()));
    ASSERT_TRUE(device->OpenJob(name));
    for (void (*draw)(HDC) : {driver_test::DrawTestPage, driver_test::DrawTextPage, driver_test::DrawBitmapPage}) {
      HDC dc = device->OpenPage(device->DefaultOrientation());
      ASSERT_NE(dc, nullptr);
      draw(dc);
      EXPECT_TRUE(device->ClosePage());
      if (abort) break;
    }
    if (!abort) { EXPECT_TRUE(device->CloseJob()); }
    device.reset();  // the despooler plays every page before it lets go
  }
  static void PrintDocument(const std::string& name, bool kernel) {
    SCOPED_TRACE(name);
    Print(name, kernel);
    std::string pdf;
    ASSERT_TRUE(test::WaitForFinishedPdf(autosave_, name + ".pdf", kPdfMs, &pdf)) << "no PDF in " << autosave_;
    EXPECT_TRUE(CopyFileA(pdf.c_str(), (kExchange + "\\" + name + ".pdf").c_str(), FALSE));
  }

  static test::TempFolder* folder_;
  static std::string autosave_;
};

test::TempFolder* PrintRoutes::folder_ = nullptr;
std::string PrintRoutes::autosave_;

// Runs first, so that the dispatcher it starts has the logging test handler in place of the real
// one: the job file the handler is handed stays, and is kept as <kept>.qf. Both routes print the
// document under one name, which the job file carries.
TEST_F(PrintRoutes, TheSameDocumentMakesLikeJobFilesOnBothRoutes) {
  char handler[MAX_PATH];
  ASSERT_TRUE(GetDriverFilePath(CommonGlobals.HandlerFile, handler));
  const std::string real = std::string(handler) + ".real";
  ASSERT_TRUE(MoveFileExA(handler, real.c_str(), MOVEFILE_REPLACE_EXISTING)) << GetLastError();
  ASSERT_TRUE(CopyFileA((TestProgramFolder() + "\\test_handler_full.dll").c_str(), handler, FALSE)) << GetLastError();
  const std::string log = folder_->path() + "\\handler.log";
  SetEnvironmentVariableA("QF_TH_LOG", log.c_str());
  const struct {
    const char* route;
    bool kernel;
    const char* kept;
  } cases[] = {{"user", false, "jobs_user"}, {nullptr, true, "jobs_kernel"}};
  size_t ends = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    SetEnvironmentVariableA("QF_PRINT_ROUTE", c.route);
    Print(kJobDocument, c.kernel);
    ++ends;
    std::vector<HandlerCall> calls;
    for (DWORD start = GetTickCount(); (calls = ReadHandlerLog(log, "OnEndDocA")).size() < ends;) {
      if (GetTickCount() - start > kPdfMs) break;
      Sleep(100);
    }
    ASSERT_EQ(calls.size(), ends);
    const std::string& rest = calls.back().rest;
    EXPECT_NE(rest.find(std::string("doc=") + kJobDocument), std::string::npos) << rest;
    // The user's output action reaches the dispatcher on both routes: the set-up stored "save
    // automatically" (2), where the printer's own default shows the conversion window.
    EXPECT_NE(rest.find(" action=2 "), std::string::npos) << rest;
    const size_t at = rest.find(" file="), end = rest.find(" exec=");
    ASSERT_TRUE(at != std::string::npos && end != std::string::npos && end > at) << rest;
    const std::string file = rest.substr(at + 6, end - at - 6);
    EXPECT_TRUE(CopyFileA(file.c_str(), (kExchange + "\\" + c.kept + ".qf").c_str(), FALSE)) << file;
    DeleteFileA(file.c_str());
  }
  SetEnvironmentVariableA("QF_PRINT_ROUTE", nullptr);
  // A document the program leaves unfinished on the kernel route: the job writer withdraws the job
  // (the handler is told of the abort, never of an end) and leaves no job file behind, neither in
  // the jobs folder nor as the package's temporary job file.
  {
    SCOPED_TRACE("aborted");
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    char jobs[MAX_PATH] = {};
    ASSERT_TRUE(GetPrinterJobsDir(CommonGlobals.PrinterName, 1, jobs, 1));
    const std::vector<std::string> before = JobFilesIn({temp, jobs});
    Print("Abgebrochen", true, true);
    std::vector<HandlerCall> aborts;
    for (DWORD start = GetTickCount(); (aborts = ReadHandlerLog(log, "OnAbortDocA")).empty();) {
      if (GetTickCount() - start > kPdfMs) break;
      Sleep(100);
    }
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_NE(aborts[0].rest.find("doc=Abgebrochen"), std::string::npos) << aborts[0].rest;
    EXPECT_EQ(ReadHandlerLog(log, "OnEndDocA").size(), ends);
    EXPECT_EQ(JobFilesIn({temp, jobs}), before);
  }
  // The next documents' dispatcher starts with the real handler again.
  EXPECT_TRUE(DispatcherGone(kDispatcherEndMs));
  SetEnvironmentVariableA("QF_TH_LOG", nullptr);
  EXPECT_TRUE(MoveFileExA(real.c_str(), handler, MOVEFILE_REPLACE_EXISTING)) << GetLastError();
}

// The kernel route unless the user route is asked for: without the variable, or with another value,
// the document takes the kernel route; with QF_PRINT_ROUTE=user, the user route. The host check
// compares the routes' PDFs.
TEST_F(PrintRoutes, TheSameDocumentBecomesTheSamePdfOnBothRoutes) {
  const struct {
    const char* route;  // QF_PRINT_ROUTE, null: unset
    const char* name;
    bool kernel;
  } cases[] = {{"user", "route_user", false}, {nullptr, "route_kernel", true}, {"kernel", "route_named_kernel", true}};
  for (const auto& c : cases) {
    SetEnvironmentVariableA("QF_PRINT_ROUTE", c.route);
    PrintDocument(c.name, c.kernel);
  }
  SetEnvironmentVariableA("QF_PRINT_ROUTE", nullptr);
}

}  // namespace

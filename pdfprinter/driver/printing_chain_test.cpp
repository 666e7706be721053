// The PDF printer from a printer handle to a finished PDF, under Wine, with nothing standing in
// after the driver: the package installed by its set-up program (files in the driver folder,
// driver, printer and its settings), the dispatcher started from the driver folder as the printer
// interface library starts it, a real spooler job that gives the driver its document's name and
// takes nothing to the port, metafile pages played into the driver through the engine host, and
// the real dispatcher and handler library saving the PDF into the automatic-save folder without a
// window and ending afterwards. The PDF is kept in printing_chain_pdfs for the host's tools; the
// PDFs printed after a paper was chosen in the printer's document sheet are kept in
// sheet_paper_pdfs.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>
#include <compstui.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/devmode_store.h"
#include "common/dispatcherclient.h"
#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/papers.h"
#include "common/sheet_records.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "driver/driver.h"
#include "driver/testdata/mapped_pages.h"
#include "driver/testdata/page_canvas.h"
#include "driver/testdata/test_page.h"
#include "tests/sheet_host.h"
#include "engine/host.h"
#include "engine/host_records.h"
#include "qfx_ids.h"
#include "tests/finished_pdf.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"

namespace {

const std::string kExchange = "printing_chain_pdfs";
// The text pages the document ends with.
const std::set<std::string> kChainTextPages = {"text_turned", "text_lined", "text_lined_world_turn",
                                               "text_spaced_lometric"};
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
const std::string kPaperExchange = "sheet_paper_pdfs";
const auto* const kFreshPaperExchange = test::EmptiedBeforeTheTests(kPaperExchange);
constexpr DWORD kSetupMs = 60000;
constexpr DWORD kPdfMs = 120000;
constexpr DWORD kDispatcherEndMs = 30000;
constexpr DWORD kDispatcherUpMs = 10000;

std::string Narrow(const wchar_t* w) {
  char out[MAX_PATH * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, w, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

// The set-up program beside this one, run to its end; its exit code, or -1 when it did not run.
int RunSetup(const std::string& arguments) {
  std::string line = "\"" + TestProgramFolder() + "\\qfxsetup.exe\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, kSetupMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  else
    TerminateProcess(process.hProcess, code);  // waiting for an answer nobody gives
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

std::string InDriverFolder(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  return GetDriverFilePath(name, path) ? Narrow(path) : std::string();
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

HENHMETAFILE Recorded(void (*draw)(HDC)) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  draw(dc);
  return CloseEnhMetaFile(dc);
}

// A record of the printer's, by the usual two calls; empty when there is none.
template <typename Call>
std::vector<BYTE> Record(Call call) {
  DWORD needed = 0;
  call(nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> record(needed);
  if (!call(record.data(), needed, &needed)) return {};
  return record;
}

bool DispatcherGone(DWORD timeout) {
  for (DWORD waited = 0; IsDispatcherRunning(0); waited += 100) {
    if (waited >= timeout) return false;
    Sleep(100);
  }
  return true;
}

class PrintingChain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleW(nullptr)), 1);
    ASSERT_TRUE(driver_test::AddTextPageFonts());
    CreateDirectoryA(kExchange.c_str(), nullptr);
    folder_ = new test::TempFolder;
    autosave_ = folder_->path() + "\\PDF";
    jobs_ = folder_->path() + "\\Jobs";
    ASSERT_EQ(RunSetup("/install /driver=\"" + TestProgramFolder() + "\\qfxgraf2.dll\" /autosave=\"" + autosave_ +
                       "\" /jobs=\"" + jobs_ + "\""),
              0);
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(RunSetup("/remove"), 0);
    HANDLE printer = nullptr;
    EXPECT_FALSE(OpenPrinterW(CommonGlobals.PrinterName, &printer, nullptr)) << "the printer is gone";
    EXPECT_FALSE(Exists(InDriverFolder(CommonGlobals.HandlerFile))) << "and the package's files";
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override { ASSERT_TRUE(OpenPrinterW(CommonGlobals.PrinterName, &printer_, nullptr)); }

  // A one-page document named `name` printed as a program's print system prints it: a spooler job,
  // the page played into the driver, the job ended.
  void PrintTestPage(const wchar_t* name) {
    DOC_INFO_1W doc{const_cast<wchar_t*>(name), nullptr, const_cast<wchar_t*>(L"RAW")};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc));
    ASSERT_NE(job, 0u);
    std::vector<HENHMETAFILE> pages = {Recorded(driver_test::DrawTestPage)};
    const EngineHostResult played = EnginePlayDocument(reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)),
                                                       printer_, nullptr, name, job, pages);
    DeleteEnhMetaFile(pages[0]);
    EXPECT_TRUE(played.document);
    EXPECT_EQ(played.failed_calls, 0);
    EXPECT_TRUE(EndDocPrinter(printer_));
  }
  void TearDown() override { ClosePrinter(printer_); }

  static test::TempFolder* folder_;
  static std::string autosave_, jobs_;
  HANDLE printer_ = nullptr;
  MsgBoxRecorder boxes_;
};

test::TempFolder* PrintingChain::folder_ = nullptr;
std::string PrintingChain::autosave_, PrintingChain::jobs_;

// The printer, its driver and its settings as the package's installation leaves them, and the
// package's programs where the driver side's client starts them.
TEST_F(PrintingChain, TheSetupLeavesThePackageWhereItsProgramsLookForIt) {
  EXPECT_STREQ(CommonGlobals.PrinterName, L"Quillforge");
  for (const wchar_t* file : {CommonGlobals.DriverFile, CommonGlobals.DispatcherFile, CommonGlobals.HandlerFile,
                              CommonGlobals.ResourceFileName})
    EXPECT_TRUE(Exists(InDriverFolder(file))) << Narrow(file);
  const std::vector<BYTE> driver = Record([&](BYTE* b, DWORD n, DWORD* need) {
    return GetPrinterDriverW(printer_, nullptr, 2, b, n, need);
  });
  ASSERT_GE(driver.size(), sizeof(DRIVER_INFO_2W));
  const auto* d = reinterpret_cast<const DRIVER_INFO_2W*>(driver.data());
  EXPECT_STREQ(d->pName, CommonGlobals.DriverName);
  EXPECT_EQ(d->cVersion, 3u);
  EXPECT_STRCASEEQ(Narrow(d->pDriverPath).c_str(), InDriverFolder(CommonGlobals.DriverFile).c_str());

  const std::vector<BYTE> printer = Record([&](BYTE* b, DWORD n, DWORD* need) {
    return GetPrinterW(printer_, 2, b, n, need);
  });
  ASSERT_GE(printer.size(), sizeof(PRINTER_INFO_2W));
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(printer.data());
  EXPECT_STREQ(p->pDriverName, CommonGlobals.DriverName);
  EXPECT_STREQ(p->pPortName, L"Z:\\dev\\null");
  ASSERT_NE(p->pDevMode, nullptr) << "the printer carries the package's settings block";
  EXPECT_EQ(p->pDevMode->dmDriverExtra, kDevModePrivateSize);
  EXPECT_EQ(reinterpret_cast<const DriverDevMode*>(p->pDevMode)->priv.Signature, kDevModeSignature);

  wchar_t folder[MAX_PATH];
  ASSERT_TRUE(GetPrinterAutoSaveDir(CommonGlobals.PrinterName, 0, folder, 1));
  EXPECT_STRCASEEQ(Narrow(folder).c_str(), autosave_.c_str());
  ASSERT_TRUE(GetPrinterJobsDir(CommonGlobals.PrinterName, 0, folder, 1));
  EXPECT_STRCASEEQ(Narrow(folder).c_str(), jobs_.c_str());
  DriverDevMode settings;
  LoadUserDriverDevMode(nullptr, CommonGlobals.PrinterName, 0, &settings);
  EXPECT_EQ(settings.priv.ShowDlg, 2) << "save automatically";
  EXPECT_EQ(settings.priv.PdfAction, 0) << "and nothing more";

  wchar_t line[MAX_PATH];
  ASSERT_TRUE(BuildDispatcherCommandLine(L"/x", line));
  EXPECT_STRCASEEQ(Narrow(line).c_str(), ("\"" + InDriverFolder(CommonGlobals.DispatcherFile) + "\" /x").c_str());
}

// A document printed as the print system of a program prints it on this platform: a spooler job
// for the document's name, the pages played into the driver, the job ended. The PDF is written by
// the dispatcher's handler library; the dispatcher ends by itself once it is done.
TEST_F(PrintingChain, APrintedDocumentEndsAsAPdfInTheAutomaticSaveFolder) {
  CDispatcher starter(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase);
  ASSERT_TRUE(starter.Start(L"DrvDocumentEvent")) << "as the printer interface library starts it";
  starter.ClosePipe();
  // The job files the dispatcher names are ones the driver takes (asked on its pipe, which may
  // come up a little after its window).
  HANDLE pipe = nullptr;
  ASSERT_TRUE(FindDispatcherEx(nullptr, CommonGlobals.DispatcherPipeBase, kDispatcherUpMs, nullptr, &pipe));
  wchar_t named[MAX_PATH] = {};
  EXPECT_TRUE(TransactPipe(pipe, kDispNewJobFile, nullptr, 0, named, sizeof named - sizeof(wchar_t)));
  CloseHandle(pipe);
  EXPECT_TRUE(IsTakenJobFilePath(named)) << Narrow(named);

  DOC_INFO_1W doc{const_cast<wchar_t*>(L"Kettentest"), nullptr, const_cast<wchar_t*>(L"RAW")};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc));
  ASSERT_NE(job, 0u);
  std::vector<HENHMETAFILE> pages = {Recorded(driver_test::DrawTestPage), Recorded(driver_test::DrawTextPage),
                                     Recorded(driver_test::DrawBitmapPage)};
  // Pages of text turned, lined, continued and spaced, each also drawn by GDI onto a bitmap for the
  // host's tools to compare the PDF's page with; the list names them with their pages.
  std::string listed;
  for (const driver_test::TextPage& text : driver_test::kTextPages) {
    if (!kChainTextPages.count(text.name)) continue;
    pages.push_back(driver_test::RecordTextPage(text));
    ASSERT_NE(pages.back(), nullptr) << text.name;
    driver_test::PageCanvas reference;
    driver_test::DrawTextPage(reference.dc, text);
    GdiFlush();
    reference.Save(kExchange + "\\" + text.name + ".bmp");
    listed += std::to_string(pages.size()) + " " + text.name + "\n";
  }
  // The engine names the document otherwise: the driver takes the spooler's name of its job.
  EngineHostDocument document(reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)), printer_, nullptr);
  ASSERT_TRUE(document.Start(L"Anderer Name", job));
  for (HENHMETAFILE page : pages) EXPECT_TRUE(document.Page(page));
  EXPECT_TRUE(document.End());
  for (HENHMETAFILE page : pages) DeleteEnhMetaFile(page);
  const EngineHostResult& played = document.Result();
  EXPECT_TRUE(played.document);
  EXPECT_EQ(played.failed_calls, 0);
  EXPECT_EQ(played.untranslated, (std::map<DWORD, int>{})) << "record types the host did not translate";
  // Where the device's pixels lie on the sheet: the PDF's page is the sheet.
  const GDIINFO& device = document.DeviceInfo();
  test::write_file(kExchange + "\\text_pages.txt", "resolution " + std::to_string(device.ulLogPixelsX) + " offset " +
                                                        std::to_string(device.ptlPhysOffset.x) + " " +
                                                        std::to_string(device.ptlPhysOffset.y) + "\n" + listed);
  EXPECT_TRUE(EndDocPrinter(printer_));
  // Nothing is left of the spooler's job: neither the job nor its spool file.
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer_, job, 1, nullptr, 0, &needed));
  EXPECT_EQ(needed, 0u);
  wchar_t spool[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(spool, MAX_PATH), 0u);
  wchar_t spool_file[32];
  swprintf(spool_file, 32, L"\\spool\\printers\\%05lu.SPL", job);
  EXPECT_FALSE(Exists(Narrow(spool) + Narrow(spool_file)));

  std::string pdf;
  ASSERT_TRUE(test::WaitForFinishedPdf(autosave_, "Kettentest.pdf", kPdfMs, &pdf))
      << "no finished PDF in " << autosave_;
  EXPECT_TRUE(CopyFileA(pdf.c_str(), (kExchange + "\\Kettentest.pdf").c_str(), FALSE));
  EXPECT_TRUE(DispatcherGone(kDispatcherEndMs)) << "the dispatcher ends once its handler is done";
  EXPECT_TRUE(boxes_.calls.empty()) << Narrow(boxes_.calls.front().text.c_str());
}

// An office program's pages (LibreOffice Draw's own export of four A4 pages, kept as fixtures beside
// the program's PDF of the same pages: a letter in a serif face with letter-spaced words, a table of
// thin rules, a drawing, and a page of turned, tiny, huge, underlined and struck-out text with shapes
// in the sheet's corners), each printed twice in one document: as a program prints a picture on a
// page, playing it with its frame on the sheet into a page recorded in the device's units, and as
// the engine's page directly, recorded for the office program's own device. The host check compares
// each with the office program's PDF; the list names the pages.
TEST_F(PrintingChain, AnOfficeProgramsPagesPrintAsItsOwnPdfShowsThem) {
  const std::string fixtures = QF_OFFICE_PAGES;
  CDispatcher starter(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase);
  ASSERT_TRUE(starter.Start(L"DrvDocumentEvent"));
  starter.ClosePipe();
  const wchar_t kName[] = L"Bueroseiten";
  DOC_INFO_1W doc{const_cast<wchar_t*>(kName), nullptr, const_cast<wchar_t*>(L"RAW")};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc));
  ASSERT_NE(job, 0u);
  EngineHostDocument document(reinterpret_cast<PFN>(reinterpret_cast<void*>(DrvEnableDriver)), printer_, nullptr);
  ASSERT_TRUE(document.Start(kName, job));
  const GDIINFO& device = document.DeviceInfo();
  std::string listed;
  int number = 0;
  for (const char* name : {"brief", "tabelle", "zeichnung", "extreme"}) {
    SCOPED_TRACE(name);
    HENHMETAFILE picture = GetEnhMetaFileA((fixtures + "\\" + name + ".emf").c_str());
    ASSERT_NE(picture, nullptr);
    ENHMETAHEADER header{};
    ASSERT_TRUE(GetEnhMetaFileHeader(picture, sizeof header, &header));
    // The frame is the picture's place on the sheet in 0.01 mm (its right and bottom included).
    const LONG dpi = static_cast<LONG>(device.ulLogPixelsX);
    const RECT on_sheet{MulDiv(header.rclFrame.left, dpi, 2540) - device.ptlPhysOffset.x,
                        MulDiv(header.rclFrame.top, dpi, 2540) - device.ptlPhysOffset.y,
                        MulDiv(header.rclFrame.right + 1, dpi, 2540) - device.ptlPhysOffset.x,
                        MulDiv(header.rclFrame.bottom + 1, dpi, 2540) - device.ptlPhysOffset.y};
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(PlayEnhMetaFile(dc, picture, &on_sheet));
    HENHMETAFILE played = CloseEnhMetaFile(dc);
    EXPECT_TRUE(document.Page(played));
    listed += std::to_string(++number) + " " + name + " played\n";
    EXPECT_TRUE(document.Page(picture));
    listed += std::to_string(++number) + " " + name + " page\n";
    DeleteEnhMetaFile(played);
    DeleteEnhMetaFile(picture);
  }
  EXPECT_TRUE(document.End());
  const EngineHostResult& played = document.Result();
  EXPECT_TRUE(played.document);
  EXPECT_EQ(played.failed_calls, 0);
  EXPECT_TRUE(played.untranslated.empty()) << engine_host::RecordCounts(played.untranslated);
  EXPECT_TRUE(EndDocPrinter(printer_));
  test::write_file(kExchange + "\\office_pages.txt", listed);
  std::string pdf;
  ASSERT_TRUE(test::WaitForFinishedPdf(autosave_, "Bueroseiten.pdf", kPdfMs, &pdf)) << "no finished PDF in " << autosave_;
  EXPECT_TRUE(CopyFileA(pdf.c_str(), (kExchange + "\\Bueroseiten.pdf").c_str(), FALSE));
  EXPECT_TRUE(DispatcherGone(kDispatcherEndMs));
  EXPECT_TRUE(boxes_.calls.empty()) << Narrow(boxes_.calls.front().text.c_str());
}

// Documents printed one after another, each announced by the interface library as a document
// starts: every one becomes a PDF. They come in three runs. The second starts once the first run's
// PDFs are there: the dispatcher, which ends by itself once it has been idle for its interval
// (5 s), is idle then and its end is due. The third starts once the dispatcher has ended, and
// starts it again.
TEST_F(PrintingChain, DocumentsPrintedOneAfterAnotherAllBecomePdfs) {
  const int kRuns = 3, kPerRun = 4;
  auto pdf_name = [](int i) {
    char name[32];
    snprintf(name, sizeof name, "Folge %02d.pdf", i);
    return std::string(name);
  };
  // The PDFs of a run, the first waited for longest (the dispatcher may be starting).
  auto wait_for_run = [&](int run) {
    for (int i = run * kPerRun; i < (run + 1) * kPerRun; ++i) {
      std::string pdf;
      EXPECT_TRUE(test::WaitForFinishedPdf(autosave_, pdf_name(i), i == run * kPerRun ? kPdfMs : 30000, &pdf))
          << pdf_name(i);
    }
  };
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    if (run == 1) wait_for_run(0);
    if (run == 2) { ASSERT_TRUE(DispatcherGone(kDispatcherEndMs)) << "the dispatcher ends once idle"; }
    for (int i = run * kPerRun; i < (run + 1) * kPerRun; ++i) {
      CDispatcher starter(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase);
      ASSERT_TRUE(starter.Start(L"DrvDocumentEvent")) << i;
      starter.ClosePipe();
      wchar_t name[32];
      swprintf(name, 32, L"Folge %02d", i);
      SCOPED_TRACE(i);
      PrintTestPage(name);
    }
  }
  for (int run = 1; run < kRuns; ++run) wait_for_run(run);
  EXPECT_TRUE(DispatcherGone(kDispatcherEndMs)) << "the dispatcher ends once idle";

  // A document whose start finds no dispatcher (it ended after the interface library found it)
  // starts one rather than being given up.
  PrintTestPage(L"Nachzuegler");
  std::string pdf;
  EXPECT_TRUE(test::WaitForFinishedPdf(autosave_, "Nachzuegler.pdf", kPdfMs, &pdf));
  EXPECT_TRUE(DispatcherGone(kDispatcherEndMs));
  EXPECT_TRUE(boxes_.calls.empty()) << Narrow(boxes_.calls.front().text.c_str());
}

// Many documents printed one after another on a loaded machine while the dispatcher ends between
// them: by itself, after a pause that reaches around its idle time (5 s), and by "kill" after some
// documents whose PDFs are there. Every document becomes a PDF. The run is long: it is made by
// tools/chain-load.sh, which sets QF_CHAIN_LOAD_DOCUMENTS and loads the machine; skipped otherwise.
TEST_F(PrintingChain, UnderLoadDocumentsPrintedWhileTheDispatcherEndsAllBecomePdfs) {
  char value[16] = {};
  GetEnvironmentVariableA("QF_CHAIN_LOAD_DOCUMENTS", value, sizeof value);
  const int count = atoi(value);
  if (count <= 0) {
    GTEST_SKIP() << "made by tools/chain-load.sh";
  }
  auto pdf_name = [](int i) {
    char name[32];
    snprintf(name, sizeof name, "Last %03d.pdf", i);
    return std::string(name);
  };
  // A dispatcher that takes longer to start than the client waits (a Wine process on a loaded core
  // can) makes the client ask whether to try again: the user's answer is yes.
  boxes_.answers.assign(static_cast<size_t>(count) * 10, IDRETRY);
  const std::string killer = "\"" + InDriverFolder(CommonGlobals.DispatcherFile) + "\" /kill /silent";
  const DWORD start = GetTickCount();
  int idle_ends = 0, kills = 0, found_gone = 0;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    if (!IsDispatcherRunning(0)) ++found_gone;
    CDispatcher starter(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase);
    ASSERT_TRUE(starter.Start(L"DrvDocumentEvent"));
    starter.ClosePipe();
    wchar_t name[32];
    swprintf(name, 32, L"Last %03d", i);
    PrintTestPage(name);
    if (i % 10 == 9) {
      std::string pdf;
      EXPECT_TRUE(test::WaitForFinishedPdf(autosave_, pdf_name(i), kPdfMs, &pdf)) << pdf_name(i);
      std::string line = killer;
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process{};
      ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
      EXPECT_EQ(WaitForSingleObject(process.hProcess, kPdfMs), static_cast<DWORD>(WAIT_OBJECT_0));
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      ++kills;
    } else if (i % 4 == 3) {
      // Around the dispatcher's idle time: its end comes just before, with or just after the next.
      Sleep(4400 + static_cast<DWORD>(i * 97 % 1200));
      ++idle_ends;
    }
  }
  int pdfs = 0;
  std::string missing;
  for (int i = 0; i < count; ++i) {
    std::string pdf;
    if (test::WaitForFinishedPdf(autosave_, pdf_name(i), kPdfMs, &pdf))
      ++pdfs;
    else
      missing += " " + pdf_name(i);
  }
  size_t retries = 0;
  for (const MsgBoxCall& box : boxes_.calls) {
    if (box.id == IDS_DISPATCHER_RETRY)
      ++retries;
    else
      ADD_FAILURE() << Narrow(box.text.c_str());
  }
  printf("[ figures  ] %d documents, %d PDFs in %lu s; %d pauses around the idle end, %d kills, dispatcher found "
         "gone before %d documents, %zu questions whether to wait longer for it to start;%s%s\n",
         count, pdfs, static_cast<unsigned long>((GetTickCount() - start) / 1000), idle_ends, kills, found_gone, retries,
         missing.empty() ? " none missing" : " missing:", missing.c_str());
  EXPECT_EQ(pdfs, count) << missing;
}

// The printer's document sheet opened as the user's printing preferences: on its Setup page a
// paper is chosen, then a paper of the user's own is made in its dialog, and each is applied. The
// next document printed after each is a PDF on that paper (the host check reads its size).
TEST_F(PrintingChain, APaperChosenInThePrintersSheetIsThePaperOfTheNextPdf) {
  // The printer's interface library, reached by name as the spooler loads it.
  HMODULE library = LoadLibraryA("qfxint2.dll");
  ASSERT_NE(library, nullptr);
  using SheetsEntry = LONG(WINAPI*)(PROPSHEETUI_INFO*, LPARAM);
  const auto DrvDocumentPropertySheets =
      reinterpret_cast<SheetsEntry>(reinterpret_cast<void*>(GetProcAddress(library, "DrvDocumentPropertySheets")));
  ASSERT_NE(DrvDocumentPropertySheets, nullptr);
  static const wchar_t kOwnPaper[] = L"Kettenpapier";
  // The package's paper again for what is printed later, and no paper of the test's left, also
  // when a step fails.
  struct Restore {
    ~Restore() {
      SetDefaultPaper(CommonGlobals.PrinterName, static_cast<short>(CommonGlobals.DefaultPaper));
      CustomPapers().Load(0);
      CustomPapers().Remove(kOwnPaper);
    }
  } restore;
  CreateDirectoryA(kPaperExchange.c_str(), nullptr);
  for (const wchar_t* document : {L"Papierwahl", L"Eigenes Papier"}) {
    SCOPED_TRACE(Narrow(document));
    const bool own = document[0] == L'E';
    test::SheetHost host;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.hComPropSheet = &host;
    info.pfnComPropSheet = test::SheetHostCall;
    DriverDevMode out{};
    DocumentPropertyHeader header{sizeof header, 0, printer_, const_cast<wchar_t*>(CommonGlobals.PrinterName), nullptr,
                                  &out.dm, sizeof out, DM_IN_PROMPT | DM_OUT_BUFFER | kUserDefault};
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    ASSERT_EQ(DrvDocumentPropertySheets(&info, 0), 1);
    HWND sheet = test::ShowSheet(&host, L"Druckeinstellungen");
    ASSERT_NE(sheet, nullptr);
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    HWND papers = GetDlgItem(page, 80);
    if (own) {
      test::g_custom_paper = {kOwnPaper, L"100", L"150"};
      SetTimer(nullptr, 0, 50, test::FillCustomPaperDialog);
      SendDlgItemMessageW(page, 87, BM_CLICK, 0, 0);
      SendDlgItemMessageW(page, 82, BM_CLICK, 0, 0);
    } else {
      const int count = static_cast<int>(SendMessageW(papers, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i)
        if (SendMessageW(papers, CB_GETITEMDATA, i, 0) == DMPAPER_A5) SendMessageW(papers, CB_SETCURSEL, i, 0);
      SendMessageW(page, WM_COMMAND, MAKEWPARAM(80, CBN_SELCHANGE), reinterpret_cast<LPARAM>(papers));
      SendDlgItemMessageW(page, 83, BM_CLICK, 0, 0);
    }
    PropSheet_Apply(sheet);
    EXPECT_EQ(host.result, CPSUI_OK);
    // The library made the paper in its own list: this process reads the stored papers again.
    CustomPapers().Load(0);
    const auto* made = CustomPapers().FindByName(kOwnPaper);
    ASSERT_TRUE(!own || made);
    EXPECT_EQ(out.dm.dmPaperSize, own ? static_cast<short>(made->id) : DMPAPER_A5);
    DestroyWindow(sheet);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 1);

    CDispatcher starter(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase);
    ASSERT_TRUE(starter.Start(L"DrvDocumentEvent"));
    starter.ClosePipe();
    PrintTestPage(document);
    std::string pdf;
    const std::string name = Narrow(document) + ".pdf";
    ASSERT_TRUE(test::WaitForFinishedPdf(autosave_, name, kPdfMs, &pdf)) << name;
    EXPECT_TRUE(CopyFileA(pdf.c_str(), (kPaperExchange + "\\" + name).c_str(), FALSE));
  }
  EXPECT_TRUE(boxes_.calls.empty()) << Narrow(boxes_.calls.front().text.c_str());
  FreeLibrary(library);
}

// A PDF counts as finished only once its writer has let go of it and its end is there.
TEST(FinishedPdf, OnlyAClosedFileThatEndsWithTheEndMarkerIsFinished) {
  test::TempFolder folder;
  const std::string path = folder.path() + "\\Teil.pdf";
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const char text[] = "%PDF-1.2\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writer, text, sizeof text - 1, &written, nullptr));
  EXPECT_FALSE(test::IsFinishedPdf(path)) << "its writer still holds it";
  std::string found;
  EXPECT_FALSE(test::WaitForFinishedPdf(folder.path(), "", 0, &found));
  CloseHandle(writer);
  EXPECT_TRUE(test::IsFinishedPdf(path));
  ASSERT_TRUE(test::WaitForFinishedPdf(folder.path(), "", 0, &found));
  EXPECT_EQ(found, path);
  test::write_file(path, "%PDF-1.2\n1 0 obj\n<<>>\n");
  EXPECT_FALSE(test::IsFinishedPdf(path)) << "cut short";
  test::write_file(path, "");
  EXPECT_FALSE(test::IsFinishedPdf(path)) << "only made";
  EXPECT_FALSE(test::IsFinishedPdf(folder.path() + "\\Fehlt.pdf"));
}

}  // namespace

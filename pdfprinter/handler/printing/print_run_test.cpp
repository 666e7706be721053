// Print runs on a real PostScript printer (Wine's PostScript driver printing into files): a job
// list of three pages, each with its own text, printed forwards, backwards and two-sided; the job's
// name from the machine-wide template. The printed files stay in the folder PRINT_PAGES_OUT names,
// with a list of what each must show; the host turns them into PDFs and reads their text
// (check_printed_pages.py).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/printer.h"
#include "common/packagefolders.h"
#include "common/registry.h"
#include "common/serverexists.h"
#include "handler/preview/page_display.h"
#include "handler/printing/print_run.h"
#include "jobfile/drawing_pages.h"
#include "jobfile/library_pages.h"
#include "jobfile/play_fixture.h"
#include "jobfile/spool_file_list.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"

namespace {

constexpr char kPrinter[] = "Quillforge Page Print Test";
constexpr char kSource[] = "Quillforge Page Print Source";
const char* const kTexts[] = {"Alpha sheet", "Bravo sheet", "Charlie sheet"};

std::vector<play_fixture::JobPage> TextPages() {
  std::vector<play_fixture::JobPage> pages;
  for (const char* text : kTexts) {
    play_fixture::JobPage page;
    page.Add(OpFont, play_fixture::FontRecord(1, L"DejaVu Sans", 40, FW_NORMAL));
    page.Add(OpTextAttr, play_fixture::TextAttr(1, RGB(0, 0, 0)));
    const std::string narrow = text;
    page.Add(OpTextRun, drawing_pages::WideRun(std::wstring(narrow.begin(), narrow.end()), 40, 100));
    pages.push_back(page);
  }
  return pages;
}

DWORD Total(const char* name) {
  CProductRegistryKey key(0);
  return key.GetDword(name, 0);
}

class PrintPages : public testing::Test {
 protected:
  void SetUp() override {
    const char* out = std::getenv("PRINT_PAGES_OUT");
    ASSERT_NE(out, nullptr) << "PRINT_PAGES_OUT names the folder of the printed files";
    out_ = out;
    ASSERT_TRUE(library_.Api()) << "the reader library is bound";
    job_ = folder_.path() + "\\three.qf";
    ASSERT_EQ(play_fixture::WriteConvertJob(job_, TextPages(), drawing_pages::kDpi), 1);
    DWORD signature = 0;
    ASSERT_EQ(list_.AddFile(job_.c_str(), 1, 0, &signature), 1);
    ASSERT_EQ(list_.GetFile(0)->SetJobName("Quarterly"), 1);
    std::string error;
    ASSERT_TRUE(test::InstallWinePrinter(kPrinter, test::WindowsPathOf(out_ + "/port.ps"), &error)) << error;
    ClearKeys();
  }
  void TearDown() override {
    ClearKeys();
    test::RemoveWinePrinter(kPrinter);
  }
  static void ClearKeys() {
    char path[MAX_PATH];
    RegDeleteTreeA(HKEY_CURRENT_USER, GetPrinterKeyPath(kSource, path));
    CProductRegistryKeyLM machine(1);
    machine.DeleteValue("JobName");
  }
  static void SetDword(const char* name, DWORD value) {
    CPrinterAppKey key(kSource, kPrinter, 1);
    ASSERT_EQ(key.SetDword(name, value), 1);
  }
  // The pages of a list as a display without a window shows them, with the stored settings of
  // the destination printer applied.
  static std::unique_ptr<CPageDisplayEx> Display(CSpoolFileList* list, const char* destination = kPrinter) {
    auto display = std::make_unique<CPageDisplayEx>();
    display->SetSourcePrinter(kSource);
    display->SetSpoolDocument(list);
    CPrinterAppKey(kSource, kPrinter, 1);
    if (!display->ApplyPrinterSettings(destination)) display->SetDestinationPrinter(destination);
    return display;
  }
  // Prints the list into the file named, with the settings the key holds now.
  int Print(const std::string& file) {
    const std::string unix_path = out_ + "/" + file;
    std::remove(unix_path.c_str());
    auto display = Display(&list_);
    run_ = std::make_unique<CPrintRun>(display.get());
    const int result = run_->PrintToPrinter(0, 1, test::WindowsPathOf(unix_path).c_str(), 0, 0x7FFFFFFF, 0);
    return result;
  }
  // One line for the host check: file, expected title, then the sheets' texts ("-" for a blank one).
  void Expect(const std::string& file, const std::string& title, const std::vector<std::string>& sheets) {
    std::ofstream list(out_ + "/expected.txt", std::ios::app);
    list << file << "\t" << title;
    for (const std::string& s : sheets) list << "\t" << s;
    list << "\n";
  }

  library_pages::ReaderLibrary library_;
  test::TempFolder folder_;
  CSpoolFileList list_;
  std::unique_ptr<CPrintRun> run_;
  std::string out_, job_;
};

TEST_F(PrintPages, SheetsReachThePrinterInOrderReversedAndTwoSided) {
  std::remove((out_ + "/expected.txt").c_str());
  CProductRegistryKeyLM machine(1);
  ASSERT_EQ(machine.SetString("JobName", "QF <title> by <user>"), 1);
  const std::string user = GetUserNameCS().c_str();
  const std::string title = "QF Quarterly by " + user;

  const DWORD pages_before = Total("PagesPrinted");
  const DWORD sheets_before = Total("SheetsPrinted");
  ASSERT_EQ(Print("forward.ps"), kPrintDone);
  EXPECT_EQ(run_->GetDocumentName(), title);
  EXPECT_EQ(run_->GetCounters().pages, 3u);
  EXPECT_EQ(run_->GetCounters().sides, 3u);
  EXPECT_EQ(Total("PagesPrinted"), pages_before + 3);
  EXPECT_EQ(Total("SheetsPrinted"), sheets_before + 3);
  Expect("forward.ps", title, {kTexts[0], kTexts[1], kTexts[2]});

  SetDword("Reverse", 1);
  ASSERT_EQ(Print("reverse.ps"), kPrintDone);
  Expect("reverse.ps", title, {kTexts[2], kTexts[1], kTexts[0]});

  // Two-sided by the key: the third front gets an empty back; two physical sheets.
  machine.DeleteValue("JobName");
  SetDword("Reverse", 0);
  SetDword("Duplex", 1);
  ASSERT_EQ(Print("duplex.ps"), kPrintDone);
  EXPECT_TRUE(run_->GetPlan().two_sided);
  EXPECT_EQ(run_->GetPlan().duplex_mode, DMDUP_HORIZONTAL);
  EXPECT_EQ(run_->GetDocumentName(), "Quarterly");
  EXPECT_EQ(run_->GetCounters().pages, 3u);
  EXPECT_EQ(run_->GetCounters().sides, 4u);
  EXPECT_EQ(run_->GetCounters().sheets, 2u);
  Expect("duplex.ps", "Quarterly", {kTexts[0], kTexts[1], kTexts[2], "-"});
}

// A sheet without a page shows the first page of "blank.qf" in the user's jobs folder.
TEST_F(PrintPages, EmptyBacksShowTheBlankPageFile) {
  char jobs[MAX_PATH] = {};
  ASSERT_NE(GetJobsDirUser(1, jobs, 1), 0);
  const std::string blank = BlankPageFilePath();
  ASSERT_FALSE(blank.empty());
  play_fixture::JobPage form;
  form.Add(OpFont, play_fixture::FontRecord(1, L"DejaVu Sans", 40, FW_NORMAL));
  form.Add(OpTextAttr, play_fixture::TextAttr(1, RGB(0, 0, 0)));
  form.Add(OpTextRun, drawing_pages::WideRun(L"Blank form", 40, 300));
  ASSERT_EQ(play_fixture::WriteConvertJob(blank, {form}, drawing_pages::kDpi), 1);
  SetDword("Duplex", 1);
  const int result = Print("blankform.ps");
  DeleteFileA(blank.c_str());
  ASSERT_EQ(result, kPrintDone);
  EXPECT_EQ(run_->GetCounters().sides, 4u);
  Expect("blankform.ps", "Quarterly", {kTexts[0], kTexts[1], kTexts[2], "Blank form"});
}

// A run started from the package's driver folder moves the process into the jobs folder of the
// PDF printer, so the job's files never land among the package's own.
TEST_F(PrintPages, ARunLeavesThePackagesFolder) {
  char driver[MAX_PATH] = {};
  if (!GetDriverFilePath("", driver) || !SetCurrentDirectoryA(driver)) GTEST_SKIP() << "no driver folder";
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, before);
  ASSERT_EQ(Print("folder.ps"), kPrintDone);
  char after[MAX_PATH] = {}, jobs[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, after);
  ASSERT_NE(GetPrinterJobsDir(kSource, 0, jobs, 1), 0);
  std::string expected = jobs;
  while (expected.size() > 3 && expected.back() == '\\') expected.pop_back();
  EXPECT_EQ(lstrcmpiA(after, expected.c_str()), 0) << after << " from " << before;
  Expect("folder.ps", "Quarterly", {kTexts[0], kTexts[1], kTexts[2]});
}

// Pages of their own paper and orientation, drawn as plain text: the printer's device context
// takes each sheet's paper and orientation between the pages of one job.
class PapersSource : public PrintSource {
 public:
  struct Seen {
    int page;
    int width, height;  // the device context's printable size while the page was drawn
  };
  PrintViewSettings settings;
  std::vector<PagePaper> papers;
  std::vector<Seen> seen;
  int filter = 1;
  ~PapersSource() override = default;
  PrintViewSettings GetPrintSettings() const override { return settings; }
  int GetPageFilter() const override { return filter; }
  void SetPageFilter(int f) override { filter = f; }
  int CountSheets(int) const override { return static_cast<int>(papers.size()); }
  int GetSheetPages(int, int sheet, std::vector<int>* pages) const override {
    pages->clear();
    if (sheet >= 0 && sheet < static_cast<int>(papers.size())) pages->push_back(sheet);
    return static_cast<int>(pages->size());
  }
  int GetPagePaper(int page, PagePaper* paper) const override {
    *paper = papers[static_cast<size_t>(page)];
    return 1;
  }
  int DrawPage(HDC dc, const RECT& rect, int page, const PageDrawOptions&) override {
    seen.push_back({page, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)});
    const std::string text = "Paper sheet " + std::to_string(page + 1);
    TextOutA(dc, rect.left + 300, rect.top + 300, text.c_str(), static_cast<int>(text.size()));
    return 1;
  }
  int PrepareJobFiles() override { return 1; }
  void DumpEmbFaceNames(HDC) override {}
};

TEST_F(PrintPages, EachSheetTakesItsPagesPaperAndOrientation) {
  PapersSource source;
  source.settings = Display(&list_)->GetPrintSettings();
  PagePaper portrait, landscape, small;
  portrait.paper_code = DMPAPER_A4;
  landscape.paper_code = DMPAPER_A4;
  landscape.orientation = DMORIENT_LANDSCAPE;
  small.paper_code = DMPAPER_A5;
  source.papers = {portrait, landscape, small};
  const std::string unix_path = out_ + "/papers.ps";
  std::remove(unix_path.c_str());
  CPrintRun run(&source);
  ASSERT_EQ(run.PrintToPrinter(0, 0, test::WindowsPathOf(unix_path).c_str(), 0, 0x7FFFFFFF, 0), kPrintDone);
  ASSERT_EQ(source.seen.size(), 3u);
  EXPECT_LT(source.seen[0].width, source.seen[0].height) << "A4 upright";
  EXPECT_GT(source.seen[1].width, source.seen[1].height) << "A4 turned";
  EXPECT_LT(source.seen[2].width, source.seen[2].height) << "A5 upright";
  EXPECT_LT(source.seen[2].height, source.seen[0].height) << "A5 is smaller than A4";
  EXPECT_EQ(source.filter, 1) << "the filter comes back";
  Expect("papers.ps", "Quarterly", {"Paper sheet 1", "Paper sheet 2", "Paper sheet 3"});
}

TEST_F(PrintPages, DeletedPagesAreNeverPrinted) {
  ASSERT_EQ(list_.GetFile(0)->DeletePage(1), 1);
  const DWORD pages_before = Total("PagesPrinted");
  // Without counting, the totals stay.
  const std::string unix_path = out_ + "/deleted.ps";
  std::remove(unix_path.c_str());
  auto display = Display(&list_);
  display->SetPageFilter(1);
  CPrintRun printing(display.get());
  ASSERT_EQ(printing.PrintToPrinter(0, 0, test::WindowsPathOf(unix_path).c_str(), 0, 0x7FFFFFFF, 0), kPrintDone);
  EXPECT_EQ(printing.GetCounters().pages, 2u);
  EXPECT_EQ(display->GetPageFilter(), 1) << "the view's filter comes back";
  EXPECT_EQ(Total("PagesPrinted"), pages_before);
  Expect("deleted.ps", "Quarterly", {kTexts[0], kTexts[2]});
}

// The stored settings of the destination printer reach the display before a run: the sheet's
// orientation as "Orientation" says (3 follows the pages), collation, order, coloured text, the
// printer's copies and paper; an unknown printer or one without stored settings changes nothing.
TEST_F(PrintPages, TheDestinationsStoredSettingsReachTheDisplay) {
  CPageDisplayEx display;
  display.SetSourcePrinter(kSource);
  display.SetSpoolDocument(&list_);
  EXPECT_EQ(display.ApplyPrinterSettings(kPrinter), 0) << "no settings stored yet";
  EXPECT_EQ(display.GetDestinationPrinter(), "");
  struct Case {
    DWORD orientation;  // 99: the value is not stored
    int pages_portrait;
    int sheet;
  };
  for (const Case& c : {Case{99, 1, 1}, Case{99, 0, 2}, Case{1, 0, 1}, Case{2, 1, 2}, Case{0, 1, 2}, Case{0, 0, 1}}) {
    SCOPED_TRACE(std::to_string(c.orientation) + " " + std::to_string(c.pages_portrait));
    // Values that change nothing leave the sheet as it was: the other orientation before.
    display.SetOrientation(c.sheet == 1 ? 2 : 1);
    if (c.orientation == 0) display.SetOrientation(c.sheet);
    display.SetPagesPortrait(c.pages_portrait);
    CPrinterAppKey key(kSource, kPrinter, 1);
    if (c.orientation == 99) {
      key.DeleteValue("Orientation");
    } else {
      key.SetDword("Orientation", c.orientation);
    }
    ASSERT_EQ(display.ApplyPrinterSettings(kPrinter), 1);
    EXPECT_EQ(display.GetOrientation(), c.sheet);
  }
  SetDword("Collate", 0);
  SetDword("Reverse", 1);
  SetDword("ColoredText", 1);
  display.SetCopies(5);
  ASSERT_EQ(display.ApplyPrinterSettings(kPrinter), 1);
  EXPECT_EQ(display.GetCollate(), 0);
  EXPECT_EQ(display.GetReverse(), 1);
  EXPECT_EQ(display.GetColoredText(), 1);
  EXPECT_EQ(display.GetDestinationPrinter(), kPrinter);
  CPrinter printer(kPrinter, 0, nullptr, nullptr);
  ASSERT_NE(printer.GetDevMode(), nullptr);
  EXPECT_EQ(display.GetCopies(), printer.GetCopies());
  EXPECT_EQ(display.GetPaperCode(), printer.GetDevMode()->dmPaperSize);
  const PrintViewSettings settings = display.GetPrintSettings();
  EXPECT_EQ(settings.collate, 0);
  EXPECT_EQ(settings.reverse, 1);
  EXPECT_EQ(settings.source_printer, kSource);

  EXPECT_EQ(display.ApplyPrinterSettings("No Such Printer Anywhere"), 0);
  EXPECT_EQ(display.GetDestinationPrinter(), kPrinter);
}

TEST_F(PrintPages, NothingIsPrintedWithoutPagesOrPrinter) {
  CSpoolFileList empty;
  auto none = Display(&empty);
  CPrintRun run(none.get());
  EXPECT_EQ(run.PrintToPrinter(0, 1, nullptr, 0, 0x7FFFFFFF, 0), kPrintDone);
  EXPECT_EQ(run.GetCounters().sides, 0u);

  auto missing = Display(&list_, "No Such Printer Anywhere");
  EXPECT_EQ(missing->GetDestinationPrinter(), "No Such Printer Anywhere");
  CPrintRun lost(missing.get());
  EXPECT_EQ(lost.PrintToPrinter(0, 1, nullptr, 0, 0x7FFFFFFF, 0), kPrintNoJob);
}

}  // namespace

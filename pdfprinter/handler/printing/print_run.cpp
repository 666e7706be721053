/*
 * Prints the sheets of a page source as one GDI print job. PrintToPrinter gathers the view
 * settings, the printer's key and its DEVMODE into a PrintPlanInput, then carries out the
 * resulting plan: StartPrintJob opens the document and DrawSheet runs once for each planned draw.
 * DrawSheet adapts the paper to the page, or hands a sheet without pages to PrintBlankPages. These
 * steps share the view settings, the plan, the open key and the counters as members, so they
 * depend on PrintToPrinter having filled them first. Redraw, page filter, printer and key are
 * restored or released on the way out, whatever the result.
 */
#include "handler/printing/print_run.h"

#include <new>
#include <vector>

#include "common/dcquery.h"
#include "common/devmode.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/packageprinters.h"
#include "common/printer.h"
#include "common/progress.h"
#include "common/registry.h"
#include "handler/printing/job_name.h"
#include "jobfile/reader_binding.h"
#include "jobfile/spool_file_list.h"
#include "qfx_ids.h"

namespace {

constexpr int kPassThrough = 19;  // PASSTHROUGH

// A folder path without its closing backslash, for comparing folders.
std::string Folder(const char* path) {
  std::string folder = path ? path : "";
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

// Goes through Folder, so that two readings can be compared without regard to a closing backslash.
std::string CurrentFolder() {
  char path[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, path);
  return Folder(path);
}

// Papers that a DEVMODE names by code; a custom size recorded in a job file has no code a printer
// knows, so the printer's own paper stays for it.
bool IsPaperCode(short code) { return code > 0 && code < DMPAPER_USER; }

}  // namespace

std::string BlankPageFilePath() {
  char folder[MAX_PATH] = {};
  if (!GetJobsDirUser(0, folder, 1) || !folder[0]) return std::string();
  std::string path = Folder(folder) + "\\blank.qf";
  return path;
}

// Returns 0 when the file is absent, can't be added or holds nothing, so that PrintBlankPages can
// fall back on its pixel.
int DrawBlankPageFile(HDC dc, const RECT& rect) {
  const std::string path = BlankPageFilePath();
  if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  CSpoolFileList list;
  DWORD signature = 0;
  CQfReaderApi* api = QfReader();
  if (!api || !list.AddFile(path.c_str(), 0, 0, &signature) || list.GetSize() < 1) return 0;
  // The reader is given a copy, as the caller's rectangle is const.
  RECT target = rect;
  return api->DrawPage(list.GetFile(0)->Handle(), 0, dc, &target, 4, 0, nullptr) ? 1 : 0;
}

// The source is borrowed: it is not deleted here and must outlive the run.
CPrintRun::CPrintRun(PrintSource* source) : source_(source) {}

// Defined here because the header only declares CProgressWindow and CRegistryKey, and unique_ptr
// needs the complete types to delete them.
CPrintRun::~CPrintRun() = default;

// Does nothing when there is no progress window, so callers need not check for silent runs.
void CPrintRun::Advance() {
  if (progress_) progress_->StepIt();
}

void CPrintRun::ComputeRects(CPrinter& printer) {
  // The sheet and the content are the paper, the printable area what the printer reaches.
  sheet_rect_ = printer.GetPaperRect();
  printable_rect_ = printer.GetPrintableRect();
  content_rect_ = sheet_rect_;
}

int CPrintRun::PrintToPrinter(int show_progress, int count, const char* output_file, int first_sheet, int end_sheet,
                              int) {
  // Cleared first, so that the getters describe this run even when it returns early.
  counters_ = PrintCounters();
  plan_ = PrintPlan();
  document_name_.clear();
  source_->CancelRedraw();
  view_ = source_->GetPrintSettings();
  // Leaves before the redraw and the page filter are touched, so there is nothing to restore.
  if (source_->CountSheets(1) == 0) return kPrintDone;

  auto key = std::make_unique<CPrinterAppKey>(view_.source_printer.c_str(), view_.destination_printer.c_str(), 0);
  const int saved_filter = source_->GetPageFilter();
  // Stands until something better is known: a missing device context or a failed StartDocA both
  // end with this value.
  int result = kPrintNoJob;
  HWND window = source_->GetRedrawWindow();
  if (window) SendMessageA(window, WM_SETREDRAW, FALSE, 0);

  const char* destination = view_.destination_printer.c_str();
  const bool own_printer = IsPackageDriverPrinter(destination) != 0;
  DriverDevMode own = {};
  const DEVMODE* input = nullptr;
  if (own_printer) {
    // The package's printer asks nothing and takes its defaults: only the dialog field is valid.
    InitDriverDevMode(destination, &own);
    own.dm.dmFields = 0;
    own.priv.ValidFlags = kValidShowDlg;
    own.priv.ShowDlg = 0xFFFF;
    input = &own.dm;
  } else {
    input = key->GetDevmode();
  }
  std::unique_ptr<CPrinter> printer(new (std::nothrow) CPrinter(destination, 0, input, nullptr));
  // Held as a member so that PrintBlankPages can read its setting. The move leaves the key object
  // where it is, so a DEVMODE pointer taken from it stays good.
  key_ = std::move(key);
  CPrinterAppKey* settings = static_cast<CPrinterAppKey*>(key_.get());
  bool two_sided = false;
  if (!printer) {
    MsgBoxInternalError("could not allocate a CPrinter");
  } else if (printer->GetDC() && printer->GetDevMode()) {
    const SIZE margin = settings->GetAddMargin();
    printer->SetReservedExtent(margin.cx, margin.cx);
    printer->SetTTOption(static_cast<short>(settings->GetDword("TrueType", 0)));

    if (CommonGlobals.Silent || !show_progress) {
      progress_.reset();
    } else if (!progress_) {
      HMODULE resources = CommonGlobals.ResourceModule ? CommonGlobals.ResourceModule : GetModuleHandleA(nullptr);
      progress_.reset(new (std::nothrow) CProgressWindow(GetModuleHandleA(nullptr), resources,
                                                         "Vu5_UiProgressWndClass", CommonGlobals.AppTitle, 11, 11,
                                                         0, nullptr));
    }

    // The filter is lifted before the sheets are counted again, so that the plan and the later
    // GetSheetPages calls use the same numbering.
    source_->SetPageFilter(0);
    PrintPlanInput in;
    in.sheet_count = source_->CountSheets(1);
    in.first_sheet = first_sheet;
    in.end_sheet = end_sheet;
    in.copies = view_.copies;
    in.collate = view_.collate;
    in.reverse = view_.reverse;
    in.duplex_value = static_cast<int>(settings->GetDword("Duplex", 0));
    in.devmode_duplex = static_cast<short>(printer->GetDevMode()->dmDuplex);
    // dmDuplex has a meaning only when its bit in dmFields is set; without it the plan must not
    // pair sheets.
    if (!(printer->GetDevMode()->dmFields & DM_DUPLEX)) in.devmode_duplex = DMDUP_SIMPLEX;
    in.printer_max_copies = printer->GetMaxCopies();
    in.printer_can_collate = printer->CanCollate();
    in.rotation_value = view_.binding_edge;
    in.display_binding_edge = view_.binding_edge;
    in.sheet_orientation = view_.sheet_orientation;
    in.duplex_correction = settings->GetDword("DuplexCorrection", 0);
    settings->GetTrays(&in.tray1, &in.tray2);
    page_rotation_ = settings->GetDword("PageRotation", 0);
    plan_ = PlanPrintRun(in);
    two_sided = plan_.two_sided;

    if (plan_.nothing) {
      result = kPrintDone;
    } else {
      target_is_pdf_printer_ = own_printer ? 1 : 0;
      // When the run makes the copies itself, the printer must make just one: three passes with a
      // printer count of 3 would give nine copies.
      if (plan_.set_printer_collate) {
        printer->SetCopies(plan_.printer_copies);
        printer->SetCollate(plan_.printer_collate);
      } else {
        printer->SetCopies(1);
      }
      if (progress_) {
        char text[512] = {};
        LoadStringArgs(text, sizeof text, IDS_PRINTING_ON, destination);
        progress_->SetStatusTextF("%s", text);
        progress_->SetRangeStep(plan_.progress_low, plan_.progress_high, 1);
        progress_->Show(1);
        // The first of the two extra steps in the plan's progress range; the other comes just
        // before EndDoc.
        Advance();
      }
      // Done before the document is started, so that a failure leaves no open print job behind.
      if (!source_->PrepareJobFiles()) {
        result = kPrintNotPrepared;
      } else {
        send_embedded_fonts_ = target_is_pdf_printer_ && QueryEscapeSupport(printer->GetDC(), kPassThrough) ? 1 : 0;
        if (StartPrintJob(*printer, output_file) > 0) {
          ComputeRects(*printer);
          for (int pass = 0; pass < plan_.outer_passes; ++pass) {
            for (const SheetDraw& draw : plan_.pass) {
              // A tray of 0 means no change, so backs and repeated copies stay on the source set
              // last.
              if (draw.tray) printer->SetDefaultSource(static_cast<short>(draw.tray));
              DrawSheet(*printer, draw.sheet);
            }
          }
          Advance();
          EndDoc(printer->GetDC());
          result = kPrintDone;
        }
      }
    }
  }

  // Reached on failure too, so the view gets its own page filter back.
  source_->SetPageFilter(saved_filter);
  if (progress_) progress_->Show(0);
  // The printer goes before the key, since it may have been built from the key's DEVMODE.
  printer.reset();
  key_.reset();

  if (result == kPrintDone) {
    // Five sides printed two-sided count as three sheets. Blank sides are included, as they use
    // paper too.
    counters_.sheets = SheetsFromSides(counters_.sides, two_sided);
    if (count) {
      CProductRegistryKey totals(1);
      totals.SetDword("PagesPrinted", totals.GetDword("PagesPrinted", 0) + counters_.pages);
      totals.SetDword("SheetsPrinted", totals.GetDword("SheetsPrinted", 0) + counters_.sheets);
    }
  }
  // The window may have been destroyed during the run, so its handle is checked before painting is
  // turned on again.
  if (window && IsWindow(window)) {
    SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window, nullptr, TRUE);
  }
  return result;
}

int CPrintRun::StartPrintJob(CPrinter& printer, const char* output_file) {
  // Orientation and duplex are set before StartDocA, so that the job begins with them.
  printer.SetOrientation(view_.sheet_orientation);
  if (plan_.set_duplex) printer.SetDuplex(plan_.duplex_mode);
  HDC dc = printer.GetDC();

  DOCINFOA info = {};
  info.cbSize = sizeof info;
  // A job started from the package's own folder would leave its files there: the jobs folder of
  // the PDF printer is the place for them.
  char driver_folder[MAX_PATH] = {};
  // Kept to notice whether the current folder changes during StartDocA. It is read again after the
  // move below, so that this method's own change doesn't count.
  std::string folder = CurrentFolder();
  if (GetDriverFilePath("", driver_folder) && lstrcmpiA(folder.c_str(), Folder(driver_folder).c_str()) == 0) {
    char jobs[MAX_PATH] = {};
    if (GetPrinterJobsDir(view_.source_printer.c_str(), 1, jobs, 1) && SetCurrentDirectoryA(jobs))
      folder = CurrentFolder();
  }
  document_name_ = ExpandJobName(view_.document_title);
  // Points into the member string, which must not change until StartDocA has returned.
  info.lpszDocName = document_name_.c_str();
  if (output_file && *output_file) info.lpszOutput = output_file;

  const int job = StartDocA(dc, &info);
  if (job > 0) {
    // A folder that changed during StartDocA is recorded in the source printer's key; an unchanged
    // one leaves the key as it was.
    const std::string now = CurrentFolder();
    if (lstrcmpiA(now.c_str(), folder.c_str()) != 0) {
      CPrinterKey key(view_.source_printer.c_str(), 1);
      key.SetString("CurrentDirectory", now.c_str());
    }
    return job;
  }
  MsgBoxErrorId(IDS_PRINT_JOB_FAILED, view_.destination_printer.c_str());
  return 0;
}

int CPrintRun::DrawSheet(CPrinter& printer, int sheet) {
  std::vector<int> pages;
  // A planned sheet can lie past the document, such as the back of the last front when the number
  // of sheets is odd. It is still printed, as a blank, to keep fronts and backs in step.
  if (source_->GetSheetPages(1, sheet, &pages) == 0) {
    PrintBlankPages(printer.GetDC(), printable_rect_, 1);
    return 1;
  }
  // The page's own paper is put into the view settings for this sheet only; the three fields
  // changed are put back at the end.
  const PrintViewSettings saved = view_;
  Advance();
  PagePaper paper;
  // The first page on the sheet decides the paper and orientation for all of it.
  if (source_->GetPagePaper(pages[0], &paper)) {
    if (IsPaperCode(paper.paper_code)) view_.sheet_paper = paper.paper_code;
    view_.sheet_orientation = paper.orientation;
    view_.pages_portrait = paper.orientation == DMORIENT_PORTRAIT;
  }
  // Compared with the DEVMODE and not with the job's settings: after a landscape sheet the DEVMODE
  // is still landscape, so a portrait sheet that follows must set it back. This has to happen
  // before StartPage, as ResetDC is not allowed within a page.
  const DEVMODE* dm = printer.GetDevMode();
  const bool paper_differs = IsPaperCode(view_.sheet_paper) && dm->dmPaperSize != view_.sheet_paper;
  if (paper_differs || dm->dmOrientation != view_.sheet_orientation) {
    // Between pages of the job the device context takes the new paper through ResetDC.
    if (paper_differs) printer.SetPaperSize(view_.sheet_paper);
    printer.SetOrientation(view_.sheet_orientation);
  }
  // Paper or orientation may just have changed, so the rectangles of the previous sheet can't be
  // reused.
  ComputeRects(printer);
  HDC dc = printer.GetDC();
  int drawn = 0;
  if (StartPage(dc) >= 1) {
    if (send_embedded_fonts_) {
      // Cleared at the first page that starts, so the font names are sent once in a job.
      send_embedded_fonts_ = 0;
      source_->DumpEmbFaceNames(dc);
    }
    PageDrawOptions options;
    options.print_order = 1;
    options.target_is_pdf_printer = target_is_pdf_printer_;
    options.page_rotation = page_rotation_;
    options.pages_portrait = view_.pages_portrait;
    source_->DrawPage(dc, content_rect_, pages[0], options);
    EndPage(dc);
    // A sheet that carries four pages adds four pages but one side. Nothing is counted when
    // StartPage fails.
    counters_.pages += static_cast<DWORD>(pages.size());
    counters_.sides += 1;
    drawn = 1;
  }
  view_.sheet_paper = saved.sheet_paper;
  view_.sheet_orientation = saved.sheet_orientation;
  view_.pages_portrait = saved.pages_portrait;
  return drawn;
}

int CPrintRun::PrintBlankPages(HDC dc, const RECT& rect, int count) {
  // Without an open key the correction is off.
  const DWORD correction = key_ ? key_->GetDword("BlankPageCorrection", 0) : 0;
  int printed = 0;
  for (int i = 0; i < count; ++i) {
    Advance();
    // A page that can't be started ends the loop, so the result is the number of blanks really
    // printed.
    if (StartPage(dc) <= 0) break;
    // Some printers drop a page without any mark on it: one black pixel keeps the sheet.
    if (!DrawBlankPageFile(dc, rect) && correction) SetPixel(dc, rect.left, rect.top, RGB(0, 0, 0));
    EndPage(dc);
    // Blanks count as sides but not as pages.
    counters_.sides += 1;
    ++printed;
  }
  return printed;
}

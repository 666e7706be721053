// A print run: the document's sheets printed on a real printer as one print job, with copies,
// collation, two-sided printing and paper sources as the destination printer's settings say
// (the key DestPrinters\<destination> below the PDF printer's key), counted in the product key.
// It runs synchronously on the window thread over a page source.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "handler/printing/print_plan.h"
#include "handler/printing/print_source.h"

class CPrinter;
class CProgressWindow;
class CRegistryKey;

// Results of a run.
enum : int { kPrintDone = 0, kPrintNotPrepared = 3, kPrintNoJob = 11 };

struct PrintCounters {
  DWORD pages = 0;   // pages printed
  DWORD sides = 0;   // sheet sides printed, blank ones too
  DWORD sheets = 0;  // physical sheets: sides, or pairs of them when two-sided
};

// The path of the blank-page job file "blank.qf" in the user's jobs folder; empty when the folder
// is unknown.
std::string BlankPageFilePath();
// Draws the first page of "blank.qf" into the rectangle when the file exists; 1 when drawn.
int DrawBlankPageFile(HDC dc, const RECT& rect);

class CPrintRun {
 public:
  explicit CPrintRun(PrintSource* source);
  ~CPrintRun();
  CPrintRun(const CPrintRun&) = delete;
  CPrintRun& operator=(const CPrintRun&) = delete;

  // Prints sheets first to end - 1 (clipped to the document) with a progress window unless asked
  // otherwise or the package is silent, adding to the product key's totals when `count` is set;
  // an output file sends the job's data there. kPrintDone (also with nothing to print),
  // kPrintNotPrepared or kPrintNoJob.
  int PrintToPrinter(int show_progress, int count, const char* output_file, int first_sheet, int end_sheet,
                     int reserved);

  // What the last run did, for its caller and tests.
  const PrintCounters& GetCounters() const { return counters_; }
  const PrintPlan& GetPlan() const { return plan_; }
  const std::string& GetDocumentName() const { return document_name_; }
  CProgressWindow* GetProgressWindow() const { return progress_.get(); }

 private:
  // Sets orientation and duplex, starts the document; the job id, or 0 after the failure box.
  int StartPrintJob(CPrinter& printer, const char* output_file);
  // One printed sheet; 0 when its page could not be started.
  int DrawSheet(CPrinter& printer, int sheet);
  int PrintBlankPages(HDC dc, const RECT& rect, int count);
  void Advance();
  void ComputeRects(CPrinter& printer);

  PrintSource* source_;
  PrintViewSettings view_;
  std::unique_ptr<CProgressWindow> progress_;
  std::unique_ptr<CRegistryKey> key_;  // the settings key of the run, open for reading
  PrintPlan plan_;
  PrintCounters counters_;
  std::string document_name_;
  int target_is_pdf_printer_ = 0;
  int send_embedded_fonts_ = 0;
  DWORD page_rotation_ = 0;
  RECT sheet_rect_ = {};
  RECT printable_rect_ = {};
  RECT content_rect_ = {};
};

// What a print run needs of the pages it prints: the sheets in print order and the pages on each,
// a page's paper and orientation, drawing a page into a rectangle of a device context through the
// reader library, preparing the job files, handing the embedded face names to a printer, the page
// filter, and the view settings the run reads. The page display implements it for the Preview
// tab, with or without its window.
// Page numbers here are global page indexes: the counted pages of the job files end to end.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The view settings a print run starts from. The run changes none of them on the source; what it
// changes for its own time (copies, page filter, reverse) it keeps in its own plan.
struct PrintViewSettings {
  std::string source_printer;       // the PDF printer whose settings key applies
  std::string destination_printer;  // the printer the pages are printed on
  std::string document_title;       // the document name before the "JobName" template
  int copies = 1;                   // copies of each page asked for
  int collate = 1;                  // "Collate" of the settings key
  int reverse = 0;                  // "Reverse" of the settings key: last sheet first
  // 0 to 3 left, top, right, bottom; 4 and 5 follow the sheet orientation; -1 and others: none
  // of these, the long-edge flip is not chosen.
  int binding_edge = -1;
  short sheet_orientation = DMORIENT_PORTRAIT;  // before the first sheet takes its page's own
  short sheet_paper = 0;                        // DEVMODE paper code before the first sheet
  int pages_portrait = 1;                       // the orientation the layout assumes for pages
  int colored_text = 0;                         // handed to the reader for every page
  int emb_font_graphics = 0;                    // handed to the reader for every page
};

// How one page is drawn for a print run.
struct PageDrawOptions {
  int print_order = 1;            // 1 printing, 0 the screen
  int target_is_pdf_printer = 0;  // the destination is the package's own printer
  DWORD page_rotation = 0;        // "PageRotation" of the settings key (2: never turn a page)
  // The orientation the page is fitted to (1 portrait): a page of the other orientation is
  // turned. -1: the source's own.
  int pages_portrait = -1;
};

// The paper of one page as the job file records it.
struct PagePaper {
  short paper_code = 0;                    // DEVMODE paper code (0: none recorded)
  int paper_size[2] = {0, 0};              // the job file's paper size (width, length)
  short orientation = DMORIENT_PORTRAIT;   // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
};

class PrintSource {
 public:
  virtual ~PrintSource();

  virtual PrintViewSettings GetPrintSettings() const = 0;

  // 0 skips job files and pages that are deleted, 1 counts them; setting it recounts the pages.
  virtual int GetPageFilter() const = 0;
  virtual void SetPageFilter(int filter) = 0;

  // Sheets in print order (1) or for the screen (0); printing with no pages gives 0.
  virtual int CountSheets(int print_order) const = 0;
  // The global page indexes on a sheet (one page per sheet); none for a sheet outside the
  // document, which prints as a blank sheet.
  virtual int GetSheetPages(int print_order, int sheet, std::vector<int>* pages) const = 0;
  // The paper and orientation of a page; 0 when there is no such page.
  virtual int GetPagePaper(int page, PagePaper* paper) const = 0;
  // Draws a page into the rectangle of the device context; what the reader's page drawing
  // answered (1 for a blank page), 0 when nothing was drawn.
  virtual int DrawPage(HDC dc, const RECT& rect, int page, const PageDrawOptions& options) = 0;

  // Parses every job file's objects before printing; 0 when one cannot be prepared.
  virtual int PrepareJobFiles() = 0;
  // Hands the embedded face names of every job file not deleted to the printer's device context.
  virtual void DumpEmbFaceNames(HDC dc) = 0;

  // Stops background drawing before a run uses the reader on the window thread.
  virtual void CancelRedraw() {}
  // The window a run turns redrawing off for while it prints; null when there is none.
  virtual HWND GetRedrawWindow() const { return nullptr; }
};

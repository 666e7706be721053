// The pages of a conversion window's job list as a print run reads them, without a page display:
// one page per sheet, the counted job files end to end, each page drawn by the reader library onto
// its own paper.
#pragma once

#include <windows.h>

#include "handler/printing/print_source.h"

class CSpoolFileList;
class CSpoolFile;

class CJobListPrintSource : public PrintSource {
 public:
  // The list is not owned and must outlive the object.
  CJobListPrintSource(CSpoolFileList* list, const PrintViewSettings& settings);
  ~CJobListPrintSource() override;

  PrintViewSettings GetPrintSettings() const override { return settings_; }
  int GetPageFilter() const override { return filter_; }
  void SetPageFilter(int filter) override;
  int CountSheets(int print_order) const override;
  int GetSheetPages(int print_order, int sheet, std::vector<int>* pages) const override;
  int GetPagePaper(int page, PagePaper* paper) const override;
  int DrawPage(HDC dc, const RECT& rect, int page, const PageDrawOptions& options) override;
  int PrepareJobFiles() override;
  void DumpEmbFaceNames(HDC dc) override;

  // The counted pages under the current filter.
  int GetPageCount() const { return page_count_; }
  // The job file and its file page of a global page index; null when there is none.
  CSpoolFile* ResolvePage(int page, int* file_page) const;

 private:
  void Recount();
  CSpoolFileList* list_;
  PrintViewSettings settings_;
  int filter_ = 0;
  int page_count_ = 0;
};

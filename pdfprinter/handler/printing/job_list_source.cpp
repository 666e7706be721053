/*
 * Turns a page index that runs over the whole job list into a job file and a page of that file,
 * and has the reader library draw it. The cached page count decides how many sheets there are,
 * while ResolvePage walks the files under the same filter and serves both the paper lookup and the
 * drawing. The count is taken on construction and again when the filter is set, so after a change
 * to the list the filter has to be set again to refresh it.
 */
#include "handler/printing/job_list_source.h"

#include "handler/printing/print_run.h"
#include "jobfile/reader_binding.h"
#include "jobfile/spool_file_list.h"

CJobListPrintSource::CJobListPrintSource(CSpoolFileList* list, const PrintViewSettings& settings)
    : list_(list), settings_(settings) {
  Recount();
}

CJobListPrintSource::~CJobListPrintSource() = default;

void CJobListPrintSource::Recount() { page_count_ = list_ ? list_->GetTotalPages(filter_) : 0; }

void CJobListPrintSource::SetPageFilter(int filter) {
  filter_ = filter ? 1 : 0;
  Recount();
}

int CJobListPrintSource::CountSheets(int print_order) const {
  // Screen and print part ways only for an empty document: one sheet on the screen, none in print.
  // GetSheetPages makes the same split.
  if (page_count_ > 0) return page_count_;
  return print_order ? 0 : 1;
}

int CJobListPrintSource::GetSheetPages(int print_order, int sheet, std::vector<int>* pages) const {
  pages->clear();
  if (sheet < 0) return 0;
  if (page_count_ == 0) {
    // The screen shows a sample page on the one sheet of an empty document; nothing is printed.
    if (!print_order && sheet == 0) pages->push_back(0);
  } else if (sheet < page_count_) {
    pages->push_back(sheet);
  }
  return static_cast<int>(pages->size());
}

CSpoolFile* CJobListPrintSource::ResolvePage(int page, int* file_page) const {
  if (!list_ || page < 0) return nullptr;
  int sum = 0;
  for (int position = 0;; ++position) {
    const int index = list_->FileIndexToListIndex(position, filter_);
    if (index < 0 || index >= list_->GetSize()) return nullptr;
    CSpoolFile* file = list_->GetFile(index);
    const int pages = file->GetNumPages(filter_);
    // With files of 3 and 2 pages, page 3 fails 3 < 0 + 3, sum becomes 3, and 3 < 3 + 2 picks the
    // second file at its page 0. A file without pages under the filter cannot match and is passed
    // over.
    if (page < sum + pages) {
      *file_page = file->PageIndexToFilePage(page - sum, filter_);
      return file;
    }
    sum += pages;
  }
}

int CJobListPrintSource::GetPagePaper(int page, PagePaper* paper) const {
  int file_page = 0;
  CSpoolFile* file = ResolvePage(page, &file_page);
  if (!file) return 0;
  // The file's own page numbers, whatever the filter.
  file->GetPaperSize(file_page, 1, &paper->paper_code, paper->paper_size);
  paper->orientation = file->GetOrientation(file_page, 1) == 1 ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  return 1;
}

int CJobListPrintSource::DrawPage(HDC dc, const RECT& rect, int page, const PageDrawOptions& options) {
  CQfReaderApi* api = QfReader();
  int file_page = 0;
  CSpoolFile* file = ResolvePage(page, &file_page);
  if (!api || !file) return 0;
  QfReaderHandle h = file->Handle();
  api->SetColoredTextType(h, settings_.colored_text);
  api->SetEmbFontGraphics(h, settings_.emb_font_graphics);
  api->SetRespaceText(h, 1);
  RECT target = rect;
  int result = 0;
  if (api->IsBlankPage(h, file_page)) {
    // A page left blank by the application shows the blank-page file like an empty sheet.
    DrawBlankPageFile(dc, rect);
    result = 1;
  } else {
    // Both are switched off first, so that what an earlier draw for a foreign printer set on this
    // handle does not carry over.
    api->EnablePathEscapes(h, 0);
    api->EnableXorReduction(h, 0);
    // A foreign printer gets clip paths through its escapes; the package's own printer records
    // the drawing as it is.
    if (options.print_order && !options.target_is_pdf_printer) {
      api->EnablePathEscapes(h, 1);
      api->EnableXorReduction(h, 6);
    }
    result = api->DrawPage(h, file_page, dc, &target, 1, 0, nullptr);
  }
  api->ClearCallback(h, 0);
  api->ClearCallback(h, 1);
  return result;
}

int CJobListPrintSource::PrepareJobFiles() { return list_ && list_->ParseObjects(); }

void CJobListPrintSource::DumpEmbFaceNames(HDC dc) {
  if (list_) list_->DumpEmbFaceNames(dc);
}

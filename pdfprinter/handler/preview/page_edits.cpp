// Page edits and job-file operations of the page display, each inside a change bracket so that
// the owner can stop the conversion first and start it again afterwards, and the recount.
#include <windows.h>

#include <algorithm>

#include "common/msgbox.h"
#include "handler/preview/page_display.h"
#include "preview_ids.h"

// Carries out edits of pages and jobs and then brings the display back in line with the job files.
// An edit runs in a fixed order: OnBeforeChange stops the redraw worker, the files change,
// RecountPages rebuilds the count and title, and OnAfterChange closes the bracket. Deletions also
// go through LeaveZoomWhenEmpty after the recount, since they can leave no page to zoom.
void CPageDisplayEx::OnBeforeChange(int code, void*) {
  // The worker reads the same job files through the same reader handles: it stops before any
  // edit, a renaming too.
  if (code != kAddBookmarks) CancelRedraw();
}

void CPageDisplayEx::OnAfterChange(int, void*) {}

// Has to run after RecountPages, because it tests the new page_count_. The scroll offsets belong
// to the zoomed view, so they go back to 0 before the bars are worked out again.
void CPageDisplayEx::LeaveZoomWhenEmpty() {
  if (zoom_ && page_count_ == 0) {
    zoom_ = 0;
    zoom_target_ = kZoomFitPage;
    vpos_ = hpos_ = 0;
    RecalcScrollBars(3);
  }
}

void CPageDisplayEx::RecountPages() {
  CancelRedraw();
  char title[256] = {};
  LoadStringArgs(title, sizeof title, IDS_PV_UNTITLED);
  title_ = title;
  // The untitled name and a count of 0 are what remains if no job has a page.
  page_count_ = 0;
  // Without an attached list and before the window is made there is nothing to count.
  if (!list_ && !m_hWnd) return;
  // With job counts 0, 0, 3 and 2 this ends as 2 and page_count_ as 5, so the title search below
  // skips the two empty jobs.
  int first_with_pages = -1;
  for (int i = 0; i < L()->GetSize(); ++i) {
    const int n = FilePages(L()->GetFile(i));
    page_count_ += n;
    if (n > 0 && first_with_pages < 0) first_with_pages = i;
  }
  if (first_with_pages >= 0) {
    // Title and orientation come from the first page that is not blank. If all are blank, the
    // untitled name stays and pages_portrait_ keeps its former value.
    bool found = false;
    for (int i = first_with_pages; i < L()->GetSize() && !found; ++i) {
      CSpoolFile* file = L()->GetFile(i);
      const int n = FilePages(file);
      for (int k = 0; k < n; ++k) {
        const int page = file->PageIndexToFilePage(k, filter_);
        if (page < 0 || file->IsBlankPage(page, 1)) continue;
        title_ = file->GetJobName();
        pages_portrait_ = file->GetOrientation(page, 1) == 1 ? 1 : 0;
        found = true;
        break;
      }
    }
  }
  if (m_hWnd) {
    RecalcScrollBars(3);
    // The kept strips show the picture before the edit, so they are dropped without being drawn
    // back.
    selection_.Markers().RemoveAll();
    InvalidateRect(m_hWnd, nullptr, TRUE);
    if (owner_window_) InvalidateRect(owner_window_, nullptr, TRUE);
  }
}

void CPageDisplayEx::DeleteSelectedPages(const PageRefArray& pages) {
  OnBeforeChange(kDeletePages, nullptr);
  for (const PageRef& p : pages)
    if (p.file) p.file->DeletePage(p.page);
  RecountPages();
  LeaveZoomWhenEmpty();
  OnAfterChange(kDeletePages, nullptr);
}

void CPageDisplayEx::UndeleteSelectedPages(const PageRefArray& pages) {
  OnBeforeChange(kUndeletePages, nullptr);
  for (const PageRef& p : pages)
    if (p.file) p.file->UndeletePage(p.page);
  RecountPages();
  OnAfterChange(kUndeletePages, nullptr);
}

void CPageDisplayEx::DeleteSelectedFiles(const PageRefArray& pages) {
  SpoolFileArray files;
  CollectSpoolFiles(pages, &files);
  OnBeforeChange(kDeleteFiles, nullptr);
  for (CSpoolFile& f : files) f.DeleteAllPages();
  RecountPages();
  LeaveZoomWhenEmpty();
  OnAfterChange(kDeleteFiles, nullptr);
}

void CPageDisplayEx::UndeleteSelectedFiles(const PageRefArray& pages) {
  SpoolFileArray files;
  CollectSpoolFiles(pages, &files);
  OnBeforeChange(kUndeleteFiles, nullptr);
  for (CSpoolFile& f : files) f.UndeleteAllPages();
  RecountPages();
  OnAfterChange(kUndeleteFiles, nullptr);
}

void CPageDisplayEx::DeleteFilePages(int position, int filter) {
  // The position counts under the filter and has to be turned into a list index. An index out of
  // range edits nothing, yet the bracket and the recount still run.
  const int index = L()->FileIndexToListIndex(position, filter);
  OnBeforeChange(kDeleteFiles, nullptr);
  if (index >= 0 && index < L()->GetSize()) L()->GetFile(index)->DeleteAllPages();
  RecountPages();
  LeaveZoomWhenEmpty();
  OnAfterChange(kDeleteFiles, nullptr);
}

void CPageDisplayEx::UndeleteFilePages(int position, int filter) {
  const int index = L()->FileIndexToListIndex(position, filter);
  OnBeforeChange(kUndeleteFiles, nullptr);
  if (index >= 0 && index < L()->GetSize()) L()->GetFile(index)->UndeleteAllPages();
  RecountPages();
  OnAfterChange(kUndeleteFiles, nullptr);
}

void CPageDisplayEx::UndeleteAll() {
  OnBeforeChange(kUndeleteAll, nullptr);
  L()->UndeleteAll();
  RecountPages();
  OnAfterChange(kUndeleteAll, nullptr);
}

void CPageDisplayEx::InsertPageBefore(const PageRef& page) {
  if (!page.file) return;
  // The hooks take a plain void pointer, so they get a copy and not the caller's const reference.
  PageRef at = page;
  OnBeforeChange(kInsertBefore, &at);
  page.file->InsertPage(page.page);
  RecountPages();
  OnAfterChange(kInsertBefore, &at);
}

void CPageDisplayEx::InsertPageAfter(const PageRef& page) {
  if (!page.file) return;
  PageRef at = page;
  OnBeforeChange(kInsertAfter, &at);
  // Inserting after page 4 means inserting at 5, in front of the old page 5.
  page.file->InsertPage(page.page + 1);
  RecountPages();
  OnAfterChange(kInsertAfter, &at);
}

int CPageDisplayEx::MoveFile(int from, int to, int filter) {
  // Moves and swaps use the code of job deletion, so a hook cannot tell these edits apart by the
  // code.
  OnBeforeChange(kDeleteFiles, nullptr);
  const int result = L()->MoveFile(from, to, filter);
  RecountPages();
  OnAfterChange(kDeleteFiles, nullptr);
  return result;
}

int CPageDisplayEx::SwapFiles(int a, int b, int filter) {
  OnBeforeChange(kDeleteFiles, nullptr);
  const int result = L()->SwapFiles(a, b, filter);
  RecountPages();
  OnAfterChange(kDeleteFiles, nullptr);
  return result;
}

int CPageDisplayEx::SetJobName(int position, int filter, const char* name) {
  const int index = L()->FileIndexToListIndex(position, filter);
  OnBeforeChange(kRename, nullptr);
  if (index < 0 || index >= L()->GetSize() || !L()->GetFile(index)->SetJobName(name)) return 0;
  // The title may come from the renamed job, so it is read again.
  RecountPages();
  OnAfterChange(kRename, nullptr);
  return 1;
}

// The Preview tab of the conversion window, its page display and its mini sheet with the jobs list.
#include "handler/preview/preview_tab.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/gdi.h"
#include "common/identity.h"
#include "common/msgbox.h"
#include "common/strings.h"
#include "common/titles.h"
#include "handler/pdf_propsheet.h"
#include "preview_ids.h"
#include "qfx_ids.h"
#include "window/job_info_dlg.h"
#include "window/key_names.h"

// Runs the page preview of a conversion window and keeps three things in step with it: the
// conversion, the bookmarks and a list of jobs. Edits pass through the display's before and after
// hooks, which message the conversion window and call the tab for bookmark work. The jobs list
// works on the display's spool document and refills itself on the display's change message, while
// a new selection in the list moves the display. The mini sheet finds the display through its
// hosting tab, so that link and the conversion window must be set before the sheet's window is
// created.
CLASSLIB_IMPLEMENT_RUNTIME(CJobsListCtrl, CListCtrlEx)
CLASSLIB_IMPLEMENT_RUNTIME(CQfsJobsMiniTab, CMiniPropertyPage)
CLASSLIB_IMPLEMENT_RUNTIME(CQfsPreviewMiniPropertySheet, CMiniPropertySheet)
CLASSLIB_IMPLEMENT_RUNTIME(CPdfPreviewMiniPropertySheet, CQfsPreviewMiniPropertySheet)
CLASSLIB_IMPLEMENT_RUNTIME(CPreviewTab, CQfsPreviewTab)

CLASSLIB_BEGIN_MESSAGE_MAP(CJobsListCtrl, CListCtrlEx)
  OnMessage(WM_KEYDOWN, &CJobsListCtrl::HandleKeyOrClick),
  OnMessage(WM_LBUTTONDOWN, &CJobsListCtrl::HandleKeyOrClick),
  OnMessage(WM_LBUTTONDBLCLK, &CJobsListCtrl::HandleDoubleClick),
CLASSLIB_END_MESSAGE_MAP()

CLASSLIB_BEGIN_MESSAGE_MAP(CQfsJobsMiniTab, CMiniPropertyPage)
  OnCommand(IDC_PV_SHOW_DELETED, &CQfsJobsMiniTab::HandleShowDeleted, BN_CLICKED),
CLASSLIB_END_MESSAGE_MAP()

CLASSLIB_BEGIN_MESSAGE_MAP(CPdfPreviewMiniPropertySheet, CQfsPreviewMiniPropertySheet)
  OnMessage(WM_CREATE, &CPdfPreviewMiniPropertySheet::HandleCreateWithTabs),
CLASSLIB_END_MESSAGE_MAP()

CLASSLIB_BEGIN_MESSAGE_MAP(CPreviewTab, CQfsPreviewTab)
CLASSLIB_END_MESSAGE_MAP()

namespace {

// A job file of the list as the job information dialog reads it.
class SpoolFileInfo : public CJobFileInfo {
 public:
  explicit SpoolFileInfo(CSpoolFile* file) : file_(file) {}
  ~SpoolFileInfo() override;
  int GetNumPages(int all) override { return file_->GetNumPages(all); }
  int HasDeletedPages() override { return file_->HasDeletedPages(); }
  int GetDeletedPageCount() override { return file_->GetDeletedPageCount(); }
  CString GetFileName() override { return CString(file_->GetFileName()); }
  DWORD GetFileSize() override { return file_->GetFileSize(); }
  void GetModuleName(char* name) override {
    // The name starts out empty, so the caller has a valid string even if the file writes nothing.
    // The caller's buffer must have room for the MAX_PATH passed on below.
    name[0] = 0;
    file_->GetModuleName(name, MAX_PATH);
  }
  CString GetJobName() override { return CString(file_->GetJobName()); }
  DWORD GetFileVer() override { return file_->GetFileVer(); }
  WORD GetDriverVer() override { return file_->GetDriverVer(); }
  int IsUnicode() override { return file_->IsUnicode(); }
  int EnumFonts(LOGFONTA* fonts, DWORD* count) override { return file_->EnumFonts(fonts, count); }

 private:
  CSpoolFile* file_;
};
SpoolFileInfo::~SpoolFileInfo() = default;

std::string Res(UINT id, const char* a = "", const char* b = "") {
  // The buffer is zeroed first, so a string that cannot be loaded comes back empty rather than as
  // stray bytes.
  char buffer[512] = {};
  LoadStringArgs(buffer, sizeof buffer, id, a, b);
  return buffer;
}

}  // namespace

PreviewTabBookmarks::~PreviewTabBookmarks() = default;

// ---- the preview's page display ----

CPreviewDisplay::CPreviewDisplay() = default;
CPreviewDisplay::~CPreviewDisplay() = default;

// Runs ahead of an edit, while page indexes still describe the old order. What data points to
// depends on the code: a single PageRef for the inserts, a PageRefArray for kAddBookmarks. Without
// a live conversion window only the base class acts.
void CPreviewDisplay::OnBeforeChange(int code, void* data) {
  CPageDisplayEx::OnBeforeChange(code, data);
  if (!sheet_ || !sheet_->m_hWnd) return;
  ::SendMessageA(sheet_->m_hWnd, CPdfPropSheet::MessageId(CPdfPropSheet::kCancelConversion), 0, 0);
  if ((code == kInsertBefore || code == kInsertAfter) && data && tab_) {
    const int at = PageIndex(*static_cast<const PageRef*>(data), 0);
    // Bookmarks from the insertion point on have to move. With the reference page at index 4,
    // inserting before it shifts from 4 and inserting after it shifts from 5. A page that is not
    // found gives a negative index and shifts nothing.
    if (at >= 0) tab_->ShiftPageRefs(code == kInsertBefore ? at : at + 1);
  }
  if (code == kAddBookmarks && tab_ && data) {
    const PageRefArray& pages = *static_cast<const PageRefArray*>(data);
    // The first bookmark is added with mode 3 and those after it with mode 2, so three selected
    // pages pass 3, 2, 2.
    int mode = 3;
    for (const PageRef& p : pages) {
      CBookmarkItem item;
      // The title counts pages from 1 while OutputPage below stays zero-based: the page at index 4
      // is titled with 5 and stored as 4.
      item.Title = Res(IDS_PV_BOOKMARK_PAGE) + " (" + Res(IDS_PV_PAGE_NUMBER, std::to_string(PageIndex(p, 0) + 1).c_str()) + ")";
      item.JobPath = p.file->GetFileName();
      item.Page = p.page;
      // The page in the PDF: the tree places page bookmarks in this order.
      item.OutputPage = PageIndex(p, 0);
      item.Flags = 2;
      tab_->AddBookmark(item, mode);
      mode = 2;
    }
  }
}

// Runs once the edit is done, so the counts read here are the new ones. Deleting or undeleting
// refreshes the status and asks for a new font scan, because the set of pages has changed.
void CPreviewDisplay::OnAfterChange(int code, void* data) {
  CPageDisplayEx::OnAfterChange(code, data);
  if (!sheet_ || !sheet_->m_hWnd) return;
  if ((code >= kDeletePages && code <= kUndeleteAll) || code == 2006) {
    sheet_->UpdateStatus();
    // With no page left the bookmarks have nothing to point to, so the tree is cleared.
    if (GetPageCount() == 0 && tab_) tab_->ClearBookmarkTree(FALSE);
    ::SendMessageA(sheet_->m_hWnd, CPdfPropSheet::MessageId(CPdfPropSheet::kScanFonts), 0, 0);
  }
  // Adding bookmarks leaves the pages as they are, so it does not send the start message that the
  // other changes send.
  if (code != kAddBookmarks)
    ::SendMessageA(sheet_->m_hWnd, CPdfPropSheet::MessageId(CPdfPropSheet::kStartConversion), 0, 0);
}

// Bookmarks the selected pages, or the page of the current sheet when nothing is selected. The
// bookmarks themselves are made in OnBeforeChange; calling both hooks by hand sends this through
// the same path as an edit. An empty document ends at the second check.
void CPreviewDisplay::AddPageBookmarks() {
  PageRefArray pages = Selection().selected;
  if (pages.empty()) {
    PageRef page;
    if (ResolvePage(GetCurrentSheet(), 0, &page)) pages.push_back(page);
  }
  if (pages.empty()) return;
  OnBeforeChange(kAddBookmarks, &pages);
  OnAfterChange(kAddBookmarks, &pages);
}

BOOL CPreviewDisplay::OnKey(UINT key, UINT repeat, UINT flags) {
  // The base display gets the key first, so its own shortcuts win over Ctrl+B.
  if (CPageDisplayEx::OnKey(key, repeat, flags)) return TRUE;
  if (key == 'B' && (GetKeyState(VK_CONTROL) & 0x8000)) {
    if (tab_ && tab_->GetBookmarks()) AddPageBookmarks();
    // Ctrl+B counts as handled even when there is no bookmark half, so it is not passed on as an
    // unused key.
    return TRUE;
  }
  return FALSE;
}

void CPreviewDisplay::BuildContextMenu(HMENU menu, const PageRefArray& pages, const PageRef& focus,
                                       const SpoolFileArray& files, const std::vector<int>&) {
  AddZoomGroup(this, menu, focus);
  AddEditGroup(this, menu, pages, files);
  AddInsertGroup(menu, pages);
  const char* printer = sheet_ ? sheet_->GetPrinterName().c_str() : "";
  // The bookmark entry needs pages to act on, a bookmark half to receive them and no policy
  // against it for this printer.
  if (!pages.empty() && tab_ && tab_->GetBookmarks() && GetPolicyDword(printer, "NoBookmarksMinitab", 0) == 0) {
    AddMenuSeparator(menu);
    AddMenuItem(menu, kCmdAddBookmarks, pages.size() == 1 ? IDS_PV_ADD_BOOKMARK : IDS_PV_ADD_BOOKMARKS);
  }
  AddSelectGroup(this, menu);
  if (GetPageCount() > 0 && sheet_) {
    AddMenuSeparator(menu);
    AddMenuItem(menu, kCmdCopyPdf, IDS_PV_COPY_PDF);
  }
}

void CPreviewDisplay::OnMenuCommand(HWND window, int x, int y, UINT command) {
  if (command == kCmdAddBookmarks) {
    // The selection is read again when the command arrives. Unlike Ctrl+B, this path does not fall
    // back to the current page, so an empty selection does nothing.
    PageRefArray pages = Selection().selected;
    if (!pages.empty()) {
      OnBeforeChange(kAddBookmarks, &pages);
      OnAfterChange(kAddBookmarks, &pages);
    }
    return;
  }
  if (command == kCmdCopyPdf) {
    if (sheet_) sheet_->CopyOutputToClipboard(0);
    return;
  }
  CPageDisplayEx::OnMenuCommand(window, x, y, command);
}

// ---- the jobs list ----

CJobsListCtrl::CJobsListCtrl() = default;
CJobsListCtrl::~CJobsListCtrl() = default;

// Ties the list to a display and fills it. The window must already be subclassed, as the styles,
// columns and rows are set through its handle. The display and filter are stored first because
// FillItems reads them, and the columns must exist before SizeColumns can set their widths.
void CJobsListCtrl::Init(CPageDisplayEx* display, int filter) {
  display_ = display;
  list_ = display->GetSpoolDocument();
  filter_ = filter;
  // One job at a time: its menu, its renaming, Delete and the moves up and down act on the one
  // selected row, whatever style the dialog's template gave the list.
  ModifyStyle(0, LVS_SINGLESEL);
  // Registers the list with the display, whose change message is then picked up in OnWndMsg.
  display->AddNotifyWindow(m_hWnd, 3);
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  std::string name = Res(IDS_PV_JOB_NAME), pages = Res(IDS_PV_JOB_PAGES);
  column.pszText = name.data();
  column.cx = 80;
  ::SendMessageA(m_hWnd, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  column.pszText = pages.data();
  column.cx = 40;
  ::SendMessageA(m_hWnd, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
  FillItems();
  SizeColumns(TRUE);
  ::SendMessageA(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  EnableTips(TRUE);
}

void CJobsListCtrl::SetFilter(int filter) {
  filter_ = filter;
  FillItems();
}

// Turns a visible row into a job. With deleted jobs filtered out, rows and document indexes drift
// apart: if job 1 is hidden, row 1 is job 2. Gives null for a row without a job, so callers must
// check.
CSpoolFile* CJobsListCtrl::FileAt(int row) const {
  if (!list_) return nullptr;
  const int index = list_->FileIndexToListIndex(row, filter_);
  return index >= 0 && index < list_->GetSize() ? list_->GetFile(index) : nullptr;
}

std::string CJobsListCtrl::PagesText(const CSpoolFile* file) const {
  // An argument of 1 counts deleted pages too, 0 leaves them out. A job of 10 pages with 3 deleted
  // passes 7 and 10 to the text; an untouched job shows just 10.
  const int all = file->GetNumPages(1);
  if (!file->HasDeletedPages()) return std::to_string(all);
  return Res(IDS_PV_PAGES_WITH_DELETED, std::to_string(file->GetNumPages(0)).c_str(), std::to_string(all).c_str());
}

void CJobsListCtrl::FillItems() {
  if (!m_hWnd || !list_) return;
  // The document is fetched again on each fill, so the rows are not built from a pointer kept
  // since Init.
  list_ = display_->GetSpoolDocument();
  const int count = list_->GetFileCount(filter_);
  // Deleting the rows loses the selection, so it is noted beforehand. It is restored by row
  // number, not by job, and clamped in case the list has become shorter.
  const int selected = GetNextItem(-1, LVNI_SELECTED);
  ::SendMessageA(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
  ::SendMessageA(m_hWnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
  for (int i = 0; i < count; ++i) {
    CSpoolFile* file = FileAt(i);
    if (!file) continue;
    std::string name = file->GetJobName();
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = name.data();
    // The row keeps its job pointer, which DeleteItem uses to tell a job row from one without a
    // job.
    item.lParam = reinterpret_cast<LPARAM>(file);
    ::SendMessageA(m_hWnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    SetItemText(i, 1, PagesText(file).c_str());
  }
  if (selected >= 0) SelectItem(ClampIndex(selected));
}

// Gives the pages column its width and the name column the rest. With measure set, the second
// column is fitted to its header text; otherwise its present width is kept, so a resize changes
// only the name column.
void CJobsListCtrl::SizeColumns(BOOL measure) {
  if (!m_hWnd) return;
  const int w = GetUsableWidth();
  int second = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETCOLUMNWIDTH, 1, 0));
  if (measure) {
    const std::string header = Res(IDS_PV_JOB_PAGES);
    gdi::WindowDC dc_owner(m_hWnd);
    HDC dc = dc_owner.get();
    // Text is measured in the DC's selected font, so the list's own font must go in first, and the
    // old one goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, GetFont());
    SIZE size = {};
    GetTextExtentPoint32A(dc, header.c_str(), static_cast<int>(header.size()), &size);
    SelectObject(dc, old);
    second = header.empty() ? w / 4 : size.cx + GetSystemMetrics(SM_CXVSCROLL);
  }
  ::SendMessageA(m_hWnd, LVM_SETCOLUMNWIDTH, 1, second);
  ::SendMessageA(m_hWnd, LVM_SETCOLUMNWIDTH, 0, std::max(10, w - second));
}

void CJobsListCtrl::FollowDisplay() {
  // A change of selection would disturb a rename in progress, and with one row or none there is
  // nothing to follow.
  if (!m_hWnd || GetEditControl() || GetItemCount() <= 1) return;
  const int list_index = display_->GetCurrentFileIndex();
  if (list_index < 0) return;
  const int row = list_->FindFile(list_->GetFile(list_index), filter_);
  if (row < 0) return;
  // Selects only when the row differs, which avoids needless selection changes as the display
  // moves within one job.
  if (GetNextItem(-1, LVNI_SELECTED) != row) SelectItem(row);
  ::SendMessageA(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

BOOL CJobsListCtrl::DeleteItem(int index) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  ::SendMessageA(m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  // A row without a job pointer, or one that could not be read, goes to the base class. For a job,
  // its pages are marked through the display instead, and the row is left for the next refill to
  // update.
  if (!item.lParam) return CListCtrlEx::DeleteItem(index);
  display_->DeleteFilePages(index, filter_);
  return TRUE;
}

BOOL CJobsListCtrl::OnItemCommand(int index, UINT command) {
  switch (command) {
    case kCmdUndeleteJob: display_->UndeleteFilePages(index, filter_); return TRUE;
    case kCmdUndeleteAll: display_->UndeleteAll(); return TRUE;
    case kCmdJobInfo: ShowJobInfo(index); return TRUE;
    default: return CListCtrlEx::OnItemCommand(index, command);
  }
}

CString CJobsListCtrl::GetTipText(int index) {
  const CSpoolFile* file = FileAt(index);
  if (!file) return CString();
  const int all = file->GetNumPages(1), live = file->GetNumPages(0);
  std::string pages = std::to_string(all);
  if (all != live) {
    CString format;
    format.LoadString(IDS_JOB_PAGES_DELETED);
    char text[256];
    // The arguments go in the order total, remaining, deleted, for example 10, 7, 3, and the
    // placeholders in the string resource must match it.
    std::snprintf(text, sizeof text, format.c_str(), all, live, all - live);
    pages = text;
  }
  char size[80] = {};
  FormatByteSize(file->GetFileSize(), size);
  char module[MAX_PATH + 1] = {};
  file->GetModuleName(module, MAX_PATH);
  const std::string text = std::string(" ").append(Res(IDS_PV_JOB_NAME)) + ": " + file->GetJobName() + " \r\n " +
                           Res(IDS_PV_JOB_PAGES) + ": " + pages + " \r\n " + Res(IDS_PV_JOB_SIZE) + ": " + size +
                           " \r\n " + Res(IDS_PV_JOB_MODULE) + ": " + module + " ";
  return CString(text.c_str());
}

CString CJobsListCtrl::GetMoveHereText(int) { return CString(Res(IDS_PV_MOVE_HERE).c_str()); }

BOOL CJobsListCtrl::MoveItemTo(int from, int to) {
  if (from < 0 || to < 0 || from == to) return FALSE;
  if (!display_->MoveFile(from, to, filter_)) return FALSE;
  // After the move the job sits at the target row, so that is the row the display is sent to.
  display_->GoToPage(to, filter_);
  return TRUE;
}

BOOL CJobsListCtrl::ExchangeItems(int a, int b) {
  // Stepping past the last row is refused: with three rows, moving row 2 down asks for row 3,
  // which does not exist.
  if (a < 0 || b < 0 || a == b || b >= GetItemCount()) return FALSE;
  if (!display_->SwapFiles(a, b, filter_)) return FALSE;
  display_->GoToPage(b, filter_);
  return TRUE;
}

BOOL CJobsListCtrl::RenameItem(int index, int, const char* text) { return display_->SetJobName(index, filter_, text); }

// Builds the menu to fit the state of the job. A negative index means no row, which leaves at most
// the entry that undeletes everything. The text after each tab only shows the shortcut; the keys
// themselves are handled in HandleKeyOrClick.
int CJobsListCtrl::BuildItemMenu(int index, HMENU menu) {
  const CSpoolFile* file = index >= 0 ? FileAt(index) : nullptr;
  if (file) {
    AppendMenuA(menu, MF_STRING, kCmdRename, (Res(IDS_PV_RENAME) + "\tF2").c_str());
    if (!file->IsFileDeleted())
      AppendMenuA(menu, MF_STRING, kCmdDelete, (Res(IDS_PV_DELETE_JOB) + "\t" + LoadKeyNameDel().c_str()).c_str());
    if (index > 0)
      AppendMenuA(menu, MF_STRING, kCmdMoveUp,
                  (Res(IDS_PV_MOVE_UP) + "\t" + LoadKeyNameCtrl().c_str() + "-" + LoadKeyNameUp().c_str()).c_str());
    if (index < GetItemCount() - 1)
      AppendMenuA(menu, MF_STRING, kCmdMoveDown,
                  (Res(IDS_PV_MOVE_DOWN) + "\t" + LoadKeyNameCtrl().c_str() + "-" + LoadKeyNameDown().c_str()).c_str());
    // A wholly deleted job and one with some pages deleted can both be restored, while Delete
    // above is offered only until the whole job is deleted.
    if (file->IsFileDeleted() || file->HasDeletedPages())
      AppendMenuA(menu, MF_STRING, kCmdUndeleteJob, Res(IDS_PV_UNDELETE_JOB).c_str());
  }
  if (list_ && list_->HasDeletions()) AppendMenuA(menu, MF_STRING, kCmdUndeleteAll, Res(IDS_PV_UNDELETE_ALL).c_str());
  if (file) AppendMenuA(menu, MF_STRING, kCmdJobInfo, Res(IDS_PV_JOB_INFO).c_str());
  return 1;
}

void CJobsListCtrl::ShowJobInfo(int row) {
  CSpoolFile* file = FileAt(row);
  if (!file || !display_) return;
  // Pending redraws are cancelled before the modal dialog starts, and the display is repainted
  // afterwards if its window still exists.
  display_->CancelRedraw();
  SpoolFileInfo info(file);
  CJobInfoDlg dialog(GetAncestor(m_hWnd, GA_ROOT));
  dialog.m_pFile = &info;
  dialog.DoModal();
  if (display_->m_hWnd) InvalidateRect(display_->m_hWnd, nullptr, FALSE);
}

bool CJobsListCtrl::HandleDoubleClick(Message& m) {
  m.result = Default();
  // The coordinates are signed 16-bit values, and without the casts a negative one would turn into
  // a large positive one.
  POINT point = {static_cast<short>(LOWORD(m.lparam)), static_cast<short>(HIWORD(m.lparam))};
  const int row = HitTest(point);
  if (row >= 0) ShowJobInfo(row);
  return true;
}

bool CJobsListCtrl::HandleKeyOrClick(Message& m) {
  // The selection is compared before and after the handling, so the display moves only when the
  // key or click really changed the row.
  const int before = GetNextItem(-1, LVNI_SELECTED);
  // The list's own handling first (its keys: F2, Delete, Ctrl+Up and Ctrl+Down; the tip goes),
  // then the list view's, unless the list took the key itself.
  const bool taken = m.message == WM_KEYDOWN ? OnKeyDown(m) : OnButtonDown(m);
  if (!taken) m.result = Default();
  const int after = GetNextItem(-1, LVNI_SELECTED);
  if (after >= 0 && after != before && display_) {
    // GoToPage can bring the display's change message back to this list. While the counter is
    // above zero OnWndMsg does not refill, so the rows are not rebuilt in the middle of handling
    // the key or click.
    ++reentry_;
    display_->GoToPage(after, filter_);
    --reentry_;
  }
  return true;
}

bool CJobsListCtrl::OnWndMsg(Message& m) {
  // The second test keeps a message id of 0 from matching WM_NULL.
  if (m.message == CPageDisplayEx::ChangedMessage() && m.message) {
    if (reentry_ <= 0) {
      FillItems();
      FollowDisplay();
    }
    m.result = 0;
    return true;
  }
  return CListCtrlEx::OnWndMsg(m);
}

// ---- the jobs mini tab ----

CQfsJobsMiniTab::CQfsJobsMiniTab() = default;
CQfsJobsMiniTab::~CQfsJobsMiniTab() = default;

CPageDisplayEx* CQfsJobsMiniTab::Display() const {
  // The cast is unchecked, so this page may only be placed on a CQfsPreviewMiniPropertySheet.
  // Callers must expect null, as the sheet may have no hosting tab.
  auto* sheet = static_cast<CQfsPreviewMiniPropertySheet*>(m_pSheet);
  return sheet && sheet->hosting_tab ? &sheet->hosting_tab->Display() : nullptr;
}

BOOL CQfsJobsMiniTab::OnInitDialog() {
  CMiniPropertyPage::OnInitDialog();
  list_.SubclassDlgItem(IDC_PV_JOBS_LIST, m_hWnd);
  CPageDisplayEx* display = Display();
  if (display) list_.Init(display, show_deleted_);
  auto* sheet = static_cast<CQfsPreviewMiniPropertySheet*>(m_pSheet);
  CPdfPropSheet* window = sheet && sheet->hosting_tab ? sheet->hosting_tab->GetConversionWindow() : nullptr;
  // The policy hides the check box only in a window that does not show customizing.
  if (window && !window->ShowsCustomize() && GetPolicyDword(window->GetPrinterName().c_str(), "NoShowDeletedJobs", 0)) {
    HWND check = GetDlgItem(IDC_PV_SHOW_DELETED);
    RECT c = {}, l = {};
    ::GetWindowRect(check, &c);
    ::GetWindowRect(list_.m_hWnd, &l);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&c), 2);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&l), 2);
    ::ShowWindow(check, SW_HIDE);
    // The list grows down to the middle of the hidden check box. With its top at 10 and the box
    // from 100 to 112, the new height is 106 - 10 = 96.
    SetWindowPos(list_.m_hWnd, nullptr, 0, 0, l.right - l.left, (c.top + c.bottom) / 2 - l.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

BOOL CQfsJobsMiniTab::OnKillActive(BOOL) {
  list_.HideTip(TRUE);
  return TRUE;
}

// Lays the page out from its actual client size and ignores the arguments, which is why callers
// can pass zeros. The list keeps its top left corner and gets a right margin equal to its left
// one: a width of 200 with a left edge at 6 gives 188.
void CQfsJobsMiniTab::OnSizeChanged(int, int) {
  if (!list_.m_hWnd) return;
  RECT client = GetClientRect(), l = {};
  ::GetWindowRect(list_.m_hWnd, &l);
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&l), 2);
  const int width = client.right - 2 * l.left;
  HWND check = GetDlgItem(IDC_PV_SHOW_DELETED);
  int bottom = client.bottom;
  // Reads the box's own style, because IsWindowVisible would also say no while a parent is hidden,
  // and the list would then cover the box.
  if (check && (GetWindowLongA(check, GWL_STYLE) & WS_VISIBLE)) {
    RECT c = {};
    ::GetWindowRect(check, &c);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&c), 2);
    const int h = c.bottom - c.top;
    SetWindowPos(check, nullptr, c.left, client.bottom - h, c.right - c.left, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // The list ends a quarter of a scroll bar height above the box. With a bottom of 200, a box 12
    // high and a bar of 16, that is 184.
    bottom = client.bottom - h - GetSystemMetrics(SM_CYHSCROLL) / 4;
  }
  SetWindowPos(list_.m_hWnd, nullptr, l.left, l.top, std::max(1, width), std::max(1, bottom - static_cast<int>(l.top)),
               SWP_NOZORDER | SWP_NOACTIVATE);
  // Comes after the list has its new size, since the name column is worked out from the usable
  // width.
  list_.SizeColumns(FALSE);
}

BOOL CQfsJobsMiniTab::OnSetActive(BOOL) {
  CPageDisplayEx* display = Display();
  // The display's filter is the one that counts when the tab is shown, so the check box and the
  // list are both set from it.
  if (display) show_deleted_ = display->GetPageFilter();
  CheckDlgButton(m_hWnd, IDC_PV_SHOW_DELETED, show_deleted_ ? BST_CHECKED : BST_UNCHECKED);
  list_.SetFilter(show_deleted_);
  list_.FillItems();
  list_.FollowDisplay();
  OnSizeChanged(0, 0);  // the list and the check box follow the page's size
  return TRUE;
}

bool CQfsJobsMiniTab::HandleShowDeleted(Message& m) {
  show_deleted_ = IsDlgButtonChecked(m_hWnd, IDC_PV_SHOW_DELETED) == BST_CHECKED ? 1 : 0;
  list_.SetFilter(show_deleted_);
  // The list takes the new filter before the display does, so a refill caused by the display's
  // change already uses it.
  if (CPageDisplayEx* display = Display()) display->SetPageFilter(show_deleted_);
  m.result = 0;
  return true;
}

// ---- the mini sheets ----

CQfsPreviewMiniPropertySheet::CQfsPreviewMiniPropertySheet() : CMiniPropertySheet(0) { jobs_tab_.m_pSheet = this; }
CQfsPreviewMiniPropertySheet::~CQfsPreviewMiniPropertySheet() = default;

// Adds the jobs page only in the sheet window mode and when policy allows it. Otherwise returns -1
// and the sheet goes without a jobs tab.
int CQfsPreviewMiniPropertySheet::AddJobsTab() {
  CPdfPropSheet* window = hosting_tab ? hosting_tab->GetConversionWindow() : nullptr;
  if (!window || window->GetMode() != kSheetWindow) return -1;
  if (!window->ShowsCustomize() && GetPolicyDword(window->GetPrinterName().c_str(), "NoJobsMinitab", 0)) return -1;
  return AddPage(&jobs_tab_, IDD_PV_JOBS, IDS_PV_JOBS_CAPTION);
}

CPdfPreviewMiniPropertySheet::CPdfPreviewMiniPropertySheet() = default;
CPdfPreviewMiniPropertySheet::~CPdfPreviewMiniPropertySheet() = default;

bool CPdfPreviewMiniPropertySheet::HandleCreateWithTabs(Message& m) {
  // The sheet's own creation must run first, as the pages are added to what it sets up.
  OnCreateMsg(m);
  AddJobsTab();
  // The bookmarks mini tab of the bookmark half comes after the jobs.
  if (hosting_tab) hosting_tab->ShowBookmarksTab();
  return true;
}

// ---- the Preview tab ----

CPreviewTab::CPreviewTab() : CQfsPreviewTab(IDD_PV_PREVIEW, IDS_PV_PREVIEW_CAPTION) {
  display_.SetLayout(0);
  display_.ResetLayoutState();
  // Without this link the mini sheet could find neither the display nor the conversion window, and
  // AddJobsTab would add nothing.
  mini_sheet_.hosting_tab = this;
}

CPreviewTab::~CPreviewTab() = default;

void CPreviewTab::SetConversionWindow(CPdfPropSheet* sheet) {
  sheet_ = sheet;
  display_.SetConversionWindow(sheet, this);
}

CWnd* CPreviewTab::GetRebar(BOOL create) {
  // Visible by its own style: while the window is still being made, no window of it is on screen.
  if (create || !rebar_.m_hWnd || (GetWindowLongA(rebar_.m_hWnd, GWL_STYLE) & WS_VISIBLE)) return &rebar_;
  return nullptr;
}

void CPreviewTab::GetClientArea(RECT* rect) {
  *rect = GetClientRect();
  // Only the left and top move in, by two edge widths each; with an edge of 2 that is 4 pixels.
  // Right and bottom stay at the client size.
  rect->left += 2 * GetSystemMetrics(SM_CXEDGE);
  rect->top += 2 * GetSystemMetrics(SM_CYEDGE);
}

BOOL CPreviewTab::OnInitDialog() {
  const BOOL result = CQfsPreviewTab::OnInitDialog();
  template_control_.Attach(GetDlgItem(IDC_PV_TEMPLATE_CONTROL));
  // The pending resize is applied before the jobs page is laid out, so that the list is fitted to
  // the final size.
  ApplyPendingResize();
  if (mini_sheet_.JobsTab().m_hWnd) mini_sheet_.JobsTab().OnSizeChanged(0, 0);
  return result;
}

SIZE CPreviewTab::OnSizeDelta(int dx, int dy) {
  const SIZE delta = CQfsPreviewTab::OnSizeDelta(dx, dy);
  // The jobs list keeps to its page, whose size the mini sheet's band sets.
  if (mini_sheet_.JobsTab().m_hWnd) mini_sheet_.JobsTab().OnSizeChanged(0, 0);
  return delta;
}

void CPreviewTab::HideJobsTip() {
  if (mini_sheet_.JobsTab().List().m_hWnd) mini_sheet_.JobsTab().List().HideTip(TRUE);
}

// Drops pending redraws and tells the bookmark half before the base class decides whether the tab
// may be left.
BOOL CPreviewTab::OnKillActive() {
  display_.CancelRedraw();
  if (bookmarks_) bookmarks_->OnTabKillActive();
  return CQfsPreviewTab::OnKillActive();
}

// This and the forwards below work without a bookmark half: calls that return a number then give
// -1, and the others do nothing.
int CPreviewTab::AddBookmark(const CBookmarkItem& item, int mode) {
  return bookmarks_ ? bookmarks_->AddBookmark(item, mode) : -1;
}

void CPreviewTab::ShiftPageRefs(int position) {
  if (bookmarks_) bookmarks_->ShiftPageRefs(position);
}

void CPreviewTab::ClearBookmarkTree(BOOL keep_tree) {
  if (bookmarks_) bookmarks_->ClearBookmarkTree(keep_tree);
}

int CPreviewTab::ShowBookmarksTab() { return bookmarks_ ? bookmarks_->AddBookmarksTab(&mini_sheet_) : -1; }

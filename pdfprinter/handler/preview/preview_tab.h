// The conversion window's Preview tab: the page display of the window's job list beside a small
// tabbed area whose jobs mini tab lists the print jobs of the document. Every change the user
// makes to the pages stops the running conversion and starts it again, so that the PDF follows.
//
// The bookmark half of the tab (the kept and shown bookmark lists, their editing and the bookmarks
// mini tab with its tree) is a component of its own that plugs in through PreviewTabBookmarks; while
// none is attached the tab shows the jobs mini tab alone and page bookmarks are not offered.
#pragma once

#include <windows.h>

#include <string>

#include "handler/pdf_settings.h"
#include "handler/preview/page_display.h"
#include "window/list_ctrl.h"
#include "window/mini_sheet.h"
#include "window/preview_host.h"

class CPdfPropSheet;
class CPreviewTab;

// What the Preview tab asks of its bookmark half.
class PreviewTabBookmarks {
 public:
  virtual ~PreviewTabBookmarks();
  // Adds the bookmarks mini tab to the tab's mini sheet; its index or -1.
  virtual int AddBookmarksTab(CMiniPropertySheet* sheet) = 0;
  // A bookmark for the tree (mode bits: 1 edit it, 2 place it in page order, 4 wait for the
  // conversion); the index of the new shown bookmark.
  virtual int AddBookmark(const CBookmarkItem& item, int mode) = 0;
  // A blank page was inserted at the global page index: later page references move on by one.
  virtual void ShiftPageRefs(int position) = 0;
  // Empties the tree (or only resets its state when keep_tree).
  virtual void ClearBookmarkTree(BOOL keep_tree) = 0;
  // The tab is being left: bookmark editing ends.
  virtual void OnTabKillActive() = 0;
};

// The page display of the Preview tab: every page edit stops the window's conversion first and
// starts it again afterwards.
class CPreviewDisplay : public CPageDisplayEx {
 public:
  CPreviewDisplay();
  ~CPreviewDisplay() override;
  void SetConversionWindow(CPdfPropSheet* sheet, CPreviewTab* tab) {
    sheet_ = sheet;
    tab_ = tab;
  }

  BOOL OnKey(UINT key, UINT repeat, UINT flags) override;
  void BuildContextMenu(HMENU menu, const PageRefArray& pages, const PageRef& focus, const SpoolFileArray& files,
                        const std::vector<int>& sheets) override;
  void OnMenuCommand(HWND window, int x, int y, UINT command) override;
  void OnAfterChange(int code, void* data) override;
  void OnBeforeChange(int code, void* data) override;

  // Commands the preview adds.
  static constexpr UINT kCmdAddBookmarks = 3000;
  static constexpr UINT kCmdCopyPdf = 3002;

 private:
  void AddPageBookmarks();
  CPdfPropSheet* sheet_ = nullptr;
  CPreviewTab* tab_ = nullptr;
};

// The jobs list: one row per job counted under the filter, with its name and pages; it follows
// the page display and every change goes through the display.
class CJobsListCtrl : public CListCtrlEx {
  CLASSLIB_DECLARE_RUNTIME(CJobsListCtrl)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  enum : UINT { kCmdUndeleteJob = 2300, kCmdUndeleteAll = 2301, kCmdJobInfo = 2302 };
  CJobsListCtrl();
  ~CJobsListCtrl() override;

  void Init(CPageDisplayEx* display, int filter);
  void SetFilter(int filter);
  void SizeColumns(BOOL measure);
  // Selects the job of the page in view.
  void FollowDisplay();
  // The job information dialog of the row's job, modal; the display waits meanwhile.
  void ShowJobInfo(int row);

  BOOL DeleteItem(int index) override;
  BOOL OnItemCommand(int index, UINT command) override;
  CString GetTipText(int index) override;
  CString GetMoveHereText(int index) override;
  BOOL MoveItemTo(int from, int to) override;
  int BuildItemMenu(int index, HMENU menu) override;
  void FillItems() override;
  BOOL RenameItem(int index, int subitem, const char* text) override;
  BOOL ExchangeItems(int a, int b) override;

 protected:
  bool HandleKeyOrClick(Message& m);
  bool HandleDoubleClick(Message& m);
  bool OnWndMsg(Message& m) override;

 private:
  CSpoolFile* FileAt(int row) const;
  std::string PagesText(const CSpoolFile* file) const;
  CPageDisplayEx* display_ = nullptr;
  CSpoolFileList* list_ = nullptr;
  int filter_ = 0;
  int reentry_ = 0;
};

class CQfsPreviewMiniPropertySheet;

// The jobs mini tab: the jobs list and the check box that lists the jobs deleted as a whole too.
class CQfsJobsMiniTab : public CMiniPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CQfsJobsMiniTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CQfsJobsMiniTab();
  ~CQfsJobsMiniTab() override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive(BOOL tab_change) override;
  void OnSizeChanged(int dx, int dy) override;
  BOOL OnSetActive(BOOL tab_change) override;
  CJobsListCtrl& List() { return list_; }
  CPageDisplayEx* Display() const;

 protected:
  bool HandleShowDeleted(Message& m);

 private:
  CJobsListCtrl list_;
  int show_deleted_ = 0;
};

// The mini sheet of the Preview tab, with the jobs mini tab.
class CQfsPreviewMiniPropertySheet : public CMiniPropertySheet {
  CLASSLIB_DECLARE_RUNTIME(CQfsPreviewMiniPropertySheet)

 public:
  CQfsPreviewMiniPropertySheet();
  ~CQfsPreviewMiniPropertySheet() override;
  // Adds the jobs mini tab unless the window is not the conversion window or policy keeps it out.
  int AddJobsTab();
  CQfsJobsMiniTab& JobsTab() { return jobs_tab_; }
  CPreviewTab* hosting_tab = nullptr;

 private:
  CQfsJobsMiniTab jobs_tab_;
};

// The conversion window's mini sheet: its tabs are added while its window is made.
class CPdfPreviewMiniPropertySheet : public CQfsPreviewMiniPropertySheet {
  CLASSLIB_DECLARE_RUNTIME(CPdfPreviewMiniPropertySheet)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CPdfPreviewMiniPropertySheet();
  ~CPdfPreviewMiniPropertySheet() override;

 protected:
  bool HandleCreateWithTabs(Message& m);
};

class CPreviewTab : public CQfsPreviewTab {
  CLASSLIB_DECLARE_RUNTIME(CPreviewTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CPreviewTab();
  ~CPreviewTab() override;

  void SetConversionWindow(CPdfPropSheet* sheet);
  CPdfPropSheet* GetConversionWindow() const { return sheet_; }
  // The bookmark half (not owned; the conversion window is it).
  void SetBookmarks(PreviewTabBookmarks* bookmarks) { bookmarks_ = bookmarks; }
  PreviewTabBookmarks* GetBookmarks() const { return bookmarks_; }

  CHostedPageDisplay* GetPageDisplay() override { return &display_; }
  CWnd* GetRebar(BOOL create) override;
  void GetClientArea(RECT* rect) override;
  CMiniPropertySheet* GetMiniSheet() override { return &mini_sheet_; }
  void HideJobsTip() override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  SIZE OnSizeDelta(int dx, int dy) override;

  CPreviewDisplay& Display() { return display_; }
  CPdfPreviewMiniPropertySheet& MiniSheet() { return mini_sheet_; }

  // The bookmark half's entries; without it they do nothing.
  int AddBookmark(const CBookmarkItem& item, int mode);
  void ShiftPageRefs(int position);
  void ClearBookmarkTree(BOOL keep_tree);
  // Adds the bookmarks mini tab when the bookmark half is there; -1 otherwise.
  int ShowBookmarksTab();

 private:
  CPreviewDisplay display_;
  CPdfPreviewMiniPropertySheet mini_sheet_;
  CWnd rebar_;
  CWnd template_control_;
  CPdfPropSheet* sheet_ = nullptr;
  PreviewTabBookmarks* bookmarks_ = nullptr;
};

// A resizable property sheet over the class library's: a change of its size resizes the tab
// control and every page by the same amount (pages without a window keep it for later), it never
// becomes smaller than at its first display, it tracks whether it is the active window, and its
// pages can be handed to another program's sheet as wide page records.
#pragma once

#include <windows.h>

#include "classlib/propsheet.h"
#include "common/memory.h"
#include "window/dialog_tooltips.h"

class CPropertyPageExt;

class CPropertySheetExt : public CPropertySheet {
  CLASSLIB_DECLARE_RUNTIME(CPropertySheetExt)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CPropertySheetExt(const char* caption, HWND parent, UINT select_page = 0);
  ~CPropertySheetExt() override;

  INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const override;
  // The object outlives its window: nothing is deleted.
  void PostNcDestroy() override;
  // The class library's, then the window's size becomes the minimum and the last known size.
  BOOL OnInitDialog() override;

  virtual void OnDeactivateSheet();
  // Grows the tab control and every page by (dx, dy); each page of ours is told the change.
  virtual void ResizeBy(int dx, int dy);
  virtual void OnActivateSheet();
  // Lays the pages out again for the present size.
  virtual void RecalcLayout();

  // The class library's AddPage; a page of ours learns its sheet.
  void AddPage(CPropertyPage* page);
  BOOL HasPage(const CPropertyPage* page) const { return GetPageIndex(page) >= 0; }
  // The pages as wide page records, kPropSheetPageSize bytes apart, with their texts converted
  // into a block the sheet keeps; they keep the class library's page procedure and page object,
  // so they work in another program's sheet while this object lives. Answers the number of
  // pages; with a null array only that.
  int GetPropSheetPagesW(void* entries);

  // Makes the window's present size its minimum and its last known size (a subclass that grows
  // the window during its initialisation calls it again).
  void RememberMinimumSize();
  BOOL IsSheetActive() const { return active_; }
  SIZE GetMinimumSize() const { return min_track_; }
  CDialogToolTips& GetToolTips() { return tool_tips_; }
  // The size of the block that holds the exported pages' texts.
  DWORD GetWideTextBytes() const { return wide_texts_.GetSize(); }

 protected:
  bool HandleSize(Message& m);
  bool HandleGetMinMaxInfo(Message& m);
  bool HandleActivate(Message& m);
  bool HandleNeedTextA(Message& m);
  bool HandleNeedTextW(Message& m);

  CDialogToolTips tool_tips_;
  CGlobalMem wide_texts_;  // the texts of exported pages
  BOOL active_ = TRUE;
  SIZE min_track_ = {0, 0};
  SIZE last_size_ = {0, 0};
};

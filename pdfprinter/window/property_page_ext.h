// The pages of the conversion window and of the printer's sheets stand on two classes over the
// class library's property page.
//
// CPropertyPageExt answers tool tips for its controls, tells once it is seen (the first time,
// and after each activation), and follows the size of its sheet: a sheet resizes all its pages,
// also those that have no window yet, whose size changes are summed and applied once the page
// exists.
//
// CQfsPropertyPage adds the help of the package, counts menu loops and size-moves forwarded by
// its sheet, and, inside a test window, a keyboard hook: a test window is a modeless sheet that
// lives inside a tab of another program's modal sheet, whose message loop does not let our
// windows see their keys first.
#pragma once

#include <windows.h>

#include "classlib/propsheet.h"
#include "window/dialog_tooltips.h"

class CPropertySheetExt;

class CPropertyPageExt : public CPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CPropertyPageExt)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CPropertyPageExt(UINT template_id, UINT caption_id);
  ~CPropertyPageExt() override;

  INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const override;
  // The class library's, then the page is to report itself shown at its next frame paint.
  BOOL OnSetActive() override;

  // The sheet grew by (dx, dy). Without a window the change is kept and the sum of the kept
  // changes is answered; with a window the kept changes are added to (dx, dy) and given up. A
  // page overrides this to move its controls: it calls this first and moves them by the answer.
  virtual SIZE OnSizeDelta(int dx, int dy);
  // The page's frame was painted after it became the active page; first_time is 1 only for
  // the first time after the page was made.
  virtual void OnPageShown(int first_time);

  // Called by a page at the end of its OnInitDialog: grows the new window by the changes the
  // sheet made before it existed and lets OnSizeDelta move the controls.
  void ApplyPendingResize();

  // The sheet whose AddPage took the page, null before.
  CPropertySheetExt* GetOwnerSheet() const { return sheet_; }
  void SetOwnerSheet(CPropertySheetExt* sheet) { sheet_ = sheet; }
  CDialogToolTips& GetToolTips() { return tool_tips_; }
  // The size changes kept while the page has no window.
  SIZE GetPendingDelta() const { return SIZE{pending_dx_, pending_dy_}; }

 protected:
  bool HandleNcPaint(Message& m);
  bool HandleNeedTextA(Message& m);
  bool HandleNeedTextW(Message& m);

  CDialogToolTips tool_tips_;
  CPropertySheetExt* sheet_ = nullptr;

 private:
  // Low word: report at the next frame paint; high word: that report is the first one.
  DWORD show_notice_ = MAKELONG(1, 1);
  int pending_dx_ = 0;
  int pending_dy_ = 0;
};

class CQfsPropertyPage : public CPropertyPageExt {
  CLASSLIB_DECLARE_RUNTIME(CQfsPropertyPage)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CQfsPropertyPage(UINT template_id, UINT caption_id);
  ~CQfsPropertyPage() override;

  int GetMenuLoopDepth() const { return menu_loop_depth_; }
  int GetSizeMoveDepth() const { return size_move_depth_; }
  // Whether the page's sheet is a test window (which shows no help).
  bool InTestWindow() const;

 protected:
  // The class library's initialisation; a page of a test window also joins the keyboard hook.
  BOOL OnInitDialog() override;

  bool HandleNcDestroy(Message& m);
  bool HandleHelpCommand(Message& m);
  bool HandleHelp(Message& m);
  bool HandleEnterMenuLoop(Message& m);
  bool HandleExitMenuLoop(Message& m);
  bool HandleEnterSizeMove(Message& m);
  bool HandleExitSizeMove(Message& m);

 private:
  friend LRESULT CALLBACK TestWindowKeyHook(int code, WPARAM wparam, LPARAM lparam);
  int menu_loop_depth_ = 0;
  int size_move_depth_ = 0;
};

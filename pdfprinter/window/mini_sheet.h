// A small property sheet that lives inside a page of the conversion window: a tab control whose
// tabs show modeless child dialogs. It sizes itself to its first page, keeps every page sized to
// the area beside the tabs, asks the current page before another tab is selected (the tab
// control's own click included: the sheet takes its selection notifications reflected from its
// parent) and passes the activation of the whole area on to the current page.
//
// The pages belong to the classes that build them (members of the derived sheets); the sheet only
// lists them. Tab i shows page i.
#pragma once

#include <windows.h>

#include <vector>

#include "classlib/dialog.h"
#include "window/dialog_tooltips.h"

class CMiniPropertySheet;

class CMiniPropertyPage : public CDialog {
  CLASSLIB_DECLARE_RUNTIME(CMiniPropertyPage)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CMiniPropertyPage();
  ~CMiniPropertyPage() override;

  // The page is being left: tab_change 1 when another tab is being selected, 0 when the whole
  // area is left. FALSE keeps the page.
  virtual BOOL OnKillActive(BOOL tab_change);
  // The page window changed its size by dx, dy pixels.
  virtual void OnSizeChanged(int dx, int dy);
  // The page has been made current (1) or the whole area was entered (0).
  virtual BOOL OnSetActive(BOOL tab_change);

  // The dialog's own initialisation; then the base units and the window size are taken.
  BOOL OnInitDialog() override;
  // The tool under a point of the page's client area, for the thread's tool tips.
  INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const override;

  // The owning sheet: set by the class that builds the page, none before.
  CMiniPropertySheet* m_pSheet = nullptr;

  // The size in pixels of a 1 x 1 dialog-unit rectangle, and the window size as last seen
  // (both 0 x 0 until the dialog is initialised).
  SIZE GetBaseUnits() const { return base_units_; }
  SIZE GetLastSize() const { return size_; }

  // The tips of the page's controls: the class that builds the page attaches its table.
  CDialogToolTips& GetToolTips() { return tool_tips_; }

 protected:
  bool HandleCreate(Message& m);
  bool HandleSize(Message& m);
  bool HandleNeedTextA(Message& m);
  bool HandleNeedTextW(Message& m);

 private:
  CDialogToolTips tool_tips_;
  SIZE base_units_ = {0, 0};
  SIZE size_ = {0, 0};
};

class CMiniPropertySheet : public CWnd {
  CLASSLIB_DECLARE_RUNTIME(CMiniPropertySheet)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  // The page selected when the first page is added.
  explicit CMiniPropertySheet(int initial_page = 0);
  ~CMiniPropertySheet() override;

  // Creates the tab control as a hidden child at (0, 0, 50, 50), tabs at the bottom when asked,
  // with the font when one is given. Derived sheets add their pages while the window is created
  // (WM_CREATE); the number of tabs afterwards, 0 when the window could not be made or no page
  // was added.
  int Create(HWND parent, UINT id, BOOL bottom_tabs, HFONT font);
  // Adds a tab with the caption string and the page (created from the template when it has no
  // window yet); the new tab's index, or -1 with nothing added.
  int AddPage(CMiniPropertyPage* page, UINT template_id, UINT caption_id);
  // Selects the tab after it (the one before it when it is the last), then deletes the tab and
  // drops the page from the list; the page window stays, hidden. 1 when the tab was deleted.
  BOOL RemovePage(int index);
  // Offers the change to the current page first; -1 when it refuses, else the previously
  // selected index (-1 when none was).
  int SetActivePage(int index);
  CMiniPropertyPage* GetCurrentPage() const;
  CMiniPropertyPage* GetPage(int index) const;
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  int GetTabCount() const;
  // The current page's dialog keys when the sheet is visible; 0 otherwise. The host passes its
  // messages through it so that the keyboard works inside the pages.
  BOOL IsDialogMessage(MSG* msg);

  // The whole area is left or entered: the current page's answer, TRUE without one.
  virtual BOOL OnKillActive();
  virtual BOOL OnSetActive();

 protected:
  bool OnCreateMsg(Message& m);
  bool HandleSize(Message& m);
  bool HandleSelChanging(Message& m);
  bool HandleSelChange(Message& m);
  // After the selection moved: the previous page hidden, the current one shown and told.
  void SelectionChanged();
  // The page in the sheet's client area less the margins, or only moved to the margins' corner
  // while the sheet's size is not known.
  void PositionPage(CMiniPropertyPage* page);
  // Left, top, right and bottom margins around the pages.
  RECT GetMargins() const;

 private:
  std::vector<CMiniPropertyPage*> pages_;
  int initial_page_;
  int previous_page_ = -1;  // during a tab change
  SIZE size_ = {0, 0};      // the window as last laid out
};

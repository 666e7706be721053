// The package's own base of report-style list views. Every list of the conversion window gets
// from it: renaming an item in place, deleting and reordering items by keyboard, by a context menu
// and by dragging (a temporary marker row shows where the dragged item lands), sorting keys from
// clicks on the column headers, a hover tip describing the item under the pointer, and helpers
// that size the columns and the control. What an item is, and how it is renamed, deleted, moved and
// listed, is left to the virtual operations the derived lists fill in.
//
// The list's notifications reach it through its parent's reflection (the parent must be a window
// object of the class library); LVN_ITEMCHANGED goes on to the parent as well. The control is an
// 8-bit one: its parent asks for ANSI notifications.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "classlib/window.h"
#include "window/info_ctrl.h"

// The window of the hover tip as the list uses it: shown at a screen point with a text, destroyed
// when the tip goes.
class ListTipWindow {
 public:
  virtual ~ListTipWindow();
  // Shows the text with the window's top-left corner at the screen point, making the window first
  // when there is none.
  virtual void Show(int x, int y, const char* text) = 0;
  // Destroys the window; nothing when there is none.
  virtual void Hide() = 0;
};

// The list's own tip: the library's info control, anchored at its left edge.
class InfoTipWindow : public ListTipWindow {
 public:
  ~InfoTipWindow() override;
  void Show(int x, int y, const char* text) override;
  void Hide() override;
  CInfoCtrl& Control() { return control_; }

 private:
  CInfoCtrl control_;
};

// Row indices, ascending where the list collects them.
using ListIndices = std::vector<int>;

class CListCtrlEx : public CWnd {
  CLASSLIB_DECLARE_RUNTIME(CListCtrlEx)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  // Commands of the context menus.
  enum : UINT { kCmdRename = 2200, kCmdDelete = 2201, kCmdMoveUp = 2202, kCmdMoveDown = 2203 };
  // Timers of the hover tip: the pointer left the window, show the tip, take the tip away.
  enum : UINT_PTR { kTimerLeave = 1, kTimerShowTip = 2, kTimerHideTip = 3 };

  CListCtrlEx();
  ~CListCtrlEx() override;

  // ---- what a derived list fills in ----
  // Removes the row; a selected row hands its selection to the row now nearest to it.
  virtual BOOL DeleteItem(int index);
  // Deletes the rows, last first, so that each index still names its row when its turn comes;
  // 0 at the first failure. Afterwards the row nearest to the one that had the focus is selected.
  virtual BOOL DeleteItems(const ListIndices& indices);
  // Starts the in-place edit of the row's label; the edit control, or null.
  virtual HWND EditLabel(int index);
  virtual int CreateColumns();
  // Inserts the drop marker row (item data 0) at the index; 1 when it is there.
  virtual BOOL InsertMoveMark(int dragged, int at);
  virtual BOOL OnItemCommand(int index, UINT command);
  virtual BOOL OnItemsCommand(const ListIndices& indices, UINT command);
  virtual CString GetTipText(int index);
  virtual CString GetMoveHereText(int index);
  virtual BOOL CanReorder();
  // A dragged row was dropped: it is to go to the index.
  virtual BOOL MoveItemTo(int from, int to);
  virtual void OnSelectionChanged();
  // Fills the pop-up menu for one row (or none: -1); the number of menu items.
  virtual int BuildItemMenu(int index, HMENU menu);
  virtual int BuildItemsMenu(const ListIndices& indices, HMENU menu);
  // Lists the rows; the sorting keys are read with GetSortKeys.
  virtual void FillItems();
  // A rename was finished with a new text; the base sets the cell's text.
  virtual BOOL RenameItem(int index, int subitem, const char* text);
  virtual BOOL AllowKey(UINT key, BOOL ctrl, BOOL shift);
  // Move up and Move down; b may lie outside the list, the derived list refuses that.
  virtual BOOL ExchangeItems(int a, int b);

  // ---- helpers ----
  // The selected rows in ascending order (empty when memory runs out); their number.
  int GetSelectedItems(ListIndices& indices) const;
  // Selects and focuses the row (none when negative), clearing the other selections unless kept.
  void SelectItem(int index, BOOL keep = FALSE);
  // Lists the rows anew (FillItems), keeping the selection and the focus.
  void ResetContents(BOOL drop_columns);
  // Each shown column as wide as its widest text, the control as wide as its columns.
  void AutoSizeColumns();
  // The control's rectangle in its parent, as high as its rows need and at least as high as it was made.
  RECT CalcFitRect() const;
  void FitHeight();
  // The sorting keys, primary first: columns and directions (1 ascending); their number.
  int GetSortKeys(const int** columns, const int** directions) const;
  // The index limited to the rows; -1 for an empty list.
  int ClampIndex(int index) const;
  // The client width less a vertical scroll bar's when one is needed.
  int GetUsableWidth() const;
  // 0 horizontal: the columns are wider than the window; 1 vertical: more rows than a page holds.
  BOOL NeedsScrollBar(int which) const;
  // Takes the hover tip away; with forget set, it may come back over the same row.
  void HideTip(BOOL forget);
  // The row under a client point (-1 none) and its column; while dragging, a point above or below
  // the visible rows scrolls the list first (then -1).
  int HitTest(POINT point, int* column = nullptr);

  // The tip's window: the list's own info control unless another is set (not owned; null: no tip
  // is shown).
  void SetTipWindow(ListTipWindow* tip) { tip_ = tip; }
  void EnableTips(BOOL enable) { tips_enabled_ = enable ? 1 : 0; }

  // Thin helpers over the list view.
  int GetItemCount() const;
  int GetNextItem(int start, UINT flags) const;
  CString GetItemText(int index, int subitem) const;
  BOOL SetItemText(int index, int subitem, const char* text);
  void SetItemState(int index, UINT state, UINT mask);
  UINT GetItemState(int index, UINT mask) const;
  HWND GetHeaderCtrl() const;

  // State a derived list (or a test) looks at.
  HWND GetEditControl() const { return edit_; }
  BOOL IsDragging() const { return dragging_; }
  int GetDraggedItem() const { return dragged_; }
  int GetDropTarget() const { return drop_target_; }
  int GetTipItem() const { return tip_item_; }
  const RECT& GetInitialRect() const { return initial_rect_; }

 protected:
  // Tracks the context menu at the screen point; the chosen command, 0 none.
  virtual UINT TrackItemMenu(HMENU menu, POINT point);
  // Takes the initial rectangle on the first message after the window was made or subclassed
  // (the class library's subclassing has no hook of its own).
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

  bool OnBeginDrag(Message& m);
  bool OnBeginLabelEdit(Message& m);
  bool OnColumnClick(Message& m);
  bool OnEndLabelEdit(Message& m);
  bool OnItemChanged(Message& m);
  bool OnContextMenu(Message& m);
  bool OnCreate(Message& m);
  bool OnKeyDown(Message& m);
  bool OnButtonDown(Message& m);
  bool OnLButtonUp(Message& m);
  bool OnMouseMove(Message& m);
  bool OnTimer(Message& m);
  bool OnMouseLeave(Message& m);
  bool OnDestroy(Message& m);

  HWND edit_ = nullptr;        // the edit control of a running rename
  int sort_column_ = 0;        // primary sort column
  int sort_direction_ = 1;     // 1 ascending
  std::vector<int> sort_columns_;
  std::vector<int> sort_directions_;
  RECT initial_rect_ = {0, 0, 0, 0};  // in the parent's coordinates
  CString label_before_;       // the cell's text when the rename began
  BOOL dragging_ = 0;
  int dragged_ = -1;
  int drop_target_ = -1;       // index of the marker row
  int tips_enabled_ = 0;
  InfoTipWindow info_tip_;
  ListTipWindow* tip_ = &info_tip_;
  int tip_item_ = -1;

 private:
  void TakeInitialRect();
  void DragTo(POINT point);
  RECT RectInParent() const;
  RECT ItemRect(int index) const;
  BOOL rect_checked_ = FALSE;
};

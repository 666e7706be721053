// Tree controls of the conversion window's bookmarks. CTreeCtrlEx is a tree view that the user
// edits by keyboard, context menu and drag and drop: rename (label editing), delete, one level
// deeper (demote: the item becomes the last child of its previous sibling), one level up
// (promote: the item follows its parent), and moving an item with the mouse, with a bold marker
// item that shows where it will land. What may be done and what happens on a move are virtual,
// so that a subclass keeps its own data in step. CBookmarkTreeCtrl shows the PDF's bookmarks:
// each item's data is the index of its bookmark in its owner's list, and every edit is passed to
// the owner so that the list follows the tree.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "classlib/window.h"

class CTreeCtrlEx : public CWnd {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  // The commands of the context menu.
  static constexpr UINT kEditCommand = 2200;
  static constexpr UINT kDeleteCommand = 2201;
  static constexpr UINT kDemoteCommand = 2202;
  static constexpr UINT kPromoteCommand = 2203;

  CTreeCtrlEx();
  ~CTreeCtrlEx() override;

  virtual BOOL DeleteItem(HTREEITEM item);
  virtual int CanDelete(HTREEITEM item);
  virtual int CanDemote(HTREEITEM item);
  virtual int CanPromote(HTREEITEM item);
  virtual HTREEITEM InsertMoveMark(HTREEITEM item, HTREEITEM parent, HTREEITEM after);
  virtual void OnMenuCommand(HTREEITEM item, UINT command);
  virtual std::string GetMoveHereText(HTREEITEM item);
  virtual HTREEITEM Demote(HTREEITEM item);
  virtual int CanDrag();
  virtual void DropItem(HTREEITEM item, HTREEITEM target, HTREEITEM parent, HTREEITEM after);
  virtual HTREEITEM Promote(HTREEITEM item);
  // Fills the popup menu for the item; the number of menu items.
  virtual int BuildContextMenu(HTREEITEM item, HMENU menu);
  virtual void OnItemMoved(HTREEITEM old_item, HTREEITEM new_item);
  virtual void OnBeforeMove(HTREEITEM item, HTREEITEM parent, HTREEITEM after);

  // Copies the item with its children to (parent, after) and deletes the old one; the new item.
  HTREEITEM MoveItem(HTREEITEM item, HTREEITEM parent, HTREEITEM after);
  void RemoveMoveMark();
  // Ends a drag that is under way and forgets the marker.
  void ResetDragState();
  HTREEITEM GetLastChild(HTREEITEM item) const;
  // 1 when a is none or the root, or an ancestor of b.
  int IsAncestor(HTREEITEM a, HTREEITEM b) const;
  int IsDragging() const { return dragging_; }
  HTREEITEM GetMoveMark() const { return mark_; }

  // Thin helpers over the tree's messages.
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  LPARAM GetItemData(HTREEITEM item) const;
  void SetItemData(HTREEITEM item, LPARAM data);
  std::string GetItemText(HTREEITEM item) const;
  HTREEITEM InsertItem(const char* text, HTREEITEM parent, HTREEITEM after, LPARAM data);
  void Expand(HTREEITEM item);
  // The item's rectangle (its text only when asked); FALSE when it is not shown.
  BOOL ItemRect(HTREEITEM item, BOOL text_only, RECT* rect) const;
  void SelectItem(HTREEITEM item);

 protected:
  bool HandleContextMenu(Message& m);
  bool HandleKeyDown(Message& m);
  bool HandleLButtonUp(Message& m);
  bool HandleMouseMove(Message& m);
  bool HandleRButtonDown(Message& m);
  bool HandleBeginDrag(Message& m);
  bool HandleBeginLabelEdit(Message& m);
  bool HandleEndLabelEdit(Message& m);
  bool HandleSelChanged(Message& m);
  // The label edit has begun (the edit control is taken over); TRUE allows it.
  virtual BOOL OnBeginLabelEdit(HTREEITEM item);
  // The label edit ends with the text (null: dropped); TRUE accepts the text.
  virtual BOOL OnEndLabelEdit(HTREEITEM item, const char* text);
  // The selection moved; true when the notification was taken (the parent does not see it).
  virtual bool OnSelChanged(HTREEITEM item);

 private:
  void MoveChildren(HTREEITEM from, HTREEITEM to);
  int dragging_ = 0;
  HTREEITEM dragged_ = nullptr;
  HTREEITEM target_ = nullptr;
  HTREEITEM mark_ = nullptr;
  HTREEITEM mark_parent_ = nullptr;
  HTREEITEM mark_after_ = nullptr;
  DWORD restore_style_ = 0;
};

class CBookmarkTreeCtrl;

// What the bookmark tree asks of the list that owns the bookmarks.
class CBookmarkTreeOwner {
 public:
  virtual ~CBookmarkTreeOwner();
  // The owner's window, when it is one: the tree's parent then sees the notifications itself.
  virtual HWND GetOwnerWindow() const;
  // Shows the bookmarks (the mini tab), waiting for the running conversion when asked.
  virtual void ShowBookmarksMiniTab(int wait) = 0;
  virtual int IsConversionRunning() = 0;
  virtual void DeleteBookmark(int n) = 0;
  // Bookmark n goes under bookmark p (-1 the top level) after bookmark a (-1 first).
  virtual void MoveBookmark(int n, int p, int a) = 0;
  virtual void BookmarkItemChanged(HTREEITEM old_item, HTREEITEM new_item) = 0;
  virtual BOOL BeginLabelEdit(HTREEITEM item) = 0;
  virtual BOOL EndLabelEdit(HTREEITEM item, const char* text) = 0;
  virtual void SelectionChanged(HTREEITEM item) = 0;
  // The tree object is going: the owner forgets it.
  virtual void TreeGone(CBookmarkTreeCtrl* tree) = 0;
};

class CBookmarkTreeCtrl : public CTreeCtrlEx {
 public:
  static constexpr int kMaxLabel = 256;

  CBookmarkTreeCtrl();
  ~CBookmarkTreeCtrl() override;

  void SetOwner(CBookmarkTreeOwner* owner) { owner_ = owner; }
  CBookmarkTreeOwner* GetOwner() const { return owner_; }

  BOOL DeleteItem(HTREEITEM item) override;
  HTREEITEM InsertMoveMark(HTREEITEM item, HTREEITEM parent, HTREEITEM after) override;
  std::string GetMoveHereText(HTREEITEM item) override;
  HTREEITEM Demote(HTREEITEM item) override;
  int CanDrag() override;
  void DropItem(HTREEITEM item, HTREEITEM target, HTREEITEM parent, HTREEITEM after) override;
  HTREEITEM Promote(HTREEITEM item) override;
  void OnItemMoved(HTREEITEM old_item, HTREEITEM new_item) override;
  void OnBeforeMove(HTREEITEM item, HTREEITEM parent, HTREEITEM after) override;

 protected:
  BOOL OnBeginLabelEdit(HTREEITEM item) override;
  BOOL OnEndLabelEdit(HTREEITEM item, const char* text) override;
  bool OnSelChanged(HTREEITEM item) override;

 private:
  // The owner, unless it is the tree's parent window (which sees the notifications itself).
  CBookmarkTreeOwner* Told() const;
  CBookmarkTreeOwner* owner_ = nullptr;
};

// The bookmark half of the Preview tab: the bookmarks the tree shows (each tree item's data is its
// index among them) and the bookmarks the user edited, which must survive a new conversion. Every
// conversion makes the automatic bookmarks again and offers them one by one; the user's
// additions, renamings, moves and deletions are kept as entries that the conversion matches
// against what it makes. Each edit stops the running conversion and asks for a new one, so that
// the PDF follows the tree; while the user edits, conversions wait.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "handler/bookmarks/bookmark_tree.h"
#include "handler/pdf_settings.h"

// What the bookmarks need of the conversion window and of the tab that shows them.
class CPreviewBookmarksHost {
 public:
  virtual ~CPreviewBookmarksHost();
  // The conversion window, which takes the cancel and start messages.
  virtual HWND GetConversionWindow() = 0;
  // Converts to the end, so that every automatic bookmark is there.
  virtual void FinishConversionForBookmarks() = 0;
  virtual void StartConversionForBookmarks() = 0;
  // The process-wide permission to start conversions.
  virtual void AllowConversions(int allowed) = 0;
  virtual int IsConversionRunning() = 0;
  virtual void ShowBookmarksMiniTab(int wait);
  // Shows the bookmarks mini tab and puts it in front of the other mini tabs.
  virtual void BringBookmarksMiniTabForward();
  virtual void ScrollPageIntoView(int page_index);
};

// Flags of the bookmarks (the conversion reads the same bits).
constexpr DWORD kBookmarkAddedByUser = kBookmarkOrder;  // added from the page display
constexpr DWORD kBookmarkHasKept = kBookmarkPlaced;     // the bookmark has a kept entry
constexpr DWORD kBookmarkMoved = kBookmarkInserted;     // a kept entry whose anchors are valid

class CPreviewBookmarks : public CBookmarkTreeOwner {
 public:
  // AddBookmark's mode bits.
  static constexpr int kEdit = 1;         // enter bookmark editing, then edit the new item's label
  static constexpr int kPageOrder = 2;    // place it in page order
  static constexpr int kWaitToEdit = 4;   // with kEdit: finish the conversion first

  struct Shown {
    CBookmarkItem item;
    HTREEITEM tree = nullptr;
  };

  explicit CPreviewBookmarks(CPreviewBookmarksHost* host);
  ~CPreviewBookmarks() override;
  CPreviewBookmarks(const CPreviewBookmarks&) = delete;
  CPreviewBookmarks& operator=(const CPreviewBookmarks&) = delete;

  // The tree the bookmarks are shown in (null: none any more).
  void SetTree(CBookmarkTreeCtrl* tree);
  CBookmarkTreeCtrl* GetTree() const { return tree_; }

  // Shows the bookmark in the tree; the index of the new shown bookmark, -1 when it could not be
  // shown.
  int AddBookmark(const CBookmarkItem& bookmark, int mode);
  void SetBookmarkEditing(int on, int wait);
  int IsEditing() const { return editing_; }
  // Unless keep_tree, empties the tree and the shown bookmarks; the tree's drag state goes.
  void ClearBookmarkTree(int keep_tree);
  // A page was inserted at the position: later page references move one page on.
  void ShiftPageRefs(int position);
  // Drops the kept entries of automatic bookmarks (switching automatic bookmarks makes new ones).
  void RemoveEditedKept();
  // A conversion starts: it offers the bookmarks again.
  void OnStartConversion();
  // The kept entry of the bookmark, or -1.
  int FindKeptBookmark(const CBookmarkItem& bookmark) const;

  const std::vector<CBookmarkItem>& GetKept() const { return kept_; }
  // The page of the PDF that a page of a job file becomes: -1 when the page (or its job) is
  // deleted and makes none, -2 when that cannot be told.
  using OutputPageOf = std::function<int(const std::string& job, int page)>;
  // The kept entries as the next conversion takes them. A bookmark the conversion places by its
  // page (one the user added or moved) goes to where its page is now; one whose page is deleted
  // is left out (never sent to another page), and what was anchored to it takes its place.
  std::vector<CBookmarkItem> KeptForConversion(const OutputPageOf& output_page) const;
  const std::vector<Shown>& GetShown() const { return shown_; }

  // The tree's questions.
  void ShowBookmarksMiniTab(int wait) override;
  int IsConversionRunning() override;
  void DeleteBookmark(int n) override;
  void MoveBookmark(int n, int p, int a) override;
  void BookmarkItemChanged(HTREEITEM old_item, HTREEITEM new_item) override;
  BOOL BeginLabelEdit(HTREEITEM item) override;
  BOOL EndLabelEdit(HTREEITEM item, const char* text) override;
  void SelectionChanged(HTREEITEM item) override;
  void TreeGone(CBookmarkTreeCtrl* tree) override;

 private:
  int ShownIndexOf(HTREEITEM item) const;
  // The kept entry of shown bookmark n, made when it has none and is not the user's own; -1 none.
  int KeptEntryOf(int n);
  void Cancel();
  void Start(bool post);
  void MarkDeleted(HTREEITEM item);

  CPreviewBookmarksHost* host_;
  CBookmarkTreeCtrl* tree_ = nullptr;
  std::vector<CBookmarkItem> kept_;
  std::vector<Shown> shown_;
  int editing_ = 0;
};

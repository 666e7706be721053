/*
 * Links the bookmark tree in the preview to the conversion that makes the PDF, so that edits
 * survive each new run. shown_ mirrors the tree's items and is emptied when a conversion starts;
 * kept_ holds the edited and added bookmarks and stays. An edit cancels the conversion, records
 * the change in kept_ and starts the conversion again, which can take the result from
 * KeptForConversion. Places are stored as anchors (the bookmark above and the one before), because
 * indexes into shown_ do not outlive a run. An edit must therefore finish with shown_ before it
 * starts the conversion.
 */
#include "handler/bookmarks/preview_bookmarks.h"

#include <algorithm>
#include <tuple>

#include "window/conversion_restart.h"

namespace {

// OutputPage is copied along, but the two comparisons below ignore it, so an anchor still matches
// after its page has moved in the output.
CBookmarkAnchor BookmarkAnchorOf(const CBookmarkItem& item) {
  CBookmarkAnchor a;
  a.Id = item.Id;
  a.JobPath = item.JobPath;
  a.Page = item.Page;
  a.OutputPage = item.OutputPage;
  a.Y = item.Y;
  return a;
}

// The anchor names the bookmark by its place (and its number, which the conversion gives it back).
bool AnchorNamesBookmark(const CBookmarkAnchor& a, const CBookmarkItem& item) {
  // An empty JobPath means "no bookmark": such an anchor matches nothing, not even a bookmark
  // whose own path is empty. Paths compare without regard to case.
  return !a.JobPath.empty() && a.Id == item.Id && a.Page == item.Page && a.Y == item.Y &&
         lstrcmpiA(a.JobPath.c_str(), item.JobPath.c_str()) == 0;
}

// Unlike AnchorNamesBookmark this does not refuse empty anchors, so MoveBookmark checks that the
// path is filled in before it relies on a match.
bool SameBookmarkAnchor(const CBookmarkAnchor& a, const CBookmarkAnchor& b) {
  return a.Id == b.Id && a.Page == b.Page && a.Y == b.Y && lstrcmpiA(a.JobPath.c_str(), b.JobPath.c_str()) == 0;
}

}  // namespace

CPreviewBookmarksHost::~CPreviewBookmarksHost() = default;
void CPreviewBookmarksHost::ShowBookmarksMiniTab(int) {}
void CPreviewBookmarksHost::BringBookmarksMiniTabForward() {}
void CPreviewBookmarksHost::ScrollPageIntoView(int) {}

CPreviewBookmarks::CPreviewBookmarks(CPreviewBookmarksHost* host) : host_(host) {}

// The tree holds a plain pointer back to this object, which has to be cleared before the object is
// gone.
CPreviewBookmarks::~CPreviewBookmarks() {
  if (tree_) tree_->SetOwner(nullptr);
}

void CPreviewBookmarks::SetTree(CBookmarkTreeCtrl* tree) {
  if (tree_ && tree_ != tree) tree_->SetOwner(nullptr);
  tree_ = tree;
  if (tree_) tree_->SetOwner(this);
  // A new tree shows nothing yet.
  for (Shown& s : shown_) s.tree = nullptr;
}

int CPreviewBookmarks::ShownIndexOf(HTREEITEM item) const {
  // Entries without a tree item hold a null handle, so a null argument would otherwise match the
  // first of them.
  if (!item) return -1;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (shown_[i].tree == item) return static_cast<int>(i);
  }
  return -1;
}

// Finds the entry by content, not by Id: title, path, page and height must all agree. Whoever
// changes one of these in shown_ must change it in kept_ too, or the pair is lost.
int CPreviewBookmarks::FindKeptBookmark(const CBookmarkItem& b) const {
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    const CBookmarkItem& k = kept_[i];
    if (k.Title == b.Title && lstrcmpiA(k.JobPath.c_str(), b.JobPath.c_str()) == 0 && k.Page == b.Page && k.Y == b.Y)
      return static_cast<int>(i);
  }
  return -1;
}

// Returns the kept_ index for a shown bookmark and makes the entry at the first edit of an
// automatic one. The push_back may move the whole list, so call this before taking a reference
// into kept_.
int CPreviewBookmarks::KeptEntryOf(int n) {
  if (n < 0 || n >= static_cast<int>(shown_.size())) return -1;
  CBookmarkItem& b = shown_[static_cast<std::size_t>(n)].item;
  if (b.Flags & (kBookmarkAddedByUser | kBookmarkHasKept)) return FindKeptBookmark(b);
  // The old state is needed below, since anchors made earlier carry the old number. If the Id goes
  // from 0 to 7, an anchor with Id 0 and the same path, page and height gets 7.
  const CBookmarkItem before = b;
  b.Flags |= kBookmarkHasKept;
  b.EnsureId();
  // The conversion gives the bookmark its number back from now on: anchors that named it
  // without one name it with the number, or what is anchored to it would never be placed.
  if (before.Id != b.Id) {
    for (CBookmarkItem& k : kept_) {
      for (CBookmarkAnchor* a : {&k.ParentAnchor, &k.PreviousAnchor}) {
        if (AnchorNamesBookmark(*a, before)) a->Id = b.Id;
      }
    }
  }
  CBookmarkItem copy = b;
  // The copy starts without a place of its own; MoveBookmark fills the anchors in when the user
  // moves it.
  copy.ParentAnchor = CBookmarkAnchor();
  copy.PreviousAnchor = CBookmarkAnchor();
  kept_.push_back(copy);
  return static_cast<int>(kept_.size()) - 1;
}

// Sent, not posted: the window has handled the cancel before the caller changes the lists. Without
// a window nothing is sent, but the edit is still recorded.
void CPreviewBookmarks::Cancel() {
  HWND window = host_ ? host_->GetConversionWindow() : nullptr;
  if (window) ::SendMessageA(window, CancelConversionMessage(), 0, 0);
}

// With post the message waits in the queue and the caller finishes first; otherwise the window
// handles it before this returns. OnStartConversion empties shown_, so callers do this last.
void CPreviewBookmarks::Start(bool post) {
  HWND window = host_ ? host_->GetConversionWindow() : nullptr;
  if (!window) return;
  if (post) {
    ::PostMessageA(window, StartConversionMessage(), 0, 0);
  } else {
    ::SendMessageA(window, StartConversionMessage(), 0, 0);
  }
}

int CPreviewBookmarks::AddBookmark(const CBookmarkItem& bookmark, int mode) {
  // Comes before the tree is looked at: with kWaitToEdit the host first finishes the conversion,
  // and the placement below then sees the bookmarks it made.
  if (mode & kEdit) SetBookmarkEditing(1, (mode & kWaitToEdit) ? 1 : 0);
  if (!tree_ || !tree_->m_hWnd) return -1;
  CBookmarkItem b = bookmark;
  HTREEITEM parent = TVI_ROOT, after = TVI_LAST;
  // A parent number that is out of range, or whose entry has no tree item, leaves the bookmark at
  // the top level.
  if (b.Parent >= 0 && b.Parent < static_cast<int>(shown_.size()) && shown_[static_cast<std::size_t>(b.Parent)].tree)
    parent = shown_[static_cast<std::size_t>(b.Parent)].tree;
  if (mode & kPageOrder) {
    // Sorts by output page, then height, then automatic before added. On page 2 at height 100 an
    // added bookmark has (2, 100, 1) and so comes after the automatic one with (2, 100, 0).
    auto key = [](const CBookmarkItem& x) {
      return std::make_tuple(x.OutputPage, x.Y, (x.Flags & kBookmarkAddedByUser) ? 1 : 0);
    };
    std::vector<int> order;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
      if (shown_[i].tree) order.push_back(static_cast<int>(i));
    }
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
      return key(shown_[static_cast<std::size_t>(l)].item) < key(shown_[static_cast<std::size_t>(r)].item);
    });
    // The reference is the last item that sorts before the new one. With pages 1, 3 and 5 shown, a
    // bookmark for page 4 is placed by the one on page 3.
    int reference = -1;
    bool any_after = false;
    for (int i : order) {
      if (key(shown_[static_cast<std::size_t>(i)].item) < key(b)) reference = i;
      if (key(b) < key(shown_[static_cast<std::size_t>(i)].item)) any_after = true;
    }
    // When nothing sorts after the new bookmark it goes by the very last item, even one with an
    // equal key.
    if (!any_after && !order.empty()) reference = order.back();
    b.Parent = -1;
    if (reference < 0) {
      parent = TVI_ROOT;
      after = TVI_FIRST;
    } else {
      const Shown& r = shown_[static_cast<std::size_t>(reference)];
      HTREEITEM r_parent = tree_->GetNextItem(r.tree, TVGN_PARENT);
      // A reference that sits below another bookmark gets the new one as its next sibling. The
      // parent's item data is its index in shown_.
      if (r.item.Parent >= 0 && r_parent) {
        parent = r_parent;
        after = r.tree;
        b.Parent = static_cast<int>(tree_->GetItemData(r_parent));
      } else if (!(r.item.Flags & kBookmarkAddedByUser) && r.item.Y == 0) {
        // A job's own bookmark (at the top of its first page) takes the page's bookmarks.
        parent = r.tree;
        after = TVI_FIRST;
        b.Parent = reference;
      } else {
        parent = TVI_ROOT;
        after = r.tree;
      }
    }
  }
  // The item carries the index its entry is about to get in shown_. If the insert fails, shown_
  // has not been touched and the numbers stay in step.
  const int index = static_cast<int>(shown_.size());
  HTREEITEM item = tree_->InsertItem(b.Title.c_str(), parent, after, index);
  if (!item) return -1;
  tree_->Expand(parent);
  UpdateWindow(tree_->m_hWnd);
  if (mode & kPageOrder) {
    // The neighbours are read back from the tree, so the anchors are right whichever branch placed
    // the item. A first child has no previous item and gets an empty anchor.
    const int p = ShownIndexOf(tree_->GetNextItem(item, TVGN_PARENT));
    const int a = ShownIndexOf(tree_->GetNextItem(item, TVGN_PREVIOUS));
    b.ParentAnchor = p >= 0 ? BookmarkAnchorOf(shown_[static_cast<std::size_t>(p)].item) : CBookmarkAnchor();
    b.PreviousAnchor = a >= 0 ? BookmarkAnchorOf(shown_[static_cast<std::size_t>(a)].item) : CBookmarkAnchor();
    // Marks the place as fixed by anchors, and lets KeptForConversion work out its output page
    // again.
    b.Flags |= kBookmarkMoved;
  }
  shown_.push_back(Shown{b, item});
  if (b.Flags & (kBookmarkAddedByUser | kBookmarkHasKept)) {
    const int k = FindKeptBookmark(b);
    if (k >= 0) {
      // The bookmark is already kept: the entry only loses its deleted mark, and its own anchors
      // stay as they were.
      kept_[static_cast<std::size_t>(k)].Flags &= ~kBookmarkDeleted;
    } else {
      kept_.push_back(b);
    }
  }
  // A moved bookmark that now follows the new one follows it in the PDF too.
  const int next = ShownIndexOf(tree_->GetNextItem(item, TVGN_NEXT));
  // If C followed A and B is put between them, B already names A, so C must now name B; otherwise
  // both would claim the place after A.
  if (next >= 0) {
    const CBookmarkItem& following = shown_[static_cast<std::size_t>(next)].item;
    const int k = (following.Flags & (kBookmarkAddedByUser | kBookmarkHasKept)) ? FindKeptBookmark(following) : -1;
    if (k >= 0 && (kept_[static_cast<std::size_t>(k)].Flags & kBookmarkMoved))
      kept_[static_cast<std::size_t>(k)].PreviousAnchor = BookmarkAnchorOf(b);
  }
  if (mode & kEdit) {
    // The label is edited where the user sees it.
    if (host_) host_->BringBookmarksMiniTabForward();
    ::SetFocus(tree_->m_hWnd);
    tree_->SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    tree_->SelectItem(item);
    // A tree view opens its label editor only while it has the focus, which is why the focus is
    // set first.
    tree_->SendMessage(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item));
  }
  return index;
}

void CPreviewBookmarks::SetBookmarkEditing(int on, int wait) {
  if (on) ClearBookmarkTree(1);
  // Repeated calls with the same state stop here, so the host is told to forbid or allow
  // conversions once per change.
  if ((editing_ != 0) == (on != 0)) return;
  if (on) {
    editing_ = 1;
    // Finish before forbidding: the running conversion has to end before new ones are barred. When
    // editing ends the order is reversed, and conversions are allowed before one is started.
    if (wait && host_) host_->FinishConversionForBookmarks();
    if (host_) host_->AllowConversions(0);
    if (tree_ && tree_->m_hWnd) ::SetFocus(tree_->m_hWnd);
  } else {
    editing_ = 0;
    if (host_) host_->AllowConversions(1);
    if (wait && host_) host_->StartConversionForBookmarks();
  }
}

// With keep_tree only the drag state is reset. Otherwise the items and shown_ go together, as the
// handles in shown_ would name deleted items; kept_ is not touched.
void CPreviewBookmarks::ClearBookmarkTree(int keep_tree) {
  if (!keep_tree) {
    if (tree_ && tree_->m_hWnd) {
      tree_->SelectItem(nullptr);
      tree_->SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    }
    shown_.clear();
  }
  if (tree_ && tree_->m_hWnd) tree_->ResetDragState();
}

// For position 3, output page 3 becomes 4 and output page 2 stays. Both lists shift alike because
// FindKeptBookmark compares Page.
void CPreviewBookmarks::ShiftPageRefs(int position) {
  auto shift = [position](CBookmarkItem& b) {
    if (b.OutputPage >= position) {
      ++b.Page;
      ++b.OutputPage;
    }
  };
  for (CBookmarkItem& k : kept_) shift(k);
  for (Shown& s : shown_) shift(s.item);
}

void CPreviewBookmarks::RemoveEditedKept() {
  // Entries that KeptEntryOf made for automatic bookmarks have this flag and go; entries without
  // it stay in their order.
  kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                             [](const CBookmarkItem& k) { return (k.Flags & kBookmarkHasKept) != 0; }),
              kept_.end());
}

std::vector<CBookmarkItem> CPreviewBookmarks::KeptForConversion(const OutputPageOf& output_page) const {
  // Works on a copy, so a bookmark left out of this run is still in kept_ for a later one.
  std::vector<CBookmarkItem> kept = kept_;
  std::vector<CBookmarkItem> dropped;
  for (CBookmarkItem& k : kept) {
    // Only a bookmark placed by its page; an automatic one is found on its page as it is drawn.
    if (!(k.Flags & kBookmarkMoved) || (k.Flags & kBookmarkDeleted) || k.JobPath.empty()) continue;
    // A result of 0 or more is the new output page and -1 leaves the bookmark out. Any other
    // value, such as the -2 used without a callback, keeps the page it had.
    const int page = output_page ? output_page(k.JobPath, k.Page) : -2;
    if (page >= 0) {
      k.OutputPage = page;
    } else if (page == -1) {
      k.Flags |= kBookmarkDeleted;
      dropped.push_back(k);
    }
  }
  // What was anchored to a left-out bookmark takes its place: its children go to its parent, the
  // first of them where it stood, and the bookmark after it follows its last child (or, without
  // children, its predecessor). A place that names another left-out bookmark is resolved again.
  auto names = [](const CBookmarkAnchor& a, const CBookmarkItem& b) { return AnchorNamesBookmark(a, b); };
  // Take A, then B with children C1 and C2, then D, and leave B out: C1 follows A, C2 still
  // follows C1, and D follows C2. If several neighbours are left out, each pass can step over one
  // more; the limit also ends the loop when anchors form a circle.
  for (std::size_t pass = 0; pass <= dropped.size(); ++pass) {
    bool changed = false;
    for (const CBookmarkItem& d : dropped) {
      const CBookmarkItem* last_child = nullptr;
      for (const CBookmarkItem& c : kept) {
        if ((c.Flags & kBookmarkDeleted) || !names(c.ParentAnchor, d)) continue;
        const bool followed = std::any_of(kept.begin(), kept.end(), [&](const CBookmarkItem& o) {
          return !(o.Flags & kBookmarkDeleted) && names(o.PreviousAnchor, c);
        });
        // The last child is the one no remaining bookmark names as its predecessor; if there are
        // several, the later one in the list counts.
        if (!followed) last_child = &c;
      }
      const CBookmarkAnchor after_children = last_child ? BookmarkAnchorOf(*last_child) : d.PreviousAnchor;
      for (CBookmarkItem& c : kept) {
        if (&c == last_child || (c.Flags & kBookmarkDeleted)) continue;
        if (names(c.ParentAnchor, d)) {
          c.ParentAnchor = d.ParentAnchor;
          // Only the first child has no predecessor, so only it inherits that of the left-out
          // bookmark; the others keep following their siblings.
          if (c.PreviousAnchor.JobPath.empty()) c.PreviousAnchor = d.PreviousAnchor;
          changed = true;
        } else if (names(c.PreviousAnchor, d)) {
          c.PreviousAnchor = after_children;
          changed = true;
        }
      }
      if (last_child) {
        // last_child points to const, so the entry is reached again by its index. This holds
        // because kept is not resized in these loops.
        CBookmarkItem& c = kept[static_cast<std::size_t>(last_child - kept.data())];
        c.ParentAnchor = d.ParentAnchor;
        if (c.PreviousAnchor.JobPath.empty()) c.PreviousAnchor = d.PreviousAnchor;
        changed = true;
      }
    }
    if (!changed) break;
  }
  return kept;
}

void CPreviewBookmarks::OnStartConversion() {
  // Entries that are only marks for deleted bookmarks do not count here. Both paths leave the tree
  // and shown_ empty and kept_ as it is.
  const bool edited = std::any_of(kept_.begin(), kept_.end(),
                                  [](const CBookmarkItem& k) { return !(k.Flags & kBookmarkDeleted); });
  if (!edited) {
    ClearBookmarkTree(0);
    return;
  }
  if (tree_ && tree_->m_hWnd) {
    tree_->SelectItem(nullptr);
    tree_->SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  }
  shown_.clear();
}

// ---- the tree's questions ----

void CPreviewBookmarks::ShowBookmarksMiniTab(int wait) {
  if (host_) host_->ShowBookmarksMiniTab(wait);
  // The tree is edited from here on: the conversion has made every automatic bookmark first.
  SetBookmarkEditing(1, wait);
}

int CPreviewBookmarks::IsConversionRunning() { return host_ ? host_->IsConversionRunning() : 0; }

void CPreviewBookmarks::MarkDeleted(HTREEITEM item) {
  // The entry stays in kept_ with its mark, so that the conversion can learn that the bookmark is
  // not wanted. An item unknown to shown_ is passed over, but its children are still marked.
  const int n = ShownIndexOf(item);
  if (n >= 0) {
    const int k = KeptEntryOf(n);
    if (k >= 0) kept_[static_cast<std::size_t>(k)].Flags |= kBookmarkDeleted;
  }
  if (!tree_) return;
  for (HTREEITEM child = tree_->GetNextItem(item, TVGN_CHILD); child; child = tree_->GetNextItem(child, TVGN_NEXT))
    MarkDeleted(child);
}

void CPreviewBookmarks::DeleteBookmark(int n) {
  if (n < 0 || n >= static_cast<int>(shown_.size())) return;
  Cancel();
  HTREEITEM item = shown_[static_cast<std::size_t>(n)].tree;
  if (item) {
    // The items below go with it (the tree still holds them while it tells).
    MarkDeleted(item);
  } else {
    const int k = KeptEntryOf(n);
    if (k >= 0) kept_[static_cast<std::size_t>(k)].Flags |= kBookmarkDeleted;
  }
  Start(false);
}

// n, p and a are indexes into shown_: the bookmark, its new parent and its new predecessor. A p or
// a out of range means the top level or the first place.
void CPreviewBookmarks::MoveBookmark(int n, int p, int a) {
  const int count = static_cast<int>(shown_.size());
  if (n < 0 || n >= count) return;
  Cancel();
  // Must come before the references and anchors below: it can enlarge kept_ and give the bookmark
  // its number.
  const int k = KeptEntryOf(n);
  if (k >= 0) {
    const CBookmarkItem& moved = shown_[static_cast<std::size_t>(n)].item;
    CBookmarkItem& entry = kept_[static_cast<std::size_t>(k)];
    entry.Flags |= kBookmarkMoved;
    entry.ParentAnchor = p >= 0 && p < count ? BookmarkAnchorOf(shown_[static_cast<std::size_t>(p)].item) : CBookmarkAnchor();
    entry.PreviousAnchor = a >= 0 && a < count ? BookmarkAnchorOf(shown_[static_cast<std::size_t>(a)].item) : CBookmarkAnchor();
    // Those that followed it follow its old predecessor; one that followed its new predecessor
    // (under the same parent) follows it.
    HTREEITEM old_item = shown_[static_cast<std::size_t>(n)].tree;
    // The tree still shows the old order here. With A, B, C and C moved behind A, whatever
    // followed C now follows B, and a kept B that followed A now follows C.
    const int old_previous = tree_ && old_item ? ShownIndexOf(tree_->GetNextItem(old_item, TVGN_PREVIOUS)) : -1;
    const CBookmarkAnchor old_anchor =
        old_previous >= 0 ? BookmarkAnchorOf(shown_[static_cast<std::size_t>(old_previous)].item) : CBookmarkAnchor();
    const CBookmarkAnchor self = BookmarkAnchorOf(moved), parent = entry.ParentAnchor, previous = entry.PreviousAnchor;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (static_cast<int>(i) == k) continue;
      CBookmarkItem& other = kept_[i];
      if (!(other.Flags & kBookmarkDeleted) && AnchorNamesBookmark(other.PreviousAnchor, moved)) {
        other.PreviousAnchor = old_anchor;
      } else if (!previous.JobPath.empty() && SameBookmarkAnchor(other.PreviousAnchor, previous) &&
                 SameBookmarkAnchor(other.ParentAnchor, parent)) {
        other.PreviousAnchor = self;
      }
    }
  }
  Start(false);
}

void CPreviewBookmarks::BookmarkItemChanged(HTREEITEM old_item, HTREEITEM new_item) {
  const int n = ShownIndexOf(old_item);
  // Only the handle is replaced; the index, and with it the numbers that refer to this entry,
  // stays valid.
  if (n >= 0) shown_[static_cast<std::size_t>(n)].tree = new_item;
}

BOOL CPreviewBookmarks::BeginLabelEdit(HTREEITEM) {
  ShowBookmarksMiniTab(1);
  return TRUE;
}

BOOL CPreviewBookmarks::EndLabelEdit(HTREEITEM item, const char* text) {
  // A tree view passes null when the user cancels the edit. An empty title is refused as well, and
  // the running conversion is left alone.
  if (!text || !*text) return FALSE;
  const int n = ShownIndexOf(item);
  if (n < 0) return TRUE;
  Cancel();
  // The entry is looked up by title, so this has to happen before the new title is set. Both
  // copies then get it, so that the next lookup finds the pair again.
  const int k = KeptEntryOf(n);
  shown_[static_cast<std::size_t>(n)].item.Title = text;
  if (k >= 0) kept_[static_cast<std::size_t>(k)].Title = text;
  // Posted: the tree finishes the edit before the conversion asks for its bookmarks.
  Start(true);
  return TRUE;
}

void CPreviewBookmarks::SelectionChanged(HTREEITEM item) {
  const int n = ShownIndexOf(item);
  if (n < 0 || !host_) return;
  const CBookmarkItem& b = shown_[static_cast<std::size_t>(n)].item;
  // A bookmark without a job path has no page to scroll to.
  if (!b.JobPath.empty()) host_->ScrollPageIntoView(b.OutputPage);
}

void CPreviewBookmarks::TreeGone(CBookmarkTreeCtrl* tree) {
  // A tree that SetTree has already replaced may report late; it must not detach the current one.
  if (tree_ != tree) return;
  tree_ = nullptr;
  for (Shown& s : shown_) s.tree = nullptr;
}

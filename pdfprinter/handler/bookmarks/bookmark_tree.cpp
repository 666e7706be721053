/*
 * Adds label editing, deletion, level changes and drag and drop to a tree control, and keeps an
 * owner's bookmarks in step with the tree. Keyboard, menu and mouse handlers lead to a few virtual
 * operations; rearrangements go through MoveItem, which copies an item with its subtree to the new
 * place and deletes the old one, so handles change. The bookmark tree overrides these operations
 * to report to the owner by bookmark number, kept as the item data. There -1 marks an item that
 * stands for no bookmark: the drag marker, or an item already copied elsewhere.
 */
#include "handler/bookmarks/bookmark_tree.h"

#include <cstring>
#include <vector>

#include "base/handle.h"
#include "common/msgbox.h"
#include "common/registry.h"
#include "window/confirm_delete_dlg.h"
#include "window/edit_ex.h"
#include "qfx_ids.h"

// The control's own notifications come back to it by reflection from the parent; each is mapped in
// its 8-bit and its wide form, as either may be sent.
CLASSLIB_BEGIN_MESSAGE_MAP(CTreeCtrlEx, CWnd)
  OnMessage(WM_CONTEXTMENU, &CTreeCtrlEx::HandleContextMenu),
  OnMessage(WM_KEYDOWN, &CTreeCtrlEx::HandleKeyDown),
  OnMessage(WM_LBUTTONUP, &CTreeCtrlEx::HandleLButtonUp),
  OnMessage(WM_MOUSEMOVE, &CTreeCtrlEx::HandleMouseMove),
  OnMessage(WM_RBUTTONDOWN, &CTreeCtrlEx::HandleRButtonDown),
  OnReflect(WM_NOTIFY, &CTreeCtrlEx::HandleBeginDrag, TVN_BEGINDRAGA),
  OnReflect(WM_NOTIFY, &CTreeCtrlEx::HandleBeginDrag, TVN_BEGINDRAGW),
  OnReflect(WM_NOTIFY, &CTreeCtrlEx::HandleBeginLabelEdit, TVN_BEGINLABELEDITA),
  OnReflect(WM_NOTIFY, &CTreeCtrlEx::HandleBeginLabelEdit, TVN_BEGINLABELEDITW),
  OnReflect(WM_NOTIFY, &CTreeCtrlEx::HandleEndLabelEdit, TVN_ENDLABELEDITA),
  OnReflect(WM_NOTIFY, &CTreeCtrlEx::HandleEndLabelEdit, TVN_ENDLABELEDITW),
  OnReflect(WM_NOTIFY, &CTreeCtrlEx::HandleSelChanged, TVN_SELCHANGEDA),
  OnReflect(WM_NOTIFY, &CTreeCtrlEx::HandleSelChanged, TVN_SELCHANGEDW),
CLASSLIB_END_MESSAGE_MAP()

namespace {

std::string TreeMenuText(UINT id, const char* insert = nullptr) {
  char buffer[512] = {};
  LoadStringArgs(buffer, sizeof buffer, id, insert ? insert : "");
  return buffer;
}

// The item a notification names, and the text of an ended label edit (8-bit).
HTREEITEM TreeNotifiedItem(const Message& m, std::string* text, bool* has_text) {
  // The notification code decides which structure lies behind lparam; wide text is converted to
  // the ANSI code page. A cancelled edit carries no text, so has_text stays false and the caller
  // can tell it from an empty label.
  const auto* header = reinterpret_cast<const NMHDR*>(m.lparam);
  if (header->code == TVN_ENDLABELEDITW || header->code == TVN_BEGINLABELEDITW) {
    const auto* info = reinterpret_cast<const NMTVDISPINFOW*>(m.lparam);
    if (text && info->item.pszText) {
      char narrow[1024] = {};
      WideCharToMultiByte(CP_ACP, 0, info->item.pszText, -1, narrow, sizeof narrow, nullptr, nullptr);
      *text = narrow;
      *has_text = true;
    }
    return info->item.hItem;
  }
  const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(m.lparam);
  if (text && info->item.pszText) {
    *text = info->item.pszText;
    *has_text = true;
  }
  return info->item.hItem;
}

}  // namespace

CTreeCtrlEx::CTreeCtrlEx() = default;
CTreeCtrlEx::~CTreeCtrlEx() = default;

// ---- helpers over the tree's messages ----

HTREEITEM CTreeCtrlEx::GetNextItem(HTREEITEM item, UINT code) const {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

LPARAM CTreeCtrlEx::GetItemData(HTREEITEM item) const {
  TVITEMA info = {};
  info.mask = TVIF_PARAM | TVIF_HANDLE;
  info.hItem = item;
  // The answer is -1 for a missing item as well as for one that stands for no bookmark, so callers
  // test for values below 0.
  if (!item || !SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info))) return -1;
  return info.lParam;
}

void CTreeCtrlEx::SetItemData(HTREEITEM item, LPARAM data) {
  TVITEMA info = {};
  info.mask = TVIF_PARAM | TVIF_HANDLE;
  info.hItem = item;
  info.lParam = data;
  SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&info));
}

std::string CTreeCtrlEx::GetItemText(HTREEITEM item) const {
  char text[1024] = {};
  TVITEMA info = {};
  info.mask = TVIF_TEXT | TVIF_HANDLE;
  info.hItem = item;
  info.pszText = text;
  info.cchTextMax = sizeof text;
  if (!item || !SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info))) return std::string();
  return text;
}

HTREEITEM CTreeCtrlEx::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after, LPARAM data) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent ? parent : TVI_ROOT;
  insert.hInsertAfter = after ? after : TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<char*>(text);
  insert.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

BOOL CTreeCtrlEx::ItemRect(HTREEITEM item, BOOL text_only, RECT* rect) const {
  // The message takes the item in the rectangle's place.
  std::memcpy(rect, &item, sizeof item);
  return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, text_only, reinterpret_cast<LPARAM>(rect)));
}

void CTreeCtrlEx::Expand(HTREEITEM item) {
  if (item && item != TVI_ROOT) SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

void CTreeCtrlEx::SelectItem(HTREEITEM item) {
  SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

HTREEITEM CTreeCtrlEx::GetLastChild(HTREEITEM item) const {
  HTREEITEM child = GetNextItem(item && item != TVI_ROOT ? item : nullptr, item && item != TVI_ROOT ? TVGN_CHILD : TVGN_ROOT);
  HTREEITEM last = nullptr;
  for (; child; child = GetNextItem(child, TVGN_NEXT)) last = child;
  return last;
}

int CTreeCtrlEx::IsAncestor(HTREEITEM a, HTREEITEM b) const {
  // No item, or the root, counts as above everything. An item is not its own ancestor here, so
  // HandleMouseMove compares the two separately.
  if (!a || a == TVI_ROOT) return 1;
  for (HTREEITEM p = GetNextItem(b, TVGN_PARENT); p; p = GetNextItem(p, TVGN_PARENT)) {
    if (p == a) return 1;
  }
  return 0;
}

// ---- the virtual operations ----

BOOL CTreeCtrlEx::DeleteItem(HTREEITEM item) {
  // Also used to remove the drag marker and the old copies of moved items, so an override must
  // cope with items whose data is -1.
  return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}
int CTreeCtrlEx::CanDelete(HTREEITEM) { return 1; }
int CTreeCtrlEx::CanDemote(HTREEITEM) { return 1; }
int CTreeCtrlEx::CanPromote(HTREEITEM) { return 1; }
int CTreeCtrlEx::CanDrag() { return 1; }
void CTreeCtrlEx::DropItem(HTREEITEM, HTREEITEM, HTREEITEM, HTREEITEM) {}
void CTreeCtrlEx::OnItemMoved(HTREEITEM, HTREEITEM) {}
void CTreeCtrlEx::OnBeforeMove(HTREEITEM, HTREEITEM, HTREEITEM) {}

HTREEITEM CTreeCtrlEx::InsertMoveMark(HTREEITEM item, HTREEITEM parent, HTREEITEM after) {
  const std::string text = GetMoveHereText(item);
  // The marker is a real item of the tree, so code that looks at siblings during a drag has to
  // step over it.
  HTREEITEM mark = InsertItem(text.c_str(), parent, after, 0);
  if (mark) {
    TVITEMA info = {};
    info.mask = TVIF_STATE | TVIF_HANDLE;
    info.hItem = mark;
    info.state = TVIS_BOLD;
    info.stateMask = TVIS_BOLD;
    SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&info));
    Expand(parent);
  }
  return mark;
}

std::string CTreeCtrlEx::GetMoveHereText(HTREEITEM item) {
  return "---> move \"" + GetItemText(item) + "\" here <---";
}

void CTreeCtrlEx::OnMenuCommand(HTREEITEM item, UINT command) {
  switch (command) {
    case kEditCommand:
      SendMessage(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item));
      break;
    case kDeleteCommand:
      DeleteItem(item);
      break;
    case kDemoteCommand:
      Demote(item);
      break;
    case kPromoteCommand:
      Promote(item);
      break;
    default:
      break;
  }
}

// Offers only what can be done now and returns the number of entries, so that an empty menu is not
// shown. Demoting needs a previous sibling to go under, promoting a parent to leave.
int CTreeCtrlEx::BuildContextMenu(HTREEITEM item, HMENU menu) {
  int count = 0;
  auto add = [&](UINT command, UINT text_id) {
    if (AppendMenuA(menu, MF_STRING, command, TreeMenuText(text_id).c_str())) ++count;
  };
  if (GetStyle() & TVS_EDITLABELS) add(kEditCommand, IDS_BOOKMARK_RENAME);
  if (CanDelete(item)) add(kDeleteCommand, IDS_BOOKMARK_DELETE);
  if (GetNextItem(item, TVGN_PREVIOUS) && CanDemote(item)) add(kDemoteCommand, IDS_BOOKMARK_DEMOTE);
  if (GetNextItem(item, TVGN_PARENT) && CanPromote(item)) add(kPromoteCommand, IDS_BOOKMARK_PROMOTE);
  return count;
}

void CTreeCtrlEx::MoveChildren(HTREEITEM from, HTREEITEM to) {
  // The old children stay in place until MoveItem deletes their top item, so the walk along the
  // siblings remains possible. Each child gets -1 once its data is copied, so that the later
  // deletion leaves its bookmark alone, and it is reported after its own children.
  for (HTREEITEM child = GetNextItem(from, TVGN_CHILD); child; child = GetNextItem(child, TVGN_NEXT)) {
    HTREEITEM copy = InsertItem(GetItemText(child).c_str(), to, TVI_LAST, GetItemData(child));
    SetItemData(child, -1);
    MoveChildren(child, copy);
    OnItemMoved(child, copy);
  }
}

HTREEITEM CTreeCtrlEx::MoveItem(HTREEITEM item, HTREEITEM parent, HTREEITEM after) {
  // The order matters: OnBeforeMove needs the old item with its data, the copy takes the data
  // over, and only then does the old item get -1, so that DeleteItem treats it as no bookmark. The
  // item passed in is gone afterwards; callers must go on with the returned handle.
  OnBeforeMove(item, parent, after);
  HTREEITEM moved = InsertItem(GetItemText(item).c_str(), parent, after, GetItemData(item));
  if (!moved) return nullptr;
  SetItemData(item, -1);
  // The children come along, each appended last with its own children; the old items stay
  // until the old item goes as a whole.
  MoveChildren(item, moved);
  OnItemMoved(item, moved);
  DeleteItem(item);
  Expand(moved);
  Expand(parent);
  return moved;
}

HTREEITEM CTreeCtrlEx::Demote(HTREEITEM item) {
  HTREEITEM previous = GetNextItem(item, TVGN_PREVIOUS);
  if (!previous) return nullptr;
  HTREEITEM moved = MoveItem(item, previous, TVI_LAST);
  if (!moved) return nullptr;
  // The item went one level deeper; its children keep their depth and follow it.
  HTREEITEM after = moved;
  // The first child is fetched anew each round, because MoveItem removes the one just handled. If
  // A has no children and B holds C and D, demoting B gives A the children B, C, D.
  while (HTREEITEM child = GetNextItem(moved, TVGN_CHILD)) {
    after = MoveItem(child, previous, after);
    if (!after) break;
  }
  SelectItem(moved);
  return moved;
}

HTREEITEM CTreeCtrlEx::Promote(HTREEITEM item) {
  HTREEITEM parent = GetNextItem(item, TVGN_PARENT);
  if (!parent) return nullptr;
  HTREEITEM grandparent = GetNextItem(parent, TVGN_PARENT);
  // The siblings that followed the item become its children, in order.
  std::vector<HTREEITEM> following;
  // With A, B, C and D under P, promoting B puts it right after P, and C and D go under B. The
  // list is taken before the move, since B's old handle is gone afterwards.
  for (HTREEITEM next = GetNextItem(item, TVGN_NEXT); next; next = GetNextItem(next, TVGN_NEXT)) following.push_back(next);
  HTREEITEM moved = MoveItem(item, grandparent ? grandparent : TVI_ROOT, parent);
  if (!moved) return nullptr;
  HTREEITEM after = TVI_FIRST;
  for (HTREEITEM sibling : following) {
    HTREEITEM placed = MoveItem(sibling, moved, after);
    if (!placed) break;
    after = placed;
  }
  SelectItem(moved);
  return moved;
}

void CTreeCtrlEx::RemoveMoveMark() {
  if (!mark_) return;
  HTREEITEM mark = mark_;
  // Cleared before the deletion, so that a message handled meanwhile does not meet a handle that
  // is going away.
  mark_ = nullptr;
  DeleteItem(mark);
}

void CTreeCtrlEx::ResetDragState() {
  // The capture is released only while this window still has it, and the tooltip style is taken
  // off only if the drag had put it on.
  if (dragging_) {
    dragging_ = 0;
    if (GetCapture() == m_hWnd) ReleaseCapture();
    SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    if (restore_style_) ModifyStyle(restore_style_, 0);
    restore_style_ = 0;
  }
  RemoveMoveMark();
  dragged_ = target_ = mark_parent_ = mark_after_ = nullptr;
}

// ---- messages ----

bool CTreeCtrlEx::HandleKeyDown(Message& m) {
  HTREEITEM item = GetNextItem(nullptr, TVGN_CARET);
  if (!item) return false;
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (control && m.wparam == VK_LEFT) {
    if (CanPromote(item)) Promote(item);
  } else if (control && m.wparam == VK_RIGHT) {
    if (CanDemote(item)) Demote(item);
  } else if (m.wparam == VK_DELETE) {
    if (CanDelete(item)) {
      SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
      DeleteItem(item);
    }
    m.result = 0;
    return true;
  } else if (m.wparam == VK_F2) {
    if (GetStyle() & TVS_EDITLABELS) {
      SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
      SendMessage(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item));
    }
    m.result = 0;
    return true;
  }
  return false;
}

bool CTreeCtrlEx::HandleRButtonDown(Message& m) {
  TVHITTESTINFO hit = {};
  hit.pt = {static_cast<short>(LOWORD(m.lparam)), static_cast<short>(HIWORD(m.lparam))};
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // A right click selects the item under it, because HandleContextMenu works on the selected item.
  // A click beside the icons and the label leaves the selection alone.
  if (item && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
    SelectItem(item);
    ::SetFocus(m_hWnd);
  }
  m.result = 0;
  return true;
}

bool CTreeCtrlEx::HandleContextMenu(Message& m) {
  HTREEITEM item = GetNextItem(nullptr, TVGN_CARET);
  if (!item) return false;
  POINT at = {static_cast<short>(LOWORD(m.lparam)), static_cast<short>(HIWORD(m.lparam))};
  RECT label = {};
  // The point (-1, -1) means that the keyboard asked for the menu. It opens one indent into the
  // label at half its height: a label starting at 40 and running from 20 to 36 down, with an
  // indent of 19, gives (59, 28), then turned into screen coordinates.
  if (at.x == -1 && at.y == -1) {
    SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    ::SetFocus(m_hWnd);
    if (!ItemRect(item, TRUE, &label)) return true;
    at = {label.left + static_cast<int>(SendMessage(TVM_GETINDENT)), (label.top + label.bottom) / 2};
    ClientToScreen(m_hWnd, &at);
  } else {
    if (!ItemRect(item, TRUE, &label)) return true;
    POINT client = at;
    ScreenToClient(m_hWnd, &client);
    if (!PtInRect(&label, client)) return true;
  }
  const base::Menu menu(CreatePopupMenu());
  if (!menu) return true;
  if (BuildContextMenu(item, menu.get()) > 0) {
    HWND owner = GetAncestor(m_hWnd, GA_ROOT);
    // TPM_RETURNCMD makes the call return the choice; 0 means that the menu was closed without
    // one.
    const UINT command = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                                          owner ? owner : m_hWnd, nullptr));
    if (command) OnMenuCommand(item, command);
  }
  m.result = 0;
  return true;
}

bool CTreeCtrlEx::HandleBeginDrag(Message& m) {
  m.result = 0;
  const auto* info = reinterpret_cast<const NMTREEVIEWA*>(m.lparam);
  if ((GetStyle() & TVS_DISABLEDRAGDROP) || SendMessage(TVM_GETCOUNT) <= 1 || !CanDrag()) return true;
  ResetDragState();
  dragged_ = info->itemNew.hItem;
  // Tips over the items would cover the marker while the item is dragged.
  if (!(GetStyle() & TVS_NOTOOLTIPS)) {
    // Noted only when the drag itself adds the style, so that a tree that had it from the start
    // keeps it.
    restore_style_ = TVS_NOTOOLTIPS;
    ModifyStyle(0, TVS_NOTOOLTIPS);
  }
  SetCapture(m_hWnd);
  dragging_ = 1;
  return true;
}

bool CTreeCtrlEx::HandleMouseMove(Message& m) {
  if (!dragging_) return false;
  TVHITTESTINFO hit = {};
  // Read as signed: while the mouse is captured it may be left of or above the window, where
  // coordinates are negative.
  hit.pt = {static_cast<short>(LOWORD(m.lparam)), static_cast<short>(HIWORD(m.lparam))};
  HTREEITEM over = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // Over the marker the last place still holds; working it out again would take the marker from
  // under the mouse and make it jump.
  if (over && over == mark_) {
    m.result = 0;
    return true;
  }
  // An item cannot go onto itself or into its own subtree, because MoveItem deletes the old
  // subtree, new place included.
  bool valid = over && over != dragged_ && !IsAncestor(dragged_, over);
  HTREEITEM parent = nullptr, after = nullptr;
  if (valid) {
    if (hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMRIGHT)) {
      // Onto the label: the first child of the item.
      parent = over;
      after = TVI_FIRST;
      HTREEITEM first = GetNextItem(over, TVGN_CHILD);
      // The marker is skipped to find the real first child. If that is the dragged item, it is
      // already in this place and a drop would change nothing.
      if (first == mark_) first = GetNextItem(first, TVGN_NEXT);
      if (first == dragged_) valid = false;
    } else {
      // Beside the label: right after the item.
      parent = GetNextItem(over, TVGN_PARENT);
      after = over;
      HTREEITEM next = GetNextItem(over, TVGN_NEXT);
      if (next == mark_) next = GetNextItem(next, TVGN_NEXT);
      if (next == dragged_) valid = false;
      RECT row = {};
      // The place before the first top-level item cannot be given as after some item, so the upper
      // half of that row stands for it. In a row from 0 to 16, y = 7 goes before the item and y =
      // 8 after it.
      if (!parent && over == GetNextItem(nullptr, TVGN_ROOT) && ItemRect(over, FALSE, &row) &&
          hit.pt.y < (row.top + row.bottom) / 2) {
        after = TVI_FIRST;
        valid = true;
      }
    }
  }
  if (!valid) {
    RemoveMoveMark();
    target_ = nullptr;
  } else if (!mark_ || over != target_ || parent != mark_parent_ || after != mark_after_) {
    // The marker is rebuilt only when the place has changed, which spares a deletion and an
    // insertion on every mouse move.
    RemoveMoveMark();
    mark_ = InsertMoveMark(dragged_, parent ? parent : TVI_ROOT, after);
    target_ = over;
    mark_parent_ = parent;
    mark_after_ = after;
  }
  SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(mark_ ? mark_ : dragged_));
  m.result = 0;
  return true;
}

bool CTreeCtrlEx::HandleLButtonUp(Message& m) {
  if (!dragging_) return false;
  // Kept in locals because the cleanup below clears the members. Without a marker there was no
  // valid place, so target is null and nothing is dropped.
  HTREEITEM item = dragged_, target = mark_ ? target_ : nullptr;
  HTREEITEM parent = mark_parent_, after = mark_after_;
  dragging_ = 0;
  if (GetCapture() == m_hWnd) ReleaseCapture();
  SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, 0);
  RemoveMoveMark();
  if (restore_style_) ModifyStyle(restore_style_, 0);
  restore_style_ = 0;
  SelectItem(item);
  ::SetFocus(m_hWnd);
  dragged_ = target_ = mark_parent_ = mark_after_ = nullptr;
  if (target) DropItem(item, target, parent ? parent : TVI_ROOT, after);
  m.result = 0;
  return true;
}

bool CTreeCtrlEx::HandleBeginLabelEdit(Message& m) {
  HTREEITEM item = TreeNotifiedItem(m, nullptr, nullptr);
  if (HWND edit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL))) {
    auto* control = new CEditEx();
    if (!control->SubclassWindow(edit)) delete control;
  }
  // FALSE from the notification allows the edit.
  m.result = OnBeginLabelEdit(item) ? FALSE : TRUE;
  return true;
}

bool CTreeCtrlEx::HandleEndLabelEdit(Message& m) {
  std::string text;
  bool has_text = false;
  HTREEITEM item = TreeNotifiedItem(m, &text, &has_text);
  m.result = OnEndLabelEdit(item, has_text ? text.c_str() : nullptr);
  return true;
}

bool CTreeCtrlEx::HandleSelChanged(Message& m) {
  const auto* info = reinterpret_cast<const NMTREEVIEWA*>(m.lparam);
  m.result = 0;
  return OnSelChanged(info->itemNew.hItem);
}

BOOL CTreeCtrlEx::OnBeginLabelEdit(HTREEITEM) { return TRUE; }
BOOL CTreeCtrlEx::OnEndLabelEdit(HTREEITEM, const char* text) { return text != nullptr; }
bool CTreeCtrlEx::OnSelChanged(HTREEITEM) { return false; }

// ---- the bookmark tree ----

CBookmarkTreeOwner::~CBookmarkTreeOwner() = default;
HWND CBookmarkTreeOwner::GetOwnerWindow() const { return nullptr; }

CBookmarkTreeCtrl::CBookmarkTreeCtrl() = default;
CBookmarkTreeCtrl::~CBookmarkTreeCtrl() {
  if (owner_) owner_->TreeGone(this);
}

CBookmarkTreeOwner* CBookmarkTreeCtrl::Told() const {
  // Null also when the owner's window is the parent of this tree: reports are then not sent, and
  // the callers act as if there were no owner.
  if (!owner_) return nullptr;
  HWND window = owner_->GetOwnerWindow();
  return window && window == GetParent() ? nullptr : owner_;
}

BOOL CBookmarkTreeCtrl::DeleteItem(HTREEITEM item) {
  const LPARAM n = GetItemData(item);
  int with_children = 1;
  // Asks only for a bookmark with children. An item with -1 is the marker or what a move left
  // behind, and must go without a question or a report.
  if (GetNextItem(item, TVGN_CHILD) && n >= 0) {
    CRegistryKey product;
    product.OpenProductKey(HKEY_CURRENT_USER, 0);
    CConfirmDeleteDlg confirm(GetAncestor(m_hWnd, GA_ROOT));
    // The last choice is offered again; it is 1, the children go too, when none is stored or the
    // key cannot be opened.
    confirm.m_nChoice = product.GetKey() ? static_cast<int>(product.GetDword("DeleteChildBookmarks", 1)) : 1;
    confirm.m_nChoice = confirm.m_nChoice ? 1 : 0;
    if (confirm.DoModal() != IDOK) return FALSE;
    with_children = confirm.m_nChoice;
    CRegistryKey written;
    if (written.OpenProductKey(HKEY_CURRENT_USER, 1)) written.SetDword("DeleteChildBookmarks", static_cast<DWORD>(with_children));
  }
  CBookmarkTreeOwner* owner = n >= 0 ? Told() : nullptr;
  if (owner) owner->ShowBookmarksMiniTab(1);
  if (!with_children) {
    // The children stay: at the end of the previous sibling's children, or else where the item
    // was, at the start of its parent's children.
    HTREEITEM previous = GetNextItem(item, TVGN_PREVIOUS);
    HTREEITEM parent = GetNextItem(item, TVGN_PARENT);
    HTREEITEM receiver = previous ? previous : (parent ? parent : TVI_ROOT);
    HTREEITEM after = previous ? TVI_LAST : TVI_FIRST;
    while (HTREEITEM child = GetNextItem(item, TVGN_CHILD)) {
      // With A before B, and x and y under B, deleting B alone puts x and y at the end of A's
      // children. If B is the first child of P, they become P's first children, still x before y,
      // because after moves on to the one just placed.
      HTREEITEM placed = MoveItem(child, receiver, after);
      if (!placed) break;
      if (!previous) after = placed;
    }
    Expand(receiver);
  }
  HTREEITEM next = nullptr, previous = nullptr;
  if (n >= 0) {
    // Looked up only now, because children moved out above may stand directly before the item.
    next = GetNextItem(item, TVGN_NEXT);
    previous = GetNextItem(item, TVGN_PREVIOUS);
    if (!previous) previous = TVI_FIRST;
  }
  // The owner is told while the item still stands with the children that go with it, so that
  // their bookmarks are marked deleted too.
  if (owner) owner->DeleteBookmark(static_cast<int>(n));
  const BOOL result = static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
  // The sibling that followed is reported as moved behind the one before it: with bookmarks 4, 5
  // and 6 in a row, deleting 5 calls MoveBookmark for 6 with 4 as its predecessor.
  if (owner && next) OnBeforeMove(next, GetNextItem(next, TVGN_PARENT), previous);
  return result;
}

HTREEITEM CBookmarkTreeCtrl::InsertMoveMark(HTREEITEM item, HTREEITEM parent, HTREEITEM after) {
  HTREEITEM mark = CTreeCtrlEx::InsertMoveMark(item, parent, after);
  // With -1, RemoveMoveMark can delete the marker without a question or a report.
  if (mark) SetItemData(mark, -1);
  return mark;
}

std::string CBookmarkTreeCtrl::GetMoveHereText(HTREEITEM item) {
  const UINT id = GetNextItem(item, TVGN_CHILD) ? IDS_BOOKMARK_MOVE_HERE_ALL : IDS_BOOKMARK_MOVE_HERE;
  return TreeMenuText(id, GetItemText(item).c_str());
}

HTREEITEM CBookmarkTreeCtrl::Demote(HTREEITEM item) {
  if (CBookmarkTreeOwner* owner = Told()) owner->ShowBookmarksMiniTab(0);
  return CTreeCtrlEx::Demote(item);
}

HTREEITEM CBookmarkTreeCtrl::Promote(HTREEITEM item) {
  if (CBookmarkTreeOwner* owner = Told()) owner->ShowBookmarksMiniTab(0);
  return CTreeCtrlEx::Promote(item);
}

// Asks owner_ itself and not Told, so a running conversion also stops dragging in a tree that sits
// in the owner's own window.
int CBookmarkTreeCtrl::CanDrag() { return owner_ && owner_->IsConversionRunning() ? 0 : 1; }

void CBookmarkTreeCtrl::DropItem(HTREEITEM item, HTREEITEM, HTREEITEM parent, HTREEITEM after) {
  if (CBookmarkTreeOwner* owner = Told()) owner->ShowBookmarksMiniTab(0);
  // The returned handle is selected, as MoveItem has deleted the old item.
  if (HTREEITEM moved = MoveItem(item, parent, after)) SelectItem(moved);
}

void CBookmarkTreeCtrl::OnItemMoved(HTREEITEM old_item, HTREEITEM new_item) {
  // Both handles are still valid during this call, because MoveItem deletes the old item only
  // afterwards.
  if (CBookmarkTreeOwner* owner = Told()) owner->BookmarkItemChanged(old_item, new_item);
}

void CBookmarkTreeCtrl::OnBeforeMove(HTREEITEM item, HTREEITEM parent, HTREEITEM after) {
  CBookmarkTreeOwner* owner = Told();
  if (!owner) return;
  // Handles are turned into bookmark numbers, with -1 for no parent or no predecessor. Moving 7 to
  // the end of parent 2, whose last child is 5, calls MoveBookmark(7, 2, 5); with TVI_FIRST it is
  // (7, 2, -1). This must run before the copy is inserted, or the last child could be the copy
  // itself.
  const int n = static_cast<int>(GetItemData(item));
  if (n < 0) return;
  if (parent == TVI_ROOT) parent = nullptr;
  const int p = parent ? static_cast<int>(GetItemData(parent)) : -1;
  int a = -1;
  if (after == TVI_LAST) {
    HTREEITEM last = GetLastChild(parent);
    a = last ? static_cast<int>(GetItemData(last)) : -1;
  } else if (after && after != TVI_FIRST) {
    a = static_cast<int>(GetItemData(after));
  }
  owner->MoveBookmark(n, p, a);
}

BOOL CBookmarkTreeCtrl::OnBeginLabelEdit(HTREEITEM item) {
  if (HWND edit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL)))
    ::SendMessageA(edit, EM_LIMITTEXT, kMaxLabel, 0);
  if (CBookmarkTreeOwner* owner = Told()) return owner->BeginLabelEdit(item);
  return TRUE;
}

BOOL CBookmarkTreeCtrl::OnEndLabelEdit(HTREEITEM item, const char* text) {
  // With nobody to tell, the base class decides and accepts a text that is not null.
  if (CBookmarkTreeOwner* owner = Told()) return owner->EndLabelEdit(item, text);
  return CTreeCtrlEx::OnEndLabelEdit(item, text);
}

bool CBookmarkTreeCtrl::OnSelChanged(HTREEITEM item) {
  if (CBookmarkTreeOwner* owner = Told()) owner->SelectionChanged(item);
  return true;
}

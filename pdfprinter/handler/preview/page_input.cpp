// Selection, keyboard, mouse and context menu of the page display.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/gdi.h"
#include "base/handle.h"
#include "handler/preview/page_display.h"
#include "preview_ids.h"
#include "window/key_names.h"

namespace {

// Turns keys, clicks and menu commands into changes of the selection, the zoom and the job files.
// The window handlers read the modifier keys and pass page work to CPageSelection, which keeps the
// selected pages, the focus page and the anchor where a range starts. It goes back to its owner to
// resolve page numbers, to scroll and to edit. Frames are drawn straight on the window over saved
// strips of the picture, so they have to come off before that picture changes. The context menu is
// built from the same selection, and its commands act on it.
constexpr int kFrameWidth = 4;
// A selected focus page gets a frame of twice this width, 4 pixels: the focus rectangles cover the
// outer 2 and the inner 2 keep the colour.
constexpr int kFocusWidth = 2;

std::string Res(UINT id) {
  CString s;
  s.LoadString(id);
  return s.c_str();
}

// Joins the names in the given order, so "Ctrl" and "A" give "Ctrl-A".
std::string Shortcut(std::initializer_list<CString> keys) {
  std::string text;
  for (const CString& k : keys) {
    if (!text.empty()) text += "-";
    text += k.c_str();
  }
  return text;
}

void AddItem(HMENU menu, UINT id, UINT text, const std::string& shortcut = "", bool checked = false) {
  std::string label = Res(text);
  // Windows sets what follows a tab in the right-hand column of the menu. This is display text
  // alone; the keys themselves are handled in OnKey.
  if (!shortcut.empty()) label += "\t" + shortcut;
  AppendMenuA(menu, MF_STRING | (checked ? MF_CHECKED : 0), id, label.c_str());
}

// A menu group can ask for a separator without knowing what came before it: none is added to an
// empty menu or straight after another separator.
void AddSeparator(HMENU menu) {
  const int n = GetMenuItemCount(menu);
  if (n <= 0) return;
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  if (GetMenuItemInfoA(menu, static_cast<UINT>(n - 1), TRUE, &info) && (info.fType & MFT_SEPARATOR)) return;
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
}

bool SamePage(const PageRef& a, const PageRef& b) { return a.file == b.file && a.page == b.page; }

}  // namespace

// ---- selection ----

CPageSelection::~CPageSelection() = default;

// Refuses an empty reference, a negative page and a page already in the list, so a range can be
// laid over an existing selection without duplicates.
void CPageSelection::Add(const PageRef& page) {
  if (!page.file || page.page < 0 || IsSelected(page)) return;
  selected.push_back(page);
}

// Focus and anchor stay as they are, which lets a shift range empty the list and still start from
// the old anchor.
void CPageSelection::Clear(BOOL hide_frames) {
  if (hide_frames) HideFrames();
  selected.clear();
}

void CPageSelection::Toggle(const PageRef& page) {
  for (auto it = selected.begin(); it != selected.end(); ++it) {
    if (SamePage(*it, page)) {
      selected.erase(it);
      return;
    }
  }
  Add(page);
}

// Both ends belong to the range and may come in either order: 5 and 2 add pages 2, 3, 4 and 5. A
// number that ResolvePage refuses is passed over.
void CPageSelection::SelectRange(int a, int b) {
  if (b < a) std::swap(a, b);
  for (int i = a; i <= b; ++i) {
    PageRef page;
    if (owner_->ResolvePage(i, 0, &page)) Add(page);
  }
}

// Gives an empty reference the first page, so that an arrow key or a shift click has a starting
// point before anything was clicked.
void CPageSelection::EnsureFocus(PageRef* page) {
  if (!page->file || page->page < 0) owner_->ResolvePage(0, 0, page);
}

BOOL CPageSelection::IsSelected(const PageRef& page) const {
  for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    if (SamePage(*it, page)) return TRUE;
  return FALSE;
}

void CPageSelection::Changed() {
  DrawFrames();
  owner_->NotifyChange(CPageDisplayEx::kChangeSelection);
}

// Shift replaces the selection with the range from the anchor, Ctrl flips the clicked page alone,
// and a plain click leaves that page as the whole selection.
void CPageSelection::Click(const PageRef& page, BOOL ctrl, BOOL shift) {
  if (shift) {
    Clear(TRUE);
    focus = page;
    EnsureFocus(&anchor);
    SelectRange(owner_->PageIndex(anchor, 0), owner_->PageIndex(focus, 0));
  } else if (ctrl) {
    focus = page;
    Toggle(page);
  } else {
    Clear(TRUE);
    focus = page;
    Add(page);
  }
  // Shift clicks leave the anchor in place, so they stretch from the same page: click 3,
  // shift-click 6 and shift-click 1 select 3 to 6 and then 1 to 3.
  if (!shift) anchor = page;
  Changed();
}

void CPageSelection::RightClick(const PageRef& page, BOOL ctrl, BOOL shift) {
  // A right click inside the selection keeps the whole group, so the menu acts on all of it. A
  // click beside the page keeps the group too but empties the focus.
  if (!ctrl && !shift && (!page.file || IsSelected(page))) {
    focus = page;
    Changed();
    return;
  }
  Click(page, ctrl, shift);
}

void CPageSelection::HideFrames() {
  // Without kept strips there are no frames to take off, so a second call does nothing.
  if (markers_.GetCount() == 0 || !owner_->m_hWnd) return;
  // Called from the paint handler too, so the window is not updated from here.
  markers_.Redraw(0);
  markers_.RemoveAll();
}

void CPageSelection::DrawFrames() {
  HWND window = owner_->m_hWnd;
  // While a pass runs or an area waits for its paint, the strips would save an unfinished picture.
  // OnRedrawFinished calls this method again at the end of the pass.
  if (!window || owner_->IsRedrawing() || GetUpdateRect(window, nullptr, FALSE)) return;
  HideFrames();
  gdi::WindowDC dc(window);
  const BOOL focused = owner_->HasFocus();
  gdi::Brush colour(CreateSolidBrush(GetSysColor(focused ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)));
  // Without fill the strips are saved but not coloured. A focus page outside the selection needs
  // this, because its focus rectangle must be removable too.
  auto strips = [&](const RECT& r, int width, bool fill) {
    // The whole frame is kept before any of it is drawn, so every strip holds the page alone.
    markers_.SaveFrame(window, dc.get(), r, width);
    if (!fill) return;
    // The sides fit between the top and bottom strips: at width 4 in a slot from 0 to 80 they run
    // from 4 to 76.
    const RECT edges[4] = {{r.left, r.top, r.right, r.top + width},
                           {r.left, r.bottom - width, r.right, r.bottom},
                           {r.left, r.top + width, r.left + width, r.bottom - width},
                           {r.right - width, r.top + width, r.right, r.bottom - width}};
    for (const RECT& e : edges) FillRect(dc.get(), &e, colour.get());
  };
  const int shown = owner_->CurrentSheetPage();
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (owner_->PageIndex(*it, 0) != shown || shown < 0) continue;
    const RECT r = owner_->GetSlotRect();
    if (IsRectEmpty(&r)) continue;
    const bool is_focus = SamePage(*it, focus);
    strips(r, is_focus && focused ? 2 * kFocusWidth : kFrameWidth, true);
  }
  if (focused && focus.file && owner_->PageIndex(focus, 0) == shown && shown >= 0) {
    RECT r = owner_->GetSlotRect();
    if (IsRectEmpty(&r)) return;
    // A selected focus page already has its strips saved, and they are wide enough for the focus
    // rectangle. Saving here again would keep the coloured frame in place of the page.
    if (!IsSelected(focus)) strips(r, kFocusWidth, false);
    gdi::Selection pen(dc.get(), GetStockObject(WHITE_PEN));
    gdi::Selection brush(dc.get(), GetStockObject(NULL_BRUSH));
    SetTextColor(dc.get(), 0);
    SetBkColor(dc.get(), 0xFFFFFF);
    // DrawFocusRect inverts what lies beneath it, so a white rectangle goes first and the pattern
    // looks the same on any page. One pixel is done per turn, from the outside in.
    for (int i = 0; i < kFocusWidth; ++i) {
      Rectangle(dc.get(), r.left, r.top, r.right, r.bottom);
      DrawFocusRect(dc.get(), &r);
      InflateRect(&r, -1, -1);
    }
  }
}

// Returns 1 for a key that it takes, even if nothing changed. The old focus and selection are kept
// for comparison, so End pressed on the last page, already selected alone, sends no notice.
int CPageSelection::OnKey(UINT key, BOOL ctrl, BOOL shift) {
  const PageRef old_focus = focus;
  const PageRefArray old_selected = selected;
  // The codes from VK_PRIOR to VK_DOWN lie in one row: Page Up, Page Down, End, Home and the four
  // arrows.
  const bool navigation = key >= VK_PRIOR && key <= VK_DOWN;
  if (navigation) EnsureFocus(&focus);
  const int count = owner_->GetPageCount();
  switch (key) {
    // Space adds the focus page but does not take it out again, unlike a Ctrl click.
    case VK_SPACE:
      Add(focus);
      owner_->EnsurePageVisible(focus);
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      // SendMessage returns after the scrolling is done, so the sheets can be compared. A step
      // that stays on the same sheet leaves the focus where it was.
      const int before = owner_->GetCurrentSheet();
      owner_->SendMessage(WM_VSCROLL, key == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
      if (owner_->GetCurrentSheet() != before) owner_->ResolvePage(owner_->CurrentSheetPage(), 0, &focus);
      break;
    }
    case VK_END:
      if (count > 0) owner_->ResolvePage(count - 1, 0, &focus);
      break;
    case VK_HOME:
      owner_->ResolvePage(0, 0, &focus);
      break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      // NeighbourPage takes 1 for left, 2 for right, 3 for up and 4 for down. Without a neighbour
      // the focus stays.
      const int direction = key == VK_LEFT ? 1 : key == VK_RIGHT ? 2 : key == VK_UP ? 3 : 4;
      PageRef next;
      if (owner_->NeighbourPage(focus, direction, &next)) focus = next;
      break;
    }
    case VK_INSERT:
      // The one selected page gives the place of the insertion. With none or several the key is
      // taken but does nothing.
      if (selected.size() == 1) {
        const PageRef at = selected[0];
        if (ctrl) owner_->InsertPageAfter(at);
        else owner_->InsertPageBefore(at);
      }
      return 1;
    case VK_DELETE: {
      if (shift) {
        owner_->UndeleteSelectedPages(selected);
        break;
      }
      // The place of the focus has to be read before the deletion, while the old count still
      // holds.
      const int old_index = owner_->PageIndex(focus, 0);
      const bool was_last = old_index >= 0 && old_index == count - 1;
      const int sheet = old_index;
      owner_->DeleteSelectedPages(selected);
      Clear(TRUE);
      const int now = owner_->GetPageCount();
      PageRef next;
      // If the count falls from 5 to 4, a focus at index 4 goes to 3, while one at index 2 stays
      // at 2. If its number is gone for another reason, the page on the screen takes the focus.
      if (was_last && now > 0) owner_->ResolvePage(now - 1, 0, &next);
      else if (sheet >= 0 && sheet < now) owner_->ResolvePage(sheet, 0, &next);
      else owner_->ResolvePage(owner_->CurrentSheetPage(), 0, &next);
      focus = next;
      Add(focus);
      owner_->EnsurePageVisible(focus);
      break;
    }
    case 'A':
      if (!ctrl) return 0;
      // The menu entries for selecting all and none come through this case too, the second with
      // shift set.
      if (shift) Clear(TRUE);
      else SelectRange(0, count);
      break;
    default:
      return 0;
  }
  if (navigation) {
    owner_->EnsurePageVisible(focus);
    // Shift stretches the selection from the anchor and a plain key moves it along. Ctrl moves the
    // focus alone, so that Space can then add single pages.
    if (shift) {
      EnsureFocus(&anchor);
      Clear(TRUE);
      SelectRange(owner_->PageIndex(anchor, 0), owner_->PageIndex(focus, 0));
    } else if (!ctrl) {
      Clear(TRUE);
      Add(focus);
      anchor = focus;
    }
  }
  bool same = SamePage(old_focus, focus) && old_selected.size() == selected.size();
  // The order counts as well: the same pages in another order are taken as a change.
  for (std::size_t i = 0; same && i < selected.size(); ++i) same = SamePage(old_selected[i], selected[i]);
  if (!same) Changed();
  return 1;
}

// ---- keyboard ----

BOOL CPageDisplayEx::OnKey(UINT key, UINT repeat, UINT flags) {
  // The high bit of GetKeyState tells that the key is down; the low bit is the toggle state.
  const BOOL ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const BOOL shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  (void)repeat;
  // A held navigation key is swallowed while a sheet is being drawn, so the steps do not outrun
  // the drawing. The flags are the high word of lParam, where KF_REPEAT applies.
  if (key >= VK_PRIOR && key <= VK_DOWN && (flags & KF_REPEAT) && IsRedrawing()) return TRUE;
  if (key == VK_ESCAPE) {
    // Outside a zoom Esc is not taken and goes on to the default handling.
    if (!zoom_) return FALSE;
    SetZoom(-1, 0, nullptr);
    return TRUE;
  }
  if ((key >= VK_SPACE && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE)
    return selection_.OnKey(key, ctrl, shift) ? TRUE : FALSE;
  if (key == 'A') {
    if (ctrl) selection_.OnKey(key, ctrl, shift);
    return TRUE;
  }
  if (key == VK_F10) {
    if (shift) ShowContextMenu(POINT{-1, -1});
    return TRUE;
  }
  return FALSE;
}

bool CPageDisplayEx::HandleKeyDown(Message& m) {
  if (OnKey(static_cast<UINT>(m.wparam), LOWORD(m.lparam), HIWORD(m.lparam))) {
    m.result = 0;
    return true;
  }
  return false;
}

bool CPageDisplayEx::HandleKeyUp(Message& m) {
  if (m.wparam == VK_APPS && has_focus_) {
    ShowContextMenu(POINT{-1, -1});
    m.result = 0;
    return true;
  }
  return false;
}

bool CPageDisplayEx::HandleSysKeyDown(Message& m) {
  // Windows reports F10 as a system key, so Shift+F10 from the keyboard arrives here and not in
  // HandleKeyDown.
  if (m.wparam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000) && has_focus_) {
    ShowContextMenu(POINT{-1, -1});
    m.result = 0;
    return true;
  }
  return false;
}

// ---- mouse ----

bool CPageDisplayEx::HandleMouse(Message& m) {
  // The casts keep the sign: without them a coordinate of -5 would become 65531.
  const POINT point = {static_cast<short>(LOWORD(m.lparam)), static_cast<short>(HIWORD(m.lparam))};
  const BOOL ctrl = (m.wparam & MK_CONTROL) != 0, shift = (m.wparam & MK_SHIFT) != 0;
  if (style_ & kTakesFocus) ::SetFocus(m_hWnd);
  RECT rect;
  const int index = HitTestPage(point, &rect);
  PageRef page;
  // Beside the page the reference stays empty. Left clicks are then ignored, while RightClick
  // still gets it.
  if (index >= 0) ResolvePage(index, 0, &page);
  if (m.message == WM_LBUTTONDOWN) {
    if (page.file) selection_.Click(page, ctrl, shift);
    m.result = 0;
    return true;
  }
  if (m.message == WM_LBUTTONDBLCLK) {
    // The first click of the pair has already come as WM_LBUTTONDOWN and selected the page.
    if (page.file) {
      const POINT anchor = PointToAnchor(point);
      SetZoom(index, zoom_target_, &anchor);
    }
    m.result = 0;
    return true;
  }
  // The selection is settled before the menu opens, so the menu offers what fits the page under
  // the pointer.
  selection_.RightClick(page, ctrl, shift);
  return false;  // the default handling makes WM_CONTEXTMENU
}

bool CPageDisplayEx::HandleMouseMove(Message& m) {
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  m.result = 0;
  return true;
}

// ---- context menu ----

bool CPageDisplayEx::HandleContextMenu(Message& m) {
  if (!(style_ & kMenuAllowed)) return false;
  // Screen coordinates left of or above the main monitor are negative, and a menu called by
  // keyboard comes with -1, -1.
  ShowContextMenu(POINT{static_cast<short>(LOWORD(m.lparam)), static_cast<short>(HIWORD(m.lparam))});
  m.result = 0;
  return true;
}

void CPageDisplayEx::BuildMenu(HMENU menu) {
  SpoolFileArray files;
  CollectSpoolFiles(selection_.selected, &files);
  std::vector<int> sheets;
  for (const PageRef& p : selection_.selected) {
    // A sheet is listed once and in rising order: selected pages on sheets 3, 1 and 3 give 1 and
    // 3.
    const int s = SheetOfPage(p, 0);
    if (s >= 0 && std::find(sheets.begin(), sheets.end(), s) == sheets.end()) sheets.push_back(s);
  }
  std::sort(sheets.begin(), sheets.end());
  BuildContextMenu(menu, selection_.selected, selection_.focus, files, sheets);
}

void CPageDisplayEx::ShowContextMenu(POINT screen) {
  if (screen.x == -1 && screen.y == -1) {
    const RECT slot = GetSlotRect();
    // The slot may begin outside the window on the left or at the top, and then the corner is held
    // at 0.
    POINT p = {std::max(0L, slot.left), std::max(0L, slot.top)};
    ClientToScreen(m_hWnd, &p);
    screen = p;
  }
  base::Menu menu(CreatePopupMenu());
  if (!menu) return;
  BuildMenu(menu.get());
  if (GetMenuItemCount(menu.get()) <= 0) return;
  // No pass runs when the menu opens. If one was stopped for it, the whole window is asked to be
  // painted again.
  const bool was_drawing = IsRedrawing();
  CancelRedraw();
  if (was_drawing) Invalidate();
  HWND owner = GetAncestor(m_hWnd, GA_ROOT);
  // TPM_RETURNCMD makes the call return the chosen command, or 0 if the menu was closed without
  // one.
  const UINT command = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x,
                                                        screen.y, 0, owner ? owner : m_hWnd, nullptr));
  menu.reset();
  OnMenuCommand(m_hWnd, screen.x, screen.y, command);
}

void CPageDisplayEx::BuildContextMenu(HMENU, const PageRefArray&, const PageRef&, const SpoolFileArray&,
                                      const std::vector<int>&) {}

// The menu groups the preview's menu is made of (the base display adds none of its own).
void AddZoomGroup(CPageDisplayEx* display, HMENU menu, const PageRef& focus) {
  if (!focus.file || !(display->GetStyleWord() & CPageDisplayEx::kZoomAllowed)) return;
  AddSeparator(menu);
  const WORD zoom = display->GetZoom();
  if (zoom) AddItem(menu, CPageDisplayEx::kCmdZoomFit, IDS_PV_LEAVE_ZOOM, "Esc");
  HMENU sub = CreatePopupMenu();
  AddItem(sub, CPageDisplayEx::kCmdZoomFit, IDS_PV_ZOOM_FIT, "", zoom == 0);
  const WORD levels[3] = {100, 200, 400};
  for (int i = 0; i < 3; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", levels[i]);
    // The commands follow the order of the levels, so kCmdZoom100 + 2 is 400%. OnMenuCommand turns
    // the command back with a table of its own, and the two have to match.
    AppendMenuA(sub, MF_STRING | (zoom == levels[i] ? MF_CHECKED : 0), CPageDisplayEx::kCmdZoom100 + i, text);
  }
  // An attached submenu is destroyed together with its parent, so it is not freed here.
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), Res(IDS_PV_ZOOM_MENU).c_str());
}

void AddEditGroup(CPageDisplayEx* display, HMENU menu, const PageRefArray& pages, const SpoolFileArray& files) {
  const std::string del = Shortcut({LoadKeyNameDel()});
  const std::string shift_del = Shortcut({LoadKeyNameShift(), LoadKeyNameDel()});
  if (!pages.empty()) {
    AddSeparator(menu);
    if (pages.size() == 1) {
      if (pages[0].file->IsDeletedPage(pages[0].page)) AddItem(menu, CPageDisplayEx::kCmdUndelete, IDS_PV_UNDELETE_PAGE, shift_del);
      else AddItem(menu, CPageDisplayEx::kCmdDelete, IDS_PV_DELETE_PAGE, del);
    } else {
      // A mixed selection gets both entries: with one page deleted and one not, neither test rules
      // its entry out.
      if (!pages.AllPagesDeleted()) AddItem(menu, CPageDisplayEx::kCmdDelete, IDS_PV_DELETE_PAGES, del);
      if (pages.AnyPageDeleted()) AddItem(menu, CPageDisplayEx::kCmdUndelete, IDS_PV_UNDELETE_PAGES, shift_del);
    }
    if (files.size() == 1) {
      if (!files[0].IsFileDeleted()) AddItem(menu, CPageDisplayEx::kCmdDeleteFiles, IDS_PV_DELETE_JOB);
      if (files[0].HasDeletedPages()) AddItem(menu, CPageDisplayEx::kCmdUndeleteFiles, IDS_PV_UNDELETE_JOB);
    } else if (files.size() > 1) {
      if (!files.AllFilesDeleted()) AddItem(menu, CPageDisplayEx::kCmdDeleteFiles, IDS_PV_DELETE_JOBS);
      if (files.AnyHasDeletedPages()) AddItem(menu, CPageDisplayEx::kCmdUndeleteFiles, IDS_PV_UNDELETE_JOBS);
    }
  }
  // This asks the whole document, so the entry can appear with nothing selected.
  if (display->GetSpoolDocument()->HasDeletions()) {
    AddSeparator(menu);
    AddItem(menu, CPageDisplayEx::kCmdUndeleteAll, IDS_PV_UNDELETE_ALL);
  }
}

void AddInsertGroup(HMENU menu, const PageRefArray& pages) {
  if (pages.size() != 1) return;
  AddSeparator(menu);
  HMENU sub = CreatePopupMenu();
  AddItem(sub, CPageDisplayEx::kCmdInsertBefore, IDS_PV_INSERT_BEFORE, Shortcut({LoadKeyNameIns()}));
  AddItem(sub, CPageDisplayEx::kCmdInsertAfter, IDS_PV_INSERT_AFTER, Shortcut({LoadKeyNameCtrl(), LoadKeyNameIns()}));
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), Res(IDS_PV_INSERT_MENU).c_str());
}

void AddSelectGroup(CPageDisplayEx* display, HMENU menu) {
  if (display->GetPageCount() <= 0) return;
  AddSeparator(menu);
  AddItem(menu, CPageDisplayEx::kCmdSelectAll, IDS_PV_SELECT_ALL, Shortcut({LoadKeyNameCtrl(), CString("A")}));
  AddItem(menu, CPageDisplayEx::kCmdSelectNone, IDS_PV_SELECT_NONE,
          Shortcut({LoadKeyNameShift(), LoadKeyNameCtrl(), CString("A")}));
}

// The helpers at the top are local to this file; these two open them to menus built elsewhere.
void AddMenuSeparator(HMENU menu) { AddSeparator(menu); }
void AddMenuItem(HMENU menu, UINT id, UINT text) { AddItem(menu, id, text); }

void CPageDisplayEx::OnMenuCommand(HWND, int x, int y, UINT command) {
  PageRefArray pages = selection_.selected;
  switch (command) {
    case kCmdDelete:
      DeleteSelectedPages(pages);
      // The focus is emptied as well, whereas the Delete key moves it to a page that is left.
      selection_.Clear(TRUE);
      selection_.focus = PageRef{};
      break;
    case kCmdUndelete: UndeleteSelectedPages(pages); break;
    case kCmdDeleteFiles:
      DeleteSelectedFiles(pages);
      selection_.Clear(TRUE);
      selection_.focus = PageRef{};
      break;
    case kCmdUndeleteFiles: UndeleteSelectedFiles(pages); break;
    case kCmdUndeleteAll: UndeleteAll(); break;
    case kCmdInsertBefore:
      // The menu inserts at the focus page, which the right click has set, while the Insert key
      // uses the single selected page.
      if (selection_.focus.file) InsertPageBefore(selection_.focus);
      break;
    case kCmdInsertAfter:
      if (selection_.focus.file) InsertPageAfter(selection_.focus);
      break;
    case kCmdZoomFit: SetZoom(-1, 0, nullptr); break;
    case kCmdZoom100:
    case kCmdZoom200:
    case kCmdZoom400: {
      POINT p = {x, y};
      // x and y are where the menu was opened, so that point anchors the zoom and not the place of
      // the chosen entry.
      ScreenToClient(m_hWnd, &p);
      const POINT anchor = PointToAnchor(p);
      const WORD levels[3] = {100, 200, 400};
      SetZoom(-1, levels[command - kCmdZoom100], &anchor);
      break;
    }
    case kCmdSelectAll: selection_.OnKey('A', TRUE, FALSE); break;
    case kCmdSelectNone: selection_.OnKey('A', TRUE, TRUE); break;
    default: break;
  }
}

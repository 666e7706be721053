// List boxes and list views of the settings dialogs (8-bit build).
#include "common/listbox.h"

#include <commctrl.h>

#include <new>
#include <vector>

#include "common/arraytext.h"
#include "common/itemdata.h"
#include "common/msgbox.h"
#include "common/reports.h"

namespace {

bool IsMultiSelection(HWND list) {
  return (GetWindowLongA(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// CPtrArray holds pointers, so an index travels as a pointer value and comes back through
// PointerIndex; it must never be dereferenced.
void* IndexPointer(int index) { return reinterpret_cast<void*>(static_cast<INT_PTR>(index)); }
int PointerIndex(void* p) { return static_cast<int>(reinterpret_cast<INT_PTR>(p)); }

// Each kind of list box needs its own message: LB_SETCURSEL works on single-selection lists only,
// LB_SETSEL on multi-selection lists only.
void Select(HWND list, int index) {
  if (IsMultiSelection(list)) {
    SendMessageA(list, LB_SETSEL, TRUE, index);
  } else {
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}

// Turning drawing on again doesn't show what changed meanwhile, so the whole list is invalidated
// too.
void RedrawOn(HWND list) {
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

}  // namespace

int ListFindItemDataFrom(HWND list, int index, LPARAM value) {
  if (!list) return -1;
  // With five items and index 2 the order is 3, 4, 0, 1, 2; index -1 starts at item 0.
  return FindItemDataFrom(list, LB_GETCOUNT, LB_GETITEMDATA, index, value);
}

void ListBoxClearSelection(HWND list) {
  if (!list) return;
  if (IsMultiSelection(list)) {
    // An index of -1 addresses all items at once.
    SendMessageA(list, LB_SETSEL, FALSE, -1);
  } else {
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

void ListBoxSelectAll(HWND list, int no_redraw) {
  if (!list || !IsMultiSelection(list)) return;
  // The top item is remembered here and set again after selecting, so the user's scroll position
  // survives.
  LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
  if (no_redraw) SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_SETSEL, TRUE, -1);
  SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  if (no_redraw) RedrawOn(list);
}

int ListBox_GetAllItems(HWND list, CStringArray& items) {
  items.RemoveAll();
  if (!list) return 0;
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  try {
    std::vector<char> text;
    for (int i = 0; i < count; ++i) {
      LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
      // One more byte for the terminating zero; an error length counts as an empty text, which
      // keeps the array in step with the item indices.
      text.assign(static_cast<size_t>(length < 0 ? 0 : length) + 1, '\0');
      if (length > 0) SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      // A failed Add is turned into bad_alloc, so both ways of running out of memory end in the
      // one handler below.
      if (items.Add(text.data()) < 0) throw std::bad_alloc();
    }
  } catch (const std::bad_alloc&) {
    items.RemoveAll();
    ReportInternalText("ListBox_GetAllItems");
    return 0;
  }
  return items.GetSize();
}

int ListBox_GetSelectedItems(HWND list, CPtrArray& indices) {
  indices.RemoveAll();
  if (!list) return 0;
  try {
    if (IsMultiSelection(list)) {
      LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
      if (count <= 0) return 0;
      std::vector<int> selected(static_cast<size_t>(count));
      // The count becomes the number of indices really copied; on LB_ERR it is negative and the
      // loop adds nothing.
      count = SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected.data()));
      for (LRESULT i = 0; i < count; ++i) indices.Add(IndexPointer(selected[static_cast<size_t>(i)]));
      SortPtrArray(indices, -1);
    } else {
      LRESULT current = SendMessageA(list, LB_GETCURSEL, 0, 0);
      if (current >= 0) indices.Add(IndexPointer(static_cast<int>(current)));
    }
  } catch (const std::bad_alloc&) {
    indices.RemoveAll();
    ReportInternalText("ListBox_GetSelectedItems");
    return 0;
  }
  return indices.GetSize();
}

// Works in two passes: it first copies texts and data to the destination while the source keeps
// all its items, so the collected indices stay valid, and only then removes them from the source.
int ListBoxMoveItems(HWND source, HWND destination, int all) {
  if (!source || !destination) return 0;
  CPtrArray selected;
  int n = all ? static_cast<int>(SendMessageA(source, LB_GETCOUNT, 0, 0)) : ListBox_GetSelectedItems(source, selected);
  if (n <= 0) return 0;
  SendMessageA(source, WM_SETREDRAW, FALSE, 0);
  SendMessageA(destination, WM_SETREDRAW, FALSE, 0);
  std::vector<char> text;
  for (int i = 0; i < n; ++i) {
    WPARAM index = static_cast<WPARAM>(all ? i : PointerIndex(selected.GetAt(i)));
    LRESULT length = SendMessageA(source, LB_GETTEXTLEN, index, 0);
    text.assign(static_cast<size_t>(length < 0 ? 0 : length) + 1, '\0');
    if (length > 0) SendMessageA(source, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    LRESULT data = SendMessageA(source, LB_GETITEMDATA, index, 0);
    // The value now belongs to the destination's item. Clearing it here keeps a WM_DELETEITEM for
    // the source item from handing the owner the same value, which it might free.
    SendMessageA(source, LB_SETITEMDATA, index, 0);
    // A sorted destination puts the text anywhere, so the data must go to the returned index, not
    // to the end.
    LRESULT added = SendMessageA(destination, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.data()));
    if (added >= 0) SendMessageA(destination, LB_SETITEMDATA, static_cast<WPARAM>(added), data);
  }
  if (all) {
    SendMessageA(source, LB_RESETCONTENT, 0, 0);
    SetFocus(destination);
  } else {
    // Deleting runs from the highest index down, because each deletion shifts the later items:
    // with 1 and 3 selected, removing 1 first would put the wanted item 3 at 2. This relies on the
    // ascending order of the selection.
    for (int i = n - 1; i >= 0; --i) SendMessageA(source, LB_DELETESTRING, static_cast<WPARAM>(PointerIndex(selected.GetAt(i))), 0);
  }
  ListBoxClearSelection(source);
  if (!all) {
    // The item that moved up into the first gap is selected. If 1 and 3 of five items go, index 1
    // now holds the former item 2; if only the last one goes, its index equals the new count and
    // nothing is selected.
    int first = PointerIndex(selected.GetAt(0));
    if (first < static_cast<int>(SendMessageA(source, LB_GETCOUNT, 0, 0))) Select(source, first);
  }
  RedrawOn(source);
  ListBoxClearSelection(destination);
  SendMessageA(destination, LB_SETTOPINDEX, 0, 0);
  RedrawOn(destination);
  return n;
}

int ListCtrlGetSelectedItems(HWND list_view, CPtrArray& indices) {
  indices.RemoveAll();
  if (!list_view) return 0;
  int i = -1;
  // Starting from -1 includes row 0, and each found row is the start of the next search until -1
  // ends the loop.
  while ((i = static_cast<int>(SendMessageA(list_view, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0) {
    indices.Add(IndexPointer(i));
  }
  return static_cast<int>(SendMessageA(list_view, LVM_GETSELECTEDCOUNT, 0, 0));
}

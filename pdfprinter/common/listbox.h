// List boxes and list views of the settings dialogs: searching by item data, selections, reading
// every item, and moving items from one list box to another (8-bit build only). A null window is
// ignored.
#pragma once
#include <windows.h>

#include "classlib/classlib.h"
#include "classlib/collections.h"

// As ComboFindItemDataFrom: after `index` to the end, then from 0 up to and including `index`.
int ListFindItemDataFrom(HWND list, int index, LPARAM value);
// Multi-selection: deselects every item; single selection: selects none.
void ListBoxClearSelection(HWND list);
// Multi-selection lists only: selects every item, keeping the top item; drawing is off meanwhile
// when asked.
void ListBoxSelectAll(HWND list, int no_redraw);
// The texts of all items, in order; their number. On running out of memory an internal error is
// reported and the array is empty.
int ListBox_GetAllItems(HWND list, CStringArray& items);
// The indices of the selected items, ascending; their number. On running out of memory an
// internal error is reported and the array is empty.
int ListBox_GetSelectedItems(HWND list, CPtrArray& indices);
// Moves the selected items (or all) with their item data into the destination; their number.
int ListBoxMoveItems(HWND source, HWND destination, int all);
// The indices of the selected items of a list view in its order; the selected count.
int ListCtrlGetSelectedItems(HWND list_view, CPtrArray& indices);

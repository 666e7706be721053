// Combo-box helpers of the settings dialogs: selection, searching by item data, widths of the list (both builds).
#pragma once
#include <windows.h>

// 1 and the selected index, or 0 when nothing is selected (index left alone).
int ComboGetCurSel(HWND dialog, int id, int* index);
// Selects the index; 1.
int ComboSetCurSel(HWND dialog, int id, int index);
// Selects the item after `start` that equals `text` regardless of case; the selection result, or
// the negative search result when there is none.
int ComboSelectString(HWND combo, int start, const TCHAR* text);
// Index of the first item whose data is `value`, or -1.
int ComboFindItemData(HWND combo, LPARAM value);
// The same, searching after `index` to the end, then from 0 up to and including `index`.
int ComboFindItemDataFrom(HWND combo, int index, LPARAM value);
// The first index whose text is not less than `text` (the platform's locale comparison), or the
// item count. It reads each text through the selection, so the selection changes.
int ComboFindSortedPos(HWND combo, const TCHAR* text);
// Adds the resource library's texts first..last in order; selects `select` when it is 0 or more.
void ComboAddStringRange(HWND combo, UINT first, UINT last, int select);
// The widest item text in the combo box's font, in pixels; 0 for an empty list.
int GetComboMaxTextWidth(HWND combo);
// How much wider than the combo box its list must be to show the widest text (may be negative).
int GetComboExtraDropWidth(HWND combo);

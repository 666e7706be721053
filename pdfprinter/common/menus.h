// Context menus built from the resource library's strings, and where a pop-up menu opens (8-bit build).
#pragma once
#include <windows.h>

// Every function ignores a null menu.
void MenuAppendItem(HMENU menu, UINT command, const char* text);
// The resource library's string `string_id`, then a tab and `shortcut` when that is not empty.
void MenuAppendStringId(HMENU menu, UINT command, UINT string_id, const char* shortcut = nullptr);
// A separator, unless the menu is empty or already ends in one.
void MenuAppendSeparatorOnce(HMENU menu);
void MenuAppendPopup(HMENU menu, HMENU submenu, const char* text);
void MenuAppendPopup(HMENU menu, HMENU submenu, UINT string_id);
// Enables the item by command, or greys and disables it.
void MenuEnableItem(HMENU menu, UINT command, int enable);
// Item count x (height of the menu font + 5), in pixels.
int GetMenuHeight(HMENU menu);
// Where a pop-up menu opens below `window`; above it, with TPM_BOTTOMALIGN added to *flags, when it
// would run past the screen's bottom. Answers the point's y.
int PlacePopupBelow(HWND window, HMENU menu, POINT* point, UINT* flags);

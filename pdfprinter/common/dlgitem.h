// Single controls of the settings dialogs: enabling, showing, focus, place and the default button (both builds).
#pragma once
#include <windows.h>

void EnableDlgItem(HWND dialog, int id, int enable);
// 1 when the control exists and is enabled, else 0.
int IsDlgItemEnabled(HWND dialog, int id);
// The same for a dialog that may be missing (null): 0 then.
int IsDlgItemEnabledWnd(HWND dialog, int id);
// 0 without the control; shows or hides it, then enables it with `enable`, or with `show` when enable < 0.
int ShowDlgItem(HWND dialog, int id, int show, int enable);
// Shows (normal state) or hides the control; 1.
int ShowDlgItemFlag(HWND dialog, int id, int flag);
// Gives the control the focus, with its whole text selected when asked; 0.
int SetDlgItemFocus(HWND dialog, int id, int select_all);
// The control's rectangle in the dialog's client coordinates (all zero without the control).
void GetDlgItemRect(HWND dialog, int id, RECT* rect);
// Moves the default-button look and the dialog's default id from one button to another, without redrawing.
void SetDefaultButton(HWND dialog, int old_id, int new_id);
// One and a half dialog base units' height.
int GetDialogLineHeight();

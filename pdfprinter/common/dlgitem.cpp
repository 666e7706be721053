// Single controls of the settings dialogs: enabling, showing, focus, place and the default button (both builds).
#include "common/dlgitem.h"

// These helpers look their controls up by id with GetDlgItem on each call and keep no handles
// between calls. A missing control is skipped quietly. The return value does not always reveal
// that: ShowDlgItem answers 0 for it, while ShowDlgItemFlag answers 1 either way.
void EnableDlgItem(HWND dialog, int id, int enable) {
  HWND item = GetDlgItem(dialog, id);
  if (item) EnableWindow(item, enable != 0);
}

int IsDlgItemEnabled(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item && IsWindowEnabled(item) ? 1 : 0;
}

int IsDlgItemEnabledWnd(HWND dialog, int id) { return dialog ? IsDlgItemEnabled(dialog, id) : 0; }

int ShowDlgItem(HWND dialog, int id, int show, int enable) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  ShowWindow(item, show ? SW_SHOW : SW_HIDE);
  // With enable -1 the control follows show, so show 0 also disables it; show 0 with enable 1
  // hides it but leaves it enabled.
  EnableWindow(item, (enable < 0 ? show : enable) != 0);
  return 1;
}

int ShowDlgItemFlag(HWND dialog, int id, int flag) {
  HWND item = GetDlgItem(dialog, id);
  if (item) ShowWindow(item, flag ? SW_SHOWNORMAL : SW_HIDE);
  return 1;
}

int SetDlgItemFocus(HWND dialog, int id, int select_all) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  SetFocus(item);
  // An edit control cuts an end beyond its text to the text's length, so ten characters give the
  // selection 0 to 10.
  if (select_all) SendMessage(item, EM_SETSEL, 0, 32767);
  return 0;
}

void GetDlgItemRect(HWND dialog, int id, RECT* rect) {
  *rect = RECT{};
  HWND item = GetDlgItem(dialog, id);
  if (!item) return;
  GetWindowRect(item, rect);
  // The RECT is mapped as two points, its top-left and bottom-right corners, from screen to client
  // coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(rect), 2);
}

void SetDefaultButton(HWND dialog, int old_id, int new_id) {
  if (HWND old_button = GetDlgItem(dialog, old_id)) {
    // BS_PUSHBUTTON is 0, so clearing this bit turns a default push button into a plain one.
    SetWindowLong(old_button, GWL_STYLE, GetWindowLong(old_button, GWL_STYLE) & ~BS_DEFPUSHBUTTON);
  }
  SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(new_id), 0);
  if (HWND new_button = GetDlgItem(dialog, new_id)) {
    SetWindowLong(new_button, GWL_STYLE, GetWindowLong(new_button, GWL_STYLE) | BS_DEFPUSHBUTTON);
  }
}

int GetDialogLineHeight() { return LOWORD(GetDialogBaseUnits()) * 3 / 2; }

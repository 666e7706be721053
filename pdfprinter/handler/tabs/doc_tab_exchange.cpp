/*
 * Moves values between dialog controls and settings members, and offers small helpers for lists,
 * visibility and focus. The exchange functions work both ways: m_bSaveAndValidate set means
 * control to member, otherwise member to control. A missing control is skipped without an error
 * and leaves the member as it was, so one exchange list can serve a template that lacks some of
 * the controls.
 */
#include "handler/tabs/doc_tab_exchange.h"


namespace doc_tabs {

void ExchangeText(CDataExchange* dx, int id, std::string& value, int max_chars) {
  HWND control = GetDlgItem(dx->m_hDlg, id);
  if (!control) return;
  if (dx->m_bSaveAndValidate) {
    const int length = GetWindowTextLengthA(control);
    // One byte more than the length, for the terminator. The reported length may exceed the real
    // one, so the text is cut to what was copied.
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    const int got = GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    value = text;
  } else {
    // The limit holds for typing; a longer stored text set below is not cut.
    if (max_chars > 0) SendMessageA(control, EM_LIMITTEXT, static_cast<WPARAM>(max_chars), 0);
    SetWindowTextA(control, value.c_str());
  }
}

void ExchangeCheck(CDataExchange* dx, int id, DWORD& value) {
  HWND control = GetDlgItem(dx->m_hDlg, id);
  if (!control) return;
  if (dx->m_bSaveAndValidate) {
    value = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  } else {
    SendMessageA(control, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

void ExchangeListIndex(CDataExchange* dx, int id, int& value) {
  HWND control = GetDlgItem(dx->m_hDlg, id);
  if (!control) return;
  if (dx->m_bSaveAndValidate) {
    // CB_GETCURSEL gives -1 without a selection.
    value = static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0));
  } else {
    SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
  }
}

void ExchangeListIndex(CDataExchange* dx, int id, DWORD& value) {
  int index = static_cast<int>(value);
  ExchangeListIndex(dx, id, index);
  // A list without a selection keeps the stored choice.
  if (index >= 0) value = static_cast<DWORD>(index);
}

std::string LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return static_cast<const char*>(text);
}

void FillList(HWND list, const UINT* texts, int count) {
  if (!list) return;
  // This drops the selection too, so the caller has to set it again.
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(texts[i]).c_str()));
}

void ShowControl(HWND dialog, int id, bool shown, bool enabled) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
  EnableWindow(control, enabled ? TRUE : FALSE);
}

RECT ControlRect(HWND dialog, int id) {
  RECT r = {};
  HWND control = GetDlgItem(dialog, id);
  if (!control) return r;
  GetWindowRect(control, &r);
  // Two points, because the rectangle is passed as its two corners.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void FocusAndSelect(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  SetFocus(control);
  SendMessageA(control, EM_SETSEL, 0, -1);
}

}  // namespace doc_tabs

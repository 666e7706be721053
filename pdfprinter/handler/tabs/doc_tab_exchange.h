// The exchange of the Document info, Security and Links tabs between their controls and the
// settings objects they show, whose members are DWORDs, list indexes and std::string texts (the
// class library's exchange knows ints and its own strings).
#pragma once

#include <windows.h>

#include <string>

#include "classlib/dialog.h"

namespace doc_tabs {

// An edit's text; when filling, limited to max_chars characters (0: no limit).
void ExchangeText(CDataExchange* dx, int id, std::string& value, int max_chars = 0);
// A check box: 1 when checked.
void ExchangeCheck(CDataExchange* dx, int id, DWORD& value);
// The selected item of a drop-down list: -1 for none (a DWORD keeps its value then).
void ExchangeListIndex(CDataExchange* dx, int id, int& value);
void ExchangeListIndex(CDataExchange* dx, int id, DWORD& value);

// Fills a drop-down list with the resource library's texts, emptied first.
void FillList(HWND list, const UINT* texts, int count);
// The resource library's text.
std::string LoadText(UINT id);

// Shows (or hides) and enables (or disables) a control of the dialog.
void ShowControl(HWND dialog, int id, bool shown, bool enabled);
// The controls of the dialog from first to last in the dialog's order (both included); none when
// either is missing.
template <class F>
void ForControls(HWND dialog, int first, int last, F each) {
  HWND from = GetDlgItem(dialog, first), to = GetDlgItem(dialog, last);
  if (!from || !to) return;
  for (HWND child = from; child; child = GetWindow(child, GW_HWNDNEXT)) {
    each(child);
    if (child == to) break;
  }
}
// A control's rectangle in its dialog's client coordinates.
RECT ControlRect(HWND dialog, int id);
// Puts the focus on an edit of the dialog with all its text selected.
void FocusAndSelect(HWND dialog, int id);

}  // namespace doc_tabs

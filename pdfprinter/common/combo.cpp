// Combo-box helpers of the settings dialogs: selection, searching by item data, widths of the list (both builds).
#include "common/combo.h"

#include <vector>

#include "base/gdi.h"
#include "common/globals.h"
#include "common/itemdata.h"

int ComboGetCurSel(HWND dialog, int id, int* index) {
  LRESULT selected = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
  // CB_ERR is negative and means that nothing is selected.
  if (selected < 0) return 0;
  *index = static_cast<int>(selected);
  return 1;
}

int ComboSetCurSel(HWND dialog, int id, int index) {
  SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  return 1;
}

int ComboSelectString(HWND combo, int start, const TCHAR* text) {
  LRESULT found = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text));
  // Without a match the selection stays as it was.
  if (found < 0) return static_cast<int>(found);
  return static_cast<int>(SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0));
}

// Starting after -1 makes item 0 the first one examined.
int ComboFindItemData(HWND combo, LPARAM value) { return ComboFindItemDataFrom(combo, -1, value); }

int ComboFindItemDataFrom(HWND combo, int index, LPARAM value) {
  return FindItemDataFrom(combo, CB_GETCOUNT, CB_GETITEMDATA, index, value);
}

// The answer is an insertion place only if the list is already sorted. The selection ends on the
// item found, or on the last item when the text belongs at the end.
int ComboFindSortedPos(HWND combo, const TCHAR* text) {
  if (!combo) return 0;
  int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    TCHAR item[256];
    GetWindowText(combo, item, 256);
    // The window text is that of the item just selected, cut to 255 characters.
    if (lstrcmp(item, text) >= 0) return i;
  }
  // A failed count is negative and becomes place 0.
  return count < 0 ? 0 : count;
}

void ComboAddStringRange(HWND combo, UINT first, UINT last, int select) {
  if (!combo) return;
  // Text numbers are 16-bit: the walk ends there even when `last` lies beyond.
  for (UINT id = first; id <= last && id <= 0xFFFF; ++id) {
    TCHAR text[256];
    // A text that can't be loaded is added empty, so later items keep their distance from the
    // first.
    if (LoadString(CommonGlobals.ResourceModule, id, text, 256) <= 0) text[0] = 0;
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // The index counts from the top of the whole list, including items that were there before.
  if (select >= 0) SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

int GetComboMaxTextWidth(HWND combo) {
  int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  if (count <= 0) return 0;
  gdi::WindowDC window_dc(combo);
  const HDC dc = window_dc.get();
  if (!dc) return 0;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(combo, WM_GETFONT, 0, 0));
  // The text must be measured in the control's own font, not the one a fresh device context holds.
  gdi::Selection selected(dc, font);
  int widest = 0;
  std::vector<TCHAR> text;
  for (int i = 0; i < count; ++i) {
    LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0) continue;
    // The reported length leaves out the closing zero, hence one more.
    text.assign(static_cast<size_t>(length) + 1, 0);
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    SIZE size{};
    GetTextExtentPoint32(dc, text.data(), lstrlen(text.data()), &size);
    if (size.cx > widest) widest = size.cx;
  }
  return widest;
}

int GetComboExtraDropWidth(HWND combo) {
  RECT r{};
  GetWindowRect(combo, &r);
  int edge = GetSystemMetrics(SM_CXEDGE), scroll = GetSystemMetrics(SM_CXVSCROLL);
  // With an edge of 2, a scroll bar of 16, a widest text of 90 and a box of 60, the result is 2 +
  // 90 + 16 + 2 + 12 - 60 = 62.
  return edge + GetComboMaxTextWidth(combo) + scroll + edge + scroll * 3 / 4 - (r.right - r.left);
}

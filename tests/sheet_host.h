// Test helper: the common property-sheet interface's side of the printer's sheets. The pages it is
// handed become pages of a real (modeless) sheet; the result reported on apply is kept.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>

#include <vector>

#include "tests/window_shot.h"

namespace test {

struct SheetHost {
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<int> templates;  // the dialog template of each page, in order
  LPARAM result_page = 0;
  LPARAM result = 0;
};

inline LONG_PTR CALLBACK SheetHostCall(HANDLE sheet, UINT function, LPARAM first, LPARAM second) {
  auto* host = static_cast<SheetHost*>(sheet);
  if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
    const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(first);
    HPROPSHEETPAGE page = CreatePropertySheetPageW(record);
    if (page) host->pages.push_back(page);
    host->templates.push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(record->pszTemplate)));
    return reinterpret_cast<LONG_PTR>(page);
  }
  if (function == CPSFUNC_SET_RESULT) {
    host->result_page = first;
    host->result = second;
    return 1;
  }
  return 0;
}

// The host's pages shown in a modeless sheet; null when there are none or it could not be made.
inline HWND ShowSheet(SheetHost* host, const wchar_t* caption) {
  if (host->pages.empty()) return nullptr;
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_MODELESS;
  header.pszCaption = caption;
  header.nPages = static_cast<UINT>(host->pages.size());
  header.phpage = host->pages.data();
  return reinterpret_cast<HWND>(PropertySheetW(&header));
}

// The user's own paper filled into the custom paper dialog while it is open, then confirmed: set
// the name and size (millimetres) and a timer with this callback before clicking the button. The
// filled dialog is kept as a picture beside the results.
struct CustomPaperInput {
  const wchar_t* name;
  const wchar_t* width;
  const wchar_t* height;
};
inline CustomPaperInput g_custom_paper{};

inline void CALLBACK FillCustomPaperDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(L"#32770", L"Custom paper");
  if (!dialog || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, timer);
  SetDlgItemTextW(dialog, 73, g_custom_paper.name);
  SendDlgItemMessageW(dialog, 77, BM_CLICK, 0, 0);
  SetDlgItemTextW(dialog, 74, g_custom_paper.width);
  SetDlgItemTextW(dialog, 75, g_custom_paper.height);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  SaveWindowShot(dialog, "custom_paper_dialog.bmp");
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

}  // namespace test

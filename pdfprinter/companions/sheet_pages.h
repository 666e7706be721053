// What the pages of the printer's document and device sheets share: the context of one open
// sheet, which the pages edit, and the scheme every page of this library follows (its context
// kept with the window, the count of pages still to read their controls, the check when the page
// is left, the read when the sheet is applied, the help).
#pragma once

#include <windows.h>
#include <compstui.h>

#include <vector>

#include "common/devmode.h"
#include "companions/handler_binding.h"

inline constexpr int kMaxSheetPages = 16;

struct PropSheetContext {
  DWORD mode_flags = 0;
  DWORD page_count = 0;
  DriverDevMode settings;
  DEVMODEW* output = nullptr;
  // The caller's input as given: its private layout decides what is copied back.
  std::vector<BYTE> input_layout;
  wchar_t printer[260] = {};
  PROPSHEETUI_INFO info{};
  HANDLE pages[kMaxSheetPages] = {};
  HandlerBinding handler;
  int sheet_mode = -1;
};

// A page's own share of the scheme: filling its controls from the settings, and reading them into
// a settings block; `checking` is the read when the page is left (into a scratch copy). The read
// answers 0 when the page may be left, 1 when it must stay (it has shown why).
using FillPage = void (*)(HWND page, PropSheetContext* context);
using ReadPage = int (*)(HWND page, PropSheetContext* context, DriverDevMode* settings, bool checking);

// The scheme's messages; false for those it leaves to the page.
INT_PTR PageMessage(HWND page, UINT message, WPARAM wparam, LPARAM lparam, FillPage fill, ReadPage read);
PropSheetContext* ContextOf(HWND page);
// The extent of a control's caption in the control's own font.
SIZE CaptionExtent(HWND control);

INT_PTR CALLBACK SetupPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK MetricsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK BitmapsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// The down-sampling resolutions offered (dots per inch, ascending; 0xFFFF the own value): from the
// product's "DownSample" value of the user, else of the machine, else the built-in list. Fills up to
// kMaxDownSample values when a buffer is given; answers the number of values (filled or not).
inline constexpr int kMaxDownSample = 32;
inline constexpr WORD kDownSampleOwn = 0xFFFF;
int LoadDownSampleList(WORD* buffer);

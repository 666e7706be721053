// Fields of the settings dialogs: texts used as formats, numbers with decimals, radio groups,
// the icon previews beside option groups and the check of every field before a dialog closes.
// A null dialog is ignored, as a missing control is.
#pragma once
#include <windows.h>

#include "classlib/maps.h"
#ifndef UNICODE
#include "classlib/classlib.h"
#endif

// The control's own text (up to 255 characters) is the format of the arguments; the result, cut to
// 255 characters, becomes its text (FormatWindowText of the control).
void FormatDlgItemText(HWND dialog, int id, ...);
// The control's text as a number, all of it; 0 and *ok = 0 when it is none.
double GetDlgItemDouble(HWND dialog, int id, int* ok = nullptr);
// Sets the number with at most `precision` decimals, trailing zeros dropped (at most 31 characters).
void SetDlgItemDouble(HWND dialog, int id, double value, int precision);
// Checks `id` among the radio buttons first..last, and gives it the focus when asked.
void CheckRadioAndFocus(HWND dialog, int first, int last, int id, int focus);
// Icon 14, 15 or 16 in static 81 for the checked one of the radio buttons 82, 83 and 84; none
// when none is checked.
void UpdateIconPreview(HWND dialog);
// Icon 18 in static 214 when check box 213 is checked, else icon 19.
void UpdateIconFromCheck(HWND dialog);

// 1 when no field of the map is marked 0; else the first marked field (in the map's order) gets
// the focus with its text selected, the bad-field message is shown and the answer is 0.
int CheckDlgItemFlags(HWND dialog, const CMapIdToFlag& flags);

#ifndef UNICODE
// The control's text as the class library's (8-bit) text string.
CString GetDlgItemTextCS(HWND dialog, int id);
#endif

// Fields of the settings dialogs: texts used as formats, numbers with decimals, radio groups,
// icon previews and the check of every field before a dialog closes (both builds).
#include "common/dlgfields.h"

#include <cstdarg>
#include <vector>

#include "common/dlgitem.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "common/titles.h"
#include "common/wndplace.h"
#include "qfx_ids.h"

#ifndef UNICODE
#include "common/wndgeometry.h"
#endif

void FormatDlgItemText(HWND dialog, int id, ...) {
  HWND item = dialog ? GetDlgItem(dialog, id) : nullptr;
  if (!item) return;
  va_list args;
  va_start(args, id);
  FormatWindowTextV(item, args);
  va_end(args);
}

double GetDlgItemDouble(HWND dialog, int id, int* ok) {
  TCHAR text[80] = {};
  if (dialog) GetDlgItemText(dialog, id, text, 80);
  double value = 0;
  int parsed = ParseDouble(text, &value, 0);
  if (!parsed) value = 0;
  if (ok) *ok = parsed ? 1 : 0;
  return value;
}

void SetDlgItemDouble(HWND dialog, int id, double value, int precision) {
  if (!dialog) return;
  // Fixed notation of a large number with many decimals runs to hundreds of characters; the
  // buffer takes all of them before the text is cut to its size.
  if (precision < 0) precision = 0;
  std::vector<TCHAR> formatted(static_cast<size_t>(precision) + 400);
  FormatDoublePrec(value, precision, formatted.data());
  TCHAR text[32];
  TStrCopyBounded(text, 32, formatted.data());
  SetDlgItemText(dialog, id, text);
}

void CheckRadioAndFocus(HWND dialog, int first, int last, int id, int focus) {
  if (!dialog) return;
  CheckRadioButton(dialog, first, last, id);
  if (focus) {
    if (HWND button = GetDlgItem(dialog, id)) SetFocus(button);
  }
}

namespace {

void ShowResourceIcon(HWND dialog, int static_id, int icon) {
  HICON handle = icon ? LoadIcon(CommonGlobals.ResourceModule, MAKEINTRESOURCE(icon)) : nullptr;
  SendDlgItemMessage(dialog, static_id, STM_SETICON, reinterpret_cast<WPARAM>(handle), 0);
}

}  // namespace

void UpdateIconPreview(HWND dialog) {
  if (!dialog) return;
  static constexpr struct {
    int radio, icon;
  } kOptions[] = {{82, IDI_QF_14}, {83, IDI_QF_15}, {84, IDI_QF_16}};
  int icon = 0;
  for (const auto& option : kOptions) {
    if (IsDlgButtonChecked(dialog, option.radio) == BST_CHECKED) {
      icon = option.icon;
      break;
    }
  }
  ShowResourceIcon(dialog, 81, icon);
}

void UpdateIconFromCheck(HWND dialog) {
  if (!dialog) return;
  ShowResourceIcon(dialog, 214, IsDlgButtonChecked(dialog, 213) == BST_CHECKED ? IDI_QF_18 : IDI_QF_19);
}

int CheckDlgItemFlags(HWND dialog, const CMapIdToFlag& flags) {
  for (const auto& [id, flag] : flags) {
    if (flag != 0) continue;
    SetDlgItemFocus(dialog, static_cast<int>(id), 1);
    ReportNumbered(QfErrorCode::kNumbered, IDS_BAD_FIELD, {});
    return 0;
  }
  return 1;
}

#ifndef UNICODE
CString GetDlgItemTextCS(HWND dialog, int id) { return GetWndText(dialog ? GetDlgItem(dialog, id) : nullptr); }
#endif

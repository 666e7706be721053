// The check of a numeric field against the range of its up-down control (8-bit build).
#include "common/spinbuddy.h"

#include <commctrl.h>

#include <cstdio>

#include "common/globals.h"
#include "common/msgbox.h"
#include "common/strings.h"
#include "qfx_ids.h"

int ValidateSpinBuddy(HWND spin, int* value, int quiet) {
  HWND buddy = spin ? reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)) : nullptr;
  if (!buddy) return 0;
  int lower = 0, upper = 0;
  SendMessageA(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  BOOL is_integer = FALSE;
  int number = static_cast<int>(GetDlgItemInt(GetParent(buddy), GetDlgCtrlID(buddy), &is_integer, TRUE));
  if (is_integer) {
    if (value) *value = number;
    if (!IsWindowEnabled(spin) || lower > upper || (lower <= number && number <= upper)) return 1;
  }
  if (quiet) return 0;
  // The prompt's inserts are %1 and %2; the bounds show unsigned, as the prompt always showed them.
  char low[16], high[16];
  std::snprintf(low, sizeof low, "%u", static_cast<unsigned>(lower));
  std::snprintf(high, sizeof high, "%u", static_cast<unsigned>(upper));
  char prompt[256] = {};
  LoadStringA(CommonGlobals.ResourceModule, IDS_INTEGER_RANGE, prompt, sizeof prompt);
  tstring text = prompt;
  ReplaceFirst(text, "%1", low, 1);
  ReplaceFirst(text, "%2", high, 1);
  SetFocus(buddy);
  SendMessageA(buddy, EM_SETSEL, 0, -1);
  PackageMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
  return 0;
}

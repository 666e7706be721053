/*
 * Runs the modal dialog for a user's own paper size directly on the caller's PaperEntry, whose
 * pointer CustomPaperProc keeps in DWLP_USER. Opening the dialog and switching units already
 * change the entry, even if the user cancels, so callers pass a copy. The entry holds lengths in
 * micrometres, while the edits show them in the chosen unit. The shared list of the user's papers
 * is loaded again before each lookup or change, so that it works on what is stored now.
 */
#include "companions/custom_paper_dialog.h"

#include <cwchar>

#include "common/globals.h"
#include "common/msgbox.h"
#include "common/wndcenter.h"
#include "qfx_ids.h"

namespace {

// The two unit buttons must stay neighbours: CheckRadioButton clears the whole range from kInches
// to kMillimetres.
constexpr int kName = 73, kWidth = 74, kHeight = 75, kInches = 76, kMillimetres = 77;

// The length an edit shows, in micrometres of the unit (1 inch, 2 millimetre); whole micrometres.
DWORD ReadLength(HWND dialog, int control, int units) {
  wchar_t text[64] = {};
  GetDlgItemTextW(dialog, control, text, 64);
  const double value = std::wcstod(text, nullptr);
  // Written as a negation so that NaN is refused too, along with negative numbers and text that
  // wcstod reads as 0.
  if (!(value > 0)) return 0;
  // 8.5 inches give 8.5 * 25400 = 215900. The cap keeps the product within a DWORD, as converting
  // a larger double would be undefined; fractions are cut off.
  const double micrometres = value * (units == 1 ? 25400.0 : 1000.0);
  return micrometres >= 4e9 ? 4000000000u : static_cast<DWORD>(micrometres);
}

void ShowLengths(HWND dialog, const PaperEntry& entry) {
  wchar_t text[64] = {};
  entry.FormatWidth(text);
  SetDlgItemTextW(dialog, kWidth, text);
  entry.FormatHeight(text);
  SetDlgItemTextW(dialog, kHeight, text);
}

void UpdateDeleteButton(HWND dialog) {
  wchar_t name[kPaperNameSize] = {};
  GetDlgItemTextW(dialog, kName, name, kPaperNameSize);
  CustomPapers().Load(0);
  EnableWindow(GetDlgItem(dialog, kCustomPaperDeleted), CustomPapers().FindByName(name) != nullptr);
}

// A name of a standard paper is refused with its message; true when the name may be used.
bool NameIsFree(HWND dialog, const wchar_t* name) {
  if (!BuiltinPapers().FindByName(name)) return true;
  MsgBoxErrorId(IDS_PAPER_NAME_BUILTIN, name);
  SetFocus(GetDlgItem(dialog, kName));
  SendDlgItemMessageW(dialog, kName, EM_SETSEL, 0, -1);
  return false;
}

INT_PTR CALLBACK CustomPaperProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* entry = reinterpret_cast<PaperEntry*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      entry = reinterpret_cast<PaperEntry*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      // This test needs the id the entry came with, so it must stay ahead of the line that clears
      // it.
      if (entry->id < 256) {
        // A standard paper is the pattern of a new one of the user's, under a name of its own.
        wchar_t name[80] = {};
        LoadStringArgs(name, 80, IDS_PAPER_COPY_NAME, entry->name);
        lstrcpynW(entry->name, name, kPaperNameSize - 1);
      }
      entry->id = 0;
      // Same limit as the lstrcpynW calls with kPaperNameSize - 1, which count the terminator:
      // kPaperNameSize - 2 characters.
      SendDlgItemMessageW(dialog, kName, EM_LIMITTEXT, kPaperNameSize - 2, 0);
      SetDlgItemTextW(dialog, kName, entry->name);
      ShowLengths(dialog, *entry);
      CheckRadioButton(dialog, kInches, kMillimetres, entry->units == 1 ? kInches : kMillimetres);
      UpdateDeleteButton(dialog);
      RECT own{}, target{};
      GetWindowRect(dialog, &own);
      if (GetParent(dialog) && GetWindowRect(GetParent(dialog), &target)) CenterWindowInRect(dialog, own, target);
      SetFocus(GetDlgItem(dialog, kName));
      SendDlgItemMessageW(dialog, kName, EM_SETSEL, 0, -1);
      // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the
      // default control.
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == kName && HIWORD(wparam) == EN_CHANGE) {
        UpdateDeleteButton(dialog);
      } else if (id == kInches || id == kMillimetres) {
        const WORD units = id == kInches ? 1 : 2;
        if (units != entry->units) {
          // The edits still show the old unit, so they are read before `units` changes: 10 inches
          // become 254000 micrometres, which is 254 mm. A click on the unit already chosen does
          // nothing.
          entry->width = ReadLength(dialog, kWidth, entry->units);
          entry->height = ReadLength(dialog, kHeight, entry->units);
          entry->units = units;
          ShowLengths(dialog, *entry);
        }
      } else if (id == IDOK) {
        wchar_t name[kPaperNameSize] = {};
        GetDlgItemTextW(dialog, kName, name, kPaperNameSize - 1);
        // Returning without EndDialog keeps the dialog open for another name.
        if (!NameIsFree(dialog, name)) return TRUE;
        entry->units = IsDlgButtonChecked(dialog, kInches) == BST_CHECKED ? 1 : 2;
        lstrcpynW(entry->name, name, kPaperNameSize - 1);
        entry->width = ReadLength(dialog, kWidth, entry->units);
        entry->height = ReadLength(dialog, kHeight, entry->units);
        CustomPapers().Load(0);
        CustomPapers().AddOrUpdate(*entry);
        EndDialog(dialog, IDOK);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      } else if (id == kCustomPaperDeleted) {
        wchar_t name[kPaperNameSize] = {};
        GetDlgItemTextW(dialog, kName, name, kPaperNameSize - 1);
        if (!NameIsFree(dialog, name)) return TRUE;
        if (MsgBoxYesNoId(IDS_PAPER_DELETE_ASK, name) != IDYES) return TRUE;
        CustomPapers().Load(0);
        CustomPapers().Remove(name);
        // If the deleted paper is the one in the entry, ignoring case, the caller gets the default
        // standard paper instead. After deleting a different one the entry stays.
        if (lstrcmpiW(entry->name, name) == 0) *entry = *BuiltinPapers().GetDefault();
        EndDialog(dialog, kCustomPaperDeleted);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

// The template comes from the resource library, so InitCommonLibrary must have run before.
INT_PTR DoCustomPaperDialog(HWND owner, PaperEntry* entry) {
  return DialogBoxParamW(CommonGlobals.ResourceModule, MAKEINTRESOURCEW(31), owner, CustomPaperProc,
                         reinterpret_cast<LPARAM>(entry));
}

// The Setup page of the printer's document sheets: the paper (the user's own papers made in their
// dialog included), the orientation, and what happens when a job reaches the handler library: the
// conversion window or the automatic save, an automatic command after a delay, and the action
// after saving (open, mail, run a command).
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "common/devmode_store.h"
#include "common/dlgfields.h"
#include "common/dlgrange.h"
#include "common/filedialogs.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/packagehelp.h"
#include "common/papers.h"
#include "common/strconv.h"
#include "companions/custom_paper_dialog.h"
#include "companions/setup_page.h"
#include "companions/sheet_pages.h"
#include "qfx_ids.h"

namespace setup_page {

constexpr int kPaperList = 80, kPaperSize = 79, kPortrait = 82, kLandscape = 83, kCustomPaper = 87;
constexpr int kHidden1 = 86, kHidden2 = 88;
// The output group: its frame, the automatic save, the automatic command with its delay, the
// action after saving with the e-mail settings and the command.
constexpr int kOutputGroup = 3130, kAutoSave = 3129, kAutoCommand = 3124, kDelay = 3125, kDelaySpin = 3126,
              kDelayLabel = 3127;
constexpr int kActionGroup = 3191, kActionNone = 3192, kActionOpen = 3193, kActionMail = 3194,
              kActionExec = 3195, kMailSettings = 3209, kCommand = 3196, kBrowse = 71;
constexpr int kMaxDelay = 4096;

// The compatibility bit that keeps the output actions as they are.
constexpr DWORD kFixedActions = 0x80000000u;

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

bool Enabled(HWND page, int id) {
  HWND control = GetDlgItem(page, id);
  return control && IsWindowEnabled(control);
}

void SelectAllAndFocus(HWND page, int id) {
  SetFocus(GetDlgItem(page, id));
  SendDlgItemMessageW(page, id, EM_SETSEL, 0, -1);
}

void ShowPaperSize(HWND page) {
  const LRESULT item = SendDlgItemMessageW(page, kPaperList, CB_GETCURSEL, 0, 0);
  const PaperEntry* paper = nullptr;
  if (item != CB_ERR) {
    const WORD id = static_cast<WORD>(SendDlgItemMessageW(page, kPaperList, CB_GETITEMDATA, item, 0));
    paper = id < 256 ? BuiltinPapers().FindById(id) : CustomPapers().FindById(id);
  }
  wchar_t size[80] = {};
  if (paper) paper->FormatSize(size);
  SetDlgItemTextW(page, kPaperSize, size);
}

// Built-in papers, then the user's read afresh; each item's data is the paper's id.
void AddPapers(HWND list) {
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  CustomPapers().Load(0);
  for (CPaperList* papers : {static_cast<CPaperList*>(&BuiltinPapers()), static_cast<CPaperList*>(&CustomPapers())}) {
    for (int i = 0; i < papers->GetCount(); ++i) {
      const PaperEntry* paper = papers->GetAt(i);
      const LRESULT item = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper->name));
      if (item >= 0) SendMessageW(list, CB_SETITEMDATA, item, paper->id);
    }
  }
}

// Selects the first item the test accepts, else the package's default paper; shows its size.
template <typename Accept>
void SelectPaper(HWND page, Accept accept) {
  HWND list = GetDlgItem(page, kPaperList);
  LRESULT selected = CB_ERR;
  const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count && selected == CB_ERR; ++i)
    if (accept(list, i, static_cast<WORD>(SendMessageW(list, CB_GETITEMDATA, i, 0)))) selected = i;
  for (int i = 0; i < count && selected == CB_ERR; ++i)
    if (SendMessageW(list, CB_GETITEMDATA, i, 0) == static_cast<LRESULT>(CommonGlobals.DefaultPaper)) selected = i;
  SendMessageW(list, CB_SETCURSEL, selected, 0);
  ShowPaperSize(page);
}

// The current paper by its id, a user's paper by its form name.
void FillPapers(HWND page, const DriverDevMode& settings) {
  AddPapers(GetDlgItem(page, kPaperList));
  SelectPaper(page, [&settings](HWND, int, WORD id) {
    if (settings.dm.dmPaperSize < 256) return id == static_cast<WORD>(settings.dm.dmPaperSize);
    const PaperEntry* paper = id >= 256 ? CustomPapers().FindById(id) : nullptr;
    return paper && lstrcmpW(paper->name, settings.dm.dmFormName) == 0;
  });
}

// The custom paper dialog on a copy of the selected paper; the list then shows what it left.
void EditCustomPaper(HWND page) {
  HWND list = GetDlgItem(page, kPaperList);
  const LRESULT item = SendMessageW(list, CB_GETCURSEL, 0, 0);
  const WORD id = item == CB_ERR ? 0 : static_cast<WORD>(SendMessageW(list, CB_GETITEMDATA, item, 0));
  const PaperEntry* selected = id < 256 ? BuiltinPapers().FindById(id) : CustomPapers().FindById(id);
  PaperEntry entry = selected ? *selected : *BuiltinPapers().GetDefault();
  if (DoCustomPaperDialog(page, &entry) == IDCANCEL) return;
  AddPapers(list);
  SelectPaper(page, [&entry](HWND l, int i, WORD) {
    wchar_t text[kPaperNameSize] = {};
    if (SendMessageW(l, CB_GETLBTEXTLEN, i, 0) >= kPaperNameSize) return false;
    SendMessageW(l, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    return lstrcmpW(text, entry.name) == 0;
  });
  SetFocus(list);
}

// The delay's label fitted to its text, then the output group's frame fitted to what it holds:
// it ends two thirds of a scroll bar's width right of its rightmost visible control, and changes
// only for a clear difference, so that it does not twitch while the label changes.
void FitOutputGroup(HWND page) {
  HWND label = GetDlgItem(page, kDelayLabel);
  if (label) {
    const SIZE extent = CaptionExtent(label);
    RECT r{};
    GetWindowRect(label, &r);
    SetWindowPos(label, nullptr, 0, 0, extent.cx + 2, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  HWND frame = GetDlgItem(page, kOutputGroup);
  if (!frame) return;
  RECT inside{};
  if (GetDlgItemRangeRect(page, kAutoSave, kBrowse, &inside) < 0) return;
  RECT group{};
  GetWindowRect(frame, &group);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&group), 2);
  const int margin = GetSystemMetrics(SM_CXVSCROLL) * 2 / 3;
  const int wanted = inside.right + margin;
  if (group.right - wanted >= margin || wanted - group.right >= margin / 2)
    SetWindowPos(frame, nullptr, 0, 0, wanted - group.left, group.bottom - group.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void UpdateDelayLabel(HWND page) {
  BOOL ok = FALSE;
  const UINT minutes = GetDlgItemInt(page, kDelay, &ok, FALSE);
  wchar_t text[128] = {};
  LoadStringArgs(text, 128, ok && minutes == 1 ? IDS_DELAY_MINUTE : IDS_DELAY_MINUTES);
  SetDlgItemTextW(page, kDelayLabel, text);
}

// Which output controls can be changed: none under the compatibility bit; the output group not
// when the printer's fixed values set it; the delay only for an automatic command without the
// automatic save; the action only when something saves or runs the command.
void UpdateStates(HWND page, const PropSheetContext* context) {
  DriverDevMode fixed;
  LoadUserDriverDevMode(nullptr, context->printer, kLoadOnlyFound | kLoadOverrides, &fixed);
  if (CommonGlobals.Compatibility & kFixedActions) {
    EnableDlgItemRange(page, kOutputGroup, kDelayLabel, 0);
    EnableDlgItemRange(page, kActionGroup, kBrowse, 0);
    return;
  }
  if (fixed.priv.ValidFlags & kValidShowDlg) {
    EnableDlgItemRange(page, kOutputGroup, kDelayLabel, 0);
  } else {
    EnableDlgItemRange(page, kOutputGroup, kAutoSave, 1);
    if (Checked(page, kAutoSave)) {
      EnableDlgItemRange(page, kAutoCommand, kDelayLabel, 0);
    } else {
      EnableDlgItemRange(page, kAutoCommand, kAutoCommand, 1);
      EnableDlgItemRange(page, kDelay, kDelayLabel, Checked(page, kAutoCommand) ? 1 : 0);
    }
  }
  EnableDlgItemRange(page, kActionGroup, kBrowse, Checked(page, kAutoSave) || Checked(page, kAutoCommand) ? 1 : 0);
  const bool mail = Checked(page, kActionMail);
  ShowDlgItemRange(page, kMailSettings, kMailSettings, mail ? 1 : 0, mail && Enabled(page, kActionMail) ? 1 : 0);
  const bool exec = Checked(page, kActionExec);
  ShowDlgItemRange(page, kCommand, kBrowse, exec ? 1 : 0, exec && Enabled(page, kActionExec) ? 1 : 0);
  FitOutputGroup(page);
}

void FillSetupPage(HWND page, PropSheetContext* context) {
  const DriverDevMode& s = context->settings;
  FillPapers(page, s);
  CheckRadioButton(page, kPortrait, kLandscape, s.dm.dmOrientation == DMORIENT_PORTRAIT ? kPortrait : kLandscape);
  UpdateIconPreview(page);
  FormatDlgItemText(page, kOutputGroup, CommonGlobals.AppTitle);
  CheckDlgButton(page, kAutoSave, (s.priv.ShowDlg & 7) - 1 ? BST_CHECKED : BST_UNCHECKED);
  ShowDlgItemRange(page, kHidden1, kHidden1, 0, 0);
  ShowDlgItemRange(page, kHidden2, kHidden2, 0, 0);
  CheckDlgButton(page, kAutoCommand, (s.priv.ShowDlg & 8) ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageW(page, kDelaySpin, UDM_SETRANGE32, 1, kMaxDelay);
  SetDlgItemInt(page, kDelay, (s.priv.ShowDlg >> 4) + 1, FALSE);
  UpdateDelayLabel(page);
  const WORD action = s.priv.PdfAction <= kPdfActionExec ? s.priv.PdfAction : 0;
  CheckRadioButton(page, kActionNone, kActionExec, kActionNone + action);
  wchar_t command[sizeof s.priv.Exec + 1] = {};
  char exec[sizeof s.priv.Exec + 1] = {};
  std::memcpy(exec, s.priv.Exec, sizeof s.priv.Exec);
  AnsiToWide(command, sizeof s.priv.Exec + 1, exec, CP_ACP);
  SetDlgItemTextW(page, kCommand, command);
  UpdateStates(page, context);
  SetFocus(GetDlgItem(page, kPaperList));
}

int ReadSetupPage(HWND page, PropSheetContext*, DriverDevMode* settings, bool) {
  const LRESULT item = SendDlgItemMessageW(page, kPaperList, CB_GETCURSEL, 0, 0);
  if (item != CB_ERR) {
    const WORD id = static_cast<WORD>(SendDlgItemMessageW(page, kPaperList, CB_GETITEMDATA, item, 0));
    if (id < 256) {
      settings->dm.dmPaperSize = static_cast<short>(id);
      ResetCustomPaper(settings);
    } else if (const PaperEntry* paper = CustomPapers().FindById(id)) {
      settings->dm.dmPaperSize = static_cast<short>(id);
      settings->dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
      lstrcpynW(settings->dm.dmFormName, paper->name, CCHFORMNAME);
      // Micrometres to dots of the block's resolution, no larger than its fields hold.
      const int dpi = settings->priv.Resolution;
      auto dots = [dpi](DWORD micrometres) {
        const int n = MulDiv(static_cast<int>(std::min<DWORD>(micrometres, 0x7FFFFFFF)), dpi, 25400);
        return static_cast<short>(n < 0 || n > 0x7FFF ? 0x7FFF : n);
      };
      settings->dm.dmPaperWidth = dots(paper->width);
      settings->dm.dmPaperLength = dots(paper->height);
    }
  }
  settings->dm.dmOrientation = Checked(page, kPortrait) ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;

  wchar_t text[32] = {};
  GetDlgItemTextW(page, kDelay, text, 32);
  wchar_t* end = nullptr;
  const long typed = std::wcstol(text, &end, 10);
  long minutes = end != text ? typed : 0;
  if (minutes < 1 || minutes > kMaxDelay) {
    if (Enabled(page, kDelay)) {
      SelectAllAndFocus(page, kDelay);
      MsgBoxErrorNumbers(1, kMaxDelay);
      return 1;
    }
    minutes = 1;
  }
  settings->priv.ShowDlg = static_cast<WORD>(((minutes - 1) << 4) | (Checked(page, kAutoCommand) ? 8 : 0) |
                                             (Checked(page, kAutoSave) ? 2 : 1));
  settings->priv.PdfAction = Checked(page, kActionOpen)   ? kPdfActionOpen
                             : Checked(page, kActionMail) ? kPdfActionMail
                             : Checked(page, kActionExec) ? kPdfActionExec
                                                          : 0;
  wchar_t command[sizeof settings->priv.Exec] = {};
  GetDlgItemTextW(page, kCommand, command, sizeof settings->priv.Exec);
  char exec[sizeof settings->priv.Exec] = {};
  WideToAnsi(exec, sizeof exec, command, CP_ACP);
  exec[sizeof exec - 1] = 0;
  std::memcpy(settings->priv.Exec, exec, sizeof exec);
  settings->priv.ValidFlags |= kValidExec;
  return 0;
}

// The program the command runs, chosen in the file dialog; it starts where the present command's
// program lies, with that program preset, when they exist.
void BrowseForProgram(HWND page) {
  BrowseFileType types[2] = {};
  lstrcpynW(types[0].Extension, L"exe;bat;cmd;com;lnk;pif", 128);
  LoadStringArgs(types[0].Description, 128, IDS_PROGRAM_FILES);
  lstrcpynW(types[1].Extension, L"*", 128);
  LoadStringArgs(types[1].Description, 128, IDS_ALL_FILES);
  wchar_t command[MAX_PATH] = {}, program[MAX_PATH] = {}, folder[MAX_PATH] = {}, file[MAX_PATH] = {};
  GetDlgItemTextW(page, kCommand, command, MAX_PATH);
  CommandProgram(command, program);
  if (program[0]) {
    lstrcpynW(folder, program, MAX_PATH);
    if (wchar_t* slash = std::wcsrchr(folder, L'\\')) *slash = 0;
    const DWORD folder_kind = GetFileAttributesW(folder);
    if (folder_kind == INVALID_FILE_ATTRIBUTES || !(folder_kind & FILE_ATTRIBUTE_DIRECTORY)) folder[0] = 0;
    const DWORD file_kind = GetFileAttributesW(program);
    if (file_kind != INVALID_FILE_ATTRIBUTES && !(file_kind & FILE_ATTRIBUTE_DIRECTORY))
      lstrcpynW(file, program, MAX_PATH);
  }
  if (!GetOpenFileNameEx(page, nullptr, folder[0] ? folder : nullptr, types, 2, file)) return;
  wchar_t chosen[MAX_PATH + 8];
  swprintf(chosen, MAX_PATH + 8, L"\"%ls\" %%1", file);
  SetDlgItemTextW(page, kCommand, chosen);
  SelectAllAndFocus(page, kCommand);
}

bool SetupCommand(HWND page, int id, int notification) {
  PropSheetContext* context = ContextOf(page);
  if (!context) return false;
  switch (id) {
    case kPaperList:
      if (notification == CBN_SELCHANGE) ShowPaperSize(page);
      return true;
    case kPortrait:
    case kLandscape:
      UpdateIconPreview(page);
      return true;
    case kCustomPaper:
      EditCustomPaper(page);
      return true;
    case kBrowse:
      BrowseForProgram(page);
      return true;
    case kAutoCommand:
      UpdateStates(page, context);
      if (Checked(page, kAutoCommand)) SelectAllAndFocus(page, kDelay);
      return true;
    case kDelay:
      if (notification == EN_CHANGE) {
        UpdateDelayLabel(page);
        FitOutputGroup(page);
      }
      return true;
    case kAutoSave:
    case kActionNone:
    case kActionOpen:
    case kActionMail:
      UpdateStates(page, context);
      return true;
    case kActionExec:
      UpdateStates(page, context);
      SelectAllAndFocus(page, kCommand);
      return true;
    case kMailSettings:
      context->handler.EmailSettings(page, context->printer);
      return true;
    default:
      return false;
  }
}

}  // namespace setup_page

void CommandProgram(const wchar_t* command, wchar_t* program) {
  program[0] = 0;
  if (!command) return;
  const wchar_t* start = command;
  const wchar_t* end = nullptr;
  if (*start == L'"') {
    ++start;
    end = std::wcschr(start, L'"');
  } else {
    end = std::wcschr(start, L' ');
  }
  const size_t length = end ? static_cast<size_t>(end - start) : std::wcslen(start);
  if (length >= MAX_PATH) return;
  std::wmemcpy(program, start, length);
  program[length] = 0;
}

INT_PTR CALLBACK SetupPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && setup_page::SetupCommand(page, LOWORD(wparam), HIWORD(wparam))) return TRUE;
  return PageMessage(page, message, wparam, lparam, setup_page::FillSetupPage, setup_page::ReadSetupPage);
}

/*
 * Lets the user pick a printer, copies and collation, and keeps these choices in members that stay
 * readable after the window is gone. Opening goes from the registry to the members, from there to
 * the controls, and back once the printer list has settled which printer is really selected. While
 * the dialog is open, the handlers read the controls without messages, and only OK checks the
 * copies aloud. Both ways of closing go through SaveSettings, which writes the destination under
 * the source printer's key and the rest under the key of the pair. The number of copies is not
 * stored, so each new dialog starts with 1.
 */
#include "handler/printing/print_pages_dlg.h"

#include <commctrl.h>

#include <cstring>

#include "common/combo.h"
#include "common/dlgrange.h"
#include "common/enumprinters.h"
#include "common/globals.h"
#include "common/packageprinters.h"
#include "common/printer.h"
#include "common/registry.h"
#include "common/spinbuddy.h"
#include "qfx_ids.h"

namespace {

constexpr int kMaxCopies = 9999;
constexpr int kNameChars = 260;

std::string WindowText(HWND window) {
  // The zeroed buffer makes a null window read as an empty name.
  char text[kNameChars + 1] = {};
  if (window) ::GetWindowTextA(window, text, sizeof text);
  return text;
}

std::vector<BYTE> CopyDevMode(const DEVMODE* dm) {
  if (!dm) return {};
  const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
  // The driver's private data lies directly behind the public structure, so the length is the sum
  // of both sizes; copying sizeof(DEVMODE) would cut off the driver's own settings.
  return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
}

}  // namespace

CLASSLIB_BEGIN_MESSAGE_MAP(CPrintPagesDialog, CDialog)
  OnCommand(IDC_QF_PRINT_COPIES, &CPrintPagesDialog::HandleCopiesChange, EN_CHANGE),
  OnCommand(IDC_QF_PRINT_COLLATE, &CPrintPagesDialog::HandleCollate, BN_CLICKED),
  OnCommand(IDC_QF_PRINT_PROPERTIES, &CPrintPagesDialog::HandleProperties, BN_CLICKED),
  OnCommand(IDC_QF_PRINT_PRINTER, &CPrintPagesDialog::HandlePrinterChange, CBN_SELCHANGE),
CLASSLIB_END_MESSAGE_MAP()

CPrintPagesDialog::CPrintPagesDialog(HWND parent, const char* source_printer)
    : CDialog(IDD_QF_PRINT_PAGES, parent), source_(source_printer ? source_printer : "") {}

CPrintPagesDialog::~CPrintPagesDialog() {
}

void CPrintPagesDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, IDC_QF_PRINT_COLLATE, collate_);
  if (!dx->m_bSaveAndValidate) {
    ::SetDlgItemInt(m_hWnd, IDC_QF_PRINT_COPIES, static_cast<UINT>(copies_), FALSE);
  } else {
    // The spin button's range decides; outside it the user is told and the dialog stays.
    int copies = copies_;
    // The last argument 0 lets the check tell the user, while ReadControlsQuietly passes 1. On
    // failure the copies and the destination keep their old values, though the collate box has
    // already been read.
    if (!ValidateSpinBuddy(GetDlgItem(IDC_QF_PRINT_SPIN), &copies, 0)) {
      dx->Fail(IDC_QF_PRINT_COPIES);
      return;
    }
    copies_ = copies;
    destination_ = WindowText(GetDlgItem(IDC_QF_PRINT_PRINTER));
  }
}

void CPrintPagesDialog::ReadControlsQuietly() {
  if (!m_hWnd) return;
  collate_ = ::IsDlgButtonChecked(m_hWnd, IDC_QF_PRINT_COLLATE) == BST_CHECKED ? 1 : 0;
  int copies = 0;
  // Text such as an empty box or 10000 leaves the last valid number in place, which matters
  // because this runs at every keystroke.
  if (ValidateSpinBuddy(GetDlgItem(IDC_QF_PRINT_SPIN), &copies, 1)) copies_ = copies;
  destination_ = WindowText(GetDlgItem(IDC_QF_PRINT_PRINTER));
}

void CPrintPagesDialog::LoadPairSettings() {
  CPrinterAppKey pair(source_.c_str(), destination_.c_str(), 0);
  // A pair never saved before starts with collation on and, having no DEVMODE, with an empty copy.
  collate_ = static_cast<int>(pair.GetDword("Collate", 1));
  devmode_ = CopyDevMode(pair.GetDevmode());
}

void CPrintPagesDialog::LoadSettings() {
  CPrinterKey key(source_.c_str(), 0);
  const char* name = key.GetStringPtr("PrinterName");
  destination_ = name ? name : "";
  LoadPairSettings();
  if (m_hWnd) UpdateData(FALSE);
}

void CPrintPagesDialog::SaveSettings() {
  // While the window exists the controls decide, so Cancel saves what is shown too. Copies out of
  // range do not hinder the saving.
  if (m_hWnd) ReadControlsQuietly();
  CPrinterKey key(source_.c_str(), 1);
  key.SetString("PrinterName", destination_.c_str());
  CPrinterAppKey pair(source_.c_str(), destination_.c_str(), 1);
  pair.SetDword("Collate", static_cast<DWORD>(collate_));
  // An empty copy is passed as null, which deletes the pair's stored DEVMODE instead of leaving an
  // outdated one behind.
  pair.SetDevmode(devmode_.empty() ? nullptr : reinterpret_cast<const DEVMODE*>(devmode_.data()));
}

void CPrintPagesDialog::FillPrinters() {
  HWND combo = GetDlgItem(IDC_QF_PRINT_PRINTER);
  CEnumPrinters all(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr);
  all.Enumerate();
  // The loop below visits selected entries only, so everything is selected first.
  all.SelectAll();
  // The package's own printers make PDF files: printing pages on them is not this dialog's work.
  CPackagePrinters own;
  own.EnumerateByDriverFile();
  for (const CEnumPrinters::Entry* e = all.FirstSelected(); e; e = all.NextSelected()) {
    if (own.FindSelected(e->printer.c_str()) >= 0) continue;
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->printer.c_str()));
  }
}

void CPrintPagesDialog::SelectPrinter() {
  HWND combo = GetDlgItem(IDC_QF_PRINT_PRINTER);
  auto select = [combo](const std::string& name) {
    if (name.empty()) return false;
    // The search starts at the top of the list and wants the whole name, so a printer whose name
    // merely begins the same is not taken.
    const LRESULT at = ::SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
    if (at == CB_ERR) return false;
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    return true;
  };
  if (select(destination_)) return;
  char device[kNameChars] = {};
  GetProfileStringA("windows", "device", "", device, sizeof device);
  // The entry has the form name,driver,port, so "Office,winspool,FILE:" is cut to "Office". If
  // this printer is not listed either, the first entry is selected.
  if (char* comma = std::strchr(device, ',')) *comma = 0;
  if (select(device)) return;
  ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

void CPrintPagesDialog::Widen() {
  HWND combo = GetDlgItem(IDC_QF_PRINT_PRINTER);
  // The drop width tells how much room the longest names lack; dialog and combo box both grow by
  // that amount.
  const int extra = GetComboExtraDropWidth(combo);
  if (extra <= 0) return;
  RECT window = {};
  ::GetWindowRect(m_hWnd, &window);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left + extra, window.bottom - window.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT box = {};
  ::GetWindowRect(combo, &box);
  ::SetWindowPos(combo, nullptr, 0, 0, box.right - box.left + extra, box.bottom - box.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The button moves by the full amount to keep its distance from the combo box. The items below
  // are centred, which needs the dialog's new width and so has to follow the resizing.
  OffsetDlgItemRange(m_hWnd, IDC_QF_PRINT_PROPERTIES, IDC_QF_PRINT_PROPERTIES, extra, 0);
  for (int id : {IDC_QF_PRINT_COPIES_GROUP, IDOK, IDCANCEL}) CenterDlgItemRangeH(m_hWnd, id, id, 0);
}

void CPrintPagesDialog::ShowCollatePicture() {
  const bool on = ::IsDlgButtonChecked(m_hWnd, IDC_QF_PRINT_COLLATE) == BST_CHECKED;
  HMODULE resources = CommonGlobals.ResourceModule ? CommonGlobals.ResourceModule : classlib::GetResourceHandle();
  HICON icon = static_cast<HICON>(LoadImageA(resources, MAKEINTRESOURCEA(on ? IDI_QF_18 : IDI_QF_19), IMAGE_ICON, 0, 0,
                                             LR_DEFAULTSIZE));
  ::SendDlgItemMessageA(m_hWnd, IDC_QF_PRINT_COLLATE_PICTURE, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  // The old icon is given up only after the control has received the new one, so the control never
  // holds a destroyed icon.
  collate_icon_.reset(icon);
}

void CPrintPagesDialog::EnableCollate() {
  // A single copy leaves nothing to collate, so both the box and its picture are grey until copies
  // reach 2.
  EnableDlgItemRange(m_hWnd, IDC_QF_PRINT_COLLATE, IDC_QF_PRINT_COLLATE_PICTURE, copies_ > 1);
}

void CPrintPagesDialog::CancelBecomesClose() {
  char text[80] = {};
  HMODULE resources = CommonGlobals.ResourceModule ? CommonGlobals.ResourceModule : classlib::GetResourceHandle();
  // Cancel saves as well, so after a change the button must not promise to undo it. If the text
  // cannot be loaded the old caption stays.
  if (LoadStringA(resources, IDS_CLOSE_BUTTON, text, sizeof text) > 0) ::SetDlgItemTextA(m_hWnd, IDCANCEL, text);
}

BOOL CPrintPagesDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadSettings();
  FillPrinters();
  SelectPrinter();
  // Selecting by message sends no CBN_SELCHANGE, so the name is read here. It can differ from the
  // remembered one when that printer is gone, and the settings are then loaded again for the new
  // pair.
  destination_ = WindowText(GetDlgItem(IDC_QF_PRINT_PRINTER));
  LoadPairSettings();
  UpdateData(FALSE);
  Widen();
  ::SendDlgItemMessageA(m_hWnd, IDC_QF_PRINT_SPIN, UDM_SETRANGE32, 1, kMaxCopies);
  ShowCollatePicture();
  EnableCollate();
  initialised_ = 1;
  return TRUE;
}

void CPrintPagesDialog::OnOK() {
  // With invalid copies nothing is saved and the dialog stays open.
  if (!UpdateData(TRUE)) return;
  SaveSettings();
  EndDialog(IDOK);
}

void CPrintPagesDialog::OnCancel() {
  SaveSettings();
  EndDialog(IDCANCEL);
}

bool CPrintPagesDialog::HandleCopiesChange(Message& m) {
  m.result = 0;
  // Filling the copies box during start-up sends this notification too. Reading the controls then,
  // with the printer list still empty, would wipe out the remembered destination before
  // SelectPrinter looks for it.
  if (!initialised_) return true;
  ReadControlsQuietly();
  EnableCollate();
  return true;
}

bool CPrintPagesDialog::HandleCollate(Message& m) {
  m.result = 0;
  // The member is not updated here; the box is read again when the settings are saved.
  ShowCollatePicture();
  CancelBecomesClose();
  return true;
}

bool CPrintPagesDialog::HandleProperties(Message& m) {
  m.result = 0;
  ReadControlsQuietly();
  {
    CPrinter printer(destination_.c_str(), 0,
                     devmode_.empty() ? nullptr : reinterpret_cast<const DEVMODE*>(devmode_.data()), nullptr);
    if (printer.GetDC() && printer.GetDevMode()) {
      if (const DEVMODE* edited = printer.EditDocumentProperties(m_hWnd, nullptr)) {
        // Copied while the CPrinter still exists. When no edited DEVMODE comes back, the earlier
        // one is kept and the caption does not change.
        devmode_ = CopyDevMode(edited);
        CancelBecomesClose();
      }
    }
  }
  ::SendMessageA(m_hWnd, DM_SETDEFID, IDOK, 0);
  return true;
}

bool CPrintPagesDialog::HandlePrinterChange(Message& m) {
  m.result = 0;
  const std::string before = destination_;
  ReadControlsQuietly();
  // Choosing the same printer again keeps its DEVMODE. For another one the copy stays empty,
  // meaning that printer's defaults, and a DEVMODE stored for the new pair is not loaded.
  if (destination_ != before) {
    // A DEVMODE belongs to the printer it was edited for.
    devmode_.clear();
    CancelBecomesClose();
  }
  return true;
}

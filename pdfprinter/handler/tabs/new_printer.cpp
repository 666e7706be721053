/*
 * Creates a printer from the one the sheet shows and carries over its registry settings.
 * OnCopySettings hands the source name to the dialog, which proposes a new name, and OnOK adds the
 * printer before any settings are copied, so a failed add copies nothing. After OK the sheet
 * switches to the new name. m_source has to be set before DoModal, since OnInitDialog and OnOK
 * both read it.
 */
#include "handler/tabs/new_printer.h"

#include <winspool.h>

#include <cstring>
#include <vector>

#include "common/cursor.h"
#include "common/dlgitem.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/packageprinters.h"
#include "common/spooler_queries.h"
#include "common/registry.h"
#include "common/strings.h"
#include "common/titles.h"
#include "common/wndplace.h"
#include "handler/pdf_propsheet.h"
#include "handler/security_settings.h"
#include "qfx_ids.h"

CLASSLIB_IMPLEMENT_RUNTIME(CCopyPrinterSettingsDlg, CDialog)

CLASSLIB_BEGIN_MESSAGE_MAP(CCopyPrinterSettingsDlg, CDialog)
CLASSLIB_END_MESSAGE_MAP()

namespace {

constexpr int kHighestNumber = 16;

std::string Text(UINT id, const char* a, const char* b = "") {
  char buffer[512] = {};
  LoadStringArgs(buffer, sizeof buffer, id, a, b);
  return buffer;
}

// The source printer's key in the hive into the new printer's key there, without the passwords.
void CopyPrinterKey(HKEY root, const char* source, const char* target) {
  char from_path[MAX_PATH], to_path[MAX_PATH];
  GetPrinterKeyPath(source, from_path);
  GetPrinterKeyPath(target, to_path);
  CRegistryKey from, to;
  // A source without a key in this hive, or a target key that can't be created, ends the copy
  // without a message; the other hive is still tried.
  if (!from.Open(KEY_READ, root, from_path) || !to.Create(root, to_path)) return;
  to.CopyFrom(from, 1);
  // The list ends with a null pointer. It runs after CopyFrom, which would otherwise bring the
  // values back.
  for (const char* const* name = kSecurityPasswordValues; *name; ++name) to.DeleteValue(*name);
}

}  // namespace

CCopyPrinterSettingsDlg::CCopyPrinterSettingsDlg(HWND parent) : CDialog(IDD_QF_NEW_PRINTER, parent) {}
CCopyPrinterSettingsDlg::~CCopyPrinterSettingsDlg() = default;

// Tries the source's own name, then the package's printer name, then that name numbered from 2 to
// 16. A null source counts as empty.
std::string CCopyPrinterSettingsDlg::ProposeName(const char* source) {
  std::string proposal = source ? source : "";
  if (proposal.size() > 2 && proposal[0] == '\\' && proposal[1] == '\\') proposal = GetUncRest(proposal.c_str());
  if (proposal.empty()) proposal = CommonGlobals.PrinterName;
  if (!PrinterExists(proposal.c_str())) return proposal;
  if (!PrinterExists(CommonGlobals.PrinterName)) return CommonGlobals.PrinterName;
  for (int n = 2; n <= kHighestNumber; ++n) {
    const std::string numbered = Text(IDS_PRINTER_NUMBERED, CommonGlobals.PrinterName, std::to_string(n).c_str());
    if (!PrinterExists(numbered.c_str())) return numbered;
  }
  // With every number taken the result is a name that exists, so callers can't rely on it being
  // free.
  return proposal;
}

void CCopyPrinterSettingsDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_QF_NEW_PRINTER_NAME, m_name, kMaxNameChars);
}

BOOL CCopyPrinterSettingsDlg::OnInitDialog() {
  FormatWindowText(m_hWnd, CommonGlobals.AppTitle);
  FormatWindowText(GetDlgItem(IDC_QF_NEW_PRINTER_TEXT), CommonGlobals.AppTitle);
  // Set before the base call, whose first data exchange puts m_name into the edit field.
  m_name = ProposeName(m_source.c_str()).c_str();
  ::SendDlgItemMessageA(m_hWnd, IDC_QF_NEW_PRINTER_NAME, EM_LIMITTEXT, kMaxNameChars, 0);
  CDialog::OnInitDialog();
  SetDlgItemFocus(m_hWnd, IDC_QF_NEW_PRINTER_NAME, 1);
  // FALSE tells Windows that the focus is already set; TRUE would move it to the default control.
  return FALSE;
}

void CCopyPrinterSettingsDlg::OnOK() {
  CWaitCursor wait;
  CMapHandleToFlag saved;
  EnableChildWindowsSaved(m_hWnd, 0, &saved);
  // UpdateData comes first so that m_name holds the typed name. On failure the dialog stays open
  // for another try.
  if (!UpdateData(TRUE) || !AddPackagePrinter(m_name.c_str(), CommonGlobals.PortName)) {
    RestoreChildWindowsEnabled(saved);
    SetDlgItemFocus(m_hWnd, IDC_QF_NEW_PRINTER_NAME, 1);
    return;
  }
  CopyPrinterKey(HKEY_CURRENT_USER, m_source.c_str(), m_name.c_str());
  CopyPrinterKey(HKEY_LOCAL_MACHINE, m_source.c_str(), m_name.c_str());
  char server[MAX_PATH] = {};
  if (GetServerPrinterName(m_source.c_str(), server, MAX_PATH)) {
    CPrinterKey key(m_name.c_str(), 1, HKEY_LOCAL_MACHINE);
    key.SetString("ServerPrinter", server);
  }
  DWORD_PTR answer = 0;
  const char* section = CommonGlobals.OsVersionGlobals.Kind9x ? nullptr : "Windows";
  // The timeout of 1000 ms keeps a hung window from blocking the broadcast for good.
  SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(section), SMTO_NORMAL, 1000, &answer);
  RestoreChildWindowsEnabled(saved);
  EndDialog(IDOK);
  MsgBoxInfoId(IDS_PRINTER_ADDED, m_name.c_str());
}

// The window's button for a new printer: after OK the window shows the new printer, whose
// settings are to be published.
int CPdfPropSheet::OnCopySettings() {
  CCopyPrinterSettingsDlg dialog(m_hWnd);
  dialog.m_source = GetPrinter();
  if (dialog.DoModal() != IDOK || dialog.m_name.IsEmpty()) return 0;
  printer_ = dialog.m_name.c_str();
  SetPrinter(printer_.c_str());
  PublishPrinterSettings(printer_.c_str());
  return 1;
}

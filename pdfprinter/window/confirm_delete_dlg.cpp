/*
 * Carries the radio pair's choice to and from m_nChoice whenever the base class exchanges the
 * dialog's data.
 */
#include "window/confirm_delete_dlg.h"

#include "qfx_ids.h"

CConfirmDeleteDlg::CConfirmDeleteDlg(HWND parent) : CDialog(IDD_QF_CONFIRM_DELETE, parent) {}

CConfirmDeleteDlg::~CConfirmDeleteDlg() = default;

void CConfirmDeleteDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Radio(dx, IDC_QF_DELETE_ONLY_ITEM, m_nChoice);
}

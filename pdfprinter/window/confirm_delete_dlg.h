// The question whether a bookmark's children are deleted with it: a pair of radio buttons, choice
// 0 (the first, only this one) or 1 (the second, with its children).
#pragma once

#include "classlib/dialog.h"

class CConfirmDeleteDlg : public CDialog {
 public:
  explicit CConfirmDeleteDlg(HWND parent = nullptr);
  ~CConfirmDeleteDlg() override;

  // Set before the dialog runs, read after OK.
  int m_nChoice = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

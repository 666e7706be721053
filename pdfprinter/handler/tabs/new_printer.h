// A new printer of the package with a copy of the settings of the current one: the dialog asks
// for the name (proposing a free one), adds the printer on the package's driver and port, and
// copies the current printer's registry settings (user and machine) and its print server. The
// stored passwords are not copied: a new printer starts without them.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/dialog.h"
#include "common/enabledstate.h"

class CCopyPrinterSettingsDlg : public CDialog {
  CLASSLIB_DECLARE_RUNTIME(CCopyPrinterSettingsDlg)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  static constexpr int kMaxNameChars = 32;

  explicit CCopyPrinterSettingsDlg(HWND parent);
  ~CCopyPrinterSettingsDlg() override;

  CString m_source;  // set by the caller before the dialog runs
  CString m_name;    // the new printer after OK

  // The name the dialog proposes for a copy of the source printer.
  static std::string ProposeName(const char* source);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
};

// The folders dialog: the jobs folder, the folder of automatically saved PDFs and the data folder.
// In the normal mode it edits the folders of one printer, or of all the package's printers at
// once, and stores only what differs from the defaults (opening it already drops stored values
// that equal them); every folder stored is first created, and a folder that cannot be made is
// not stored. In the client mode it edits the three client folders, texts stored for the user as
// typed.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/dialog.h"
#include "window/dialog_tooltips.h"

class CFoldersDlg : public CDialog {
  CLASSLIB_DECLARE_RUNTIME(CFoldersDlg)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CFoldersDlg(HWND parent, const char* printer, int client_mode);
  ~CFoldersDlg() override;

  // The three folders into the members (normal mode: the effective ones, after the stored values
  // equal to the defaults were dropped); the controls get them when they exist.
  void LoadFolders();

  CString m_jobs;
  CString m_autosave;
  CString m_data;
  int m_all_printers = 1;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const override;
  bool HandleOkCommand(Message& m);
  bool HandleBrowse(Message& m);
  bool HandleDefaults(Message& m);
  bool HandleNeedText(Message& m);

 private:
  void ApplyPolicyLocks();
  CDialogToolTips tool_tips_;
  std::string printer_;
  int client_mode_;
  std::string autosave_at_opening_;
  std::string default_jobs_, default_autosave_, default_data_;
};

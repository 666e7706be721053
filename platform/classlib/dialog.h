// Dialogs from the templates of the resource library (classlib::GetResourceHandle), modal with a
// message loop of their own (so that the objects of their windows pre-translate what they
// receive, tool tips included) or modeless, and the exchange of values between a dialog's
// controls and its members.
#pragma once

#include "classlib/window.h"

// One exchange between a dialog's controls and its members: saving reads the controls (and may
// fail, which keeps the dialog open with the focus on the failing control), loading fills them.
class CDataExchange {
 public:
  CDataExchange(HWND dialog, BOOL save) : m_hDlg(dialog), m_bSaveAndValidate(save) {}
  HWND m_hDlg;
  BOOL m_bSaveAndValidate;
  BOOL m_bFailed = FALSE;
  // Marks the exchange failed and puts the focus on the control.
  void Fail(int id);
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value, int max_chars = 0);
// A whole number; saving fails on a text that is not one.
void DDX_Text(CDataExchange* dx, int id, int& value);
// A check box: 0, 1 or 2 (indeterminate).
void DDX_Check(CDataExchange* dx, int id, int& value);
// A group of radio buttons starting at the control id: the index of the checked one, -1 none.
void DDX_Radio(CDataExchange* dx, int id, int& value);

// Centres a top-level window on its owner's window rectangle, or on the work area of its screen
// when it has no owner or the owner is hidden or minimised; it stays within that work area.
void CenterOnOwner(HWND window);

// The template of a dialog in a module, null when it has none.
const DLGTEMPLATE* FindDialogTemplate(HMODULE module, UINT id);

class CDialog : public CWnd {
  CLASSLIB_DECLARE_RUNTIME(CDialog)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  explicit CDialog(UINT template_id = 0, HWND parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally (the owner disabled meanwhile); the EndDialog result, -1 when the
  // template is missing or the window cannot be made. When it ends, the owner is enabled before
  // the dialog goes, so that the owner, not another program's window, becomes active again.
  virtual INT_PTR DoModal();
  // A modeless dialog; visible when its template says so.
  BOOL Create(UINT template_id, HWND parent);
  // Ends a modal dialog with the result; a modeless one is destroyed.
  void EndDialog(int result);

  // After the system's initialisation: fills the controls (UpdateData(FALSE)); TRUE lets the
  // system put the focus on the first control. A top-level dialog that did not place itself here
  // is then centred on its owner.
  virtual BOOL OnInitDialog();
  // OK reads the controls and ends the dialog when that worked; Cancel ends it.
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* dx);
  BOOL UpdateData(BOOL save = TRUE);
  // A top-level dialog takes its keyboard messages (Tab, Enter, Esc, mnemonics).
  BOOL PreTranslateMessage(MSG* msg) override;

  UINT m_nIDTemplate;
  HWND m_hParent;

  // The dialog procedure of every dialog and page the objects make; WM_INITDIALOG reaches
  // OnInitDialog through it.
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  bool HandleOk(Message& m);
  bool HandleCancel(Message& m);
  // Answers of handled messages go where the dialog manager looks for them too.
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  int in_modal_loop_ = 0;

 private:
  // Enables the owner again (when this dialog disabled it), then hides the dialog and gives the
  // activation to the owner.
  void ReleaseOwner();
  // The modal dialog's owner, and whether this dialog disabled it.
  HWND modal_owner_ = nullptr;
  BOOL owner_disabled_ = FALSE;
  volatile int modal_done_ = 0;
  int modal_result_ = -1;
};

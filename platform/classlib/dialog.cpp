/*
 * Makes dialogs from resource templates, modal or modeless, and moves values between their
 * controls and a derived class's members. DoModal and Create bracket the window's creation with
 * BeginCreate and EndCreate so that the object takes the new window; DialogProc then finds the
 * object and calls OnInitDialog, which loads the controls. OK saves them through UpdateData and
 * DoDataExchange, and ends the dialog only when no exchange failed. In a modal run EndDialog
 * records the result and sets the flag the loop watches, and DoModal destroys the window
 * afterwards.
 */
#include "classlib/dialog.h"

#include <climits>
#include <cstdlib>
#include <string>

CLASSLIB_IMPLEMENT_RUNTIME(CDialog, CWnd)

CLASSLIB_BEGIN_MESSAGE_MAP(CDialog, CWnd)
  OnCommand(IDOK, &CDialog::HandleOk, BN_CLICKED),
  OnCommand(IDCANCEL, &CDialog::HandleCancel, BN_CLICKED),
CLASSLIB_END_MESSAGE_MAP()

void CDataExchange::Fail(int id) {
  m_bFailed = TRUE;
  HWND control = GetDlgItem(m_hDlg, id);
  if (control) SetFocus(control);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // Each UpdateData passes through here again, so a control that has its window already must not
  // be subclassed a second time.
  if (control.m_hWnd) return;
  HWND window = GetDlgItem(dx->m_hDlg, id);
  if (window) control.SubclassWindow(window);
}

void DDX_Text(CDataExchange* dx, int id, CString& value, int max_chars) {
  HWND control = GetDlgItem(dx->m_hDlg, id);
  if (!control) return;
  if (dx->m_bSaveAndValidate) {
    const int length = GetWindowTextLengthA(control);
    // One character more than the text, for the terminator: a text of 5 gets a buffer of 6, and
    // the resize below trims it to the 5 that arrived.
    std::string buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    const int got = GetWindowTextA(control, buffer.data(), length + 1);
    buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    value = buffer.c_str();
  } else {
    if (max_chars > 0) SendMessageA(control, EM_LIMITTEXT, static_cast<WPARAM>(max_chars), 0);
    SetWindowTextA(control, value);
  }
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  HWND control = GetDlgItem(dx->m_hDlg, id);
  if (!control) return;
  if (dx->m_bSaveAndValidate) {
    char buffer[64] = {};
    GetWindowTextA(control, buffer, sizeof buffer);
    char* end = nullptr;
    const long number = std::strtol(buffer, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // "12" followed by blanks gives 12; "12a" stops at the letter and an empty text has no digits,
    // so both fail and leave value untouched.
    if (end == buffer || !end || *end != '\0' || number < INT_MIN || number > INT_MAX) {
      dx->Fail(id);
      return;
    }
    value = static_cast<int>(number);
  } else {
    SetWindowTextA(control, std::to_string(value).c_str());
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = GetDlgItem(dx->m_hDlg, id);
  if (!control) return;
  if (dx->m_bSaveAndValidate) {
    value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
  } else {
    SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND control = GetDlgItem(dx->m_hDlg, id);
  if (!control) return;
  // Stays -1 when the walk below finds no checked button.
  if (dx->m_bSaveAndValidate) value = -1;
  // The group runs from the first button to the next control that starts a group.
  int index = 0;
  for (HWND button = control; button; ++index) {
    if (dx->m_bSaveAndValidate) {
      if (SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    button = GetWindow(button, GW_HWNDNEXT);
    // The step comes before the test, so the first button's own WS_GROUP does not end the walk.
    // Every control passed counts: loading value 1 into a group of three checks the second and
    // clears the others.
    if (!button || (GetWindowLongA(button, GWL_STYLE) & WS_GROUP)) break;
  }
}

void CenterOnOwner(HWND window) {
  if (!window) return;
  HWND owner = ::GetWindow(window, GW_OWNER);
  const bool beside_owner = owner && ::IsWindowVisible(owner) && !::IsIconic(owner);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoA(MonitorFromWindow(beside_owner ? owner : window, MONITOR_DEFAULTTONEAREST), &monitor))
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
  const RECT work = monitor.rcWork;
  RECT around = work;
  if (beside_owner) ::GetWindowRect(owner, &around);
  RECT own = {};
  ::GetWindowRect(window, &own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  // Half the spare width goes on each side: an owner from 100 to 900 and a dialog 300 wide give
  // 100 + (800 - 300) / 2 = 350.
  int x = around.left + (around.right - around.left - width) / 2;
  int y = around.top + (around.bottom - around.top - height) / 2;
  // Within the work area, its top left corner first.
  if (x + width > work.right) x = work.right - width;
  if (y + height > work.bottom) y = work.bottom - height;
  // Left and top are limited last so that they win for a dialog larger than the work area: 1200
  // wide on 0 to 1000 gives -200 above and 0 here.
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

const DLGTEMPLATE* FindDialogTemplate(HMODULE module, UINT id) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_DIALOG));
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  // The pointer leads into the module's own resource data: nobody frees it, and it holds only
  // while the module stays loaded.
  return loaded ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
}

CDialog::CDialog(UINT template_id, HWND parent) : m_nIDTemplate(template_id), m_hParent(parent) {}
CDialog::~CDialog() = default;

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  CWnd* object = FromHandle(window);
  if (!object || !object->IsKindOf(RUNTIME_CLASS(CDialog))) return TRUE;
  RECT before = {};
  ::GetWindowRect(window, &before);
  BOOL result = TRUE;
  // An exception must not travel through the system's dialog code; after one, result keeps its
  // TRUE.
  try {
    result = static_cast<CDialog*>(object)->OnInitDialog();
  } catch (...) {
  }
  // A dialog that placed itself keeps its place (one that only changed its size does not count);
  // any other top-level one is centred on its owner.
  RECT after = {};
  // OnInitDialog may have destroyed the window, hence the test; child dialogs such as property
  // pages are placed by their parent and never centred here.
  if (::IsWindow(window) && !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && ::GetWindowRect(window, &after) &&
      before.left == after.left && before.top == after.top)
    CenterOnOwner(window);
  return result;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // The table first; an unhandled message goes to the dialog manager, which calls DialogProc.
  const LRESULT result = CWnd::WindowProc(message, wparam, lparam);
  // The dialog manager takes the answer to a notification from this slot, not from the return
  // value; the property pages' answers reach their sheet this way.
  if (message == WM_NOTIFY && m_hWnd) SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
  return result;
}

INT_PTR CDialog::DoModal() {
  const DLGTEMPLATE* dialog_template = FindDialogTemplate(classlib::GetResourceHandle(), m_nIDTemplate);
  if (!dialog_template || m_hWnd) return -1;
  // The top-level window is the one to disable; disabling just a child would leave the rest of it
  // open to input.
  HWND owner = m_hParent ? GetAncestor(m_hParent, GA_ROOT) : nullptr;
  // An owner that something else had disabled already is not enabled when this dialog ends.
  const BOOL owner_was_enabled = owner && IsWindowEnabled(owner);
  BeginCreate(this);
  HWND window = CreateDialogIndirectParamA(classlib::GetResourceHandle(), dialog_template, owner, DialogProc,
                                           reinterpret_cast<LPARAM>(this));
  EndCreate();
  // Only a window that this object took counts as made.
  if (!window || window != m_hWnd) {
    if (window) ::DestroyWindow(window);
    return -1;
  }
  if (owner_was_enabled) EnableWindow(owner, FALSE);
  modal_owner_ = owner;
  owner_disabled_ = owner_was_enabled;
  modal_done_ = 0;
  // The answer when the loop ends without EndDialog.
  modal_result_ = IDCANCEL;
  in_modal_loop_ = 1;
  ::ShowWindow(window, SW_SHOWNORMAL);
  RunModalLoop(modal_done_);
  in_modal_loop_ = 0;
  // A loop left without EndDialog (the window destroyed, WM_QUIT) still gives the owner back.
  ReleaseOwner();
  DestroyWindow();
  modal_owner_ = nullptr;
  return modal_result_;
}

// Usually runs twice, from EndDialog and again from DoModal; clearing owner_disabled_ keeps the
// second call from enabling the owner again. The owner is enabled before the dialog hides because
// a disabled window cannot take the activation.
void CDialog::ReleaseOwner() {
  if (owner_disabled_ && modal_owner_) EnableWindow(modal_owner_, TRUE);
  owner_disabled_ = FALSE;
  // Hidden without activating anything else; the activation goes to the owner, so that closing
  // the dialog never brings another program's window in front of it.
  const bool was_active = m_hWnd && ::GetActiveWindow() == m_hWnd;
  if (m_hWnd)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  if (was_active && modal_owner_ && ::IsWindow(modal_owner_)) SetForegroundWindow(modal_owner_);
}

BOOL CDialog::Create(UINT template_id, HWND parent) {
  m_nIDTemplate = template_id;
  m_hParent = parent;
  const DLGTEMPLATE* dialog_template = FindDialogTemplate(classlib::GetResourceHandle(), template_id);
  if (!dialog_template || m_hWnd) return FALSE;
  BeginCreate(this);
  HWND window = CreateDialogIndirectParamA(classlib::GetResourceHandle(), dialog_template, parent, DialogProc,
                                           reinterpret_cast<LPARAM>(this));
  EndCreate();
  if (window && window != m_hWnd) {
    ::DestroyWindow(window);
    return FALSE;
  }
  return window != nullptr;
}

void CDialog::EndDialog(int result) {
  // The window must outlast the handler that called this, so a modal dialog is only hidden here
  // and DoModal destroys it once the loop returns.
  if (in_modal_loop_) {
    modal_result_ = result;
    modal_done_ = 1;
    ReleaseOwner();
    ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wakes the loop
  } else {
    DestroyWindow();
  }
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// A derived class lists its DDX calls here; the one list serves both directions, as
// m_bSaveAndValidate picks which way each value moves.
void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL save) {
  if (!m_hWnd) return FALSE;
  // A fresh exchange for each call, so an earlier failure does not carry over.
  CDataExchange dx(m_hWnd, save);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

bool CDialog::HandleOk(Message&) {
  OnOK();
  return true;
}

bool CDialog::HandleCancel(Message&) {
  OnCancel();
  return true;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (CWnd::PreTranslateMessage(msg)) return TRUE;
  // A child dialog leaves its keys to the top-level window around it.
  if (!m_hWnd || (GetStyle() & WS_CHILD)) return FALSE;
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  return IsDialogMessageA(m_hWnd, msg);
}

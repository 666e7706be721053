/*
 * Runs the e-mail settings dialog on a copy of the values: they are copied into the members,
 * exchanged with the controls, and copied back only after OK. The lists of names are edited as
 * joined text and split again when needed. The profile controls depend on the messaging profiles
 * found in the registry when the dialog opens; without them these controls are hidden and the
 * dialog shrinks. Code that uses the members while the dialog is open must first call
 * UpdateData(TRUE), since the controls hold the newer values.
 */
#include "handler/mail/email_settings_dlg.h"

#include <new>

#include "common/arraytext.h"
#include "common/combo.h"
#include "common/dlgfields.h"
#include "common/wndplace.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/registry.h"
#include "common/strings.h"
#include "qfx_ids.h"

CLASSLIB_BEGIN_MESSAGE_MAP(CEmailSettingsDlg, CDialog)
  OnCommand(CEmailSettingsDlg::kAddressBook, &CEmailSettingsDlg::HandleAddressBook, BN_CLICKED),
  OnCommand(CEmailSettingsDlg::kDefaultProfile, &CEmailSettingsDlg::HandleProfileMode, BN_CLICKED),
  OnCommand(CEmailSettingsDlg::kNoProfile, &CEmailSettingsDlg::HandleProfileMode, BN_CLICKED),
  OnCommand(CEmailSettingsDlg::kNamedProfile, &CEmailSettingsDlg::HandleNamedProfile, BN_CLICKED),
  OnCommand(CEmailSettingsDlg::kDefaults, &CEmailSettingsDlg::HandleDefaults, BN_CLICKED),
CLASSLIB_END_MESSAGE_MAP()

namespace {

// Empty parts are dropped, so an empty field or a doubled separator adds no nameless recipient.
std::vector<std::string> SplitNameList(const char* text) {
  CStringArray parts;
  SplitStringList(text, parts);
  std::vector<std::string> names;
  for (int i = 0; i < parts.GetSize(); ++i) {
    if (*static_cast<const char*>(parts[i])) names.push_back(static_cast<const char*>(parts[i]));
  }
  return names;
}

CString JoinNameList(const std::vector<std::string>& names) {
  CStringArray array;
  for (const std::string& name : names) array.Add(name.c_str());
  return JoinStringList(array);
}

RECT DialogChildRect(HWND parent, HWND child) {
  RECT r = {};
  GetChildRect(parent, child, &r);
  return r;
}

}  // namespace

CEmailSettingsDlg::CEmailSettingsDlg(HWND parent) : CDialog(kTemplate, parent), mapi_(0) {}
CEmailSettingsDlg::~CEmailSettingsDlg() = default;

// The list index is not set here; OnInitDialog works it out from the profile name once the list is
// filled.
void CEmailSettingsDlg::SetFrom(const EmailSettings& s) {
  m_nProfileMode = static_cast<int>(s.use_profile);
  m_strProfile = s.profile.c_str();
  m_strTo = JoinNameList(s.to);
  m_strCc = JoinNameList(s.cc);
  m_strBcc = JoinNameList(s.bcc);
  m_strSubject = s.subject.c_str();
  m_strMessage = s.message.c_str();
  m_nViewMessage = s.view_message ? 1 : 0;
}

void CEmailSettingsDlg::CopyTo(EmailSettings* s) const {
  s->use_profile = static_cast<DWORD>(m_nProfileMode);
  // The name comes from OnOK, which reads it from the list; without any profiles the name given to
  // SetFrom goes back unchanged.
  s->profile = m_strProfile.c_str();
  s->to = SplitNameList(m_strTo);
  s->cc = SplitNameList(m_strCc);
  s->bcc = SplitNameList(m_strBcc);
  s->subject = m_strSubject.c_str();
  s->message = m_strMessage.c_str();
  s->view_message = m_nViewMessage ? 1 : 0;
}

void CEmailSettingsDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Radio(dx, kDefaultProfile, m_nProfileMode);
  HWND combo = GetDlgItem(kProfiles);
  if (dx->m_bSaveAndValidate) {
    const LRESULT at = combo ? ::SendMessageA(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    // No selection reads as entry 0, so the index never becomes negative here.
    m_nProfileIndex = at == CB_ERR ? 0 : static_cast<int>(at);
  } else if (combo) {
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(m_nProfileIndex), 0);
  }
  DDX_Text(dx, kTo, m_strTo);
  DDX_Text(dx, kCc, m_strCc);
  DDX_Text(dx, kBcc, m_strBcc);
  DDX_Text(dx, kSubject, m_strSubject);
  DDX_Text(dx, kMessage, m_strMessage);
  DDX_Check(dx, kViewMessage, m_nViewMessage);
}

BOOL CEmailSettingsDlg::OnInitDialog() {
  char send[128] = {};
  LoadStringArgs(send, sizeof send, IDS_SEND_BUTTON);
  // The title control's own text is the pattern; it receives the send button's caption without its
  // accelerator mark, and the program's title.
  FormatDlgItemText(m_hWnd, kTitle, StripAccelerator(send).c_str(), CommonGlobals.AppTitle);

  HWND combo = GetDlgItem(kProfiles);
  CMessagingProfilesKey key(0);
  if (key.GetKey()) {
    for (const char* name = key.FirstSubKey(); name; name = key.NextSubKey()) {
      profiles_.push_back(name);
      ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    char text[MAX_PATH] = {};
    key.GetString("DefaultProfile", text, sizeof text, 0);
    default_profile_ = text;
  }
  // The stored profile while it still exists, else the default one, else the first.
  CString select = default_profile_;
  if (m_nProfileMode == 1 && !m_strProfile.IsEmpty() && key.GetKey() && key.SubKeyExists(m_strProfile)) select = m_strProfile;
  if (!select.IsEmpty()) ::SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(select.c_str()));
  LRESULT at = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // CB_SETCURSEL returns the entry it selected, so a failed search ends at 0, the first profile;
  // with an empty list it returns CB_ERR and the index below becomes 0 as well.
  if (at == CB_ERR) at = ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
  m_nProfileIndex = at == CB_ERR ? 0 : static_cast<int>(at);

  // The list and m_nProfileIndex are ready before this call because any transfer to the controls
  // selects the entry by that index.
  const BOOL result = CDialog::OnInitDialog();

  // The list shows its longest profile; the frame holds the profile controls.
  const int scroll = GetSystemMetrics(SM_CXVSCROLL);
  RECT c = DialogChildRect(m_hWnd, combo);
  const int wider = GetComboExtraDropWidth(combo) + scroll / 2;
  if (wider > 0) {
    SetWindowPos(combo, nullptr, 0, 0, c.right - c.left + wider, c.bottom - c.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT bound = DialogChildRect(m_hWnd, GetDlgItem(kDefaultProfile));
  for (int id : {kDefaultProfile, kNamedProfile, kNoProfile, kProfiles}) {
    const RECT r = DialogChildRect(m_hWnd, GetDlgItem(id));
    UnionRect(&bound, &bound, &r);
  }
  HWND group = GetDlgItem(kGroup);
  const RECT g = DialogChildRect(m_hWnd, group);
  // Only the width changes: with the rightmost control ending at 300, a scroll bar of 17 and the
  // group starting at 10, it becomes 307, so the frame ends 17 beyond that control.
  SetWindowPos(group, nullptr, 0, 0, bound.right + scroll - g.left, g.bottom - g.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateProfileControls();
  return result;
}

// Reads the mode from the controls first. With profiles it only enables or disables the list;
// without them it closes the gap once, however often it is called.
void CEmailSettingsDlg::UpdateProfileControls() {
  UpdateData(TRUE);
  if (!profiles_.empty()) {
    ::EnableWindow(GetDlgItem(kProfiles), m_nProfileMode == 1);
    return;
  }
  HWND group = GetDlgItem(kGroup), below = GetDlgItem(kFirstBelow);
  // Hiding the group below clears its WS_VISIBLE, so a later call stops here instead of moving
  // everything up again. The style bit is tested because IsWindowVisible also needs a visible
  // parent, which the dialog is not while it is being set up.
  if (!group || !below || !(::GetWindowLongA(group, GWL_STYLE) & WS_VISIBLE)) return;
  // Without profiles the profile controls go and what was below them moves up into their place.
  const int distance = DialogChildRect(m_hWnd, below).top - DialogChildRect(m_hWnd, group).top;
  HWND profiles = GetDlgItem(kProfiles);
  // Walks the sibling order, so the dialog template must list the group first and the profile list
  // last among the profile controls.
  for (HWND w = group; w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    ::ShowWindow(w, SW_HIDE);
    if (w == profiles) break;
  }
  HWND last = GetDlgItem(IDCANCEL);
  // Needs the same order from kFirstBelow to the Cancel button; a control listed after Cancel
  // would stay where it is. SWP_NOZORDER keeps the order intact during the walk.
  for (HWND w = below; w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    const RECT r = DialogChildRect(m_hWnd, w);
    SetWindowPos(w, nullptr, r.left, r.top - distance, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (w == last) break;
  }
  const RECT d = GetWindowRect();
  // The dialog loses exactly the height the controls moved: a group at 40 and the next control at
  // 130 make it 90 shorter.
  SetWindowPos(m_hWnd, nullptr, 0, 0, d.right - d.left, d.bottom - d.top - distance,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Works from the members, so the caller updates them first. An empty result stands for no named
// profile.
CString CEmailSettingsDlg::ChosenProfile() const {
  if (profiles_.empty() || m_nProfileMode == 2) return CString();
  if (m_nProfileMode == 0) return default_profile_;
  if (m_nProfileIndex >= 0 && m_nProfileIndex < static_cast<int>(profiles_.size()))
    return profiles_[static_cast<std::size_t>(m_nProfileIndex)];
  return CString();
}

void CEmailSettingsDlg::OnOK() {
  if (!profiles_.empty()) {
    UpdateData(TRUE);
    HWND combo = GetDlgItem(kProfiles);
    char text[MAX_PATH] = {};
    // The name is taken by index from the list before the base class closes the dialog. One that
    // does not fit the buffer with its terminator leaves m_strProfile as it was.
    const LRESULT length = ::SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(m_nProfileIndex), 0);
    if (length != CB_ERR && length < MAX_PATH) {
      ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(m_nProfileIndex), reinterpret_cast<LPARAM>(text));
      m_strProfile = text;
    }
  }
  CDialog::OnOK();
}

// Resolves the names of the three fields, offers them in the address book and replaces the fields
// with the choice. The members are updated first, so names just typed and the profile just picked
// count.
void CEmailSettingsDlg::OnAddressBook() {
  UpdateData(TRUE);
  std::vector<lpMapiRecipDesc> resolved;
  lpMapiRecipDesc chosen = nullptr;
  try {
    const std::vector<std::string> lists[3] = {SplitNameList(m_strTo), SplitNameList(m_strCc), SplitNameList(m_strBcc)};
    // Ends a session from an earlier click, so that the logon uses the profile chosen now.
    mapi_.Logoff();
    if (!mapi_.Logon(m_hWnd, ChosenProfile())) return;
    std::vector<MapiRecipDesc> recipients;
    const ULONG classes[3] = {MAPI_TO, MAPI_CC, MAPI_BCC};
    for (int k = 0; k < 3; ++k) {
      for (const std::string& name : lists[k]) {
        lpMapiRecipDesc record = nullptr;
        // A name the client does not know is left out (it said so).
        if (!mapi_.ResolveName(name.c_str(), &record)) continue;
        // Kept until the end: the copy below is shallow, and its name, address and entry pointers
        // still lead into this record while the address book is open.
        resolved.push_back(record);
        MapiRecipDesc copy = *record;
        // The field a name was typed in decides its class, whatever the resolved record says.
        copy.ulRecipClass = classes[k];
        recipients.push_back(copy);
      }
    }
    ULONG count = 0;
    // A failed call or an empty choice leaves the three fields untouched.
    if (mapi_.Address(recipients.data(), static_cast<ULONG>(recipients.size()), &chosen, &count) && count > 0 && chosen) {
      std::vector<std::string> to, cc, bcc;
      SplitMapiRecipients(chosen, count, &to, &cc, &bcc);
      m_strTo = JoinNameList(to);
      m_strCc = JoinNameList(cc);
      m_strBcc = JoinNameList(bcc);
      UpdateData(FALSE);
    }
  } catch (const std::bad_alloc&) {
    MsgBoxInternalError("CEmailSettingsDlg::OnAddressBook");
  }
  // Placed after the try block so that the records are also released when memory ran out.
  for (lpMapiRecipDesc record : resolved) mapi_.FreeBuffer(record);
  mapi_.FreeBuffer(chosen);
}

bool CEmailSettingsDlg::HandleAddressBook(Message& m) {
  OnAddressBook();
  m.result = 0;
  return true;
}

bool CEmailSettingsDlg::HandleProfileMode(Message& m) {
  UpdateProfileControls();
  m.result = 0;
  return true;
}

bool CEmailSettingsDlg::HandleNamedProfile(Message& m) {
  // The focus moves only after this call, which enables the list; a disabled control cannot take
  // keyboard input.
  UpdateProfileControls();
  ::SetFocus(GetDlgItem(kProfiles));
  m.result = 0;
  return true;
}

bool CEmailSettingsDlg::HandleDefaults(Message& m) {
  // The values of a new dialog.
  m_nProfileMode = 0;
  // The profile name and the list index are not reset; in default mode the address book uses
  // neither.
  m_strTo.Empty();
  m_strCc.Empty();
  m_strBcc.Empty();
  m_strSubject.Empty();
  m_strMessage.Empty();
  m_nViewMessage = 1;
  // Must come before UpdateProfileControls, which starts by reading the controls and would bring
  // the old texts back.
  UpdateData(FALSE);
  UpdateProfileControls();
  m.result = 0;
  return true;
}

std::string InitialMailProfile() {
  CMessagingProfilesKey key(0);
  if (!key.GetKey()) return std::string();
  char name[MAX_PATH] = {};
  key.GetString("DefaultProfile", name, sizeof name, 0);
  // A default that names a deleted profile is passed over.
  if (name[0] && key.SubKeyExists(name)) return name;
  const char* first = key.FirstSubKey();
  // The null of an empty key becomes "", since a std::string cannot be made from a null pointer.
  return first ? first : "";
}

int RunEmailSettings(HWND parent, EmailSettings* settings) {
  CEmailSettingsDlg dialog(parent);
  dialog.SetFrom(*settings);
  // Cancel returns before CopyTo, so the caller's settings stay as they were.
  if (dialog.DoModal() != IDOK) return 0;
  dialog.CopyTo(settings);
  return 1;
}

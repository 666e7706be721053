/*
 * Moves the encryption choices between the page's controls and the SecuritySettings held by the
 * sheet, and asks for a new conversion when they change. The tab keeps no copy of its own: its
 * getters and SaveSettings first pull in the controls through TakeControls, which does nothing
 * without a window, so they also work before the page was opened. While filling_ is above zero the
 * code itself is writing to controls, and the handlers then schedule no restart. Leaving the page
 * and applying both require matching passwords first.
 */
#include "handler/tabs/security_tab.h"

#include "common/msgbox.h"
#include "handler/pdf_propsheet.h"
#include "handler/tabs/doc_tab_exchange.h"
#include "qfx_ids.h"

CLASSLIB_IMPLEMENT_RUNTIME(CSecurityTab, CQfsPropertyPage)

CLASSLIB_BEGIN_MESSAGE_MAP(CSecurityTab, CQfsPropertyPage)
  OnCommand(3005, &CSecurityTab::HandleRestartNow, BN_CLICKED),
  OnCommand(3006, &CSecurityTab::HandleRestartNow, BN_CLICKED),
  OnCommandRange(3012, 3015, &CSecurityTab::HandleRestartNow),
  OnCommand(3016, &CSecurityTab::HandleSecure, BN_CLICKED),
  OnCommand(3018, &CSecurityTab::HandleUseUserPassword, BN_CLICKED),
  OnCommand(3007, &CSecurityTab::HandlePasswordChange, EN_CHANGE),
  OnCommand(3008, &CSecurityTab::HandlePasswordChange, EN_CHANGE),
  OnMessage(WM_TIMER, &CSecurityTab::HandleTimer),
CLASSLIB_END_MESSAGE_MAP()

namespace {

// The permission bit each deny check clears, in the order of the checks 3012 to 3015.
constexpr DWORD kSecurityDenyBits[4] = {0x4, 0x8, 0x10, 0x20};
// The major version is in the high byte and the minor one in the low byte, so 0x0104 is PDF 1.4.
constexpr WORD kSecurityLevel14 = 0x0104;

}  // namespace

CSecurityTab::CSecurityTab(CPdfPropSheet& sheet) : CQfsPropertyPage(IDD_QF_SECURITY_TAB, IDS_SECURITY_TAB), sheet_(sheet) {}
CSecurityTab::~CSecurityTab() = default;

SecuritySettings& CSecurityTab::Settings() { return sheet_.SecurityTab(); }

int CSecurityTab::OwnerShown() { return sheet_.SettingsTab().show_owner_password ? 1 : 0; }

// The level comes from the Settings tab, so that tab's values have to be loaded before these.
void CSecurityTab::LoadSettings() { Settings().LoadSettings(sheet_.GetPrinterName().c_str(), sheet_.SettingsTab().GetPdfLevel()); }

void CSecurityTab::SaveSettings(int force) {
  TakeControls();
  // A sheet without a window also writes the switch. In kSheetWindow mode a call with force 0
  // passes 0 here.
  const int write_secure = !sheet_.m_hWnd || sheet_.GetMode() != kSheetWindow || force;
  Settings().SaveSettings(sheet_.GetPrinterName().c_str(), write_secure);
}

int CSecurityTab::GetKeyLength() {
  TakeControls();
  return Settings().GetKeyLength();
}

int CSecurityTab::GetOwnerPassword(std::string* password) {
  TakeControls();
  return Settings().GetOwnerPassword(OwnerShown(), password);
}

void CSecurityTab::TakeControls() {
  if (m_hWnd) UpdateData(TRUE);
}

void CSecurityTab::DoDataExchange(CDataExchange* dx) {
  CQfsPropertyPage::DoDataExchange(dx);
  SecuritySettings& s = Settings();
  // A check is set where its permission bit is clear.
  DWORD deny[4] = {};
  // Filled in both directions, though on saving the exchange overwrites it. Permissions with 0x4
  // clear give deny[0] = 1, which ticks kDenyPrint.
  for (int i = 0; i < 4; ++i) deny[i] = (s.permissions & kSecurityDenyBits[i]) ? 0 : 1;
  doc_tabs::ExchangeCheck(dx, kSecure, s.secure);
  // The index counts from kKey40: 0 is 40 bits, 1 is 128 bits. With neither button checked
  // DDX_Radio gives -1, and the stored index is kept.
  int key = s.key_length_index;
  DDX_Radio(dx, kKey40, key);
  if (dx->m_bSaveAndValidate && key >= 0) s.key_length_index = key;
  doc_tabs::ExchangeCheck(dx, kUseUserPassword, s.use_user_password);
  doc_tabs::ExchangeText(dx, kUserPassword, s.user_password, kPasswordChars);
  doc_tabs::ExchangeText(dx, kUserRepeat, s.user_password2);
  doc_tabs::ExchangeCheck(dx, kDenyCopy, deny[2]);
  doc_tabs::ExchangeCheck(dx, kDenyPrint, deny[0]);
  doc_tabs::ExchangeCheck(dx, kDenyChange, deny[1]);
  doc_tabs::ExchangeCheck(dx, kDenyAnnotate, deny[3]);
  doc_tabs::ExchangeText(dx, kOwnerPassword, s.owner_password, kPasswordChars);
  doc_tabs::ExchangeText(dx, kOwnerRepeat, s.owner_password2);
  if (!dx->m_bSaveAndValidate) return;
  // The other bits stay as they were loaded.
  for (int i = 0; i < 4; ++i) {
    // For example, permissions 0x3C with only kDenyCopy ticked become 0x3C & ~0x10 = 0x2C.
    if (deny[i]) s.permissions &= ~kSecurityDenyBits[i];
    else s.permissions |= kSecurityDenyBits[i];
  }
}

BOOL CSecurityTab::OnInitDialog() {
  // Filling the edit fields sends EN_CHANGE; the raised counter keeps HandlePasswordChange from
  // taking that for typing.
  ++filling_;
  CQfsPropertyPage::OnInitDialog();
  --filling_;
  CPdfPropSheet* sheet = &sheet_;
  restart_.Attach(sheet_.m_hWnd, m_hWnd, [sheet] { return sheet->GetMode(); });
  ::SendDlgItemMessageA(m_hWnd, kUserPassword, EM_LIMITTEXT, kPasswordChars, 0);
  ::SendDlgItemMessageA(m_hWnd, kOwnerPassword, EM_LIMITTEXT, kPasswordChars, 0);
  ApplyPendingResize();
  return TRUE;
}

void CSecurityTab::UpdateControls() {
  if (!m_hWnd) return;
  const WORD level = sheet_.SettingsTab().GetPdfLevel();
  // The layout below depends on secure and use_user_password, so a click just made has to reach
  // Settings first.
  TakeControls();
  const SecuritySettings& s = Settings();
  if (!s.secure) {
    // Hidden controls keep their text, so the choices are back when encryption is switched on
    // again.
    doc_tabs::ForControls(m_hWnd, kGroup, kOwnerRepeat, [](HWND c) { ::ShowWindow(c, SW_HIDE); });
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return;
  }
  doc_tabs::ShowControl(m_hWnd, kGroup, true, true);
  doc_tabs::ShowControl(m_hWnd, kKey40, true, true);
  // Level 0 sets no limit here. A level of 0x0103 hides and disables the 128-bit button.
  const bool strong = level == 0 || level >= kSecurityLevel14;
  doc_tabs::ShowControl(m_hWnd, kKey128, strong, strong);
  doc_tabs::ShowControl(m_hWnd, kOpenLabel, true, true);
  doc_tabs::ShowControl(m_hWnd, kUseUserPassword, true, true);
  const bool user = s.use_user_password != 0;
  for (int id : {kUserPassword, kUserRepeatLabel, kUserRepeat}) doc_tabs::ShowControl(m_hWnd, id, user, user);
  for (int id = kDenyPrint; id <= kDenyAnnotate; ++id) doc_tabs::ShowControl(m_hWnd, id, true, true);
  // The group ends above the owner password, or a little below its repetition when it is shown.
  RECT group = doc_tabs::ControlRect(m_hWnd, kGroup);
  const RECT owner = doc_tabs::ControlRect(m_hWnd, kOwnerPassword), repeat = doc_tabs::ControlRect(m_hWnd, kOwnerRepeat);
  const bool shown = OwnerShown() != 0;
  // With the repetition from 200 to 220 the group ends at 220 + 20 / 4 = 225.
  group.bottom = shown ? repeat.bottom + (repeat.bottom - repeat.top) / 4 : owner.top;
  ::SetWindowPos(GetDlgItem(kGroup), nullptr, 0, 0, group.right - group.left, group.bottom - group.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  doc_tabs::ForControls(m_hWnd, kOwnerLabel, kOwnerRepeat, [shown](HWND c) {
    ::ShowWindow(c, shown ? SW_SHOWNA : SW_HIDE);
    ::EnableWindow(c, shown ? TRUE : FALSE);
  });
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

int CSecurityTab::ValidatePasswords() {
  // The stored switch is current even before TakeControls, because HandleSecure takes the controls
  // at each click.
  if (!Settings().secure || CPdfPropSheet::AsksNothing()) return 1;
  TakeControls();
  const SecuritySettings& s = Settings();
  if (!s.secure) return 1;
  const int shown = OwnerShown();
  // Compared even when no open password is used; unticking that check empties both fields, so they
  // match.
  if (s.user_password != s.user_password2) {
    MsgBoxErrorId(shown ? IDS_USER_PASSWORD_REPEAT_OWNER : IDS_USER_PASSWORD_REPEAT);
    if (m_hWnd) doc_tabs::FocusAndSelect(m_hWnd, kUserRepeat);
    return 0;
  }
  if (shown && s.owner_password != s.owner_password2) {
    MsgBoxErrorId(IDS_OWNER_PASSWORD_REPEAT);
    if (m_hWnd) doc_tabs::FocusAndSelect(m_hWnd, kOwnerRepeat);
    return 0;
  }
  return 1;
}

BOOL CSecurityTab::OnSetActive() {
  // The PDF level and the owner password switch may have changed on the Settings tab since this
  // page was last shown.
  UpdateControls();
  return CQfsPropertyPage::OnSetActive();
}

BOOL CSecurityTab::OnKillActive() {
  // FALSE keeps the user on this page until the passwords match.
  if (!ValidatePasswords()) return FALSE;
  TakeControls();
  // Comes after TakeControls so that a restart still waiting for its timer is dealt with using the
  // final values.
  restart_.Flush();
  return CQfsPropertyPage::OnKillActive();
}

BOOL CSecurityTab::OnApply() {
  if (!ValidatePasswords()) return FALSE;
  SaveSettings(1);
  return CQfsPropertyPage::OnApply();
}

bool CSecurityTab::HandleRestartNow(Message& m) {
  // The map entry for 3012 to 3015 names no notification code, so anything but a click is turned
  // away here.
  if (HIWORD(m.wparam) != BN_CLICKED) return false;
  if (!filling_) restart_.Schedule(0);
  m.result = 0;
  return true;
}

bool CSecurityTab::HandleSecure(Message& m) {
  UpdateControls();
  if (!filling_) restart_.Schedule(0);
  m.result = 0;
  return true;
}

bool CSecurityTab::HandleUseUserPassword(Message& m) {
  UpdateControls();
  if (!filling_) restart_.Schedule(-1);
  SecuritySettings& s = Settings();
  // SetDlgItemTextA below sends EN_CHANGE, which would ask for a delayed restart for each field.
  ++filling_;
  if (s.use_user_password) {
    doc_tabs::FocusAndSelect(m_hWnd, kUserPassword);
  } else {
    // No open password: none is passed to the conversion either.
    s.user_password.clear();
    // Both the members and the controls are emptied, since the next TakeControls would otherwise
    // read the old text back.
    s.user_password2.clear();
    SetDlgItemTextA(m_hWnd, kUserPassword, "");
    SetDlgItemTextA(m_hWnd, kUserRepeat, "");
  }
  --filling_;
  if (!filling_) restart_.Schedule(0);
  m.result = 0;
  return true;
}

bool CSecurityTab::HandlePasswordChange(Message& m) {
  // The longer delay leaves time to finish typing; the clicks pass 0 instead.
  if (!filling_) restart_.Schedule(2000);
  m.result = 0;
  return true;
}

bool CSecurityTab::HandleTimer(Message& m) {
  if (m.wparam == CConversionRestart::kTimerId) restart_.Flush();
  // The timer message is passed on in every case, even when it was this tab's own.
  return false;
}

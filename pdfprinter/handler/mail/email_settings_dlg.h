// The dialog in which the user sets how PDF files are mailed: the mail profile to log on with,
// the To, Cc and Bcc lists, the subject, the message and whether the mail client shows the
// message before it goes. The address-book button opens the client's address book with the
// current lists and writes the choice back. The dialog does not read or write the settings
// itself: its caller fills the members before and takes them after OK.
#pragma once

#include <windows.h>

#include <vector>

#include "classlib/classlib.h"
#include "classlib/dialog.h"
#include "handler/mapi_mail.h"

class CEmailSettingsDlg : public CDialog {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT kTemplate = 1009;
  static constexpr int kTitle = 3217, kGroup = 3225, kDefaultProfile = 1019, kNamedProfile = 1020, kNoProfile = 1021;
  static constexpr int kProfiles = 1018, kFirstBelow = 3221, kTo = 3201, kCc = 3203, kBcc = 3206, kSubject = 296;
  static constexpr int kMessage = 3208, kViewMessage = 3224, kAddressBook = 3222, kDefaults = 104;

  explicit CEmailSettingsDlg(HWND parent);
  ~CEmailSettingsDlg() override;

  // The e-mail values the dialog edits (a new dialog holds the defaults).
  CString m_strProfile;
  int m_nProfileMode = 0;  // 0 default profile, 1 the chosen one, 2 none
  int m_nProfileIndex = 0;
  CString m_strTo, m_strCc, m_strBcc, m_strSubject, m_strMessage;
  int m_nViewMessage = 1;

  // The members from and into a printer's e-mail values.
  void SetFrom(const EmailSettings& settings);
  void CopyTo(EmailSettings* settings) const;
  const std::vector<CString>& GetProfileNames() const { return profiles_; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnAddressBook();

 protected:
  bool HandleAddressBook(Message& m);
  bool HandleProfileMode(Message& m);
  bool HandleNamedProfile(Message& m);
  bool HandleDefaults(Message& m);

 private:
  void UpdateProfileControls();
  // The profile the address book logs on with.
  CString ChosenProfile() const;
  CMapiLib mapi_;
  std::vector<CString> profiles_;
  CString default_profile_;
};

// The profile a printer mails with until it names one: the messaging profiles' default when a
// profile of that name exists, else the first profile; empty when there are none.
std::string InitialMailProfile();

// Runs the dialog over the parent with the settings; 1 (the settings changed) after OK.
int RunEmailSettings(HWND parent, EmailSettings* settings);

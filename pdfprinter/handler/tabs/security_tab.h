// The Security tab of the conversion window and the printer's settings sheets: encryption of the
// PDF on or off, its key length, the open password, what readers may do and the owner password.
// It shows and edits the window's SecuritySettings (which stores the passwords protected); the
// conversion window asks it whether the repeated passwords match before it finishes a document.
#pragma once

#include <windows.h>

#include <string>

#include "handler/security_settings.h"
#include "window/conversion_restart.h"
#include "window/qfs_property_sheet.h"

class CPdfPropSheet;

class CSecurityTab : public CQfsPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CSecurityTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  static constexpr int kPasswordChars = 32;

  explicit CSecurityTab(CPdfPropSheet& sheet);
  ~CSecurityTab() override;
  CSecurityTab(const CSecurityTab&) = delete;
  CSecurityTab& operator=(const CSecurityTab&) = delete;

  // The stored values (the PDF level of the Settings tab decides whether 128 bits are offered).
  void LoadSettings();
  // Writes the values; the switch itself only when forced or outside the conversion window, so
  // that the window's own session does not change whether later documents are encrypted.
  void SaveSettings(int force);
  // 0 with encryption off, else 40 or 128.
  int GetKeyLength();
  // The owner password a conversion uses (see SecuritySettings::GetOwnerPassword); 0 when there
  // is none to give.
  int GetOwnerPassword(std::string* password);
  // 1 when each repeated password matches its password (or encryption is off, or the window asks
  // nothing now); else 0 after a message, with the focus on the repetition to type again.
  int ValidatePasswords();
  // The members from the controls when the tab has a window.
  void TakeControls();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;

  bool HandleRestartNow(Message& m);
  bool HandleSecure(Message& m);
  bool HandleUseUserPassword(Message& m);
  bool HandlePasswordChange(Message& m);
  bool HandleTimer(Message& m);

 private:
  SecuritySettings& Settings();
  // Whether the Settings tab shows the owner password to the user.
  int OwnerShown();
  void UpdateControls();

  // The controls of the template.
  enum : int {
    kKey40 = 3005, kKey128 = 3006, kUserPassword = 3007, kOwnerPassword = 3008, kUserRepeat = 3009,
    kOwnerRepeat = 3010, kDenyPrint = 3012, kDenyChange = 3013, kDenyCopy = 3014, kDenyAnnotate = 3015,
    kSecure = 3016, kOpenLabel = 3017, kUseUserPassword = 3018, kGroup = 3019, kOwnerLabel = 3020,
    kUserRepeatLabel = 3026
  };

  CPdfPropSheet& sheet_;
  CConversionRestart restart_;
  int filling_ = 0;
};

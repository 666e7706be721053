// The Settings tab: the options of the conversion window that are not about one document. The
// values themselves, their registry names, defaults and rules are GeneralSettings's; the tab only
// shows and edits the object its sheet converts with.
//
// CQfsSettingsTab holds the automatic saving, the closing and the buttons for the folders, a new
// printer and saving all settings; CSettingsTab, the tab of the conversion window, adds the PDF
// level, the owner-password option, the e-mail values (edited in their own dialog) and the button
// that deletes the automatically saved files.
// A change of what goes into the PDF restarts the window's conversion after a quiet spell, so
// that a burst of changes costs one conversion.
#pragma once

#include <windows.h>

#include "handler/general_settings.h"
#include "handler/mapi_mail.h"
#include "window/conversion_restart.h"
#include "window/qfs_property_sheet.h"

class CPdfPropSheet;

class CQfsSettingsTab : public CQfsPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CQfsSettingsTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CQfsSettingsTab(UINT template_id, UINT caption_id, CQfsPropertySheet& sheet, GeneralSettings& settings);
  ~CQfsSettingsTab() override;

  // The object's values from the printer's key (and the controls, when they exist).
  virtual void LoadSettings();
  // The controls' values (when they exist) into the object and the printer's key.
  virtual void SaveSettings(int force);
  // Which controls can be used, by the values shown.
  virtual void UpdateControls();
  virtual void RefreshAndRestart();
  virtual void RefreshAutoSaveButton();

  BOOL OnApply() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

  // Whether the dispatcher started at logon stays resident: the value of the product key beside
  // the logon start (the machine's before the user's); 1 without any.
  DWORD GetLoadDispatcher() const { return load_dispatcher_; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  const char* Printer() const { return sheet_.GetPrinter(); }

  bool HandleAutoSaveChecks(Message& m);
  bool HandleFolders(Message& m);
  bool HandleClientFolders(Message& m);
  bool HandleNewPrinter(Message& m);
  bool HandleSaveSettings(Message& m);

  CQfsPropertySheet& sheet_;
  GeneralSettings& settings_;
  DWORD load_dispatcher_ = 1;

 private:
  void LoadDispatcherSetting();
  void SaveDispatcherSetting();
};

class CSettingsTab : public CQfsSettingsTab {
  CLASSLIB_DECLARE_RUNTIME(CSettingsTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CSettingsTab(CPdfPropSheet& sheet, GeneralSettings& settings);
  ~CSettingsTab() override;

  // Also the e-mail values: the printer's, and for a printer that names no profile of its own
  // the profile the messaging profiles offer first.
  void LoadSettings() override;
  void SaveSettings(int force) override;
  void UpdateControls() override;
  void RefreshAndRestart() override;
  void RefreshAutoSaveButton() override;
  // The level the combo holds (major << 8 | minor), 0 for automatic.
  WORD GetPdfLevel() const { return settings_.GetPdfLevel(); }
  // The e-mail values the window mails with.
  const EmailSettings& GetEmailSettings() const { return email_; }
  // The e-mail settings dialog over the parent (the tab when null) on the tab's values; 1 after
  // OK, which takes the dialog's values. Nothing is written to the printer's key here.
  int RunEmailSettings(HWND parent);
  // The e-mail values into the printer's key (created); 1 when it could be opened.
  int SaveEmailSettings();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  bool HandleShowOwner(Message& m);
  bool HandleLevelChange(Message& m);
  bool HandleDeleteAutoSaved(Message& m);
  bool HandleEmail(Message& m);
  bool HandleTimer(Message& m);

 private:
  CPdfPropSheet& window_;
  CConversionRestart restart_;
  EmailSettings email_;
};

// The Document info tab of the conversion window and the printer's settings sheets: the four
// document information texts of the PDF and the viewer preferences (panel, page layout, initial
// page and zoom, the reader's window). It shows and edits the window's DocInfoSettings; every
// change restarts the conversion after a quiet spell.
#pragma once

#include <windows.h>

#include "handler/docinfo_settings.h"
#include "window/conversion_restart.h"
#include "window/qfs_property_sheet.h"

class CPdfPropSheet;

class CDocInfoTab : public CQfsPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CDocInfoTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  static constexpr int kRestartDelayMs = 2000;

  explicit CDocInfoTab(CPdfPropSheet& sheet);
  ~CDocInfoTab() override;
  CDocInfoTab(const CDocInfoTab&) = delete;
  CDocInfoTab& operator=(const CDocInfoTab&) = delete;

  void LoadSettings();
  // In the conversion window nothing is written unless forced (the window's changes are for its
  // own documents); elsewhere, or forced, every value.
  void SaveSettings(int force);
  void GetZoom(int* type, int* value);
  int GetInitialPageIndex();
  // The members from the controls when the tab has a window.
  void TakeControls();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;

  bool HandleChange(Message& m);
  bool HandleOwnZoomText(Message& m);
  bool HandleLayout(Message& m);
  bool HandleZoom(Message& m);
  bool HandleDefaults(Message& m);
  bool HandleTimer(Message& m);

 private:
  DocInfoSettings& Settings();
  void UpdateControls();
  // The controls from the members; what that changes is no change of the user's.
  void FillControls();
  void Restart();

  // The controls of the template.
  enum : int {
    kTitle = 295, kSubject = 296, kAuthor = 297, kKeywords = 298, kDefaults = 104, kOwnZoomFirst = 109,
    kOwnZoomLast = 206, kPanel = 3164, kZoom = 3167, kInitialPage = 3169, kPageSpin = 3170, kResize = 3171,
    kCenter = 3172, kFullScreen = 3173, kCaption = 3175, kHideMenuBar = 3176, kHideToolBar = 3177,
    kHideWindowUi = 3178, kOwnZoom = 3179, kOwnZoomSpin = 3180, kLayout = 3181, kContinuous = 3183,
    kOddLeft = 3184, kFitContent = 3186
  };

  CPdfPropSheet& sheet_;
  CConversionRestart restart_;
  int filling_ = 1;  // until the end of the initialisation
};

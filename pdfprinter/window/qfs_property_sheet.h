// The sheet of the PDF printer: the conversion window, the settings dialog and the test window
// that the Customize tab opens all are one. It knows its printer and mode, keeps its placement
// and the home page's rebar bands under the printer's key, runs an automatic command after a
// delay, owns the package's message boxes while it exists, and tells the handler library's
// caller when a test window is gone.
//
// The parts that belong to the tabs of the conversion window are hooks here: the home page (the
// Preview tab) with its page display and rebar, the status of the window, and the saving of all
// pages; the embedded Customize tab and the copying of settings to a new printer come with the
// classes that build them.
#pragma once

#include <windows.h>
// SetPrinter below is a name the spooler's header maps to its 8-bit form; every user sees the same.
#include <winspool.h>

#include <vector>

#include "classlib/classlib.h"
#include "common/qfjob.h"
#include "window/property_page_ext.h"
#include "window/property_sheet_ext.h"

// Modes of a sheet (the handler library's modes): the conversion window, the settings dialog,
// the printer's device page, the document pages (3 for a user who may store the defaults), and
// the test window, which is kept as the conversion window with the test flags set.
enum SheetMode : int {
  kSheetWindow = 0,
  kSheetSettings = 1,
  kSheetAboutOnly = 2,
  kSheetDocument = 3,
  kSheetDocumentUser = 4,
  kSheetTestWindow = 5,
};

// The placement a sheet restores: the stored rectangle (null when none is stored) fitted to the
// work area; an all-zero rectangle means maximised. Without a stored one, the work area less
// one caption height on every side.
RECT RestoredWindowRect(const RECT& work_area, int caption_height, const RECT* stored);

class CQfsPropertySheet : public CPropertySheetExt {
  CLASSLIB_DECLARE_RUNTIME(CQfsPropertySheet)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CQfsPropertySheet(const char* printer, const char* caption, HWND parent, int mode, int reserved);
  ~CQfsPropertySheet() override;

  // The handler library's notify callback, which learns (code 204) that a test window is gone.
  static void SetNotifyCallback(HandlerCallbackProc callback);
  static HandlerCallbackProc GetNotifyCallback();

  // Tells the handler library's caller that a test window is gone; the object stays.
  void PostNcDestroy() override;
  // The base's; a test window fits itself to its tabs and OK button; the Help button is shown,
  // the icons set and the status updated.
  BOOL OnInitDialog() override;
  void OnDeactivateSheet() override;
  void OnActivateSheet() override;
  // The base's, then the home page's rebar gets its stored bands back (conversion window only).
  void RecalcLayout() override;

  // The page the window opens with (the Preview tab of the conversion window).
  virtual CPropertyPageExt* GetHomePage() = 0;
  // The window's title and status; nothing here.
  virtual void UpdateStatus();
  // Every page writes its settings; nothing here.
  virtual void SaveAllPages(int flag, int export_settings);
  // Posts the automatic command ids: the first, then the second when it differs.
  virtual void PostPendingCommands();

  // The home page's page display and rebar, which the Preview tab supplies. The bands: false
  // when the home page has no rebar; true with no values when it has one without bands.
  virtual void SetHomeDisplayPrinter(const char* printer);
  virtual void HideHomeDisplayTip();
  virtual bool GetHomeRebarBands(std::vector<DWORD>* bands);
  virtual void SetHomeRebarBands(const std::vector<DWORD>& bands);
  // The embedded Customize tab, added by the window's class after its own tabs when
  // ShowsCustomize() is 1; none here.
  virtual CQfsPropertyPage* GetCustomizeTab();
  // The Settings tab's button: the sheet's settings go to a new printer, which the sheet then
  // shows; 1 when confirmed. Nothing here (0).
  virtual int OnCopySettings();

  // The printer, in the sheet and in the home page's page display.
  void SetPrinter(const char* printer);
  // Runs command `first` (then `second`) after the minutes; with the window there the timer
  // starts again, a window made later starts it when it is created. 0 minutes: no timer.
  void SetAutoCommand(DWORD minutes, UINT first, UINT second, const char* text);
  // The number of the package's printers, counted once unless refreshed.
  int GetPackagePrinterCount(int refresh);
  // The print server of a client printer (see GetServerPrinterForClient), else "."; the first
  // character of the server's name, 0 when there is none.
  char GetServerPrinter(CString* out) const;
  // The window's placement and the home page's rebar bands under the printer's key.
  void SaveWindowState();
  void RestoreWindowState();

  const CString& GetPrinter() const { return printer_; }
  int GetMode() const { return mode_; }
  BOOL IsTestWindow() const { return test_window_; }
  BOOL NotifiesOnClose() const { return notify_on_close_; }
  // 1 when the Customize tab is shown (and policy values are ignored), 0 when not.
  int ShowsCustomize() const { return show_customize_; }
  DWORD GetAutoMinutes() const { return auto_minutes_; }
  UINT GetAutoFirst() const { return auto_first_; }
  UINT GetAutoSecond() const { return auto_second_; }
  const CString& GetAutoText() const { return auto_text_; }
  int GetMenuLoopDepth() const { return menu_loop_depth_; }

 protected:
  bool HandleCreate(Message& m);
  bool HandleMove(Message& m);
  bool HandleNcDestroy(Message& m);
  bool HandleSysCommand(Message& m);
  bool HandleTimer(Message& m);
  bool HandleMenuLoop(Message& m);
  bool HandleSizeMove(Message& m);

 private:
  void FitTestWindow();
  void StartAutoCommandTimer();

  CString printer_;
  int mode_ = kSheetWindow;
  BOOL test_window_ = FALSE;
  BOOL notify_on_close_ = FALSE;
  int show_customize_ = -1;
  DWORD auto_minutes_ = 0;
  UINT auto_first_ = 0;
  UINT auto_second_ = 0;
  CString auto_text_;
  int menu_loop_depth_ = 0;
  int package_printers_ = -1;
  int owner_pushed_ = 0;
};

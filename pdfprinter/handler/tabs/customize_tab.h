// The Customize tab: an administrator decides which tabs and buttons the conversion window shows
// (and whether a program group is made) by policy values in the CustomSettings keys. One check box
// per option, checked = shown; the test window is a real conversion window of a pseudo-printer
// named after the printer plus " (test)", whose own CustomSettings hold the unsaved choice, so
// that it can be seen before it is saved.
//
// CQfsCustomizeTab does the work over an option table; CCustomizeTab, the conversion window's
// tab, gives the table and makes the test window.
#pragma once

#include <windows.h>

#include <string>

#include "window/check_list_box_ex.h"
#include "window/qfs_property_sheet.h"

// One option: a numbered text, kind 0 for a check box (other kinds are lines without a value),
// where its DWORD lives (CustomizeScope), its name, the value assumed when it is missing and the
// values written for checked and unchecked. A table ends with a text id of 0.
struct CustomizeOption {
  UINT text_id;
  DWORD kind;
  DWORD scope;
  const char* value;
  DWORD default_value;
  DWORD when_checked;
  DWORD when_unchecked;
};
// The CustomSettings key of the product key or of the printer's key, machine-wide or the user's.
enum CustomizeScope : DWORD {
  kScopeMachineProduct = 1,
  kScopeUserProduct = 2,
  kScopeMachinePrinter = 0x80000001,
  kScopeUserPrinter = 0x80000002,
};

class CQfsCustomizeTab : public CQfsPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CQfsCustomizeTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  static constexpr int kTestNameChars = 31;

  explicit CQfsCustomizeTab(CQfsPropertySheet& sheet);
  ~CQfsCustomizeTab() override;

  // A new conversion window for the test printer, null when none can be made.
  virtual CQfsPropertySheet* CreateTestWindow() = 0;
  virtual const CustomizeOption* GetOptions() const = 0;

  // The check states into the CustomSettings keys (only while the tab has a window).
  void SaveSettings();
  void OnTest();
  void CloseTestWindow();

  BOOL OnApply() override;
  BOOL OnKillActive() override;
  SIZE OnSizeDelta(int dx, int dy) override;

  CQfsPropertySheet* GetTestWindow() const { return test_window_; }
  const std::string& GetTestPrinter() const { return test_printer_; }
  // The test printer's name for a printer: "<printer> (test)", at most kTestNameChars characters.
  static std::string TestPrinterName(const char* printer);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void PostNcDestroy() override;
  bool HandleCheckChange(Message& m);
  bool HandleTest(Message& m);
  bool HandleDefaults(Message& m);

  CQfsPropertySheet& sheet_;
  std::string test_printer_;
  CQfsPropertySheet* test_window_ = nullptr;
  CCheckListBoxEx options_;
};

class CCustomizeTab : public CQfsCustomizeTab {
  CLASSLIB_DECLARE_RUNTIME(CCustomizeTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  explicit CCustomizeTab(CQfsPropertySheet& sheet);
  ~CCustomizeTab() override;
  CQfsPropertySheet* CreateTestWindow() override;
  const CustomizeOption* GetOptions() const override;
};

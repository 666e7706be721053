// Property sheets and pages over the platform's common property-sheet control. A page is a dialog
// whose record (PROPSHEETPAGE) names its template in the resource library, its caption and this
// object; the record has the size of the second version of the structure (48 bytes), which
// every Windows since the first with it reads, set explicitly because today's headers describe
// a larger one. A page's record also works inside another program's sheet: the object is found
// from the record, and the window is attached as it is made.
#pragma once

#include <cstddef>
#include <vector>

#include "classlib/dialog.h"

// The size of the page record that sheets and callers of other programs are handed.
constexpr UINT kPropSheetPageSize = 48;
static_assert(offsetof(PROPSHEETPAGEA, pszHeaderSubTitle) + sizeof(LPCSTR) == kPropSheetPageSize,
              "the second version of the page record ends after the header subtitle");

class CPropertySheet;

// The command a page receives when the sheet's Help button is pressed.
constexpr UINT ID_HELP = 57670;

class CPropertyPage : public CDialog {
  CLASSLIB_DECLARE_RUNTIME(CPropertyPage)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  // The page's template and the caption's string id (0: the template's caption).
  explicit CPropertyPage(UINT template_id, UINT caption_id = 0);
  ~CPropertyPage() override;

  PROPSHEETPAGEA m_psp;

  // The sheet's notifications. OnSetActive: FALSE keeps the page from being shown. OnKillActive
  // reads the controls: FALSE keeps the page. OnApply: FALSE keeps the sheet open.
  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  virtual LRESULT OnWizardBack();
  virtual LRESULT OnWizardNext();
  virtual BOOL OnWizardFinish();

  // A page does not end on OK or Cancel: the sheet does.
  void OnOK() override;
  void OnCancel() override;
  // Marks the page changed (the sheet's Apply button).
  void SetModified(BOOL changed = TRUE);
  // The sheet's window (the page's parent), null before the page has a window.
  HWND GetSheetWindow() const;

 protected:
  bool HandleSetActive(Message& m);
  bool HandleKillActive(Message& m);
  bool HandleApply(Message& m);
  bool HandleReset(Message& m);
  bool HandleQueryCancel(Message& m);
  bool HandleWizardBack(Message& m);
  bool HandleWizardNext(Message& m);
  bool HandleWizardFinish(Message& m);
  bool HandleHelpNotify(Message& m);
  BOOL OnInitDialog() override;

 private:
  static UINT CALLBACK PageCallback(HWND window, UINT message, PROPSHEETPAGEA* page);
  CString caption_;
  int create_pending_ = 0;  // the creation hook waits for the page's window
};

class CPropertySheet : public CWnd {
  CLASSLIB_DECLARE_RUNTIME(CPropertySheet)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CPropertySheet(const char* caption, HWND parent, UINT select_page = 0);
  ~CPropertySheet() override;

  PROPSHEETHEADERA m_psh;

  // Adds a page at the end (also to a sheet that has its window).
  void AddPage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(const CPropertyPage* page) const;
  // The page shown, or before the window the page that will be.
  int GetActiveIndex() const;
  CPropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
  BOOL SetActivePage(int index);
  HWND GetTabControl() const;
  // Several rows of tabs (the default) or one scrolling row.
  void EnableStackedTabs(BOOL stacked) { stacked_ = stacked; }
  void SetTitle(const char* caption);

  // The sheet as a modal window with a message loop of its own: IDOK after OK, IDCANCEL after
  // Cancel or close, -1 when it cannot be made. The window is shown once it is made and laid out,
  // with the show command (SetShowCommand), and drawn whole before its loop runs anything else.
  virtual INT_PTR DoModal();
  // A modeless sheet.
  BOOL Create(HWND parent);
  // Called once the system has made the sheet and its first page.
  virtual BOOL OnInitDialog();
  // Keys that move between pages and controls.
  BOOL PreTranslateMessage(MSG* msg) override;
  // How the window is shown once it is made (SW_SHOWNORMAL unless set, for example
  // SW_SHOWMAXIMIZED by an initialisation that must not show the window itself).
  void SetShowCommand(int command) { show_command_ = command; }

 protected:
  bool HandleInitDialog(Message& m);
  std::vector<CPropertyPage*> pages_;

 private:
  HWND MakeSheet(HWND parent, DWORD extra_flags);
  CString caption_;
  std::vector<unsigned char> records_;  // the pages' records, kPropSheetPageSize apart
  BOOL stacked_ = TRUE;
  int show_command_ = SW_SHOWNORMAL;
};

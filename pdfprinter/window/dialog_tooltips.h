// Tool tips for the controls of a dialog or page: a table pairs control ids with numbered texts
// of the resource library, in which ^1 stands for the application's title. The tip control asks
// for a tip's text when it is about to show it; the text is looked up then, so it follows the
// language of the loaded resource library.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "classlib/window.h"
#include "common/memory.h"

// One row of a tip table; a table ends with a row whose control id is 0. A string id of 0 means
// the control has no tip.
struct DialogTip {
  UINT control_id;
  UINT string_id;
};

class CDialogToolTips {
 public:
  CDialogToolTips();
  virtual ~CDialogToolTips();
  CDialogToolTips(const CDialogToolTips&) = delete;
  CDialogToolTips& operator=(const CDialogToolTips&) = delete;

  // Takes a copy of the table and switches the window's tool tips on; a further table for the
  // same window is added to the rows already there, another window first ends the old one. 0
  // when memory runs out.
  int Attach(CWnd* window, const DialogTip* table);
  // Forgets window and table and switches the window's tool tips off.
  void Detach();
  // The control under the point (client coordinates) with its tool description, its text to be
  // asked for later; -1 without a table, a description, or a control there.
  INT_PTR HitTest(POINT point, TOOLINFOA* tool) const;
  // The answers to the tip control's TTN_NEEDTEXT in either character set; the result is 0.
  LRESULT OnNeedTextA(NMHDR* header);
  LRESULT OnNeedTextW(NMHDR* header);

  CWnd* GetWindow() const { return window_; }
  // The number of rows of the copied tables.
  int GetTipCount() const;

 private:
  // The text for the tool of a notification; empty when it has none.
  std::string TipText(const NMHDR* header, UINT flags) const;

  CWnd* window_ = nullptr;
  CGlobalMem table_;  // rows of the attached tables, ended by a row with control id 0
  std::string current_;  // stays while the tip control reads it
  CGlobalMem wide_;
};

// The edit control of a tree item's label while it is edited. Enter and Escape reach it before the
// dialog around the tree can take them for its OK and Cancel buttons: Enter ends the edit keeping the
// text, Escape ends it dropping the text. The object is made with new and deletes itself when the
// edit control is gone.
#pragma once

#include "classlib/window.h"

class CEditEx : public CWnd {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CEditEx();
  ~CEditEx() override;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnDestroy(Message& m);
  void PostNcDestroy() override;

 private:
  CString original_;  // the label as the edit began
  bool original_known_ = false;
};

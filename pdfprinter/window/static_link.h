// A static text that is a web link: blue and underlined until it was opened, purple afterwards, with
// the hand cursor over it; a click opens its target (or its own text) with the shell. Only web and
// mail addresses are opened: the targets can come from registry values that anyone may change, and
// the shell would run a program or open any file just as willingly.
#pragma once

#include <windows.h>

#include "base/gdi.h"
#include "classlib/window.h"

class CStaticLink : public CWnd {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  static constexpr COLORREF kUnvisited = 0xFF0000;
  static constexpr COLORREF kVisited = 0x800080;

  // An empty target opens the window's text; with delete_with_window the object deletes itself
  // when its window is gone.
  explicit CStaticLink(const char* target = nullptr, BOOL delete_with_window = FALSE);
  ~CStaticLink() override;

  // Makes the window as wide as its text, keeping the edge (or centre) its alignment holds.
  void SizeToText();

  // 1 for the targets a click may open: http, https and mailto addresses.
  static int IsOpenableTarget(const char* target);

  CString m_link;
  COLORREF m_color = kUnvisited;
  int m_disabled = 0;  // while set, a click does nothing

 protected:
  bool OnCtlColor(Message& m);
  bool OnNcHitTest(Message& m);
  bool OnSetCursor(Message& m);
  bool OnLButtonDown(Message& m);
  void PostNcDestroy() override;

 private:
  gdi::Font underlined_;
  HFONT control_font_ = nullptr;  // the control's font before it was given the underlined one
  BOOL delete_with_window_;
};

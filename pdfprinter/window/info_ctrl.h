// A borderless tip window of one or more lines on a light yellow ground: the hover tips of the list
// controls and the scroll tip of the page display. Made at a point, it sizes itself to every new
// text and stays inside the work area.
#pragma once

#include <windows.h>

#include "base/gdi.h"
#include "classlib/window.h"

class CInfoCtrl : public CWnd {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  // Where the window stands relative to the anchor given to Create.
  enum Alignment { kLeftAtAnchor = 0, kCentredOnAnchor = 1, kRightAtAnchor = 2 };
  static constexpr COLORREF kBackground = 0xC0FFFF;

  CInfoCtrl();
  ~CInfoCtrl() override;

  // Makes the (hidden, empty) popup at the screen point; 1, also when it exists already; 0 when
  // it cannot be made.
  BOOL Create(int x, int y, int alignment);
  // Shows the text at once without taking the activation; in auto-size mode the window is sized
  // to it first. Lines are separated by CR, LF or both.
  void SetText(const char* text);

  int GetLineHeight() const { return line_height_; }

 protected:
  bool OnPaint(Message& m);

 private:
  gdi::Font font_;  // the system's status-bar font
  int auto_size_ = 0;
  int anchor_x_ = 0;
  int alignment_ = kLeftAtAnchor;
  int line_height_ = 0;
  int margin_ = 0;  // added to the lines' height
};

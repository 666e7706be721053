// A rebar whose bands' windows are painted anew with their class background whenever the rebar's
// background is erased. Their repaint can ask the rebar to erase again (a transparent tool bar draws
// its parent's background): a counter answers those nested requests at once.
#pragma once

#include "classlib/window.h"

class CReBarEx : public CWnd {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CReBarEx();
  ~CReBarEx() override;

 protected:
  bool OnEraseBkgnd(Message& m);

 private:
  int repaint_ = 0;
};

// The mouse cursor: the hourglass for a while, and cursor changes passed on only when they change.
#pragma once

#include <windows.h>

// Shows the hourglass while it lives (or from Begin to End).
class CWaitCursor {
 public:
  CWaitCursor();
  explicit CWaitCursor(int on);
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Begin();
  void End();

 private:
  HCURSOR previous_ = nullptr;
  bool active_ = false;
};

// Passes cursor and visibility changes on only when they differ from the last ones passed.
class CCursorState {
 public:
  CCursorState();
  void SetCursor(HCURSOR cursor);
  void ShowCursor(int show);

 private:
  HCURSOR cursor_ = nullptr;
  int visibility_ = -1;
};

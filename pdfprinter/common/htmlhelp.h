// The system's HTML-help control, loaded on first use and bound by its entry's ordinal, so that a
// module starts also where the control is missing.
#pragma once

#include <windows.h>

#include "common/dll.h"

class CHtmlHelp {
 public:
  // Prepares the loader; nothing is loaded yet.
  CHtmlHelp();
  // Close, then the library is given up without being freed: the help windows it may still run
  // belong to it, and the loader goes as its module is unloaded, when freeing libraries is unsafe.
  virtual ~CHtmlHelp();
  CHtmlHelp(const CHtmlHelp&) = delete;
  CHtmlHelp& operator=(const CHtmlHelp&) = delete;

  // Shows the topic of the help file, owned by the desktop; nonzero when the help window exists.
  // 0 when the control cannot be loaded or bound (it then stays unloaded).
  int ShowTopic(const TCHAR* path, const TCHAR* topic);
  // Closes every help window the control shows and forgets the entry; nothing when not bound.
  void Close();

 private:
  using HtmlHelpEntry = HWND(WINAPI*)(HWND owner, const TCHAR* file, UINT command, DWORD_PTR data);
  CDll library_;
  HtmlHelpEntry entry_ = nullptr;
};

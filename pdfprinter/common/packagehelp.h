// Opening the package's help file, which lies in the driver file folder: HTML help at its
// getting-started topic, WinHelp with its contents or, when a contents file lies beside it, its
// finder; any other kind (and HTML help that cannot be shown) with the shell's default verb.
#pragma once

#include <windows.h>

// Nothing when the package has no help file name; message 10016 when the file is missing.
void ShowPackageHelp(HWND owner);
// Closes the help windows the package help opened and deletes its loader (the help control stays
// loaded); a module calls it before it is freed.
void ClosePackageHelp();

// Test seam: the three ways of opening the help. Null goes back to the platform's.
struct HelpOpeners {
  int (*show_html_topic)(const TCHAR* path, const TCHAR* topic) = nullptr;
  BOOL (*win_help)(HWND owner, const TCHAR* path, UINT command, ULONG_PTR data) = nullptr;
  int (*open_document)(const TCHAR* path, HWND owner) = nullptr;
};
void SetHelpOpenersForTests(const HelpOpeners* openers);

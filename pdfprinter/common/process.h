// Starting programs and waiting for them or for kernel objects while the user interface stays
// alive, and the thread's message pump. Failures go to the error sink.
#pragma once

#include <windows.h>

// Time-outs in milliseconds; kInfinite waits without end.
constexpr DWORD kInfinite = 0xFFFFFFFF;

int PumpMessages(HWND window, UINT first, UINT last);
int RunProcess(const TCHAR* command_line, int show, int tries, DWORD timeout, const TCHAR* class_name,
               const TCHAR* title, const TCHAR* status, const TCHAR* button_text);
int MyCreateProcess(const TCHAR* command_line, int show, int tries, int wait, DWORD timeout, int quiet);
int WaitForMultipleObjectsWithProgress(const HANDLE* handles, int count, int wait_all, DWORD timeout,
                                       const TCHAR* class_name, const TCHAR* title, const TCHAR* status,
                                       const TCHAR* button_text);
void HideOwnConsole();
// 1 when the shell accepted to open the file; the owner is disabled meanwhile.
int OpenDocument(const TCHAR* file, HWND owner);

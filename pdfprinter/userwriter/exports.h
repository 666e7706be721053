// The entry points of the spooler-side job writer qfxuser2.dll, as the spooler calls them by name
// (the .def file gives them their plain names): one driver handle per spooler job, a CUserModeJob.
// The function types serve callers that bind the library at run time (the spooler, the tests).
#pragma once

#include <windows.h>

extern "C" {
HANDLE WINAPI DrvSplStartDoc(HANDLE printer, DWORD job_id);
BOOL WINAPI DrvSplWritePrinter(HANDLE job, LPVOID buffer, DWORD count, LPDWORD written);
BOOL WINAPI DrvSplStartPage(HANDLE job);
BOOL WINAPI DrvSplEndPage(HANDLE job);
BOOL WINAPI DrvSplEndDoc(HANDLE job);
BOOL WINAPI DrvSplAbort(HANDLE job);
void WINAPI DrvSplClose(HANDLE job);
}

using DrvSplStartDocFn = HANDLE(WINAPI*)(HANDLE printer, DWORD job_id);
using DrvSplWritePrinterFn = BOOL(WINAPI*)(HANDLE job, LPVOID buffer, DWORD count, LPDWORD written);
using DrvSplJobFn = BOOL(WINAPI*)(HANDLE job);  // DrvSplStartPage, DrvSplEndPage, DrvSplEndDoc, DrvSplAbort
using DrvSplCloseFn = void(WINAPI*)(HANDLE job);

// Questions to the spooler answered from its lists: the default printer, whether a printer or a port
// exists, and waits until a print job has printed.
#pragma once

#include <windows.h>

// Print-job waits: they return once the job has printed or is gone (NT family) or the printer
// holds no job (Windows 9x), or when the spooler cannot say; the thread's messages are pumped.
void WaitForPrintJob(const TCHAR* printer, DWORD job);
void WaitForPrinterIdle(const TCHAR* printer, DWORD flag);
void WaitForJobDone(const TCHAR* printer, DWORD job);
TCHAR GetDefaultPrinterName(TCHAR* buffer /* MAX_PATH */, int name_only);
int PrinterExists(const TCHAR* name);
int PortExists(const TCHAR* name);

// The printer interface library's answers to the spooler about the printer's life: the driver and
// printer events, the driver's upgrade, the job check and the old printer-properties call. Only
// the printer's installation and a user's new connection do work: they give the spooler the
// printer's data and make the dispatcher start at log-on.
#pragma once

#include <windows.h>

extern "C" {
BOOL WINAPI DrvDriverEvent(DWORD event, DWORD level, LPBYTE driver_info, LPARAM param);
BOOL WINAPI DrvPrinterEvent(LPWSTR printer_name, INT event, DWORD flags, LPARAM param);
BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE upgrade_info);
// The record is DEVQUERYPRINT_INFO; it is never read or written.
BOOL WINAPI DevQueryPrintEx(void* info);
// Exported as PrinterProperties: the platform's header declares that name as the spooler's own.
BOOL WINAPI QfPrinterProperties(HWND parent, HANDLE printer);
}

// The printer's own name of a name that may be "\\server\printer".
const wchar_t* LocalPrinterName(const wchar_t* name);
// Gives the printer's data: the spooler-side library and the default paper. 1 when both were
// written; nothing is written when the printer cannot be opened for administration.
int WriteInstallationPrinterData(const wchar_t* printer_name);
// Deletes the Run values of the key that start exactly the package's dispatcher (either source)
// and leaves every other value, also other programs' that merely mention its file name.
int RemoveOwnRunValues(HKEY root);

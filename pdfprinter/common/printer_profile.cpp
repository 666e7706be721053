/*
 * Looks up a printer's port in the user's profile and writes the profile's default printer. The
 * duplex query passes the port found there on to the driver. Setting the default takes the port,
 * and on Windows 9x the driver file, from the spooler, writes the entry and then broadcasts the
 * change.
 */
#include "common/printer_profile.h"

#include <tchar.h>

#include "common/enumprinters.h"
#include "common/printer.h"
#include "common/printer_strings.h"
#ifndef UNICODE
#include "common/textsearch.h"
#endif

bool GetPrinterPortFromWinIni(const TCHAR* printer, tstring* port) {
  port->clear();
  TCHAR entry[300];
  // An entry "winspool,LPT1:" gives the port "LPT1:"; a missing entry reads as the empty default,
  // with length 0.
  if (GetProfileString(TEXT("Devices"), printer, TEXT(""), entry, 300) == 0) return false;
#ifdef UNICODE
  const TCHAR* comma = wcschr(entry, L',');
#else
  const TCHAR* comma = StrChrDbcs(entry, ',', -1);
#endif
  if (comma == nullptr) return false;
  *port = comma + 1;
  return true;
}

int PrinterHasDuplex(const TCHAR* printer) {
  tstring port;
  if (!GetPrinterPortFromWinIni(printer, &port)) return 0;
  // DeviceCapabilities answers -1 on failure, so only a positive value counts.
  return DeviceCapabilities(printer, port.c_str(), DC_DUPLEX, nullptr, nullptr) > 0;
}

int PrinterIsUsable(const TCHAR* printer) {
  CPrinter p(printer, 1, nullptr, nullptr);
  return p.GetHandle() != nullptr && p.GetDevMode() != nullptr;
}

int SetDefaultPrinter(const TCHAR* printer) {
  tstring entry = printer;
  if (entry.find(',') == tstring::npos) {
    const bool nine_x = CommonGlobals.OsVersionGlobals.Kind9x != 0;
    TCHAR port[MAX_PATH];
    GetPrinterPortName(printer, port);
    entry += TEXT(",");
    entry += nine_x ? GetPrinterDriverFileName(printer) : tstring(TEXT("WINSPOOL"));
    entry += TEXT(",");
    entry += port;
  }
  // Refused before the write, so the former default stays.
  if (entry.size() >= MAX_PATH) return 0;
  if (!WriteProfileString(TEXT("Windows"), TEXT("Device"), entry.c_str())) return 0;
  const LPARAM section = CommonGlobals.OsVersionGlobals.Kind9x ? reinterpret_cast<LPARAM>(TEXT("Windows")) : 0;
  DWORD_PTR answer = 0;
  // Each window gets at most 1000 ms to answer; the result does not change the return value.
  SendMessageTimeout(HWND_BROADCAST, WM_WININICHANGE, 0, section, SMTO_NORMAL, 1000, &answer);
  return 1;
}

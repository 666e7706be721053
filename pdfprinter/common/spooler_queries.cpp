/*
 * Answers questions about printers, ports and jobs by polling or listing through the spooler API.
 * The waits open the printer, then query, pump messages and sleep until the end condition holds or
 * a query fails. The existence checks use the two-call pattern: ask for the size, allocate, then
 * fetch and compare names without regard to case.
 */
#include "common/spooler_queries.h"

#include <tchar.h>
#include <vector>
#include <winspool.h>
#include "base/handle.h"
#include "common/globals.h"
#include "common/process.h"

void WaitForPrintJob(const TCHAR* printer, DWORD job) {
  // On Windows 9x the wait is for the whole queue, and the job number merely serves as a nonzero
  // flag.
  if (CommonGlobals.OsVersionGlobals.Kind9x)
    WaitForPrinterIdle(printer, job);
  else
    WaitForJobDone(printer, job);
}

void WaitForPrinterIdle(const TCHAR* printer, DWORD flag) {
  if (!printer || !*printer || !flag) return;
  HANDLE opened = nullptr;
  if (!OpenPrinter(const_cast<TCHAR*>(printer), &opened, nullptr)) return;
  base::Printer handle(opened);
  std::vector<BYTE> info(1024);
  for (;;) {
    DWORD needed = 0;
    if (!GetPrinter(handle.get(), 2, info.data(), static_cast<DWORD>(info.size()), &needed)) {
      // Retrying only when more room is asked for than the buffer has makes each retry progress:
      // 1024 bytes with 1500 needed grows to 1500. Other errors end the wait.
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= info.size()) break;
      info.resize(needed);
      continue;
    }
    // Counts the printer's jobs whoever sent them, so later jobs prolong the wait.
    if (reinterpret_cast<const PRINTER_INFO_2*>(info.data())->cJobs == 0) break;
    // Keeps the thread's windows responding between polls, which are a quarter second apart.
    PumpMessages(nullptr, 0, 0);
    Sleep(250);
  }
}

void WaitForJobDone(const TCHAR* printer, DWORD job) {
  if (!printer || !*printer || !job) return;
  HANDLE opened = nullptr;
  if (!OpenPrinter(const_cast<TCHAR*>(printer), &opened, nullptr)) return;
  base::Printer handle(opened);
  std::vector<BYTE> info(1024);
  for (;;) {
    DWORD needed = 0;
    if (!GetJob(handle.get(), job, 2, info.data(), static_cast<DWORD>(info.size()), &needed)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= info.size()) break;  // gone
      info.resize(needed);
      continue;
    }
    // Status is a set of flags, so the bit is tested rather than the whole value. A job that has
    // left the queue ends the loop through the failing GetJob above.
    if (reinterpret_cast<const JOB_INFO_2*>(info.data())->Status & JOB_STATUS_PRINTED) break;
    PumpMessages(nullptr, 0, 0);
    Sleep(250);
  }
}

TCHAR GetDefaultPrinterName(TCHAR* buffer, int name_only) {
  // The entry has the form name,driver,port. With name_only, "Office,winspool,LPT1:" becomes
  // "Office"; without a default printer the buffer and the result are empty.
  GetProfileString(TEXT("Windows"), TEXT("Device"), TEXT(""), buffer, MAX_PATH);
  if (name_only) {
    TCHAR* comma = _tcschr(buffer, ',');
    if (comma) *comma = 0;
  }
  return buffer[0];
}

int PrinterExists(const TCHAR* name) {
  TCHAR entry[MAX_PATH];
  // The Devices section has one key per printer, so a nonempty value settles the question without
  // a listing.
  if (GetProfileString(TEXT("Devices"), name, TEXT(""), entry, MAX_PATH) > 0) return 1;
  DWORD needed = 0, count = 0;
  // Passing no buffer only obtains the size; zero means there is nothing to list.
  EnumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
  if (!needed) return 0;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buffer.data(), needed, &needed,
                    &count))
    return 0;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (lstrcmpi(printers[i].pPrinterName, name) == 0) return 1;
  }
  return 0;
}

int PortExists(const TCHAR* name) {
  DWORD needed = 0, count = 0;
  EnumPorts(nullptr, 2, nullptr, 0, &needed, &count);
  if (!needed) return 0;
  std::vector<BYTE> buffer(needed);
  if (!EnumPorts(nullptr, 2, buffer.data(), needed, &needed, &count)) return 0;
  const auto* ports = reinterpret_cast<const PORT_INFO_2*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (lstrcmpi(ports[i].pPortName, name) == 0) return 1;
  }
  return 0;
}

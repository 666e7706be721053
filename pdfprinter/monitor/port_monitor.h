// The package's port monitor: it offers exactly one port, named by the application string
// PortName, and throws away whatever the spooler sends there. A job's real output is the job file
// the driver hands to the dispatcher, and the job is cancelled, so only empty or cancelled jobs
// reach the port. One source, two builds: wide characters for Windows NT and later, 8-bit for the
// Windows 9x spooler, whose monitor table is shorter.
#pragma once

#include <windows.h>
#include <winspool.h>

#include "base/handle.h"

// The monitor's functions carry the names of the spooler's calls they answer; the platform's
// character-set macros of those names would rename them.
#undef EnumPorts
#undef AddPort
#undef ConfigurePort
#undef DeletePort

namespace PortMonitor {

// One per open port handle. The printer is open while a document is in progress; a port closed
// in the middle of one gives it back too.
struct PortInfo {
  base::Printer printer;
  DWORD job_id = 0;
};

BOOL WINAPI EnumPorts(LPTSTR server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
BOOL WINAPI OpenPort(LPTSTR port_name, PHANDLE port);
BOOL WINAPI StartDocPort(HANDLE port, LPTSTR printer_name, DWORD job_id, DWORD level, LPBYTE doc_info);
BOOL WINAPI WritePort(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD written);
BOOL WINAPI ReadPort(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD read);
BOOL WINAPI EndDocPort(HANDLE port);
BOOL WINAPI ClosePort(HANDLE port);
BOOL WINAPI AddPort(LPTSTR server, HWND parent, LPTSTR monitor);
BOOL WINAPI AddPortEx(LPTSTR server, DWORD level, LPBYTE port_info, LPTSTR monitor);
BOOL WINAPI ConfigurePort(LPTSTR server, HWND parent, LPTSTR port);
BOOL WINAPI DeletePort(LPTSTR server, HWND parent, LPTSTR port);

}  // namespace PortMonitor

// The monitor tables in the layouts the spooler reads: the Windows NT table with seventeen slots,
// the Windows 9x table with thirteen (no AddPortEx, no Xcv functions). Slots this monitor does not
// serve are null.
struct MonitorTableNt {
  decltype(&PortMonitor::EnumPorts) EnumPorts;
  decltype(&PortMonitor::OpenPort) OpenPort;
  void* OpenPortEx;
  decltype(&PortMonitor::StartDocPort) StartDocPort;
  decltype(&PortMonitor::WritePort) WritePort;
  decltype(&PortMonitor::ReadPort) ReadPort;
  decltype(&PortMonitor::EndDocPort) EndDocPort;
  decltype(&PortMonitor::ClosePort) ClosePort;
  decltype(&PortMonitor::AddPort) AddPort;
  decltype(&PortMonitor::AddPortEx) AddPortEx;
  decltype(&PortMonitor::ConfigurePort) ConfigurePort;
  decltype(&PortMonitor::DeletePort) DeletePort;
  void* GetPrinterDataFromPort;
  void* SetPortTimeOuts;
  void* XcvOpenPort;
  void* XcvDataPort;
  void* XcvClosePort;
};
struct MonitorTable9x {
  decltype(&PortMonitor::EnumPorts) EnumPorts;
  decltype(&PortMonitor::OpenPort) OpenPort;
  void* OpenPortEx;
  decltype(&PortMonitor::StartDocPort) StartDocPort;
  decltype(&PortMonitor::WritePort) WritePort;
  decltype(&PortMonitor::ReadPort) ReadPort;
  decltype(&PortMonitor::EndDocPort) EndDocPort;
  decltype(&PortMonitor::ClosePort) ClosePort;
  decltype(&PortMonitor::AddPort) AddPort;
  decltype(&PortMonitor::ConfigurePort) ConfigurePort;
  decltype(&PortMonitor::DeletePort) DeletePort;
  void* GetPrinterDataFromPort;
  void* SetPortTimeOuts;
};
struct MonitorExNt {
  DWORD size;
  MonitorTableNt table;
};
static_assert(sizeof(MonitorTableNt) == 68 && sizeof(MonitorTable9x) == 52 && sizeof(MonitorExNt) == 72);

#ifdef UNICODE
using MonitorTable = MonitorTableNt;
#else
using MonitorTable = MonitorTable9x;
#endif

extern "C" {
// The wide build's table with its size; the 8-bit build answers null (its spooler asks through
// InitializeMonitorEx only).
MonitorExNt* WINAPI InitializePrintMonitor(LPTSTR registry_root);
// Copies this build's table into the caller's record.
BOOL WINAPI InitializeMonitorEx(LPTSTR registry_root, MonitorTable* monitor);
}

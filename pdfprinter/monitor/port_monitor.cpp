/*
 * Answers the spooler's port calls for a single port whose name and title come from CommonGlobals.
 * The spooler gets these functions through a constant table, copied by InitializeMonitorEx or
 * wrapped with its size by InitializePrintMonitor. OpenPort allocates a PortInfo that serves as
 * the port handle, StartDocPort and EndDocPort fill and empty its printer, and ClosePort frees it.
 * Written data is counted as accepted but goes nowhere.
 */
#include "monitor/port_monitor.h"

#include <tchar.h>
#include <winspool.h>

#include <cstring>
#include <new>

#include "common/globals.h"
#include "common/msgbox.h"
#include "common/reports.h"

namespace {

// The record layouts of the spooler's port lists: one pointer, or five 32-bit members.
static_assert(sizeof(PORT_INFO_1) == 4 && sizeof(PORT_INFO_2) == 20);

// Copies the text, with its terminating zero, to end just before `end`; the new end.
LPBYTE PutBefore(LPBYTE end, const TCHAR* text) {
  // Bytes, not characters: "QFX2:" with its zero takes 12 in the wide build and 6 in the 8-bit
  // one.
  const size_t bytes = (_tcslen(text) + 1) * sizeof(TCHAR);
  end -= bytes;
  std::memcpy(end, text, bytes);
  return end;
}

}  // namespace

BOOL WINAPI PortMonitor::EnumPorts(LPTSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  const DWORD port_chars = static_cast<DWORD>(_tcslen(CommonGlobals.PortName)) + 1;
  const DWORD title_chars = static_cast<DWORD>(_tcslen(CommonGlobals.AppTitle)) + 1;
  DWORD need = 0;
  if (level == 1) {
    need = sizeof(PORT_INFO_1) + port_chars * sizeof(TCHAR);
  } else if (level == 2) {
    // The title counts twice, as monitor name and as description. With "QFX2:" and a nine-letter
    // title the wide build needs 20 + (6 + 2 * 10) * 2 = 72 bytes.
    need = sizeof(PORT_INFO_2) + (port_chars + 2 * title_chars) * sizeof(TCHAR);
  } else {
    // Neither output count is touched for an unknown level.
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  *needed = need;
  *returned = 0;
  // The needed size is already stored here, so a first call without a buffer learns how much to
  // allocate.
  if (!buffer || size < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The strings lie at the buffer's end, the port's name last.
  LPBYTE end = PutBefore(buffer + size, CommonGlobals.PortName);
  // The record sits at the buffer's start and points into the same buffer; a buffer larger than
  // needed leaves a gap between record and strings.
  if (level == 1) {
    auto* record = reinterpret_cast<PORT_INFO_1*>(buffer);
    record->pName = reinterpret_cast<LPTSTR>(end);
  } else {
    auto* record = reinterpret_cast<PORT_INFO_2*>(buffer);
    std::memset(record, 0, sizeof *record);
    record->pPortName = reinterpret_cast<LPTSTR>(end);
    end = PutBefore(end, CommonGlobals.AppTitle);
    record->pMonitorName = reinterpret_cast<LPTSTR>(end);
    end = PutBefore(end, CommonGlobals.AppTitle);
    record->pDescription = reinterpret_cast<LPTSTR>(end);
    record->fPortType = PORT_TYPE_WRITE;
  }
  *returned = 1;
  return TRUE;
}

BOOL WINAPI PortMonitor::OpenPort(LPTSTR, PHANDLE port) {
  // The nothrow form turns a failed allocation into FALSE instead of an exception crossing into
  // the spooler.
  auto* info = new (std::nothrow) PortInfo{};
  if (!info) {
    ReportInternalText(TEXT("new PortInfo failed"));
    return FALSE;
  }
  *port = info;
  return TRUE;
}

BOOL WINAPI PortMonitor::StartDocPort(HANDLE port, LPTSTR printer_name, DWORD job_id, DWORD, LPBYTE) {
  auto* info = static_cast<PortInfo*>(port);
  *info = PortInfo{};
  // The record was reset just before, so a failed open leaves the port without a printer or job
  // id.
  HANDLE printer = nullptr;
  if (!OpenPrinter(printer_name, &printer, nullptr)) return FALSE;
  info->printer.reset(printer);
  info->job_id = job_id;
  return TRUE;
}

BOOL WINAPI PortMonitor::WritePort(HANDLE, LPBYTE, DWORD size, LPDWORD written) {
  *written = size;
  return TRUE;
}

BOOL WINAPI PortMonitor::ReadPort(HANDLE, LPBYTE, DWORD, LPDWORD read) {
  *read = 0;
  return FALSE;
}

BOOL WINAPI PortMonitor::EndDocPort(HANDLE port) {
  auto* info = static_cast<PortInfo*>(port);
  // The port itself stays open and can start another document.
  info->printer.reset();
  return TRUE;
}

BOOL WINAPI PortMonitor::ClosePort(HANDLE port) {
  delete static_cast<PortInfo*>(port);
  return TRUE;
}

// Ports are neither added, configured nor deleted: the one port always exists, without dialogs.
BOOL WINAPI PortMonitor::AddPort(LPTSTR, HWND, LPTSTR) { return TRUE; }
BOOL WINAPI PortMonitor::AddPortEx(LPTSTR, DWORD, LPBYTE, LPTSTR) { return TRUE; }
BOOL WINAPI PortMonitor::ConfigurePort(LPTSTR, HWND, LPTSTR) { return TRUE; }
BOOL WINAPI PortMonitor::DeletePort(LPTSTR, HWND, LPTSTR) { return TRUE; }

namespace {

#ifdef UNICODE
// Entries are matched by position, so their order must follow the struct, nulls included.
const MonitorTableNt kTable = {PortMonitor::EnumPorts,  PortMonitor::OpenPort,   nullptr,
                               PortMonitor::StartDocPort, PortMonitor::WritePort, PortMonitor::ReadPort,
                               PortMonitor::EndDocPort, PortMonitor::ClosePort,  PortMonitor::AddPort,
                               PortMonitor::AddPortEx,  PortMonitor::ConfigurePort, PortMonitor::DeletePort,
                               nullptr,                 nullptr,                nullptr,
                               nullptr,                 nullptr};
MonitorExNt monitor_ex;
#else
// Without AddPortEx, ConfigurePort moves up to directly after AddPort.
const MonitorTable9x kTable = {PortMonitor::EnumPorts,  PortMonitor::OpenPort,   nullptr,
                               PortMonitor::StartDocPort, PortMonitor::WritePort, PortMonitor::ReadPort,
                               PortMonitor::EndDocPort, PortMonitor::ClosePort,  PortMonitor::AddPort,
                               PortMonitor::ConfigurePort, PortMonitor::DeletePort, nullptr,
                               nullptr};
#endif

}  // namespace

extern "C" MonitorExNt* WINAPI InitializePrintMonitor(LPTSTR) {
#ifdef UNICODE
  monitor_ex.size = sizeof monitor_ex;
  monitor_ex.table = kTable;
  // The record is static: the caller must not free it, and it is valid only while the module stays
  // loaded.
  return &monitor_ex;
#else
  return nullptr;
#endif
}

extern "C" BOOL WINAPI InitializeMonitorEx(LPTSTR, MonitorTable* monitor) {
  // The caller's record must have room for this build's whole table, 68 bytes wide or 52 in 8-bit.
  std::memcpy(monitor, &kTable, sizeof kTable);
  return TRUE;
}

// The engine's printer services a driver calls while it prints: writing its output into the print
// job's spool data and reading the printer's data values. The system's engine hands both to the
// spooler; ours does the same unless the host gave the printer handle a spool job of its own (the
// stand-in spooler, which keeps the bytes a driver writes because the platform's spooler here
// knows no job the host made up).
#include <windows.h>
#include <winspool.h>

#include <map>
#include <mutex>

#include "engine/engine.h"

namespace {

std::mutex g_jobs_lock;
std::map<HANDLE, EngineSpoolJob*>& Jobs() {
  static std::map<HANDLE, EngineSpoolJob*> jobs;
  return jobs;
}

EngineSpoolJob* JobOf(HANDLE printer) {
  std::lock_guard<std::mutex> hold(g_jobs_lock);
  const auto it = Jobs().find(printer);
  return it == Jobs().end() ? nullptr : it->second;
}

}  // namespace

EngineSpoolJob::~EngineSpoolJob() = default;

EngineSpoolBuffer::~EngineSpoolBuffer() = default;

BOOL EngineSpoolBuffer::Write(const void* data, DWORD n, DWORD* written) {
  *written = 0;
  if (++calls == refuse_call) return FALSE;
  const BYTE* p = static_cast<const BYTE*>(data);
  bytes.insert(bytes.end(), p, p + n);
  *written = n;
  return TRUE;
}

void EngineSetSpoolJob(HANDLE printer, EngineSpoolJob* job) {
  std::lock_guard<std::mutex> hold(g_jobs_lock);
  if (job)
    Jobs()[printer] = job;
  else
    Jobs().erase(printer);
}

extern "C" {

BOOL APIENTRY EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  DWORD written = 0;
  BOOL ok = FALSE;
  if (!pBuf && cbBuf) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else if (EngineSpoolJob* job = JobOf(hPrinter)) {
    ok = job->Write(pBuf, cbBuf, &written);
    if (!ok) SetLastError(ERROR_WRITE_FAULT);
  } else {
    ok = WritePrinter(hPrinter, pBuf, cbBuf, &written);
  }
  if (pcWritten) *pcWritten = written;
  return ok;
}

// The spooler's answer as it stands: its error code, or 0 with the value's type and bytes.
DWORD APIENTRY EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                 LPDWORD pcbNeeded) {
  DWORD type = 0, needed = 0;
  const DWORD result = GetPrinterDataW(hPrinter, pValueName, &type, pData, nSize, &needed);
  if (pType) *pType = type;
  if (pcbNeeded) *pcbNeeded = needed;
  if (result != ERROR_SUCCESS) SetLastError(result);
  return result;
}

}  // extern "C"

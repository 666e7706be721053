/*
 * Gives the driver its printer and job records through an object that can be swapped: the record
 * functions ask Spooler() for the current one, whose own methods pass straight on to the Win32
 * spooler.
 */
#include "driver/spooler.h"

#include <windows.h>
#include <winspool.h>

namespace {

DriverSpooler g_system;
DriverSpooler* g_spooler = &g_system;

// The size asked first (ERROR_INSUFFICIENT_BUFFER expected), then the record.
template <typename Call>
std::vector<BYTE> TwoCalls(Call call) {
  DWORD needed = 0;
  if (call(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed) return {};
  std::vector<BYTE> record(needed);
  // A record that grew since its size was asked makes this call fail; there is no second try, and
  // the caller gets an empty vector.
  if (!call(record.data(), needed, &needed)) return {};
  return record;
}

}  // namespace

DriverSpooler::~DriverSpooler() = default;

BOOL DriverSpooler::QueryPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  return GetPrinterW(printer, level, buffer, size, needed);
}

BOOL DriverSpooler::QueryJob(HANDLE printer, DWORD job_id, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  return GetJobW(printer, job_id, level, buffer, size, needed);
}

BOOL DriverSpooler::ControlJob(HANDLE printer, DWORD job_id, DWORD level, BYTE* record, DWORD command) {
  return SetJobW(printer, job_id, level, record, command);
}

DriverSpooler& Spooler() { return *g_spooler; }

// The pointer is kept, not owned: a replacement has to outlive its use or be taken out with null
// first.
void SetDriverSpooler(DriverSpooler* spooler) { g_spooler = spooler ? spooler : &g_system; }

std::vector<BYTE> SpoolerPrinterRecord(HANDLE printer, DWORD level) {
  return TwoCalls([&](BYTE* b, DWORD n, DWORD* need) { return Spooler().QueryPrinter(printer, level, b, n, need); });
}

std::vector<BYTE> SpoolerJobRecord(HANDLE printer, DWORD job_id, DWORD level) {
  return TwoCalls([&](BYTE* b, DWORD n, DWORD* need) { return Spooler().QueryJob(printer, job_id, level, b, n, need); });
}

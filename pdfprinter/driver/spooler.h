// The spooler calls the graphics driver makes (its printer's record, the job's record, cancelling
// the job) go through this one seam, so that a test can stand in for the spooler where the
// platform's own has nothing to answer (Wine knows no job that an engine host made up).
#pragma once

#include <windows.h>

#include <vector>

class DriverSpooler {
 public:
  virtual ~DriverSpooler();
  virtual BOOL QueryPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
  virtual BOOL QueryJob(HANDLE printer, DWORD job_id, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
  virtual BOOL ControlJob(HANDLE printer, DWORD job_id, DWORD level, BYTE* record, DWORD command);
};

// The spooler in use (the system's unless a test set another); null restores the system's.
DriverSpooler& Spooler();
void SetDriverSpooler(DriverSpooler* spooler);

// A record of the level asked for, by the usual two calls (size, then data); empty when none.
std::vector<BYTE> SpoolerPrinterRecord(HANDLE printer, DWORD level);
std::vector<BYTE> SpoolerJobRecord(HANDLE printer, DWORD job_id, DWORD level);

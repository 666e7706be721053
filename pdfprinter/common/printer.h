// The spooler's view of a printer: opening it (also by its UTF-16 name when the 8-bit one is not
// accepted), its information records, and its default, global and per-user DEVMODEs. Failures are
// reported through the package's boxes unless the call is quiet.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <vector>

// Opens the printer; `by_wide_name` tells whether only its UTF-16 name was accepted.
int OpenPrinterEx(const TCHAR* name, HANDLE* handle, PRINTER_DEFAULTS* defaults, int* by_wide_name);

// The record of that level as the spooler gives it (empty when there is none).
std::vector<BYTE> GetPrinterInfo(HANDLE printer, DWORD level, int quiet);

class CPrinter {
 public:
  // The printer's default (level 2), global (8) and per-user (9) DEVMODE, copied whole
  // (dmSize + dmDriverExtra bytes). True with an empty copy when the record has none.
  static int GetDfltDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet);
  static int GetGlobalDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet);
  static int GetUserDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet);
};

// Writes the DEVMODE as the printer's default, global or per-user one; nothing is written when
// it equals the present one. `size` is how many bytes the caller holds at `dm`.
int SetDfltDevMode(HANDLE printer, const DEVMODE* dm, DWORD size, int quiet);
int SetGlobalDevMode(HANDLE printer, const DEVMODE* dm, DWORD size, int quiet);
int SetUserDevMode(HANDLE printer, const DEVMODE* dm, DWORD size, int quiet);

// The spooler environment of this system's drivers, or null.
const TCHAR* GetPrinterEnvironment();

// Texts of a printer from the spooler: driver, port, share and the base name of the driver's
// file; the share a printer has (also one on a server, from the print servers' registry); sharing
// a printer; and the printer a server shares under a share name.
#pragma once

#include <windows.h>

#include "common/globals.h"

// Each output a buffer of MAX_PATH characters or null. True when the printer's record (and, when
// asked for, its driver's) was obtained.
int GetPrinterStrings(const TCHAR* printer, TCHAR* driver, TCHAR* port, TCHAR* share, TCHAR* driver_file);
int GetPrinterDriverName(const TCHAR* printer, TCHAR* driver);
int GetPrinterPortName(const TCHAR* printer, TCHAR* port);
// A driver file's name without folder and extension.
tstring DriverFileBaseName(const TCHAR* path);

// The share name (empty when not shared); `share` holds MAX_PATH characters.
int GetPrinterShareName(const TCHAR* printer, TCHAR* share);
// For "\\server\printer": the "Share Name" the print servers' key keeps; false when that printer's
// key does not open there.
int GetShareNameFromServersKey(const TCHAR* printer, TCHAR* share);
int IsPrinterShared(const TCHAR* printer);
// Shares the printer under the name, or ends its sharing for an empty name.
int SetPrinterShare(const TCHAR* printer, const TCHAR* share);

// The name of the printer `server` (without backslashes) shares as `share`: from the server's
// shared printers, else from its network resources. `size` in characters.
int FindSharedPrinter(const TCHAR* server, const TCHAR* share, TCHAR* name, int size);

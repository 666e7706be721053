// The package's printers: whether a printer uses the package's driver, the print server of a
// client printer (its own UNC name, its port, or the ServerPrinter value of its machine-wide
// printer key), and the mark that publishes a printer's changed settings to the dispatcher.
#pragma once

#include <windows.h>

#include "common/globals.h"

// 1 when the printer's driver name equals the package's driver name exactly (case counts).
int IsPackageDriverPrinter(const TCHAR* printer);
// The print server's name without backslashes; the first character (0 = none).
TCHAR GetServerPrinterForClient(const TCHAR* printer, TCHAR* out, int size);
// The printer's full name on its print server; the first character (0 = none).
TCHAR GetServerPrinterName(const TCHAR* printer, TCHAR* out, int size);
// 1 when the printer's mark in PublishSettings was written.
int PublishPrinterSettings(const TCHAR* printer);

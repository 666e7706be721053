// The package's printers: the local printers and connections on the package's driver (by its
// name or by its driver file), with the print servers of client printers; whether a printer uses
// the package's driver; which printer to use; the print server of a client printer (its own UNC
// name, its port, or the ServerPrinter value of its machine-wide printer key); the mark that
// publishes a printer's changed settings to the dispatcher; and the package's port monitor.
#pragma once

#include <windows.h>
#include <winspool.h>

#include "common/enumprinters.h"
#include "common/globals.h"

// A printer list whose selection is the package's printers. A client printer whose ServerPrinter
// names a print server that answers within 50 ms gets that server (without backslashes) and the
// selection value 2; one whose server does not answer stays selected without a server.
class CPackagePrinters : public CEnumPrinters {
 public:
  explicit CPackagePrinters(DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, const TCHAR* name = nullptr);
  ~CPackagePrinters() override;

  // Fills the list once: the package's default printer first, then the selection above.
  int Enumerate() override;
  // As Enumerate, keeping only the printers that have a print server. A filled list stays as it is.
  int EnumerateServerPrinters();
  // The printers whose driver file is the package's kind ("qfxgraf?", on Windows 9x "qfxdr?"),
  // whatever their driver's name. A filled list stays as it is.
  int EnumerateByDriverFile();
};

// The number of the package's printers among the local printers and connections.
int CountPackagePrinters();
// 1 when the printer's driver name equals the package's driver name exactly (case counts).
int IsPackageDriverPrinter(const TCHAR* printer);
// The printer to use: the given one, else the package's default printer, else the first of the
// package's printers, each only when it uses the package's driver. 0 with out empty for none.
int ResolvePackagePrinterName(const TCHAR* printer, TCHAR* out, int size);
// The print server's name without backslashes; the first character (0 = none).
TCHAR GetServerPrinterForClient(const TCHAR* printer, TCHAR* out, int size);
// The printer's full name on its print server; the first character (0 = none).
TCHAR GetServerPrinterName(const TCHAR* printer, TCHAR* out, int size);
// 1 when the printer's mark in PublishSettings was written.
int PublishPrinterSettings(const TCHAR* printer);
// 1 when the package's port monitor is installed (now or before). On the NT family its library and
// the resource library are first copied from the driver file folder into the system folder when
// missing there. A failure other than "already installed" is reported.
int InstallPortMonitor();

// The driver version (DeviceCapabilities DC_DRIVER) when the device is one of the package's
// printers: its driver file is the package's kind and its driver answers the technology escape
// with the package's own text; else 0. A given device context stays the caller's.
int IsPackagePrinter(const TCHAR* device, HDC dc);
// 1 when one of the package's printers is local (its name is not a \\server\printer name).
int HasLocalPackagePrinter();
// The installed-driver flags (GetInstalledDriverFlags) split into the Windows 9x driver and the
// NT drivers of versions 2 and 3 (each out may be null); returns the flags.
DWORD GetInstalledDriverVersions(DWORD* installed, DWORD* version2, DWORD* version3);
// Adds a local printer on the package's driver and the given port (the package's port monitor is
// installed first when a local port is missing); 1 added. A failure is reported (10081).
int AddPackagePrinter(const TCHAR* name, const TCHAR* port);
// Adds the printer unless it exists: a \\server\printer name as a connection, any other as a
// printer of the package, which then gets the paper size (when not 0) as its per-user setting.
int AddPrinterOrConnection(const TCHAR* name, const TCHAR* port, DWORD paper);
// The source printer's hardware margins and resolution into the target's per-user settings, which
// then count as changed; 0 when the source cannot be opened with a device context.
int CopyPrinterMargins(const TCHAR* target, const TCHAR* source, const DEVMODE* source_devmode);

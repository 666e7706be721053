// Lists of the system's printers with their driver, driver file, port, server and share, and
// subsets of them selected by driver name or driver-file pattern. For all local printers and
// connections the spooler's registry is read directly; the spooler is asked when that fails.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "common/globals.h"

class CEnumPrinters {
 public:
  struct Entry {
    tstring printer;
    tstring driver;
    tstring driver_file;  // base name of the driver's main file; empty for a named server's printers
    tstring port;
    tstring server;       // without its backslashes; empty: none
    tstring share;        // empty: none
    int selected = 1;     // 0 not selected; 1 selected; 2 selected, its print server found (package lists)
  };

  CEnumPrinters(DWORD flags, const TCHAR* name);
  virtual ~CEnumPrinters();
  CEnumPrinters(const CEnumPrinters&) = delete;
  CEnumPrinters& operator=(const CEnumPrinters&) = delete;

  virtual int Enumerate();
  // Called by ForEachSelected for every selected entry; false ends the walk.
  virtual int OnPrinter(int index, const TCHAR* printer, const TCHAR* driver, const TCHAR* port);

  void Clear();
  int GetCount();
  int SelectAll();
  void DeselectAll();
  int SelectByDriver(const TCHAR* driver);
  void DeselectByDriver(const TCHAR* driver);
  int SelectByDriverFile(const TCHAR* pattern);
  int DeselectByDriverFile(const TCHAR* pattern);
  int GetSelectedCount();
  const Entry* GetSelectedEntry(int n);
  int GetSelected(int n, const TCHAR** printer, const TCHAR** port, const TCHAR** server);
  const Entry* FirstSelected();
  const Entry* NextSelected();
  int FindSelected(const TCHAR* printer);
  int SelectDriverOnly(const TCHAR* driver, const TCHAR** printer, const TCHAR** port);
  int ForEachSelected();
  // The selected printer whose driver's file has the highest product version: its position among
  // the selected, the driver's index in the driver list of the package's environment, and the
  // version. A driver without version information never wins; ties keep the earlier printer.
  int FindNewestDriver(int* entry, int* driver, int* major, int* minor);

 protected:
  int EnumerateRegistry();
  int EnumerateRegistry9x();
  int EnumerateSpooler();

  DWORD flags_;
  tstring name_;
  bool has_name_;
  std::vector<Entry> entries_;
  int cursor_ = 0;
};

// EnumPrinters with the texts of the build; the 8-bit build on Windows NT asks in UTF-16 for
// levels 2 and 4 and turns every text into the ANSI code page in place (level 2 without DEVMODE).
BOOL EnumPrintersEx(DWORD flags, const TCHAR* name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                    DWORD* returned);

// Base name (no folder, no extension) of the printer's driver file; empty when unknown.
tstring GetPrinterDriverFileName(const TCHAR* printer);

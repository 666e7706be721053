// The spooler's view of a printer: opening it (also by its UTF-16 name when the 8-bit one is not
// accepted), its information records, and its default, global and per-user DEVMODEs. Failures are
// reported through the package's boxes unless the call is quiet.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "base/gdi.h"
#include "base/handle.h"
#include "common/globals.h"

// Opens the printer; `by_wide_name` tells whether only its UTF-16 name was accepted.
int OpenPrinterEx(const TCHAR* name, HANDLE* handle, PRINTER_DEFAULTS* defaults, int* by_wide_name);

// The record of that level as the spooler gives it (empty when there is none). Pointers in the
// record point into it. In the 8-bit build on Windows NT, a printer whose UTF-16 name differs from
// its 8-bit one in the ANSI code page has that converted name put in every place of the record
// that names it (see GetPrinterInfoA).
std::vector<BYTE> GetPrinterInfo(HANDLE printer, DWORD level, int quiet);
std::vector<BYTE> GetPrinterInfo2(HANDLE printer, int quiet);
std::vector<BYTE> GetPrinterInfo8(HANDLE printer, int quiet);
std::vector<BYTE> GetPrinterInfo9(HANDLE printer, int quiet);
std::vector<BYTE> GetPrinterInfoW(HANDLE printer, DWORD level, int quiet);
#ifndef UNICODE
// With a name: it replaces the printer name of levels 1, 2, 4 and 5 and the DEVMODE's device name
// of levels 2, 8 and 9 (cut to 31 characters); a level-2 share name is taken from the UTF-16 record.
std::vector<BYTE> GetPrinterInfoA(HANDLE printer, const char* name, DWORD level, int quiet);
#endif

// A printer opened by name with its DEVMODE (as the driver completes it) and a device context on
// it, with the device metrics page printing needs. Setters change one DEVMODE field and reset the
// device context at once. An object that could not open the printer or fetch its DEVMODE stays
// usable: setters answer false, metrics read 0, duplex and copies 1.
class CPrinter {
 public:
  // Access 2 asks for all rights first. `input` is merged by the driver; a given DC is not owned.
  CPrinter(const TCHAR* name, int access, const DEVMODE* input, HDC dc);
  ~CPrinter();
  CPrinter(const CPrinter&) = delete;
  CPrinter& operator=(const CPrinter&) = delete;

  void AttachDC(HDC dc);
  int ResetDC();
  void ReadMetrics();
  // Extent taken off the printable width and height.
  void SetReservedExtent(int width, int height);
  // The driver's dialog on `input` (default: the object's DEVMODE); the object's DEVMODE after OK,
  // else null. The device name stays the input's.
  const DEVMODE* EditDocumentProperties(HWND owner, const DEVMODE* input);
  // dmPaperSize, and the physical size in device units and in micrometres; zeros without DEVMODE.
  short GetPaperInfo(short* paper, SIZE* device, SIZE* micrometres);

  int LoadBins();
  int GetBinCount();
  // True when the bin exists with a number and a name (`name`: 25 characters).
  int GetBin(int index, WORD* number, TCHAR* name);

  SIZE GetResolution() const { return SIZE{dpi_x_, dpi_y_}; }
  SIZE GetPhysicalSize() const { return SIZE{physical_width_, physical_height_}; }
  SIZE GetPhysicalOffset() const { return SIZE{offset_x_, offset_y_}; }
  SIZE GetPrintableSize() const { return SIZE{printable_width_, printable_height_}; }
  // The whole paper in coordinates whose origin is the printable area's.
  RECT GetPaperRect() const;
  RECT GetPrintableRect() const;
  // The printable area with each pair of opposite margins made the larger of the two.
  RECT GetBalancedRect() const;
  int GetDuplex() const;
  int GetCopies() const;
  int GetTTOption() const;
  int CanCollate() const { return (supported_fields_ & DM_COLLATE) != 0; }
  int GetMaxCopies() const;
  int HasDuplex() const;
  int IsPostScript() const;
  int SupportsClipToPath() const;
  int GetLineHeight() const;
  HDC GetDC() const { return dc_; }
  const TCHAR* GetName() const { return name_.c_str(); }
  HANDLE GetHandle() const { return handle_.get(); }
  const DEVMODE* GetDevMode() const { return devmode_.empty() ? nullptr : reinterpret_cast<const DEVMODE*>(devmode_.data()); }
  DWORD GetDevModeSize() const { return static_cast<DWORD>(devmode_.size()); }

  int SetPaperSize(short paper);
  int SetOrientation(short orientation);
  int SetPortrait(int portrait) { return SetOrientation(portrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE); }
  int SetDuplex(short duplex);
  int SetCollate(short collate);
  int SetColor(short color);
  int SetCopies(short copies);
  int SetDefaultSource(short bin);
  int SetTTOption(short option);

  // The printer's default (level 2), global (8) and per-user (9) DEVMODE, copied whole
  // (dmSize + dmDriverExtra bytes). True with an empty copy when the record has none.
  static int GetDfltDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet);
  static int GetGlobalDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet);
  static int GetUserDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet);

 private:
  struct Bin {
    WORD number;
    TCHAR name[25];
  };
  DEVMODE* dm() { return reinterpret_cast<DEVMODE*>(devmode_.data()); }
  const DEVMODE* dm() const { return reinterpret_cast<const DEVMODE*>(devmode_.data()); }
  int Capability(WORD what, TCHAR* output) const;
  void CreateOwnDC();
  void DeleteOwnDC();
  int ResetAndMeasure();

  DWORD supported_fields_ = 0;
  // The context in use: the caller's, or own_dc_ when the printer made one itself.
  HDC dc_ = nullptr;
  gdi::DC own_dc_;
  base::Printer handle_;
  tstring name_;
  tstring port_;
  bool has_port_ = false;
  int reserved_width_ = 0;
  int reserved_height_ = 0;
  std::vector<BYTE> devmode_;
  int dpi_x_ = 0, dpi_y_ = 0;
  int physical_width_ = 0, physical_height_ = 0;
  int printable_width_ = 0, printable_height_ = 0;
  int offset_x_ = 0, offset_y_ = 0;
  bool bins_loaded_ = false;
  std::vector<Bin> bins_;
  int truetype_ = 0;
};

// The balanced rectangle of a device's page (see CPrinter::GetBalancedRect).
RECT BalancedRect(SIZE physical, SIZE printable, SIZE offset);
// A bin name of a DC_BINNAMES slot: leading blanks skipped, never past the slot's 24 characters.
void BinNameFromSlot(const TCHAR* slot, TCHAR* name /* 25 */);

// Writes the DEVMODE as the printer's default, global or per-user one; nothing is written when
// it equals the present one. `size` is how many bytes the caller holds at `dm`.
int SetDfltDevMode(HANDLE printer, const DEVMODE* dm, DWORD size, int quiet);
int SetGlobalDevMode(HANDLE printer, const DEVMODE* dm, DWORD size, int quiet);
int SetUserDevMode(HANDLE printer, const DEVMODE* dm, DWORD size, int quiet);

// The spooler environment of this system's drivers, or null.
const TCHAR* GetPrinterEnvironment();

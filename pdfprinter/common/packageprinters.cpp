/*
 * Tells which printers belong to the package, finds the print server behind a client printer, and
 * installs the port monitor and new printers. Enumeration takes the list of CEnumPrinters and
 * marks entries by driver name, by driver file or by a server that answers. The server lookups
 * share one search through the printer's name, its port and its registry value. Adding runs from
 * AddPrinterOrConnection through AddPackagePrinter to InstallPortMonitor when the port is missing.
 * Names, files and the Windows kind come from CommonGlobals, which has to be filled before any of
 * this is called.
 */
#include "common/packageprinters.h"

#include <tchar.h>

#include <cstring>
#include <utility>

#include "base/gdi.h"
#include "common/dcquery.h"
#include "common/devmode.h"
#include "common/devmode_store.h"
#include "common/file.h"
#include "common/msgbox.h"
#include "common/packagefind.h"
#include "common/packagefolders.h"
#include "common/printer.h"
#include "common/printerdrivers.h"
#include "common/printer_profile.h"
#include "common/printer_strings.h"
#include "common/reports.h"
#include "common/spooler_queries.h"
#include "common/registry.h"
#include "common/serverprobe.h"
#include "common/strconv.h"
#include "common/strings.h"
#include "common/titles.h"
#include "qfx_ids.h"

namespace {

// Null and short texts are fine: the second character is read only when the first is a backslash
// and so not the terminator.
bool IsUnc(const TCHAR* text) { return text && text[0] == TEXT('\\') && text[1] == TEXT('\\'); }

// The ServerPrinter value of the printer's machine-wide key, when it is a UNC name.
tstring ServerPrinterValue(const TCHAR* printer) {
  if (!printer || !*printer) return tstring();
  CPrinterKey key(printer, 0, HKEY_LOCAL_MACHINE);
  TCHAR value[MAX_PATH] = {};
  // A value that is not a UNC name counts as none, so the name of a local printer never passes for
  // a server's.
  if (!key.GetKey() || !key.GetString(TEXT("ServerPrinter"), value, MAX_PATH, 0) || !IsUnc(value)) return tstring();
  return value;
}

tstring PortFromWinIni(const TCHAR* printer) {
  tstring port;
  if (!printer || !*printer || !GetPrinterPortFromWinIni(printer, &port)) return tstring();
  return port;
}

// The printer's UNC name: its own, its port's, or its ServerPrinter value; empty for none.
tstring ServerPrinterUnc(const TCHAR* printer) {
  // The cheap answer comes first; win.ini and the registry are read only for a name that is not
  // UNC itself. A printer Office on the port \\srv\Office gives \\srv\Office.
  if (IsUnc(printer)) return printer;
  const tstring port = PortFromWinIni(printer);
  return IsUnc(port.c_str()) ? port : ServerPrinterValue(printer);
}

// How long a client printer's print server may take to answer.
constexpr DWORD kServerAnswerMs = 50;

bool IsNineX() { return CommonGlobals.OsVersionGlobals.Kind9x != 0; }

// The name of the package's driver file without folder and extension.
tstring DriverFileBase() {
  const TCHAR* file = CommonGlobals.DriverFile ? CommonGlobals.DriverFile : TEXT("");
  // Each separator moves the start behind it, so the last one decides: C:\drv\qfxgraf5.dll becomes
  // qfxgraf5.dll, and below loses its extension.
  for (const TCHAR* p = file; *p; ++p)
    if (*p == TEXT('\\') || *p == TEXT('/') || *p == TEXT(':')) file = p + 1;
  tstring base = file;
  const size_t dot = base.rfind(TEXT('.'));
  if (dot != tstring::npos) base.resize(dot);
  return base;
}

// The print server of a UNC name, without its backslashes; empty when there is none.
tstring ServerOf(const tstring& unc) {
  TCHAR server[MAX_PATH] = {};
  if (!IsUnc(unc.c_str()) || !GetUncServer(unc.c_str(), server, MAX_PATH, 0)) return tstring();
  return server;
}

bool ServerAnswers(const tstring& server) {
  const tstring unc = TEXT("\\\\") + server;
#ifdef UNICODE
  // ServerExists takes 8-bit text, so only the wide build has to convert.
  const std::string name = WideToAnsiString(unc, CP_ACP);
#else
  const std::string& name = unc;
#endif
  // Only an answer counts: -1 says that none could be obtained.
  return ServerExists(name.c_str(), kServerAnswerMs, 1) > 0;
}

// A name the package itself fixes, used inside a folder: no folder part, no way out of it.
bool IsPlainName(const TCHAR* name) {
  if (!name || !*name || _tcscmp(name, TEXT(".")) == 0 || _tcscmp(name, TEXT("..")) == 0) return false;
  // The colon is barred along with the slashes, because C:x.dll would name a place outside the
  // folder.
  return _tcspbrk(name, TEXT("\\/:")) == nullptr;
}

// Copies the package's file from the driver file folder into the system folder when it is not
// there yet. Quiet: a library still missing makes AddMonitor fail, and that is reported.
void CopyToSystemFolderWhenMissing(const TCHAR* name) {
  if (!IsPlainName(name)) return;
  TCHAR target[MAX_PATH];
  TCHAR source[MAX_PATH];
  // A file already in the system folder is left as it is, whatever its version.
  if (!GetSystemFilePath(name, target) || FileExists(target, 0)) return;
  if (GetDriverFilePath(name, source)) CopyFileQuiet(source, target, 1, 1);
}

}  // namespace

CPackagePrinters::CPackagePrinters(DWORD flags, const TCHAR* name) : CEnumPrinters(flags, name) {}

CPackagePrinters::~CPackagePrinters() = default;

// A filled list is kept, so on one object the first of the three enumerating methods decides the
// selection and later calls change nothing. An empty list is asked for again.
int CPackagePrinters::Enumerate() {
  if (!entries_.empty()) return 1;
  if (!CEnumPrinters::Enumerate()) return 0;
  // The package's default printer comes first.
  for (size_t i = 1; i < entries_.size(); ++i) {
    // The search starts at the second entry since the first needs no move. It is a swap, so the
    // former first entry takes the default printer's old place.
    if (CommonGlobals.PrinterName[0] && lstrcmpi(entries_[i].printer.c_str(), CommonGlobals.PrinterName) == 0) {
      std::swap(entries_[0], entries_[i]);
      break;
    }
  }
  DeselectAll();
  SelectByDriver(CommonGlobals.DriverName);
  const tstring file = DriverFileBase();
  // Without a driver file name there is no base to match, and the driver name alone selects.
  if (!file.empty()) SelectByDriverFile(file.c_str());
  for (Entry& e : entries_) {
    // Servers are probed only for selected printers that have none yet, as each probe can cost the
    // waiting time.
    if (!e.selected || !e.server.empty()) continue;
    const tstring server = ServerOf(ServerPrinterValue(e.printer.c_str()));
    if (server.empty() || !ServerAnswers(server)) continue;
    // 2 marks a client printer whose server answered. When it does not, the entry keeps its
    // selection but no server, and EnumerateServerPrinters drops it.
    e.selected = 2;
    e.server = server;
  }
  return 1;
}

int CPackagePrinters::EnumerateServerPrinters() {
  if (!entries_.empty()) return 1;
  if (!Enumerate()) return 0;
  for (Entry& e : entries_)
    if (e.server.empty()) e.selected = 0;
  return 1;
}

int CPackagePrinters::EnumerateByDriverFile() {
  if (!entries_.empty()) return 1;
  // Calls the base class directly, which leaves out the selection by driver name and the waiting
  // for print servers.
  if (!CEnumPrinters::Enumerate()) return 0;
  DeselectAll();
  SelectByDriverFile(IsNineX() ? TEXT("qfxdr?") : TEXT("qfxgraf?"));
  return 1;
}

int CountPackagePrinters() {
  CPackagePrinters printers(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr);
  return printers.GetSelectedCount();
}

// Tries the given name, then the package's default printer, then the first one found. The caller
// can therefore get another printer than it asked for. The check runs on the copy in out, so what
// is returned is what was checked; on failure out is empty.
int ResolvePackagePrinterName(const TCHAR* printer, TCHAR* out, int size) {
  if (printer && *printer) {
    TStrCopyBounded(out, size, printer);
    if (IsPackageDriverPrinter(out)) return 1;
  }
  TStrCopyBounded(out, size, CommonGlobals.PrinterName);
  if (IsPackageDriverPrinter(out)) return 1;
  TCHAR first[MAX_PATH];
  if (FindPackagePrinter(0, first)) {
    TStrCopyBounded(out, size, first);
    return 1;
  }
  out[0] = 0;
  return 0;
}

int IsPackageDriverPrinter(const TCHAR* printer) {
  TCHAR driver[MAX_PATH] = {};
  if (!printer || !*printer || !GetPrinterDriverName(printer, driver)) return 0;
  // The comparison is exact, including case, unlike that of printer names in Enumerate.
  return _tcscmp(driver, CommonGlobals.DriverName) == 0 ? 1 : 0;
}

// Gives the server alone, where GetServerPrinterName gives the whole name: for \\srv\Office this
// is srv. The return value is the first character, so 0 means no server.
TCHAR GetServerPrinterForClient(const TCHAR* printer, TCHAR* out, int size) {
  out[0] = 0;
  const tstring unc = ServerPrinterUnc(printer);
  if (!unc.empty()) GetUncServer(unc.c_str(), out, size, 0);
  return out[0];
}

TCHAR GetServerPrinterName(const TCHAR* printer, TCHAR* out, int size) {
  out[0] = 0;
  const tstring unc = ServerPrinterUnc(printer);
  TStrCopyBounded(out, size, unc.c_str());
  return out[0];
}

int PublishPrinterSettings(const TCHAR* printer) {
  if (!printer || !*printer) return 0;
  CRegistryKey key;
  if (!key.CreateF(HKEY_CURRENT_USER, TEXT("%s\\%s"), QF_PRODUCT_KEY, TEXT("PublishSettings"))) return 0;
  // The printer is the name of a value and not of a key, because the backslashes of a UNC name
  // would split a key path.
  return key.SetDword(printer, 1);
}

int InstallPortMonitor() {
  if (!IsNineX()) {
    // Both libraries have to be in place before AddMonitor, which loads the monitor from the
    // system folder.
    CopyToSystemFolderWhenMissing(CommonGlobals.MonitorFile);
    CopyToSystemFolderWhenMissing(CommonGlobals.ResourceFileName);
  }
  // The monitor bears the port's name.
  MONITOR_INFO_2 info{};
  info.pName = CommonGlobals.PortName;
  info.pEnvironment = const_cast<TCHAR*>(CommonGlobals.PrinterEnvironment);
  info.pDLLName = const_cast<TCHAR*>(CommonGlobals.MonitorFile);
  if (AddMonitor(nullptr, 2, reinterpret_cast<BYTE*>(&info))) return 1;
  // Read at once, before another call can overwrite it.
  const DWORD error = GetLastError();
  // A monitor that is already there is the wanted state, so calling this repeatedly succeeds.
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_PRINT_MONITOR_ALREADY_INSTALLED) return 1;
  TCHAR text[512];
  TStrCopyBounded(text, 512, GetSystemErrorTextPlain(error));
  ReportNumbered(QfErrorCode::kNumbered, IDS_CALL_FAILED_APP, {TEXT("AddMonitor"), text, CommonGlobals.AppTitleFull});
  return 0;
}

namespace {

// The text the package's driver answers the technology escape with.
const char kPackageTechnology[] = "Tavrin";
constexpr int kGetTechnology = 20;

}  // namespace

// Returns the driver's version, or 0 when the printer is not the package's. The driver file's name
// is checked first because it needs no device context; the technology answer then confirms it,
// since a name alone proves little.
int IsPackagePrinter(const TCHAR* device, HDC dc) {
  if (!device || !*device) return 0;
  const tstring base = DriverFileBaseName(GetPrinterDriverFileName(device).c_str());
  if (base.empty() || !MatchWildcard(IsNineX() ? TEXT("qfxdr?") : TEXT("qfxgraf?"), base.c_str())) return 0;
  gdi::DC own;
  if (!dc) {
    // Only a context made here is released on return; one passed in stays the caller's.
    own.reset(CreateDC(nullptr, device, nullptr, nullptr));
    if (!own) return 0;
    dc = own.get();
  }
  int version = 0;
  if (QueryEscapeSupport(dc, kGetTechnology)) {
    char answer[260] = {};
    // Zero means the escape is not implemented and a negative value an error, so only a positive
    // result has filled the buffer.
    if (ExtEscape(dc, kGetTechnology, 0, nullptr, sizeof answer, answer) > 0) {
      answer[sizeof answer - 1] = 0;
      tstring port;
      if (std::strcmp(answer, kPackageTechnology) == 0 && GetPrinterPortFromWinIni(device, &port) && !port.empty()) {
        const int v = DeviceCapabilities(device, port.c_str(), DC_DRIVER, nullptr, nullptr);
        // DeviceCapabilities answers -1 on failure, which must not pass for a version.
        version = v > 0 ? v : 0;
      }
    }
  }
  return version;
}

int HasLocalPackagePrinter() {
  TCHAR name[MAX_PATH];
  // The index counts up until nothing more is found; UNC names are connections to other computers
  // and do not count.
  for (int i = 0; FindPackagePrinter(i, name); ++i)
    if (!IsUnc(name)) return 1;
  return 0;
}

// The results are the masked bits, not 0 or 1: flags of 13 give 1, 4 and 8. Test them for nonzero.
// A null pointer skips that result.
DWORD GetInstalledDriverVersions(DWORD* installed, DWORD* version2, DWORD* version3) {
  const DWORD flags = GetInstalledDriverFlags();
  if (installed) *installed = flags & 1;
  if (version2) *version2 = flags & 4;
  if (version3) *version3 = flags & 8;
  return flags;
}

int AddPackagePrinter(const TCHAR* name, const TCHAR* port) {
  if (!name || !*name || !port) return 0;
  // A UNC port needs no monitor. The result is not looked at, because AddPrinter below fails and
  // reports if the port is still unusable.
  if (!IsUncName(port) && !PortExists(port)) InstallPortMonitor();
  HANDLE printer = nullptr;
#ifndef UNICODE
  // Windows 9x gets the 8-bit call, since its spooler does not carry out the wide one; everything
  // else goes through AddPrinterW in both builds.
  if (IsNineX()) {
    PRINTER_INFO_2A info{};
    info.pPrinterName = const_cast<char*>(name);
    info.pPortName = const_cast<char*>(port);
    info.pDriverName = CommonGlobals.DriverName;
    info.pPrintProcessor = const_cast<char*>("winprint");
    info.pDatatype = const_cast<char*>("RAW");
    printer = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  } else
#endif
  {
    // The record below only points into these buffers, so they have to live until AddPrinterW
    // returns.
    wchar_t wide_name[256], wide_port[64], wide_driver[64];
#ifdef UNICODE
    WStrCopyBounded(wide_name, 256, name);
    WStrCopyBounded(wide_port, 64, port);
    WStrCopyBounded(wide_driver, 64, CommonGlobals.DriverName);
#else
    AnsiToWide(wide_name, 256, name, CP_ACP);
    AnsiToWide(wide_port, 64, port, CP_ACP);
    AnsiToWide(wide_driver, 64, CommonGlobals.DriverName, CP_ACP);
#endif
    PRINTER_INFO_2W info{};
    info.pPrinterName = wide_name;
    info.pPortName = wide_port;
    info.pDriverName = wide_driver;
    info.pPrintProcessor = const_cast<wchar_t*>(L"winprint");
    info.pDatatype = const_cast<wchar_t*>(L"RAW");
    // A bare settings record naming the printer: the spooler completes it from the driver's
    // defaults and need not ask the driver for a whole one while the printer is being added.
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    WStrCopyBounded(mode.dmDeviceName, CCHDEVICENAME, wide_name);
    info.pDevMode = &mode;
    printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  }
  if (!printer) {
    const DWORD error = GetLastError();
    ReportNumbered(QfErrorCode::kNumbered, IDS_PRINTER_NOT_ADDED, {name, FormatSystemErrorText(error)});
    return 0;
  }
  // Closes the handle AddPrinter returned; the printer itself stays installed.
  base::Printer(printer).reset();
  return 1;
}

int AddPrinterOrConnection(const TCHAR* name, const TCHAR* port, DWORD paper) {
  // A printer that already exists also gives 0, so 0 does not always mean that adding failed.
  if (!name || !*name || PrinterExists(name)) return 0;
  // For a connection, port and paper are ignored, as the server's printer brings its own.
  if (IsUncName(name)) return AddPrinterConnection(const_cast<TCHAR*>(name)) ? 1 : 0;
  if (!AddPackagePrinter(name, port)) return 0;
  // Only the low word counts and 0 leaves the driver's default: 0x00010009 sets paper 9.
  const short size = static_cast<short>(paper & 0xFFFF);
  if (size != 0) SetDefaultPaper(name, size);
  return 1;
}

int CopyPrinterMargins(const TCHAR* target, const TCHAR* source, const DEVMODE* source_devmode) {
  CPrinter printer(source, 0, source_devmode, nullptr);
  HDC dc = printer.GetDC();
  if (!printer.GetHandle() || !dc) return 0;
  DriverDevMode block;
  // The target's own settings are the starting point, so the comparison below sees what is in
  // force now.
  LoadUserDriverDevMode(nullptr, target, 0, &block);
  const int r = GetDeviceCaps(dc, LOGPIXELSY);
  // Without a resolution nothing can be converted, and the divisions below would fail.
  if (r <= 0) return 1;
  const int ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
  const int pw = GetDeviceCaps(dc, PHYSICALWIDTH), ph = GetDeviceCaps(dc, PHYSICALHEIGHT);
  const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
  // Turns device dots into thousandths of an inch. At 600 dots per inch an offset of 150 gives
  // 250; with a page 5100 wide and 4800 printable, the right edge is (5100 - 150 - 4800) * 1000 /
  // 600, also 250.
  const SHORT left = static_cast<SHORT>(ox * 1000 / r), top = static_cast<SHORT>(oy * 1000 / r);
  const SHORT right = static_cast<SHORT>((pw - ox - w) * 1000 / r), bottom = static_cast<SHORT>((ph - oy - h) * 1000 / r);
  DriverDevModePrivate& p = block.priv;
  // Equal values end here, so nothing is saved or published without a change.
  if (p.Resolution == r && p.MarginLeft == left && p.MarginTop == top && p.MarginRight == right &&
      p.MarginBottom == bottom)
    return 1;
  // No public field is marked as set, and ValidFlags names just the five private values filled in
  // below, so the saved record claims nothing else.
  block.dm.dmFields = 0;
  p.ValidFlags = kValidResolution | kValidMarginLeft | kValidMarginTop | kValidMarginRight | kValidMarginBottom;
  p.Resolution = static_cast<WORD>(r);
  p.MarginLeft = left;
  p.MarginTop = top;
  p.MarginRight = right;
  p.MarginBottom = bottom;
  SaveUserDriverDevMode(target, &block);
  // Comes after the save, so the mark refers to settings that are already stored.
  PublishPrinterSettings(target);
  return 1;
}

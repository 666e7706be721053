#include "common/packageprinters.h"

#include <tchar.h>

#include "common/printer_profile.h"
#include "common/printer_strings.h"
#include "common/registry.h"
#include "common/strconv.h"
#include "common/titles.h"

namespace {

bool IsUnc(const TCHAR* text) { return text && text[0] == TEXT('\\') && text[1] == TEXT('\\'); }

// The ServerPrinter value of the printer's machine-wide key, when it is a UNC name.
tstring ServerPrinterValue(const TCHAR* printer) {
  if (!printer || !*printer) return tstring();
  CPrinterKey key(printer, 0, HKEY_LOCAL_MACHINE);
  TCHAR value[MAX_PATH] = {};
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
  if (IsUnc(printer)) return printer;
  const tstring port = PortFromWinIni(printer);
  return IsUnc(port.c_str()) ? port : ServerPrinterValue(printer);
}

}  // namespace

int IsPackageDriverPrinter(const TCHAR* printer) {
  TCHAR driver[MAX_PATH] = {};
  if (!printer || !*printer || !GetPrinterDriverName(printer, driver)) return 0;
  return _tcscmp(driver, CommonGlobals.DriverName) == 0 ? 1 : 0;
}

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
  return key.SetDword(printer, 1);
}

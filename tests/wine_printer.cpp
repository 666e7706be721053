#include "tests/wine_printer.h"

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <fstream>

namespace test {

const char kWinePrinterDriver[] = "Varo Test PS";

namespace {

const char* const kDriver = kWinePrinterDriver;

bool fail(std::string* error, const std::string& step) {
  if (error) *error = step + " failed, error " + std::to_string(GetLastError());
  return false;
}

}  // namespace

std::string WindowsPathOf(const std::string& unix_path) {
  std::string p = "Z:" + unix_path;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

bool RemoveWinePrinter(const std::string& name) {
  PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &h, &access)) return false;
  bool ok = DeletePrinter(h) != 0;
  ClosePrinter(h);
  return ok;
}

namespace {

std::string PpdPath() {
  char path[MAX_PATH];
  const UINT len = GetWindowsDirectoryA(path, MAX_PATH);
  if (len == 0 || len + 32 > MAX_PATH) return std::string();
  return std::string(path) + "\\temp\\varo_test.ppd";
}

}  // namespace

bool InstallStandInDriver(const std::string& driver, const std::string& driver_file, std::string* error) {
  std::string ppd = PpdPath();
  DRIVER_INFO_3A di{};
  di.cVersion = 3;
  di.pName = const_cast<char*>(driver.c_str());
  di.pEnvironment = const_cast<char*>("Windows NT x86");
  di.pDriverPath = const_cast<char*>(driver_file.c_str());
  di.pConfigFile = const_cast<char*>("wineps.drv");
  di.pDataFile = ppd.data();
  if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&di), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY) &&
      GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
    return fail(error, "AddPrinterDriverEx of " + driver);
  return true;
}

bool InstallStandInPrinter(const std::string& name, const std::string& driver, const std::string& port_file,
                           std::string* error) {
  RemoveWinePrinter(name);
  PRINTER_INFO_2A pi{};
  pi.pPrinterName = const_cast<char*>(name.c_str());
  pi.pDriverName = const_cast<char*>(driver.c_str());
  pi.pPortName = const_cast<char*>(port_file.c_str());
  pi.pPrintProcessor = const_cast<char*>("winprint");
  pi.pDatatype = const_cast<char*>("RAW");
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  DEVMODEA dm{};
  dm.dmSize = sizeof(dm);
  std::strncpy(reinterpret_cast<char*>(dm.dmDeviceName), name.c_str(), CCHDEVICENAME - 1);
  pi.pDevMode = &dm;
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
  if (!h) return fail(error, "AddPrinter of " + name);
  ClosePrinter(h);
  return true;
}

bool InstallWinePrinter(const std::string& name, const std::string& port_file, std::string* error) {
  // Wine's spooler carries a generic PPD as resource PPDFILE #1; the PostScript driver reads it
  // from a file.
  HMODULE spool = GetModuleHandleA("winspool.drv");
  if (!spool) spool = LoadLibraryA("winspool.drv");
  HRSRC res = spool ? FindResourceA(spool, MAKEINTRESOURCEA(1), "PPDFILE") : nullptr;
  HGLOBAL loaded = res ? LoadResource(spool, res) : nullptr;
  const char* ppd = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!ppd) return fail(error, "finding Wine's PPD");
  DWORD n = SizeofResource(spool, res);
  if (const void* end = std::memchr(ppd, 0, n)) n = static_cast<DWORD>(static_cast<const char*>(end) - ppd);

  std::string ppd_path = PpdPath();
  if (ppd_path.empty()) return fail(error, "GetWindowsDirectory");
  {
    std::ofstream out(ppd_path, std::ios::binary);
    out.write(ppd, n);
    if (!out) return fail(error, "writing the PPD");
  }

  AddPrintProcessorA(nullptr, nullptr, const_cast<char*>("wineps.drv"), const_cast<char*>("wineps"));
  DRIVER_INFO_3A di{};
  di.cVersion = 3;
  di.pName = const_cast<char*>(kDriver);
  di.pEnvironment = const_cast<char*>("Windows NT x86");
  di.pDriverPath = di.pConfigFile = const_cast<char*>("wineps.drv");
  di.pDataFile = ppd_path.data();
  di.pDefaultDataType = const_cast<char*>("RAW");
  if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&di), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY) &&
      GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
    return fail(error, "AddPrinterDriverEx");

  RemoveWinePrinter(name);  // a printer left by an earlier run may have another port
  PRINTER_INFO_2A pi{};
  pi.pPrinterName = const_cast<char*>(name.c_str());
  pi.pDriverName = const_cast<char*>(kDriver);
  pi.pPortName = const_cast<char*>(port_file.c_str());
  // winprint, not wineps: wineps refuses the RAW data the driver produces at EndDoc.
  pi.pPrintProcessor = const_cast<char*>("winprint");
  pi.pDatatype = const_cast<char*>("RAW");
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
  if (!printer) return fail(error, "AddPrinter");
  ClosePrinter(printer);
  return true;
}

}  // namespace test

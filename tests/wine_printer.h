// Test helper: a real printer in the Wine prefix the test runs in. Wine's PostScript driver,
// registered with Wine's own generic PPD, prints through the spooler into a file given as the
// printer's port, without CUPS. The printer stays in the prefix until removed.
#pragma once

#include <string>

namespace test {

// The name of the driver every printer of these helpers uses.
extern const char kWinePrinterDriver[];

// Installs (or installs afresh) the printer `name` whose output goes to `port_file` (a Windows
// path such as "Z:\\tmp\\out.ps"). On failure `error` says which step failed.
bool InstallWinePrinter(const std::string& name, const std::string& port_file, std::string* error = nullptr);
bool RemoveWinePrinter(const std::string& name);

// A driver whose main file is a stand-in (a full path; the file may lack any driver code), with
// the settings and capabilities of Wine's PostScript driver and the PPD InstallWinePrinter wrote
// (so that must have run once in the prefix). An installed driver of that name counts as done.
bool InstallStandInDriver(const std::string& driver, const std::string& driver_file, std::string* error = nullptr);
// A printer on such a driver, with a DEVMODE of its own: without one the spooler would ask the
// stand-in driver for it.
bool InstallStandInPrinter(const std::string& name, const std::string& driver, const std::string& port_file,
                           std::string* error = nullptr);

// "Z:\..." for a Unix path, as Wine maps the root.
std::string WindowsPathOf(const std::string& unix_path);

}  // namespace test

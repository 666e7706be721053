#include "setup/printer_setup.h"

#include <windows.h>
#include <winspool.h>

#include <cstring>

#include "base/handle.h"
#include "common/devmode.h"
#include "common/devmode_convert.h"
#include "common/devmode_store.h"
#include "common/dispatcherclient.h"
#include "common/file.h"
#include "common/folders.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/installation.h"
#include "common/packagefolders.h"
#include "common/packageprinters.h"
#include "common/registry.h"
#include "common/registry_tree.h"
#include "common/settings_import.h"
#include "common/shelllink.h"

namespace printer_setup {

const char kDiscardPort[] = "Z:\\dev\\null";

namespace {

constexpr DWORD kDispatcherEndMs = 30000;
constexpr DWORD kPollMs = 100;
// Driver version 3: the user-mode driver, whose files lie in the version folder "3".
constexpr DWORD kDriverVersion = 3;
// The printer description beside the driver (see AddDriver).
const char kDescriptionFile[] = "qfxgraf2.ppd";

// The settings that make the handler save every job as a PDF without a window and do nothing
// more with it: the action word's "save automatically" and the PDF action "none".
constexpr WORD kSaveAutomatically = 2;
constexpr WORD kPdfActionNone = 0;

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), n);
  w.resize(wcslen(w.c_str()));
  return w;
}

bool Fail(std::string* error, const std::string& step, DWORD code = GetLastError()) {
  if (error) *error = step + " failed, error " + std::to_string(code);
  return false;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::wstring& Environment() {
  static std::wstring environment = Wide(CommonGlobals.PrinterEnvironment ? CommonGlobals.PrinterEnvironment : "");
  return environment;
}

// Whether the package's driver is installed, and the files of the package its record lists
// (driver, data and dependent files) as they lie in the driver folder.
bool InstalledDriver(std::vector<std::string>* files) {
  DWORD needed = 0, count = 0;
  EnumPrinterDriversA(nullptr, const_cast<char*>(CommonGlobals.PrinterEnvironment), 3, nullptr, 0, &needed, &count);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrinterDriversA(nullptr, const_cast<char*>(CommonGlobals.PrinterEnvironment), 3, buffer.data(), needed,
                           &needed, &count))
    return false;
  const auto* drivers = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    const DRIVER_INFO_3A& d = drivers[i];
    if (!d.pName || lstrcmpiA(d.pName, CommonGlobals.DriverName) != 0 || d.cVersion != kDriverVersion) continue;
    // Not the configuration module: Wine's own, which other printers use as well.
    for (const char* f : {d.pDriverPath, d.pDataFile, d.pHelpFile})
      if (f && *f) files->push_back(f);
    for (const char* f = d.pDependentFiles; f && *f; f += std::strlen(f) + 1) files->push_back(f);
    return true;
  }
  return false;
}

bool RemovePrinter(std::string* error) {
  PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterA(CommonGlobals.PrinterName, &printer, &access)) return true;  // none there
  const BOOL deleted = DeletePrinter(printer);
  const DWORD code = GetLastError();
  base::Printer(printer).reset();
  return deleted || Fail(error, std::string("DeletePrinter of ") + CommonGlobals.PrinterName, code);
}

// The driver's record goes, and with it every file it listed in the driver folder (deleted here:
// Wine's spooler deletes no driver files).
bool RemoveDriver(std::string* error) {
  std::vector<std::string> files;
  if (!InstalledDriver(&files)) return true;
  if (!DeletePrinterDriverExA(nullptr, const_cast<char*>(CommonGlobals.PrinterEnvironment), CommonGlobals.DriverName,
                              0, kDriverVersion))
    return Fail(error, std::string("DeletePrinterDriverEx of ") + CommonGlobals.DriverName);
  for (const std::string& path : files) {
    // Only files in the package's own driver folder: a record may name a file elsewhere.
    char in_folder[MAX_PATH];
    if (!GetDriverFilePath(BaseName(path).c_str(), in_folder) || lstrcmpiA(in_folder, path.c_str()) != 0) continue;
    if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
      return Fail(error, "deleting " + path);
  }
  return true;
}

// The printer description Wine's spooler carries for its PostScript driver (resource PPDFILE #1
// of winspool.drv), written where the spooler can copy it from.
bool WriteSpoolerPpd(const std::string& path, std::string* error) {
  HMODULE spooler = GetModuleHandleA("winspool.drv");
  HRSRC resource = spooler ? FindResourceA(spooler, MAKEINTRESOURCEA(1), "PPDFILE") : nullptr;
  HGLOBAL loaded = resource ? LoadResource(spooler, resource) : nullptr;
  const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!text) return Fail(error, "finding the spooler's printer description", ERROR_RESOURCE_NAME_NOT_FOUND);
  DWORD size = SizeofResource(spooler, resource);
  if (const void* end = std::memchr(text, 0, size)) size = static_cast<DWORD>(static_cast<const char*>(end) - text);
  base::File file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Fail(error, "writing " + path);
  DWORD written = 0;
  const bool wrote = WriteFile(file.get(), text, size, &written, nullptr) && written == size;
  file.reset();
  return wrote || Fail(error, "writing " + path);
}

bool AddDriver(const Options& options, const std::string& source_folder, std::string* error) {
  std::vector<std::string> dependents;
  for (const PackageFile& f : PackageFiles()) {
    const std::string path = source_folder + "\\" + f.name;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (f.required) return Fail(error, "finding " + path, ERROR_FILE_NOT_FOUND);
      continue;
    }
    dependents.push_back(path);
  }
  for (const std::string& path : options.dependents) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return Fail(error, "finding " + path, ERROR_FILE_NOT_FOUND);
    dependents.push_back(path);
  }
  if (GetFileAttributesA(options.driver_module.c_str()) == INVALID_FILE_ATTRIBUTES)
    return Fail(error, "finding " + options.driver_module, ERROR_FILE_NOT_FOUND);
  // The spooler copies every file named with its full path into the driver folder of the
  // driver's version; the record then names them there.
  std::wstring list;
  for (const std::string& path : dependents) list += Wide(path) + L'\0';
  list += L'\0';
  // The spooler loads the printer's configuration module for every question about its settings
  // and capabilities: the package's printer interface library answers them. The printer
  // description stays the printer's data file for Wine's PostScript code in the spooler.
  char temp[MAX_PATH];
  const DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return Fail(error, "GetTempPath");
  std::string ppd = std::string(temp) + kDescriptionFile;
  if (!WriteSpoolerPpd(ppd, error)) return false;
  const std::wstring name = Wide(CommonGlobals.DriverName), driver = Wide(options.driver_module), data = Wide(ppd);
  DRIVER_INFO_3W info{};
  info.cVersion = kDriverVersion;
  info.pName = const_cast<wchar_t*>(name.c_str());
  info.pEnvironment = Environment().data();
  info.pDriverPath = const_cast<wchar_t*>(driver.c_str());
  const std::wstring config = Wide(source_folder + "\\" + CommonGlobals.InterfaceFile);
  info.pConfigFile = const_cast<wchar_t*>(config.c_str());
  info.pDataFile = const_cast<wchar_t*>(data.c_str());
  info.pDependentFiles = list.data();
  info.pDefaultDataType = const_cast<wchar_t*>(L"RAW");
  const BOOL added =
      AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_ALL_FILES | APD_COPY_FROM_DIRECTORY);
  const DWORD code = GetLastError();
  DeleteFileA(ppd.c_str());
  if (!added) return Fail(error, std::string("AddPrinterDriverEx of ") + CommonGlobals.DriverName, code);
  // Every file must be where the package's programs look for them.
  for (const std::string& path : dependents) {
    char installed[MAX_PATH];
    if (!GetDriverFilePath(BaseName(path).c_str(), installed) ||
        GetFileAttributesA(installed) == INVALID_FILE_ATTRIBUTES)
      return Fail(error, "copying " + path + " into the driver folder", ERROR_FILE_NOT_FOUND);
  }
  return true;
}

// The port monitor and the resource library it starts with are loaded by the spooler from the
// system folder; they are copied there from the driver folder and the monitor is registered under
// the port's name, so that its one port is the package's port.
bool AddPortMonitor(std::string* error) {
  return InstallPortMonitor() || Fail(error, std::string("AddMonitor of ") + CommonGlobals.PortName);
}

// The monitor's record goes; its files in the system folder go where the system lets them (a
// spooler that still holds the monitor keeps its file until it ends).
bool RemovePortMonitor(std::string* error) {
  if (!DeleteMonitorA(nullptr, const_cast<char*>(CommonGlobals.PrinterEnvironment), CommonGlobals.PortName) &&
      GetLastError() != ERROR_UNKNOWN_PRINT_MONITOR)
    return Fail(error, std::string("DeleteMonitor of ") + CommonGlobals.PortName);
  for (const char* name : {CommonGlobals.MonitorFile, CommonGlobals.ResourceFileName}) {
    char path[MAX_PATH];
    if (GetSystemFilePath(name, path)) DeleteFileA(path);
  }
  return true;
}

bool AddPrinter(const Options& options, std::string* error) {
  // The printer carries the package's settings block as its own, so that the spooler never asks
  // a driver module it cannot load for one.
  DriverDevMode block;
  InitDriverDevMode(CommonGlobals.PrinterName, &block);
  std::vector<BYTE> devmode = DevModeAToW(&block.dm, sizeof block);
  if (devmode.empty()) return Fail(error, "making the printer's settings block", ERROR_INVALID_DATA);
  const std::wstring printer = Wide(CommonGlobals.PrinterName), port = Wide(options.port),
                     driver = Wide(CommonGlobals.DriverName);
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<wchar_t*>(printer.c_str());
  info.pPortName = const_cast<wchar_t*>(port.c_str());
  info.pDriverName = const_cast<wchar_t*>(driver.c_str());
  info.pPrintProcessor = const_cast<wchar_t*>(L"winprint");
  info.pDatatype = const_cast<wchar_t*>(L"RAW");
  info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
  HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (!handle) return Fail(error, std::string("AddPrinter of ") + CommonGlobals.PrinterName);
  base::Printer(handle).reset();
  return true;
}

bool WriteSettings(const Options& options, std::string* error) {
  const char* printer = CommonGlobals.PrinterName;
  if (!options.jobs_folder.empty() && !SetPrinterJobsDir(printer, options.jobs_folder.c_str()))
    return Fail(error, "setting the jobs folder " + options.jobs_folder);
  if (!SetPrinterAutoSaveDir(printer, options.autosave_folder.c_str()))
    return Fail(error, "setting the automatic-save folder " + options.autosave_folder);
  // Only these two fields are the user's own; everything else stays the package's default.
  DriverDevMode block;
  InitDriverDevMode(printer, &block);
  block.dm.dmFields = 0;
  block.priv.ValidFlags = kValidShowDlg | kValidPdfAction;
  block.priv.ShowDlg = kSaveAutomatically;
  block.priv.PdfAction = kPdfActionNone;
  SaveUserDriverDevMode(printer, &block);
  DriverDevMode stored;
  LoadUserDriverDevMode(nullptr, printer, kLoadOnlyFound, &stored);
  if (stored.priv.ShowDlg != kSaveAutomatically || stored.priv.PdfAction != kPdfActionNone)
    return Fail(error, "storing the printer's settings", ERROR_WRITE_FAULT);
  return true;
}

// COM for the shell's links, on this thread while the object lives.
class ComScope {
 public:
  ComScope() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

// The places where Windows and the shell look for an installed program.
bool WriteRecords(const Options& options, std::string* error) {
  if (!CQfInstallation::WriteAppPaths()) return Fail(error, "writing the dispatcher's application paths");
  // The machine's mark of this version, the uninstall entry and the published settings, as the
  // dispatcher's check would make them.
  CQfInstallation::InstallMachineSettings(0, nullptr, nullptr);
  CQfInstallation::AddSharedDllReferences();
  CQfInstallation::NormalizeUserFolderSettings();
  if (options.start_at_logon && !CQfInstallation::WriteRunEntry(HKEY_CURRENT_USER, 0))
    return Fail(error, "writing the dispatcher's start at logon");
  if (CQfInstallation::MakeUserProgramGroup(IsUserAdmin() == 1) == 0)
    return Fail(error, "making the package's program group", ERROR_CANNOT_MAKE);
  return true;
}

// Everything WriteRecords wrote, and links of the package that an earlier version left.
void RemoveRecords() {
  ComScope com;
  CQfInstallation::RemoveSendToShortcuts(HKEY_CURRENT_USER, CommonGlobals.PrinterName);
  {
    // The program group's links of this version, its logon starts and then its emptied folders.
    CShortcutV2 links;
    links.SetVersion(2);
    links.RemoveQfxShortcuts(HKEY_CURRENT_USER);
    links.RemoveCommonProgramsShortcuts();
  }
  // The marks of this version: a later installation makes the program group again and the
  // machine-wide step runs again at the dispatcher's next check.
  {
    CRegistryKey user;
    if (user.Open(KEY_ALL_ACCESS, HKEY_CURRENT_USER, QF_PRODUCT_KEY)) user.DeleteValue("ProgramGroupVersion");
    CRegistryKey machine;
    if (machine.Open(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY)) machine.DeleteValue("Version");
  }
  // The machine's record of the published settings it took over.
  char published[MAX_PATH];
  if (GetDriverFilePath(kSettingsFileName, published)) {
    CharLowerA(published);
    CRegistryKey record;
    if (record.OpenWriteF(HKEY_LOCAL_MACHINE, "%s\\IniHash", QF_PRODUCT_KEY)) record.DeleteValue(published);
    record.Close();
    char key[MAX_PATH];
    wsprintfA(key, "%s\\IniHash", QF_PRODUCT_KEY);
    DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, key);
  }
  CQfInstallation::RemoveRunEntries(HKEY_CURRENT_USER, CommonGlobals.DispatcherFile);
  CQfInstallation::RemoveAppPaths(CommonGlobals.DispatcherFile);
  CQfInstallation::RemoveUninstall("dududed2.exe");
  CQfInstallation::ReleaseSharedDllReferences(QF_PRODUCT_KEY, 1);
  // The package's record of counted files goes once it is empty.
  CRegistryKey record;
  if (record.OpenReadF(HKEY_LOCAL_MACHINE, "%s\\SharedDlls", QF_PRODUCT_KEY) && record.GetValueCount() == 0 &&
      record.GetSubKeyCount() == 0) {
    record.Close();
    CRegistryKey product;
    if (product.Open(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY)) DeleteRegistryTree(product.GetKey(), "SharedDlls");
  }
}

}  // namespace

std::vector<PackageFile> PackageFiles() {
  return {{CommonGlobals.DispatcherFile, true},
          {CommonGlobals.HandlerFile, true},
          {CommonGlobals.ResourceFileName, true},
          {CommonGlobals.InterfaceFile, true},
          {CommonGlobals.MonitorFile, true},
          {CommonGlobals.SpoolerSideFile, true},
          {CommonGlobals.HelpFileName, true},
          {CommonGlobals.ReaderFile, false}};
}

bool EndDispatcher() {
  if (!IsDispatcherRunning(0)) return true;
  const base::Handle kill(OpenEventA(EVENT_MODIFY_STATE, FALSE, CommonGlobals.Names.DispEvtLocalKill));
  if (!kill) return false;
  SetEvent(kill.get());
  bool ended = false;
  for (DWORD waited = 0; waited < kDispatcherEndMs && !ended; waited += kPollMs) {
    Sleep(kPollMs);
    // Its mutex is free once the dispatcher has let go of everything.
    const base::Handle running(OpenMutexA(SYNCHRONIZE, FALSE, CommonGlobals.Names.DispMtxLocalDisp));
    if (!running) {
      ended = !IsDispatcherRunning(0);
      continue;
    }
    const DWORD r = WaitForSingleObject(running.get(), 0);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
      ReleaseMutex(running.get());
      ended = !IsDispatcherRunning(0);
    }
  }
  // A dispatcher started later in this session must not end at once.
  ResetEvent(kill.get());
  return ended;
}

bool Install(const Options& options, const std::string& source_folder, std::string* error) {
  if (options.driver_module.empty()) return Fail(error, "naming the driver module", ERROR_INVALID_PARAMETER);
  if (options.autosave_folder.empty()) return Fail(error, "naming the automatic-save folder", ERROR_INVALID_PARAMETER);
  if (!EndDispatcher()) return Fail(error, "ending the running dispatcher", ERROR_BUSY);
  // Installed afresh: an earlier printer may have another port, an earlier driver other files.
  if (!RemovePrinter(error) || !RemoveDriver(error)) return false;
  if (!AddDriver(options, source_folder, error) || !AddPortMonitor(error) || !AddPrinter(options, error) ||
      !WriteSettings(options, error) ||
      !WriteRecords(options, error))
    return false;
  if (options.make_default && !SetDefaultPrinterA(CommonGlobals.PrinterName))
    return Fail(error, std::string("SetDefaultPrinter of ") + CommonGlobals.PrinterName);
  return true;
}

bool Remove(std::string* error) {
  if (!EndDispatcher()) return Fail(error, "ending the running dispatcher", ERROR_BUSY);
  // The links are read while the files they name are still there.
  RemoveRecords();
  if (!RemovePrinter(error) || !RemoveDriver(error) || !RemovePortMonitor(error)) return false;
  // The settings published into the driver folder are no driver file, yet the package's: left
  // there, a later installation would hand them to every user as if just published.
  char published[MAX_PATH];
  if (GetDriverFilePath(kSettingsFileName, published) && !DeleteFileA(published) && GetLastError() != ERROR_FILE_NOT_FOUND)
    return Fail(error, std::string("deleting ") + published);
  // The printer's settings: its folders and settings block.
  char key[MAX_PATH];
  DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(CommonGlobals.PrinterName, key));
  // The printers' key that the installation made for this one goes too once nothing else is in it.
  if (char* last = std::strrchr(key, '\\')) {
    *last = 0;
    DeleteKeyIfEmpty(HKEY_CURRENT_USER, key);
  }
  return true;
}

}  // namespace printer_setup

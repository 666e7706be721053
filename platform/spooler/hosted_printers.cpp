#include "spooler/hosted_printers.h"

#include <windows.h>
#include <winspool.h>
#include <winddiui.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/host_module.h"

namespace spooler {
namespace {

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// A spooler record of the level asked for (size, then data); empty when there is none.
template <typename Call>
std::vector<BYTE> TwoCalls(Call call) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD needed = 0;
    call(nullptr, 0, &needed);
    if (needed == 0 || needed > (1u << 24)) return {};
    std::vector<BYTE> buf(needed);
    if (call(buf.data(), needed, &needed)) return buf;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  }
  return {};
}

// The engine module's entry points, loaded from the driver's folder, and the driver module, which
// stays loaded while the printer is open: the system keeps a printer's driver loaded between its
// documents, and loading it anew for each one would start and end the module (and all it sets up
// when it starts) for every job.
struct EngineModule {
  HMODULE module = nullptr;
  HMODULE driver = nullptr;
  EngineHostOpenFn open = nullptr;
  EngineHostDeviceInfoFn info = nullptr;
  EngineHostStartFn start = nullptr;
  EngineHostResetFn reset = nullptr;
  EngineHostPageFn page = nullptr;
  EngineHostEndFn end = nullptr;
  EngineHostUntranslatedFn untranslated = nullptr;
  EngineHostIgnoredFn ignored = nullptr;
  EngineHostCloseFn close = nullptr;

  ~EngineModule() {
    if (driver) FreeLibrary(driver);
    if (module) FreeLibrary(module);
  }
  // The engine loads the driver module for each device state it enables; this reference keeps it.
  bool KeepDriver(const std::wstring& path) {
    driver = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return driver != nullptr;
  }
  bool Load(const std::wstring& path) {
    module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return false;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(GetProcAddress(module, name)));
      return fn != nullptr;
    };
    return get(open, "EngineHostOpen") && get(info, "EngineHostDeviceInfo") && get(start, "EngineHostStart") &&
           get(reset, "EngineHostReset") && get(page, "EngineHostPage") && get(end, "EngineHostEnd") &&
           get(untranslated, "EngineHostUntranslated") && get(ignored, "EngineHostIgnored") &&
           get(close, "EngineHostClose");
  }
};

// Wine's graphics system loads no printer's graphics driver but its own PostScript driver.
bool SystemLoadsPrinterDrivers() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return !ntdll || !GetProcAddress(ntdll, "wine_get_version");
}

// The driver module of a printer our engine hosts: a graphics driver (it has DrvEnableDriver) with
// the engine module in its folder; empty for every other printer.
std::wstring HostedDriverPath(HANDLE printer, std::wstring* engine) {
  const std::vector<BYTE> rec = TwoCalls([&](BYTE* b, DWORD n, DWORD* need) {
    return GetPrinterDriverW(printer, nullptr, 2, b, n, need);
  });
  if (rec.size() < sizeof(DRIVER_INFO_2W)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(rec.data());
  if (!info->pDriverPath || !*info->pDriverPath) return {};
  std::wstring driver = info->pDriverPath;
  const size_t slash = driver.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  std::wstring beside = driver.substr(0, slash + 1) + kEngineModuleName;
  if (GetFileAttributesW(beside.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  // Looked at without starting it: the engine module loads it for the document.
  HMODULE module = LoadLibraryExW(driver.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!module) return {};
  const bool graphics_driver = GetProcAddress(module, "DrvEnableDriver") != nullptr;
  FreeLibrary(module);
  if (!graphics_driver) return {};
  *engine = beside;
  return driver;
}

using DocumentEventFn = int(WINAPI*)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);

// The printer's interface module with document events, which GDI tells of a document's start: its
// configuration module or, where the system's own module configures it, one of the driver's
// dependent files. Looked for without starting any of them; null when none has the events.
HMODULE InterfaceModule(HANDLE printer) {
  const std::vector<BYTE> rec = TwoCalls([&](BYTE* b, DWORD n, DWORD* need) {
    return GetPrinterDriverW(printer, nullptr, 3, b, n, need);
  });
  if (rec.size() < sizeof(DRIVER_INFO_3W)) return nullptr;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(rec.data());
  std::vector<std::wstring> candidates;
  if (info->pConfigFile && *info->pConfigFile) candidates.emplace_back(info->pConfigFile);
  for (const wchar_t* f = info->pDependentFiles; f && *f; f += wcslen(f) + 1) {
    const size_t n = wcslen(f);
    if (n > 4 && _wcsicmp(f + n - 4, L".dll") == 0) candidates.emplace_back(f);
  }
  for (const std::wstring& path : candidates) {
    HMODULE look = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!look) continue;
    const bool events = GetProcAddress(look, "DrvDocumentEvent") != nullptr;
    FreeLibrary(look);
    if (events) return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  return nullptr;
}

class HostedDevice : public forms::PrintDevice {
 public:
  HostedDevice(std::string name, HANDLE printer, std::wstring driver, std::unique_ptr<EngineModule> engine,
               std::vector<BYTE> devmode)
      : name_(std::move(name)), printer_(printer), driver_(std::move(driver)), engine_(std::move(engine)),
        devmode_(std::move(devmode)), measure_(CreateCompatibleDC(nullptr)), interface_(InterfaceModule(printer)) {
    const DEVMODEW* dm = mode();
    if ((dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE) default_ = forms::vbPRORLandscape;
  }
  ~HostedDevice() override {
    if (page_dc_) DeleteEnhMetaFile(CloseEnhMetaFile(page_dc_));
    if (doc_) engine_->close(doc_);  // aborts a document not ended
    if (spooled_) EndDocPrinter(printer_);
    if (measure_) DeleteDC(measure_);
    if (interface_) FreeLibrary(interface_);
    ClosePrinter(printer_);
  }

  const std::string& DeviceName() const override { return name_; }
  int DefaultOrientation() const override { return default_; }

  std::optional<forms::PageGeometry> Geometry(int orientation) override {
    if (!page_dc_ && !turn(orientation)) return std::nullopt;
    GDIINFO gdi{};
    if (!engine_->info(doc_, &gdi)) return std::nullopt;
    forms::PageGeometry g;
    g.dpi_x = static_cast<int>(gdi.ulLogPixelsX);
    g.dpi_y = static_cast<int>(gdi.ulLogPixelsY);
    g.width = static_cast<int>(gdi.ulHorzRes);
    g.height = static_cast<int>(gdi.ulVertRes);
    g.offset_x = gdi.ptlPhysOffset.x;
    g.offset_y = gdi.ptlPhysOffset.y;
    g.sheet_width = std::max<int>(gdi.szlPhysSize.cx, g.width);
    g.sheet_height = std::max<int>(gdi.szlPhysSize.cy, g.height);
    if (!g.usable()) return std::nullopt;
    return g;
  }
  HDC MeasureDC() override { return measure_; }

  bool OpenJob(const std::string& doc_name) override {
    if (!doc_ && !turn(current_)) return false;
    const std::wstring name = Wide(doc_name);
    // The interface module prepares the document's start (the package's makes sure its dispatcher
    // runs); its refusal fails the start, as it fails StartDoc.
    DOCINFOW doc{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
    DOCINFOW* doc_ptr = &doc;
    if (auto event = interface_ ? reinterpret_cast<DocumentEventFn>(
                                      reinterpret_cast<void*>(GetProcAddress(interface_, "DrvDocumentEvent")))
                                : nullptr;
        event && event(printer_, measure_, DOCUMENTEVENT_STARTDOC, sizeof doc_ptr, &doc_ptr, 0, nullptr) < 0)
      return false;
    // A job of the spooler's own gives the driver its document's record, as on Windows; the
    // driver cancels it when the document ends, since its output goes to its own job files.
    DOC_INFO_1W info{const_cast<wchar_t*>(name.c_str()), nullptr, const_cast<wchar_t*>(L"RAW")};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&info));
    spooled_ = job != 0;
    started_ = engine_->start(doc_, name.c_str(), job) != FALSE;
    if (!started_) end_spooled();
    return started_;
  }

  HDC OpenPage(int orientation) override {
    if (!started_ || page_dc_ || !turn(orientation)) return nullptr;
    // Recorded in the device's own units: one logical unit is one device unit, as the engine
    // plays the page.
    page_dc_ = CreateEnhMetaFileW(measure_, nullptr, nullptr, nullptr);
    return page_dc_;
  }

  bool ClosePage() override {
    if (!page_dc_) return false;
    HENHMETAFILE page = CloseEnhMetaFile(page_dc_);
    page_dc_ = nullptr;
    const bool played = page && engine_->page(doc_, page);
    if (page) DeleteEnhMetaFile(page);
    return played;
  }

  bool CloseJob() override {
    if (!started_) return false;
    if (page_dc_) ClosePage();
    started_ = false;
    const bool ended = engine_->end(doc_, FALSE) != FALSE;
    end_spooled();
    // What the engine could not hand to the driver is missing from the printout: say so where a
    // debugger or the system's log sees it.
    if (const int missing = engine_->untranslated(doc_)) {
      const std::string note = name_ + ": " + std::to_string(missing) + " drawing records not passed to the driver, " +
                               std::to_string(engine_->ignored(doc_)) + " that change nothing on a page ignored\n";
      OutputDebugStringA(note.c_str());
    }
    // The next job starts on a fresh device state, as a new device context would.
    engine_->close(doc_);
    doc_ = nullptr;
    return ended;
  }

 private:
  DEVMODEW* mode() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }
  void end_spooled() {
    if (spooled_) EndDocPrinter(printer_);
    spooled_ = false;
  }
  // The device state in that orientation: enabled the first time, reset when it changes between
  // pages, as ResetDC resets a printer's device context.
  bool turn(int orientation) {
    DEVMODEW* dm = mode();
    if (doc_ && orientation == current_) return true;
    dm->dmFields |= DM_ORIENTATION;
    dm->dmOrientation = static_cast<short>(orientation);
    if (!doc_) {
      doc_ = engine_->open(driver_.c_str(), printer_, dm);
      if (!doc_) return false;
    } else if (!engine_->reset(doc_, dm)) {
      return false;
    }
    current_ = orientation;
    return true;
  }

  std::string name_;
  HANDLE printer_;
  std::wstring driver_;
  std::unique_ptr<EngineModule> engine_;
  std::vector<BYTE> devmode_;
  HDC measure_;
  HMODULE interface_;
  void* doc_ = nullptr;
  HDC page_dc_ = nullptr;
  int default_ = forms::vbPRORPortrait, current_ = forms::vbPRORPortrait;
  bool started_ = false, spooled_ = false;
};

class Hosted : public forms::PrintSystem {
 public:
  std::vector<std::string> PrinterNames() override { return forms::spooler_print_system().PrinterNames(); }
  std::string DefaultPrinterName() override { return forms::spooler_print_system().DefaultPrinterName(); }
  std::unique_ptr<forms::PrintDevice> Open(const std::string& device_name) override {
    if (auto hosted = OpenHosted(device_name)) return hosted;
    return forms::spooler_print_system().Open(device_name);
  }

 private:
  static std::unique_ptr<forms::PrintDevice> OpenHosted(const std::string& device_name) {
    if (device_name.empty() || SystemLoadsPrinterDrivers()) return nullptr;
    std::wstring name = Wide(device_name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return nullptr;
    std::wstring engine_path;
    const std::wstring driver = HostedDriverPath(printer, &engine_path);
    auto engine = std::make_unique<EngineModule>();
    if (driver.empty() || !engine->Load(engine_path) || !engine->KeepDriver(driver)) {
      ClosePrinter(printer);
      return nullptr;
    }
    // The settings the program asks for are the public ones alone (it turns pages): the driver
    // merges them over the printer's and the user's own, which a whole settings block of the
    // printer's would override.
    std::vector<BYTE> devmode(sizeof(DEVMODEW));
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmSpecVersion = DM_SPECVERSION;
    lstrcpynW(dm->dmDeviceName, name.c_str(), CCHDEVICENAME);
    const std::vector<BYTE> rec = TwoCalls([&](BYTE* b, DWORD n, DWORD* need) {
      return GetPrinterW(printer, 2, b, n, need);
    });
    const auto* info = rec.size() >= sizeof(PRINTER_INFO_2W) ? reinterpret_cast<const PRINTER_INFO_2W*>(rec.data())
                                                              : nullptr;
    if (info && info->pDevMode) {
      const BYTE* at = reinterpret_cast<const BYTE*>(info->pDevMode);
      const size_t end = offsetof(DEVMODEW, dmOrientation) + sizeof(short);
      if (at >= rec.data() && end <= static_cast<size_t>(rec.data() + rec.size() - at) &&
          (info->pDevMode->dmFields & DM_ORIENTATION)) {
        dm->dmFields = DM_ORIENTATION;
        dm->dmOrientation = info->pDevMode->dmOrientation;
      }
    }
    return std::make_unique<HostedDevice>(device_name, printer, driver, std::move(engine), std::move(devmode));
  }
};

}  // namespace

forms::PrintSystem& HostedPrintSystem() {
  static Hosted system;
  return system;
}

}  // namespace spooler

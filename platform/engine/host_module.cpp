// The engine module's flat entry points over the host's document.
#include "engine/host_module.h"

#include <memory>
#include <new>
#include <string>

#include "engine/engine.h"
#include "engine/host.h"
#include "engine/host_records.h"

namespace {

using EnableDriverFn = BOOL(APIENTRY*)(ULONG, ULONG, DRVENABLEDATA*);
using DisableDriverFn = VOID(APIENTRY*)();

// The spool job of a document whose spool data the host's caller takes: each write is passed on
// as it comes.
class PassedOn : public EngineSpoolJob {
 public:
  PassedOn(EngineHostSpoolWriteFn write, void* context) : write_(write), context_(context) {}
  ~PassedOn() override;
  BOOL Write(const void* bytes, DWORD n, DWORD* written) override {
    *written = 0;
    if (!write_(context_, bytes, n)) return FALSE;
    *written = n;
    return TRUE;
  }

 private:
  EngineHostSpoolWriteFn write_;
  void* context_;
};
PassedOn::~PassedOn() = default;

struct Hosted {
  HMODULE driver = nullptr;
  EngineHostDocument* document = nullptr;
  HANDLE printer = nullptr;
  std::unique_ptr<PassedOn> spool;
};

}  // namespace

extern "C" {

void* WINAPI EngineHostOpen(const wchar_t* driver_path, HANDLE printer, const DEVMODEW* devmode) {
  if (!driver_path || !*driver_path) return nullptr;
  // Its own folder first for what the driver module imports, as the system loads a driver.
  HMODULE module = LoadLibraryExW(driver_path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return nullptr;
  const PFN enable = reinterpret_cast<PFN>(GetProcAddress(module, "DrvEnableDriver"));
  auto* hosted = new (std::nothrow) Hosted{module, nullptr, printer, nullptr};
  if (hosted && enable) hosted->document = new (std::nothrow) EngineHostDocument(enable, printer, devmode);
  if (!hosted || !hosted->document || !hosted->document->Enabled()) {
    if (hosted) delete hosted->document;
    delete hosted;
    FreeLibrary(module);
    return nullptr;
  }
  return hosted;
}

BOOL WINAPI EngineHostDeviceInfo(void* document, GDIINFO* info) {
  if (!document || !info) return FALSE;
  *info = static_cast<Hosted*>(document)->document->DeviceInfo();
  return TRUE;
}

BOOL WINAPI EngineHostStart(void* document, const wchar_t* name, DWORD job_id) {
  return document && static_cast<Hosted*>(document)->document->Start(name ? name : L"", job_id);
}

BOOL WINAPI EngineHostReset(void* document, const DEVMODEW* devmode) {
  return document && static_cast<Hosted*>(document)->document->Reset(devmode);
}

BOOL WINAPI EngineHostPage(void* document, HENHMETAFILE page) {
  return document && page && static_cast<Hosted*>(document)->document->Page(page);
}

BOOL WINAPI EngineHostEnd(void* document, BOOL abort) {
  return document && static_cast<Hosted*>(document)->document->End(abort != FALSE);
}

namespace {
int Total(const std::map<DWORD, int>& by_type) {
  int n = 0;
  for (const auto& [type, count] : by_type) n += count;
  return n;
}
}  // namespace

int WINAPI EngineHostUntranslated(void* document) {
  return document ? Total(static_cast<Hosted*>(document)->document->Result().untranslated) : 0;
}

int WINAPI EngineHostUntranslatedNames(void* document, char* text, int size) {
  const std::string list =
      document ? engine_host::RecordCounts(static_cast<Hosted*>(document)->document->Result().untranslated) : "";
  if (text && size > 0) lstrcpynA(text, list.c_str(), size);
  return static_cast<int>(list.size());
}

int WINAPI EngineHostDamaged(void* document) {
  return document ? Total(static_cast<Hosted*>(document)->document->Result().damaged) : 0;
}

int WINAPI EngineHostIgnored(void* document) {
  return document ? Total(static_cast<Hosted*>(document)->document->Result().ignored) : 0;
}

BOOL WINAPI EngineHostSpool(void* document, EngineHostSpoolWriteFn write, void* context) {
  if (!document) return FALSE;
  auto* hosted = static_cast<Hosted*>(document);
  EngineSetSpoolJob(hosted->printer, nullptr);
  hosted->spool.reset();
  if (!write) return TRUE;
  hosted->spool.reset(new (std::nothrow) PassedOn(write, context));
  if (!hosted->spool) return FALSE;
  EngineSetSpoolJob(hosted->printer, hosted->spool.get());
  return TRUE;
}

void WINAPI EngineHostClose(void* document) {
  if (!document) return;
  auto* hosted = static_cast<Hosted*>(document);
  // The caller's taker of spool data may be gone by now: what an abort writes goes nowhere of it.
  if (hosted->spool) EngineSetSpoolJob(hosted->printer, nullptr);
  delete hosted->document;
  if (auto disable = reinterpret_cast<DisableDriverFn>(GetProcAddress(hosted->driver, "DrvDisableDriver"))) disable();
  FreeLibrary(hosted->driver);
  delete hosted;
}

}  // extern "C"

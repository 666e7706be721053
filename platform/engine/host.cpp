/*
 * Runs a print job through a driver's own DDI entry points, from enabling the device to the end of
 * the document. The constructor collects the driver's function table and builds a device with its
 * surface; Start, Page and End then drive the job on that surface, and Reset can swap in a device
 * with other settings along the way. The calls share one State, whose flags refuse steps that come
 * out of order. EnginePlayDocument runs the whole sequence for a list of metafiles.
 */
#include "engine/host.h"

#include <memory>
#include <utility>

#include "engine/host_driver.h"
#include "engine/host_player.h"
#include "engine/host_state.h"

using namespace engine_host;

struct EngineHostDocument::State {
  Driver driver;
  // The engine's handle of a device is the address of its record, which the driver keeps.
  std::unique_ptr<EngineDevice> device = std::make_unique<EngineDevice>();
  GDIINFO gdi{};
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  std::unique_ptr<HostFonts> fonts;
  PagePlace place;  // of the current device state
  HANDLE printer = nullptr;
  // started and ended only ever go from false to true, so one object carries at most one job.
  // pages_ok stays false after the first failed page, and End reads it to choose between finishing
  // and aborting.
  bool enabled = false, started = false, ended = false, pages_ok = true;
  EngineHostResult result;
};

namespace {

// The driver's device state for these settings and its surface; false when the driver refused.
bool EnableDevice(const Driver& driver, HANDLE printer, const DEVMODEW* devmode, EngineDevice& device, GDIINFO& gdi,
                  HSURF& surface, SURFOBJ*& so) {
  auto enable = driver.Get<EnablePdevFn>(INDEX_DrvEnablePDEV);
  auto complete = driver.Get<CompletePdevFn>(INDEX_DrvCompletePDEV);
  auto enable_surface = driver.Get<EnableSurfaceFn>(INDEX_DrvEnableSurface);
  if (!enable || !complete || !enable_surface) return false;
  DEVINFO dev{};
  HSURF patterns[HS_DDI_MAX] = {};
  gdi = GDIINFO{};
  device.dhpdev = enable(const_cast<DEVMODEW*>(devmode), nullptr, HS_DDI_MAX, patterns, sizeof gdi,
                         reinterpret_cast<ULONG*>(&gdi), sizeof dev, &dev, nullptr, const_cast<wchar_t*>(L""), printer);
  if (!device.dhpdev) return false;
  // The driver learns the engine's handle before it is asked for a surface, so it can already use
  // that handle while creating one.
  complete(device.dhpdev, EngineDeviceHandle(&device));
  surface = enable_surface(device.dhpdev);
  so = surface ? EngLockSurface(surface) : nullptr;
  return so != nullptr;
}

// Also clears up after an EnableDevice that stopped halfway: without a dhpdev nothing happens, and
// without a surface only the device is disabled. The surface goes first because its call still
// needs the dhpdev. Clearing the fields makes a second call harmless.
void DisableDevice(const Driver& driver, EngineDevice& device, HSURF& surface, SURFOBJ*& so) {
  if (!device.dhpdev) return;
  if (surface) driver.Get<DisableSurfaceFn>(INDEX_DrvDisableSurface)(device.dhpdev);
  driver.Get<DisablePdevFn>(INDEX_DrvDisablePDEV)(device.dhpdev);
  device.dhpdev = nullptr;
  surface = nullptr;
  so = nullptr;
}

bool LoadDriver(PFN enable_driver, Driver& driver) {
  if (!enable_driver) return false;
  DRVENABLEDATA data{};
  if (!reinterpret_cast<EnableDriverFn>(reinterpret_cast<void*>(enable_driver))(DDI_DRIVER_VERSION_NT5, sizeof data, &data))
    return false;
  // The driver lists its functions in any order; iFunc gives each one its slot.
  for (ULONG i = 0; i < data.c; ++i) driver.entries[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
  return true;
}

}  // namespace

EngineHostDocument::EngineHostDocument(PFN enable_driver, HANDLE printer, const DEVMODEW* devmode)
    : s_(std::make_unique<State>()) {
  s_->printer = printer;
  if (!LoadDriver(enable_driver, s_->driver)) return;
  s_->enabled = EnableDevice(s_->driver, printer, devmode, *s_->device, s_->gdi, s_->surface, s_->so);
  if (s_->enabled) {
    s_->fonts = std::make_unique<HostFonts>(s_->driver);
    s_->place = PagePlaceOf(s_->gdi);
  }
}

// A job still open is ended as aborted while its surface exists, and the fonts go before the
// device they were realised for.
EngineHostDocument::~EngineHostDocument() {
  if (s_->started && !s_->ended) End(true);
  s_->fonts.reset();
  DisableDevice(s_->driver, *s_->device, s_->surface, s_->so);
}

bool EngineHostDocument::Enabled() const { return s_->enabled; }
const GDIINFO& EngineHostDocument::DeviceInfo() const { return s_->gdi; }
const EngineHostResult& EngineHostDocument::Result() const { return s_->result; }

bool EngineHostDocument::Start(const wchar_t* name, DWORD job_id) {
  if (!s_->enabled || s_->started) return false;
  s_->started = s_->driver.Get<StartDocFn>(INDEX_DrvStartDoc)(s_->so, const_cast<wchar_t*>(name), job_id) != FALSE;
  // A refused start counts as ended, so later calls to Start's successors, Reset included, return
  // false.
  if (!s_->started) s_->ended = true;
  return s_->started;
}

// The new device is built completely before the old one is touched, so a failure leaves the
// document on its old device and still usable.
bool EngineHostDocument::Reset(const DEVMODEW* devmode) {
  if (!s_->enabled || s_->ended) return false;
  State& s = *s_;
  auto device = std::make_unique<EngineDevice>();
  GDIINFO gdi{};
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  if (!EnableDevice(s.driver, s.printer, devmode, *device, gdi, surface, so)) {
    DisableDevice(s.driver, *device, surface, so);
    return false;
  }
  // The document moves to the new state; the fonts realised for the old one go with the old one.
  auto reset = s.driver.Get<ResetPdevFn>(INDEX_DrvResetPDEV);
  // Before Start there is no job to carry over, so DrvResetPDEV is neither needed nor called.
  if (s.started && (!reset || !reset(s.device->dhpdev, device->dhpdev))) {
    DisableDevice(s.driver, *device, surface, so);
    return false;
  }
  s.fonts.reset();
  DisableDevice(s.driver, *s.device, s.surface, s.so);
  // Moving the pointer leaves the record where it is, so the handle the driver got for it stays
  // valid.
  s.device = std::move(device);
  s.gdi = gdi;
  s.surface = surface;
  s.so = so;
  s.fonts = std::make_unique<HostFonts>(s.driver);
  s.place = PagePlaceOf(gdi);
  return true;
}

bool EngineHostDocument::Page(HENHMETAFILE page) {
  State& s = *s_;
  if (!s.started || s.ended || !s.pages_ok) return false;
  if (!s.driver.Get<PageFn>(INDEX_DrvStartPage)(s.so)) {
    s.pages_ok = false;
    return false;
  }
  // A page that cannot be played whole is not sent; the document ends aborted.
  if (!PlayPageRecords(page, s.driver, s.so, s.fonts.get(), s.place, &s.result) || !s.driver.Get<PageFn>(INDEX_DrvSendPage)(s.so)) s.pages_ok = false;
  return s.pages_ok;
}

bool EngineHostDocument::End(bool abort) {
  State& s = *s_;
  if (!s.started || s.ended) return false;
  // Set before the driver is called, so the destructor won't end the job again, whatever DrvEndDoc
  // returns.
  s.ended = true;
  const bool whole = s.pages_ok && !abort;
  const BOOL ended = s.driver.Get<EndDocFn>(INDEX_DrvEndDoc)(s.so, whole ? 0 : ED_ABORTDOC);
  s.result.document = whole ? ended : FALSE;
  return s.result.document != FALSE;
}

EngineHostResult EnginePlayDocument(PFN enable_driver, HANDLE printer, const DEVMODEW* devmode, const wchar_t* name,
                                    DWORD job_id, const std::vector<HENHMETAFILE>& pages) {
  EngineHostDocument document(enable_driver, printer, devmode);
  if (document.Start(name, job_id)) {
    for (HENHMETAFILE page : pages)
      if (!document.Page(page)) break;
    // Reached after a failed page too: if the second of three pages fails, the third is skipped
    // and End passes ED_ABORTDOC.
    document.End();
  }
  return document.Result();
}

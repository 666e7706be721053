// A device state of the driver (either build, whichever the test links) on our engine, enabled as
// the engine enables one: the state, completed with the engine's device, and its surface.
#pragma once

#include "driver/driver.h"
#include "engine/engine.h"

namespace driver_test {

struct Device {
  EngineDevice engine;
  DHPDEV dhpdev = nullptr;
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  QfPdev* pdev() const { return reinterpret_cast<QfPdev*>(dhpdev); }
};

// On the printer with the application's settings (or none); the capability blocks when asked.
inline Device EnableDevice(HANDLE printer, const DEVMODEW* devmode, GDIINFO* gdi = nullptr, DEVINFO* dev = nullptr) {
  Device d;
  GDIINFO g{};
  DEVINFO i{};
  HSURF patterns[HS_DDI_MAX] = {};
  d.dhpdev = DrvEnablePDEV(const_cast<DEVMODEW*>(devmode), nullptr, HS_DDI_MAX, patterns, sizeof g,
                           reinterpret_cast<ULONG*>(&g), sizeof i, &i, nullptr, const_cast<wchar_t*>(L"engine name"),
                           printer);
  if (!d.dhpdev) return d;
  if (gdi) *gdi = g;
  if (dev) *dev = i;
  d.engine.dhpdev = d.dhpdev;
  DrvCompletePDEV(d.dhpdev, EngineDeviceHandle(&d.engine));
  d.surface = DrvEnableSurface(d.dhpdev);
  d.so = EngLockSurface(d.surface);
  return d;
}

inline void DisableDevice(Device& d) {
  DrvDisableSurface(d.dhpdev);
  DrvDisablePDEV(d.dhpdev);
  d = Device{};
}

}  // namespace driver_test

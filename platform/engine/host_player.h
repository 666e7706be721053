// The translation of a page's records into the driver's drawing calls, as the graphics engine
// makes them from what GDI was asked to draw.
#pragma once

#include "engine/host.h"
#include "engine/host_driver.h"
#include "engine/host_state.h"

namespace engine_host {

// What places a page on the device: the playing device, and the display that pages recorded in
// the device's own units name as their device (PagePlacement).
struct PagePlace {
  PlayingDevice device;
  RecordedDevice display;
};
// The device's place of pages from its capabilities, and the display of this process.
PagePlace PagePlaceOf(const GDIINFO& device);

// Plays a page's records in their order into the driver's surface; false when one of them cannot
// be a record.
bool PlayPageRecords(HENHMETAFILE page, const Driver& driver, SURFOBJ* surface, HostFonts* fonts,
                     const PagePlace& place, EngineHostResult* result);

}  // namespace engine_host

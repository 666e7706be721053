// Reading a page's records: walking them with their lengths checked, and taking apart what the
// drawing records carry (bitmaps, points) with every count and offset checked against the record.
#pragma once

#include "engine/engine.h"
#include "engine/host.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine_host {

// A bitmap of a metafile record as the engine hands it to a driver: a surface with the DIB's
// pixels and the translation of its colours.
struct HostBitmap {
  HSURF surface = nullptr;
  XLATEOBJ* xlate = nullptr;
  HostBitmap() = default;
  HostBitmap(const HostBitmap&) = delete;
  HostBitmap& operator=(const HostBitmap&) = delete;
  ~HostBitmap() {
    if (surface) EngDeleteSurface(surface);
    EngineDeleteXlate(xlate);
  }
  SURFOBJ* so() const { return EngLockSurface(surface); }
};

// Where a record's DIB lies in the record: its BITMAPINFO and its bits.
struct DibPlace {
  DWORD off_bmi, cb_bmi, off_bits, cb_bits, usage;
};

// The record's DIB, checked before anything is made of it: header, colour table and every row lie
// within the record, the depth and compression are ones a surface can hold (DIB_RGB_COLORS,
// uncompressed or bit fields). Null for a DIB that does not hold together.
std::unique_ptr<HostBitmap> ReadRecordDib(const BYTE* record, DWORD size, const DibPlace& at, LONG* height_out);

// The points of a poly record at `at`, in 16 or 32 bits; false when the count overruns the record.
bool ReadPoints(const BYTE* record, DWORD size, DWORD at, DWORD count, bool wide, std::vector<POINTL>* out);

// Hands a page's records in their order to `record`; false when one of them cannot be a record.
bool WalkRecords(HENHMETAFILE page, const std::function<void(const ENHMETARECORD*)>& record, EngineHostResult* result);

}  // namespace engine_host

// Reading a page's records: walking them with their lengths checked, and taking apart what the
// drawing records carry (fixed fields, bitmaps, points), every count, size and offset checked
// against the record through the checked byte cursor.
#pragma once

#include "base/byte_cursor.h"
#include "engine/engine.h"
#include "engine/host.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine_host {

// A bitmap of a metafile record as the engine hands it to a driver: a surface with the picture's
// pixels, unpacked, and the translation of its colours (none for a monochrome pattern, whose two
// colours are the device context's when it is drawn).
struct HostBitmap {
  HSURF surface = nullptr;
  XLATEOBJ* xlate = nullptr;
  LONG rows = 0;
  HostBitmap() = default;
  HostBitmap(const HostBitmap&) = delete;
  HostBitmap& operator=(const HostBitmap&) = delete;
  ~HostBitmap() {
    if (surface) EngDeleteSurface(surface);
    EngineDeleteXlate(xlate);
  }
  SURFOBJ* so() const { return EngLockSurface(surface); }
};

// How a monochrome pattern brush's record gives its DIB's colours: not at all (the pattern is drawn
// in the device context's colours).
constexpr DWORD kDibNoColors = 2;

// Where a record's DIB lies in the record: its BITMAPINFO and its bits, and how its colours are
// given (DIB_RGB_COLORS, or kDibNoColors).
struct DibPlace {
  DWORD off_bmi, cb_bmi, off_bits, cb_bits, usage;
};

// The record's DIB, checked before anything is made of it, and unpacked into the one form a
// surface holds, whichever record carries it: the header (40 bytes or one of the longer versions),
// the colour table or colour masks and the bits lie within the record; run-length packed pictures
// (BI_RLE8, BI_RLE4) are unpacked with their codes checked; 16-bit pictures keep their colour masks
// (BI_BITFIELDS) in the translation, 32-bit ones come as blue, green and red bytes whatever their
// masks; top-down pictures stay top-down. Null for a DIB that does not hold together (`damaged`
// set) or is of a kind the host does not take (colours as palette indices, JPEG or PNG data).
std::unique_ptr<HostBitmap> ReadRecordDib(const ByteCursor& record, const DibPlace& at, bool* damaged);

// The record's fixed part as the structure T, its head included, copied out of the record; false
// when the record is shorter.
template <class T>
bool ReadFixed(ByteCursor record, T* out) {
  *out = record.Get<T>();
  return record.ok();
}

// The `count` points of a poly record at `at`, in 16 or 32 bits; false when they overrun the record.
bool ReadPoints(const ByteCursor& record, DWORD at, DWORD count, bool wide, std::vector<POINTL>* out);

// The name of a metafile record type as the format calls it ("EMR_ALPHABLEND"), for reports of
// what was not passed on; a number of no known record gives "record N".
std::string RecordName(DWORD type);
// Record types with their counts by name, in the order of their numbers: "EMR_PLGBLT 2, EMR_ALPHABLEND 1".
std::string RecordCounts(const std::map<DWORD, int>& by_type);

// Hands a page's records in their order to `record`, each as a cursor over its bytes, its head
// included (the bytes start on a double word's boundary); false when one of them cannot be a
// record, which is counted as damaged.
bool WalkRecords(HENHMETAFILE page, const std::function<void(const ByteCursor&)>& record, EngineHostResult* result);

}  // namespace engine_host

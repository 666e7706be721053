// The host: drives a printer graphics driver as the graphics engine would, from the driver's
// table (DrvEnableDriver) through device, surface and document to the pages, each page an enhanced
// metafile whose records become the engine calls GDI makes for them: paths with lines and Bézier
// curves (arcs, pies, chords and rounded corners as Béziers), strokes and fills with the selected
// pen and brush, clip regions combined as GDI combines them, device states saved and restored,
// bitmaps copied, stretched and combined with their colour translations and the clip, fills by
// raster operation with solid, hatched and pattern-bitmap brushes, and text: each string with the
// glyph positions its record's advances give (or the font's, where it has none), from its reference
// point or the current position, in a font realised from the font GDI selects for the record's
// logical font (its metrics, transform and file from GDI's font functions), turned as its
// escapement, orientation and the world transform turn it; the engine fills what the driver is not
// handed with the glyphs itself: underline, strike-out and the background of a turned string.
// Coordinates are logical: the mapping mode, window and viewport and the world transform place
// them on the device before the driver sees them. Records it does not translate are counted by type
// and reported, never dropped silently, the damaged ones among them also on their own (the page
// goes on behind them); records that change nothing on a page are counted apart.
#pragma once

#include "engine/engine.h"

#include <map>
#include <memory>
#include <vector>

struct EngineHostResult {
  BOOL document = FALSE;             // what DrvEndDoc answered (FALSE also when a step before failed)
  int drawing_calls = 0;             // drawing bodies called (paths and bit-block transfers)
  int bitmap_calls = 0;              // of them bit-block transfers
  int text_calls = 0;                // of them text outputs
  int failed_calls = 0;              // drawing bodies that did not answer TRUE
  std::map<DWORD, int> untranslated; // metafile record type -> how often it was met and not passed on
  std::map<DWORD, int> damaged;      // of those, the records whose counts, sizes or offsets run past them
  std::map<DWORD, int> ignored;      // records that change nothing on the page (comments), by type
};

// One document played into a driver page by page, as the graphics engine drives a driver while an
// application prints: the driver and its device state are enabled when it is made, each page is
// played when it is handed over, and new settings between pages (another orientation) reset the
// device state as ResetDC does. A document started and not ended is aborted when it goes.
class EngineHostDocument {
 public:
  EngineHostDocument(PFN enable_driver, HANDLE printer, const DEVMODEW* devmode);
  ~EngineHostDocument();
  EngineHostDocument(const EngineHostDocument&) = delete;
  EngineHostDocument& operator=(const EngineHostDocument&) = delete;

  bool Enabled() const;                // the driver gave a device state and surface
  const GDIINFO& DeviceInfo() const;   // of the current device state
  bool Start(const wchar_t* name, DWORD job_id);
  bool Reset(const DEVMODEW* devmode); // before the document or between its pages
  bool Page(HENHMETAFILE page);        // false once a page failed: the document will be aborted
  bool End(bool abort = false);        // what DrvEndDoc answered; an abort or a failed page ends it aborted
  const EngineHostResult& Result() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Plays the pages into the driver whose DrvEnableDriver is given, on the printer handle, as one
// document with that name and spooler job id.
EngineHostResult EnginePlayDocument(PFN enable_driver, HANDLE printer, const DEVMODEW* devmode, const wchar_t* name,
                                    DWORD job_id, const std::vector<HENHMETAFILE>& pages);

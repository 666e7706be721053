// The host: drives a printer graphics driver as the graphics engine would, from the driver's
// table (DrvEnableDriver) through device, surface and document to the pages, each page an enhanced
// metafile whose records become the engine calls GDI makes for them: paths with lines and Bézier
// curves (arcs, pies, chords and rounded corners as Béziers), strokes and fills with the selected
// pen and brush, clip regions combined as GDI combines them, device states saved and restored,
// bitmaps copied, stretched and combined with their colour translations and the clip, fills by
// raster operation with solid, hatched and pattern-bitmap brushes, and text: each string with the
// glyph positions its record's advances give, in a font realised from the font GDI selects for the
// record's logical font (its metrics, transform and file from GDI's font functions).
// Records it does not translate are counted by type and reported, never dropped silently.
#pragma once

#include "engine/engine.h"

#include <map>
#include <vector>

struct EngineHostResult {
  BOOL document = FALSE;             // what DrvEndDoc answered (FALSE also when a step before failed)
  int drawing_calls = 0;             // drawing bodies called (paths and bit-block transfers)
  int bitmap_calls = 0;              // of them bit-block transfers
  int text_calls = 0;                // of them text outputs
  int failed_calls = 0;              // drawing bodies that did not answer TRUE
  std::map<DWORD, int> untranslated; // metafile record type -> how often it was met
};

// Plays the pages into the driver whose DrvEnableDriver is given, on the printer handle, as one
// document with that name and spooler job id.
EngineHostResult EnginePlayDocument(PFN enable_driver, HANDLE printer, const DEVMODEW* devmode, const wchar_t* name,
                                    DWORD job_id, const std::vector<HENHMETAFILE>& pages);

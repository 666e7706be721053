// The host: drives a printer graphics driver as the graphics engine would, from the driver's
// table (DrvEnableDriver) through device, surface and document to the pages, each page an enhanced
// metafile whose records become the engine calls GDI makes for them: paths with lines and Bézier
// curves (arcs, pies, chords and rounded corners as Béziers), strokes and fills with the selected
// pen and brush, clip regions combined as GDI combines them, device states saved and restored.
// Records it does not translate are counted by type and reported, never dropped silently.
#pragma once

#include "engine/engine.h"

#include <map>
#include <vector>

struct EngineHostResult {
  BOOL document = FALSE;             // what DrvEndDoc answered (FALSE also when a step before failed)
  int drawing_calls = 0;             // path bodies called
  int failed_calls = 0;              // path bodies that did not answer TRUE
  std::map<DWORD, int> untranslated; // metafile record type -> how often it was met
};

// Plays the pages into the driver whose DrvEnableDriver is given, on the printer handle, as one
// document with that name and spooler job id.
EngineHostResult EnginePlayDocument(PFN enable_driver, HANDLE printer, const DEVMODEW* devmode, const wchar_t* name,
                                    DWORD job_id, const std::vector<HENHMETAFILE>& pages);

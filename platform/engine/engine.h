// Our graphics engine: the Eng* services and the engine objects (surfaces, palettes, paths, clip
// regions, brushes, transforms, colour translations) that a printer graphics driver calls back
// into, with the structures of the driver interface (ddi.h). Wine loads no printer graphics
// driver and exports none of these services, so test builds link the driver against this library
// and a host (the caller of the functions below) plays the engine's part.
//
// The services themselves are the interface's own functions (EngCreatePath, PATHOBJ_bEnum,
// CLIPOBJ_cEnumStart, BRUSHOBJ_pvGetRbrush, ...), defined in this library with the names and
// calling convention the driver imports. What follows here is only what the interface leaves to
// the engine: building the objects the engine hands to a driver.
#pragma once

#include "engine/ddi.h"

#include <string>
#include <vector>

// The HDEV our engine gives a driver: the device whose state the driver returned, so that
// EngAssociateSurface can fill in the surface's DHPDEV as the engine does.
struct EngineDevice {
  DHPDEV dhpdev = nullptr;
};
inline HDEV EngineDeviceHandle(EngineDevice* device) { return reinterpret_cast<HDEV>(device); }

// Surfaces: what EngAssociateSurface recorded, and how many engine surfaces are alive (a driver
// that forgets EngDeleteSurface leaves one behind).
FLONG EngineSurfaceHooks(HSURF surface);
int EngineLiveSurfaces();
// Palettes: the colours and mode of one, and how many are alive.
ULONG EnginePaletteMode(HPALETTE palette);
int EngineLivePalettes();

// Clip regions: a region of rectangles given in any order (they must not overlap). None gives a
// trivial clip of `bounds`; one gives DC_RECT; more DC_COMPLEX. The rectangles are enumerated in
// the direction the driver asks for, as bands from top to bottom (or bottom to top).
void EngineClipSetRects(CLIPOBJ* clip, const RECTL* rects, ULONG count, const RECTL& bounds);

// Brushes: what the engine knows of a brush before the driver realises it.
struct EngineBrushDesc {
  ULONG style = BS_SOLID;   // BS_SOLID, BS_HATCHED or BS_PATTERN
  ULONG color = 0;          // the solid colour or the hatch's foreground, as the target's index
  ULONG background = 0xFFFFFF;  // the hatch's background (the device context's background colour)
  ULONG hatch = 0;          // HS_* for BS_HATCHED
  SURFOBJ* pattern = nullptr;  // BS_PATTERN: the pattern bitmap
  XLATEOBJ* xlate = nullptr;   // the pattern's colours to the target's
};
// The driver entry the engine calls to realise a brush (the driver's DrvRealizeBrush).
using EngineRealizeBrush = BOOL(APIENTRY*)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
// A brush object for drawing on `target`; realised on the driver's first BRUSHOBJ_pvGetRbrush.
BRUSHOBJ* EngineCreateBrush(const EngineBrushDesc& desc, SURFOBJ* target, EngineRealizeBrush realize);
void EngineDeleteBrush(BRUSHOBJ* brush);
// How often the brush was handed to the driver for realisation.
int EngineBrushRealizations(BRUSHOBJ* brush);

// Bitmaps the host makes for the driver from a DIB's pixels: a surface of the depth (bottom-up
// unless `top_down`) holding a copy of `rows` x `stride` bytes; null for an unknown depth.
HSURF EngineCreateBitmapFrom(LONG width, LONG height, int bits_per_pixel, bool top_down, const BYTE* bits,
                             ULONG stride);

// Transforms: a world-to-device matrix (device = world x M + (dx, dy)).
XFORMOBJ* EngineCreateXform(const XFORM& matrix);
void EngineDeleteXform(XFORMOBJ* xform);

// Colour translations: from a palette of RGB values (or none: identity) to RGB.
XLATEOBJ* EngineCreateXlate(const ULONG* source_palette, ULONG count);
// From pixels whose components lie under bit masks (16-, 24- and 32-bit bitmaps) to RGB.
XLATEOBJ* EngineCreateXlateMasks(ULONG red, ULONG green, ULONG blue);
void EngineDeleteXlate(XLATEOBJ* xlate);

// The points and their kinds that PATHOBJ_bEnum delivers, one batch after the other, for tests
// and for whoever replays a path.
struct EnginePathBatch {
  FLONG flags = 0;
  std::vector<POINTFIX> points;
};
std::vector<EnginePathBatch> EngineEnumeratePath(PATHOBJ* path);

// Fonts: what the engine knows of a realised font. The transform maps the font's units to the
// device; the file is the font's whole file as GDI gives it (a collection for a member of one).
struct EngineFontDesc {
  std::wstring family;
  bool truetype = true;
  LONG embed_id = 0;
  BYTE char_set = 0, pitch_and_family = 0;
  USHORT weight = 400, selection = 0, fs_type = 0;
  FWORD units_per_em = 2048, average_width = 0;
  FLONG simulations = 0;     // FO_SIM_BOLD, FO_SIM_ITALIC
  ULONG unique = 0;          // the realisation
  ULONG_PTR file_unique = 0; // the font file
  XFORM transform{1, 0, 0, 1, 0, 0};
  std::vector<BYTE> file;
};
FONTOBJ* EngineCreateFont(const EngineFontDesc& desc);
void EngineDeleteFont(FONTOBJ* font);

// Strings: the codes (characters, or glyph indices with SO_GLYPHINDEX_TEXTOUT in `accel`) and
// their glyphs' positions on the device. With `batch` 0 the string carries its positions (pgp);
// otherwise it has none and STROBJ_bEnum delivers them `batch` at a time, as the engine does for
// strings whose positions it computes while the driver asks.
STROBJ* EngineCreateString(const WCHAR* codes, const GLYPHPOS* positions, ULONG count, const RECTL& background,
                           FLONG accel, ULONG code_page, ULONG batch);
void EngineDeleteString(STROBJ* string);

// Spool jobs: where EngWritePrinter puts what a driver writes on a printer handle. Without one the
// bytes go to the spooler's job of the handle (WritePrinter), as the system's engine sends them; a
// host that stands in for the spooler gives the handle a job of its own for the document.
class EngineSpoolJob {
 public:
  virtual ~EngineSpoolJob();
  // TRUE when all n bytes were taken; *written receives how many were.
  virtual BOOL Write(const void* bytes, DWORD n, DWORD* written) = 0;
};
// Null takes the handle's job away again.
void EngineSetSpoolJob(HANDLE printer, EngineSpoolJob* job);

// A spool job kept in memory. The write numbered `refuse_call` (counting from 1; 0: none) is
// refused and takes nothing, for tests of a driver's failure path; `calls` counts the writes.
class EngineSpoolBuffer : public EngineSpoolJob {
 public:
  ~EngineSpoolBuffer() override;
  BOOL Write(const void* bytes, DWORD n, DWORD* written) override;
  std::vector<BYTE> bytes;
  int refuse_call = 0;
  int calls = 0;
};

// Memory pool: how many blocks of the tag EngAllocMem gave out and EngFreeMem has not taken back.
int EngineLiveBlocks(ULONG tag);
// How many blocks EngFreeMem was handed that the pool did not hold (not from EngAllocMem, or given
// back already); the pool leaves them alone.
int EngineForeignFrees();

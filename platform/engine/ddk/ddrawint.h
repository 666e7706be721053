// The DirectDraw driver types that the graphics-driver interface header names in passing. The
// printer driver and our engine never use DirectDraw, and this MinGW ships the interface header
// without them, so they are declared here as opaque types only.
#pragma once

typedef struct _DD_CALLBACKS DD_CALLBACKS;
typedef struct _DD_DIRECTDRAW_GLOBAL DD_DIRECTDRAW_GLOBAL;
typedef struct _DD_HALINFO DD_HALINFO;
typedef struct _DD_PALETTECALLBACKS DD_PALETTECALLBACKS;
typedef struct _DD_SURFACECALLBACKS DD_SURFACECALLBACKS;
typedef struct _DD_SURFACE_LOCAL DD_SURFACE_LOCAL, *PDD_SURFACE_LOCAL;
typedef struct _VIDEOMEMORY VIDEOMEMORY;

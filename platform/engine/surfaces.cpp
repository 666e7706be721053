// Surfaces and palettes of our engine. A handle (HSURF, HPALETTE) is the address of the engine's
// own object; the SURFOBJ a driver sees is a member of it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/engine.h"

namespace {

constexpr ULONG kSurfaceTag = 0x46525553;  // "SURF"
constexpr ULONG kPaletteTag = 0x4C415050;  // "PPAL"

struct EngineSurface {
  ULONG tag = kSurfaceTag;
  SURFOBJ so{};
  FLONG hooks = 0;
  std::vector<BYTE> bits;
};

struct EnginePalette : PALOBJ {
  ULONG tag = kPaletteTag;
  ULONG mode = 0;
  std::vector<ULONG> colors;
};

int g_surfaces = 0;
int g_palettes = 0;
ULONG g_uniq = 0;

EngineSurface* SurfaceOf(HSURF handle) {
  auto* s = reinterpret_cast<EngineSurface*>(handle);
  return s && s->tag == kSurfaceTag ? s : nullptr;
}

EnginePalette* PaletteOf(HPALETTE handle) {
  auto* p = static_cast<EnginePalette*>(reinterpret_cast<PALOBJ*>(handle));
  return p && p->tag == kPaletteTag ? p : nullptr;
}

ULONG BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

HSURF NewSurface(SIZEL size, ULONG format, USHORT type) {
  auto* s = new (std::nothrow) EngineSurface;
  if (!s) return nullptr;
  s->so.hsurf = reinterpret_cast<HSURF>(s);
  s->so.sizlBitmap = size;
  s->so.iBitmapFormat = format;
  s->so.iType = type;
  s->so.iUniq = ++g_uniq;
  ++g_surfaces;
  return s->so.hsurf;
}

}  // namespace

HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx < 0 || sizl.cy < 0) return nullptr;
  HSURF h = NewSurface(sizl, iFormatCompat, STYPE_DEVICE);
  if (h) SurfaceOf(h)->so.dhsurf = dhsurf;
  return h;
}

// A bitmap surface: rows padded to 32 bits, bottom-up unless BMF_TOPDOWN, the engine's own bits
// unless the caller gives them (lWidth is then its row length).
HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  const ULONG bpp = BitsPerPixel(iFormat);
  if (!bpp || sizl.cx <= 0 || sizl.cy <= 0 || sizl.cx > 0x8000 || sizl.cy > 0x8000) return nullptr;
  const LONG row = pvBits ? lWidth : static_cast<LONG>(((static_cast<ULONG>(sizl.cx) * bpp + 31) / 32) * 4);
  if (row <= 0) return nullptr;
  HSURF h = NewSurface(sizl, iFormat, STYPE_BITMAP);
  if (!h) return nullptr;
  EngineSurface* s = SurfaceOf(h);
  BYTE* bits = static_cast<BYTE*>(pvBits);
  if (!bits) {
    s->bits.assign(static_cast<size_t>(row) * static_cast<size_t>(sizl.cy), 0);
    bits = s->bits.data();
  }
  s->so.pvBits = bits;
  s->so.cjBits = static_cast<ULONG>(row) * static_cast<ULONG>(sizl.cy);
  if (fl & BMF_TOPDOWN) {
    s->so.pvScan0 = bits;
    s->so.lDelta = row;
  } else {
    s->so.pvScan0 = bits + static_cast<size_t>(row) * static_cast<size_t>(sizl.cy - 1);
    s->so.lDelta = -row;
  }
  s->so.fjBitmap = static_cast<USHORT>(fl & BMF_TOPDOWN);
  return reinterpret_cast<HBITMAP>(h);
}

HSURF EngineCreateBitmapFrom(LONG width, LONG height, int bits_per_pixel, bool top_down, const BYTE* bits,
                             ULONG stride) {
  ULONG format = 0;
  for (ULONG f = BMF_1BPP; f <= BMF_32BPP; ++f)
    if (BitsPerPixel(f) == static_cast<ULONG>(bits_per_pixel)) format = f;
  if (!format) return nullptr;
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, 0, format, top_down ? BMF_TOPDOWN : 0, nullptr);
  EngineSurface* s = bitmap ? SurfaceOf(reinterpret_cast<HSURF>(bitmap)) : nullptr;
  if (!s) return nullptr;
  if (stride != static_cast<ULONG>(std::abs(s->so.lDelta)) || !bits) {
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
    return nullptr;
  }
  std::memcpy(s->bits.data(), bits, s->bits.size());
  return reinterpret_cast<HSURF>(bitmap);
}

// Fills the rectangle of a bitmap with one pixel value (its low bits, as the depth holds them).
BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  if (!pso || !prcl) return FALSE;
  const ULONG bpp = BitsPerPixel(pso->iBitmapFormat);
  if (pso->iType != STYPE_BITMAP || !pso->pvScan0 || !bpp) return TRUE;  // a device surface keeps no pixels
  const LONG left = std::max<LONG>(prcl->left, 0), right = std::min<LONG>(prcl->right, pso->sizlBitmap.cx);
  const LONG top = std::max<LONG>(prcl->top, 0), bottom = std::min<LONG>(prcl->bottom, pso->sizlBitmap.cy);
  for (LONG y = top; y < bottom; ++y) {
    BYTE* row = static_cast<BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
    for (LONG x = left; x < right; ++x) {
      if (bpp < 8) {
        const ULONG per = 8 / bpp, shift = (per - 1 - x % per) * bpp, mask = ((1u << bpp) - 1) << shift;
        row[x / per] = static_cast<BYTE>((row[x / per] & ~mask) | ((iColor << shift) & mask));
      } else {
        for (ULONG k = 0; k < bpp / 8; ++k) row[x * (bpp / 8) + k] = static_cast<BYTE>(iColor >> (8 * k));
      }
    }
  }
  return TRUE;
}

BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  EngineSurface* s = SurfaceOf(hsurf);
  if (!s) return FALSE;
  s->so.hdev = hdev;
  const auto* device = reinterpret_cast<const EngineDevice*>(hdev);
  s->so.dhpdev = device ? device->dhpdev : nullptr;
  s->hooks = flHooks;
  return TRUE;
}

BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
  EngineSurface* s = SurfaceOf(hsurf);
  if (!s) return FALSE;
  s->tag = 0;
  delete s;
  --g_surfaces;
  return TRUE;
}

SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf) {
  EngineSurface* s = SurfaceOf(hsurf);
  return s ? &s->so : nullptr;
}

VOID APIENTRY EngUnlockSurface(SURFOBJ*) {}

FLONG EngineSurfaceHooks(HSURF surface) {
  const EngineSurface* s = SurfaceOf(surface);
  return s ? s->hooks : 0;
}

int EngineLiveSurfaces() { return g_surfaces; }

HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG, FLONG, FLONG) {
  if (iMode == PAL_INDEXED && cColors && !pulColors) return nullptr;
  auto* p = new (std::nothrow) EnginePalette;
  if (!p) return nullptr;
  p->mode = iMode;
  if (iMode == PAL_INDEXED) p->colors.assign(pulColors, pulColors + cColors);
  ++g_palettes;
  return reinterpret_cast<HPALETTE>(static_cast<PALOBJ*>(p));
}

BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
  EnginePalette* p = PaletteOf(hpal);
  if (!p) return FALSE;
  p->tag = 0;
  delete p;
  --g_palettes;
  return TRUE;
}

ULONG APIENTRY PALOBJ_cGetColors(PALOBJ* ppalo, ULONG iStart, ULONG cColors, ULONG* pulColors) {
  if (!ppalo) return 0;
  auto* p = static_cast<EnginePalette*>(ppalo);
  if (p->tag != kPaletteTag || iStart >= p->colors.size()) return 0;
  const ULONG n = std::min<ULONG>(cColors, static_cast<ULONG>(p->colors.size()) - iStart);
  if (pulColors) std::memcpy(pulColors, p->colors.data() + iStart, n * sizeof(ULONG));
  return n;
}

ULONG EnginePaletteMode(HPALETTE palette) {
  const EnginePalette* p = PaletteOf(palette);
  return p ? p->mode : 0;
}

int EngineLivePalettes() { return g_palettes; }

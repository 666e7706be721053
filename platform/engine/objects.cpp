// Brush, transform and colour-translation objects of our engine.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/engine.h"

namespace {

// Backs the driver's brush, transform and colour-translation handles with larger private structs
// that derive from the public ones. The engine creates and deletes them, and the driver's calls
// come back with the base pointer, which is cast down and accepted when its tag matches. A brush
// is realised lazily: the first request runs the realise callback, which is expected to ask for
// its buffer here, and the result stays cached in the brush. A hatched brush also owns an 8 x 8
// pattern surface and a two-colour translation, so deleting the brush goes through the translation
// code too.
constexpr ULONG kBrushTag = 0x48535242;  // "BRSH"
constexpr ULONG kXformTag = 0x4D524658;  // "XFRM"
constexpr ULONG kXlateTag = 0x54414C58;  // "XLAT"

// The standard hatches as 8 x 8 monochrome rows, the line's pixels 1 (the foreground, index 1 of
// the brush's translation) and the rest 0 (the background, index 0).
constexpr BYTE kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// A translation is one of three kinds: a table of colours, bit-field masks, or neither, in which
// case colours pass through unchanged.
struct EngineXlate : XLATEOBJ {
  ULONG tag = kXlateTag;
  std::vector<ULONG> table;
  ULONG masks[3] = {0, 0, 0};  // red, green, blue of a bit-field source
};

// The component under a mask, scaled to 8 bits.
ULONG Component(ULONG pixel, ULONG mask) {
  // A zero mask has no set bit, so the search for the lowest one below would never find its end.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // For mask 0xF800 the shift is 11 and top is 31, so a field of 31 gives 255 and one of 16 gives
  // 16 * 255 / 31 = 131.
  const ULONG top = mask >> shift, v = (pixel & mask) >> shift;
  return top ? v * 255 / top : 0;
}

struct EngineBrush : BRUSHOBJ {
  ULONG tag = kBrushTag;
  EngineBrushDesc desc;
  // Borrowed, like the pattern and translation inside desc: deleting the brush leaves them alone.
  SURFOBJ* target = nullptr;
  EngineRealizeBrush realize = nullptr;
  // pvRbrush points into this buffer, so the realisation lives until the next allocation for this
  // brush or its deletion.
  std::vector<ULONGLONG> realization;  // 8-byte aligned
  HSURF hatch_surface = nullptr;
  XLATEOBJ* hatch_xlate = nullptr;
  // Counts the calls to realize, failed ones included.
  int realizations = 0;
};

struct EngineXform : XFORMOBJ {
  ULONG tag = kXformTag;
  XFORM m{};
};

// On x86 the interface's FLOATL is a float's bits in a DWORD.
FLOATL ToFloatL(FLOAT value) {
  // The bits are copied rather than the value converted: 1.0f must arrive as 0x3F800000, not as
  // the integer 1.
  FLOATL bits;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Null and a foreign tag both give null, which the callers turn into their own failure value. The
// delete functions clear the tag before freeing.
EngineBrush* BrushOf(BRUSHOBJ* bo) {
  auto* b = static_cast<EngineBrush*>(bo);
  return b && b->tag == kBrushTag ? b : nullptr;
}
EngineXform* XformOf(XFORMOBJ* xo) {
  auto* x = static_cast<EngineXform*>(xo);
  return x && x->tag == kXformTag ? x : nullptr;
}
EngineXlate* XlateOf(XLATEOBJ* xo) {
  auto* x = static_cast<EngineXlate*>(xo);
  return x && x->tag == kXlateTag ? x : nullptr;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

}  // namespace

BRUSHOBJ* EngineCreateBrush(const EngineBrushDesc& desc, SURFOBJ* target, EngineRealizeBrush realize) {
  auto* b = new (std::nothrow) EngineBrush;
  if (!b) return nullptr;
  b->desc = desc;
  b->target = target;
  b->realize = realize;
  // 0xFFFFFFFF tells the driver that the brush has no single colour and needs a realisation.
  b->iSolidColor = desc.style == BS_SOLID ? desc.color : 0xFFFFFFFF;
  b->pvRbrush = nullptr;
  b->flColorType = 0;
  // A hatch index of 6 or more still yields a brush, but without a pattern surface, so asking for
  // its realisation gives null.
  if (desc.style == BS_HATCHED && desc.hatch < 6) {
    SIZEL size{8, 8};
    HBITMAP bitmap = EngCreateBitmap(size, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* so = bitmap ? EngLockSurface(reinterpret_cast<HSURF>(bitmap)) : nullptr;
    // The order must match the bits of kHatchRows: 0 picks the background, 1 the line's colour.
    const ULONG colors[2] = {desc.background, desc.color};
    b->hatch_xlate = EngineCreateXlate(colors, 2);
    // Both parts are attempted before this check, so the cleanup has to cope with either one being
    // absent; deleting a null translation does nothing.
    if (!so || !b->hatch_xlate) {
      if (bitmap) EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
      EngineDeleteXlate(b->hatch_xlate);
      delete b;
      return nullptr;
    }
    // Eight pixels fill one byte of each four-byte row, and lDelta steps from row to row.
    for (int y = 0; y < 8; ++y) static_cast<BYTE*>(so->pvScan0)[y * so->lDelta] = kHatchRows[desc.hatch][y];
    b->hatch_surface = reinterpret_cast<HSURF>(bitmap);
  }
  return b;
}

void EngineDeleteBrush(BRUSHOBJ* brush) {
  EngineBrush* b = BrushOf(brush);
  if (!b) return;
  if (b->hatch_surface) EngDeleteSurface(b->hatch_surface);
  EngineDeleteXlate(b->hatch_xlate);
  b->tag = 0;
  delete b;
}

int EngineBrushRealizations(BRUSHOBJ* brush) {
  EngineBrush* b = BrushOf(brush);
  return b ? b->realizations : 0;
}

PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  EngineBrush* b = BrushOf(pbo);
  if (!b || !cj) return nullptr;
  try {
    // Rounded up to whole eight-byte units and zeroed: 20 bytes take (20 + 7) / 8 = 3 units, or 24
    // bytes.
    b->realization.assign((cj + 7) / 8, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  b->pvRbrush = b->realization.data();
  return b->pvRbrush;
}

// The driver's realisation, made on first demand. A solid brush needs none (the driver reads
// iSolidColor); a hatch is handed over as its 8 x 8 pattern with the hatch's index, a pattern
// brush as its bitmap with an index past the standard hatches.
PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  EngineBrush* b = BrushOf(pbo);
  if (!b) return nullptr;
  if (b->pvRbrush) return b->pvRbrush;
  if (b->desc.style == BS_SOLID || !b->realize) return nullptr;
  SURFOBJ* pattern = nullptr;
  XLATEOBJ* xlate = nullptr;
  ULONG hatch = HS_DDI_MAX;
  if (b->desc.style == BS_HATCHED) {
    if (!b->hatch_surface) return nullptr;
    pattern = EngLockSurface(b->hatch_surface);
    xlate = b->hatch_xlate;
    hatch = b->desc.hatch;
  } else {
    pattern = b->desc.pattern;
    xlate = b->desc.xlate;
  }
  ++b->realizations;
  // The callback hands its result back through pvRbrush, which BRUSHOBJ_pvAllocRbrush sets; one
  // that succeeds without allocating leaves it null.
  if (!b->realize(pbo, b->target, pattern, nullptr, xlate, hatch)) {
    // Drops a buffer allocated before the failure, so that the next request tries again instead of
    // returning a half-made realisation.
    b->pvRbrush = nullptr;
    return nullptr;
  }
  return b->pvRbrush;
}

ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo ? pbo->iSolidColor : 0xFFFFFFFF; }

HANDLE APIENTRY BRUSHOBJ_hGetColorTransform(BRUSHOBJ*) { return nullptr; }

XFORMOBJ* EngineCreateXform(const XFORM& matrix) {
  auto* x = new (std::nothrow) EngineXform;
  if (!x) return nullptr;
  x->m = matrix;
  return x;
}

void EngineDeleteXform(XFORMOBJ* xform) {
  EngineXform* x = XformOf(xform);
  if (!x) return;
  x->tag = 0;
  delete x;
}

ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  EngineXform* x = XformOf(pxo);
  if (!x) return DDI_ERROR;
  const XFORM& m = x->m;
  if (pxform)
    *pxform = XFORML{ToFloatL(m.eM11), ToFloatL(m.eM12), ToFloatL(m.eM21), ToFloatL(m.eM22), ToFloatL(m.eDx),
                     ToFloatL(m.eDy)};
  // Tested from the most general class down, with exact comparisons. A matrix that scales by 2 and
  // also moves by 5 is GX_SCALE, so a caller must not take that class to mean there is no offset.
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  return m.eDx != 0 || m.eDy != 0 ? GX_OFFSET : GX_IDENTITY;
}

ULONG APIENTRY XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo) {
  EngineXform* x = XformOf(pxo);
  if (!x) return DDI_ERROR;
  if (pxfo) {
    pxfo->eM11 = x->m.eM11;
    pxfo->eM12 = x->m.eM12;
    pxfo->eM21 = x->m.eM21;
    pxfo->eM22 = x->m.eM22;
    pxfo->eDx = x->m.eDx;
    pxfo->eDy = x->m.eDy;
  }
  // A null target skips the copy in the other format and returns just the class.
  return XFORMOBJ_iGetXform(pxo, nullptr);
}

// Points through the matrix: XF_LTOL and XF_LTOFX forwards (the latter to 28.4 fixed point),
// XF_INV_LTOL and XF_INV_FXTOL backwards (the latter from 28.4 fixed point).
BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  // Each point is read before its result is written, so input and output may be the same array. A
  // mode other than the four named ones acts as XF_LTOL.
  EngineXform* x = XformOf(pxo);
  if (!x || !pvIn || !pvOut) return FALSE;
  const XFORM& m = x->m;
  const double det = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
  const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  // A matrix that flattens the plane has no inverse, and the division by det below would fail.
  if (inverse && det == 0) return FALSE;
  const auto* in = static_cast<const POINTL*>(pvIn);
  auto* out = static_cast<POINTL*>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    double px = in[i].x, py = in[i].y;
    if (iMode == XF_INV_FXTOL) {
      px /= 16;
      py /= 16;
    }
    double qx, qy;
    if (!inverse) {
      qx = px * m.eM11 + py * m.eM21 + m.eDx;
      qy = px * m.eM12 + py * m.eM22 + m.eDy;
    } else {
      const double dx = px - m.eDx, dy = py - m.eDy;
      // With a scale of 2 and an offset of 10, x = 3 goes forwards to 16. Backwards, dx is 6 and
      // det is 4, so 6 * 2 / 4 gives 3 again.
      qx = (dx * m.eM22 - dy * m.eM21) / det;
      qy = (dy * m.eM11 - dx * m.eM12) / det;
    }
    // Scaled before rounding, so the fraction survives to a sixteenth: 1.5 becomes 24.
    if (iMode == XF_LTOFX) {
      qx *= 16;
      qy *= 16;
    }
    out[i] = POINTL{Round(qx), Round(qy)};
  }
  return TRUE;
}

XLATEOBJ* EngineCreateXlate(const ULONG* source_palette, ULONG count) {
  auto* x = new (std::nothrow) EngineXlate;
  if (!x) return nullptr;
  x->iUniq = 0;
  x->iSrcType = PAL_RGB;
  x->iDstType = PAL_RGB;
  if (source_palette && count) {
    // The palette is copied, so the caller's array need not outlive this call.
    x->table.assign(source_palette, source_palette + count);
    x->flXlate = XO_TABLE;
    x->iSrcType = PAL_INDEXED;
  } else {
    x->flXlate = XO_TRIVIAL;
  }
  x->cEntries = static_cast<ULONG>(x->table.size());
  // Points into the object's own table, which must not be resized afterwards.
  x->pulXlate = x->table.empty() ? nullptr : x->table.data();
  return x;
}

XLATEOBJ* EngineCreateXlateMasks(ULONG red, ULONG green, ULONG blue) {
  auto* x = new (std::nothrow) EngineXlate;
  if (!x) return nullptr;
  x->iUniq = 0;
  // Neither table nor trivial flag is set, so the driver has to send its pixels through
  // XLATEOBJ_iXlate.
  x->flXlate = 0;
  x->iSrcType = PAL_BITFIELDS;
  x->iDstType = PAL_RGB;
  x->cEntries = 0;
  x->pulXlate = nullptr;
  x->masks[0] = red;
  x->masks[1] = green;
  x->masks[2] = blue;
  return x;
}

void EngineDeleteXlate(XLATEOBJ* xlate) {
  EngineXlate* x = XlateOf(xlate);
  if (!x) return;
  x->tag = 0;
  delete x;
}

ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  EngineXlate* x = XlateOf(pxlo);
  // Red lands in the low byte, as in a COLORREF: with masks 0xF800, 0x07E0 and 0x001F, pixel
  // 0xF800 becomes 0x0000FF.
  if (x && x->iSrcType == PAL_BITFIELDS)
    return Component(iColor, x->masks[0]) | Component(iColor, x->masks[1]) << 8 | Component(iColor, x->masks[2]) << 16;
  if (!x || x->table.empty()) return iColor;
  // An index past the palette's end gives 0, which is black.
  return iColor < x->table.size() ? x->table[iColor] : 0;
}

ULONG* APIENTRY XLATEOBJ_piVector(XLATEOBJ* pxlo) {
  EngineXlate* x = XlateOf(pxlo);
  return x && !x->table.empty() ? x->table.data() : nullptr;
}

// The source palette's colours (XO_SRCPALETTE) or the target's (RGB: none).
ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  EngineXlate* x = XlateOf(pxlo);
  if (!x || iPal != XO_SRCPALETTE) return 0;
  const ULONG n = std::min<ULONG>(cPal, static_cast<ULONG>(x->table.size()));
  for (ULONG i = 0; pPal && i < n; ++i) pPal[i] = x->table[i];
  // Without a buffer the answer is the full palette size, so a caller can ask first and allocate
  // after; with one it is the number of entries copied.
  return pPal ? n : static_cast<ULONG>(x->table.size());
}

// The metafile player of the engine host: damaged enhanced metafiles played as a page into a
// driver that reads everything the host hands it (every path point, clip rectangle, bitmap row,
// glyph position, font file byte and brush pattern), so that what the host made of a damaged
// record is read to its end.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "driver/testdata/test_page.h"
#include "engine/ddi.h"
#include "engine/host.h"
#include "engine/testdata/test_driver.h"
#include "engine/testdata/test_pictures.h"
#include "tests/robustness/robustness.h"

namespace robustness {

namespace {

volatile ULONG g_read;  // where the driver puts what it read, so that the reads are not left out
void Keep(ULONG value) { g_read = g_read + value; }

struct Device {
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
};

constexpr LONG kWidth = 2480, kHeight = 3508;

DHPDEV APIENTRY EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG cj_caps, ULONG* caps, ULONG, DEVINFO* dev, HDEV,
                           LPWSTR, HANDLE) {
  PrinterCaps(kWidth, kHeight, 0, 0, cj_caps, caps);
  if (dev) {
    *dev = DEVINFO{};
    // What the package's driver says of itself.
    dev->flGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                          GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_OPAQUERECT | GCAPS_ARBRUSHOPAQUE;
    dev->iDitherFormat = BMF_24BPP;
  }
  return reinterpret_cast<DHPDEV>(new Device);
}

VOID APIENTRY CompletePDEV(DHPDEV dh, HDEV hdev) { reinterpret_cast<Device*>(dh)->hdev = hdev; }
VOID APIENTRY DisablePDEV(DHPDEV dh) { delete reinterpret_cast<Device*>(dh); }
BOOL APIENTRY ResetPDEV(DHPDEV, DHPDEV) { return TRUE; }

HSURF APIENTRY EnableSurface(DHPDEV dh) {
  auto* d = reinterpret_cast<Device*>(dh);
  d->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(d), SIZEL{kWidth, kHeight}, BMF_24BPP);
  if (d->surface)
    EngAssociateSurface(d->surface, d->hdev, HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                                                 HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS);
  return d->surface;
}

VOID APIENTRY DisableSurface(DHPDEV dh) {
  auto* d = reinterpret_cast<Device*>(dh);
  if (d->surface) EngDeleteSurface(d->surface);
  d->surface = nullptr;
}

BOOL APIENTRY StartDoc(SURFOBJ*, LPWSTR, DWORD) { return TRUE; }
BOOL APIENTRY EndDoc(SURFOBJ*, FLONG) { return TRUE; }
BOOL APIENTRY StartPage(SURFOBJ*) { return TRUE; }
BOOL APIENTRY SendPage(SURFOBJ*) { return TRUE; }

void ReadClip(CLIPOBJ* clip) {
  if (!clip || clip->iDComplexity != DC_COMPLEX) return;
  CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
  struct {
    ULONG c;
    RECTL rects[8];
  } batch;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < batch.c && i < 8; ++i) Keep(batch.rects[i].left + batch.rects[i].bottom);
  } while (more);
}

void ReadPath(PATHOBJ* path) {
  if (!path) return;
  PATHOBJ_vEnumStart(path);
  PATHDATA data;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &data);
    for (ULONG i = 0; i < data.count; ++i) Keep(data.pptfx[i].x ^ data.pptfx[i].y);
  } while (more);
  RECTFX bounds;
  PATHOBJ_vGetBounds(path, &bounds);
}

void ReadSurface(SURFOBJ* s) {
  if (!s || s->iType != STYPE_BITMAP || !s->pvScan0) return;
  static const ULONG kBits[] = {0, 1, 4, 8, 16, 24, 32};
  const ULONG bits = s->iBitmapFormat < 7 ? kBits[s->iBitmapFormat] : 0;
  const ULONG row = (static_cast<ULONG>(s->sizlBitmap.cx) * bits + 7) / 8;
  for (LONG y = 0; y < s->sizlBitmap.cy; ++y) {
    const BYTE* p = static_cast<const BYTE*>(s->pvScan0) + y * s->lDelta;
    for (ULONG x = 0; x < row; ++x) Keep(p[x]);
  }
}

void ReadBrush(BRUSHOBJ* brush) {
  if (brush && brush->iSolidColor == 0xFFFFFFFF) Keep(reinterpret_cast<ULONG_PTR>(BRUSHOBJ_pvGetRbrush(brush)));
}

void ReadXlate(XLATEOBJ* xlate) {
  if (!xlate) return;
  for (ULONG i = 0; i < 256; ++i) Keep(XLATEOBJ_iXlate(xlate, i));
}

void ReadLine(LINEATTRS* line) {
  if (!line || !line->pstyle) return;
  for (ULONG i = 0; i < line->cstyle; ++i) Keep(static_cast<ULONG>(line->pstyle[i].l));
}

BOOL APIENTRY StrokePath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* brush, POINTL*, LINEATTRS* line,
                         MIX) {
  ReadPath(path);
  ReadClip(clip);
  ReadBrush(brush);
  ReadLine(line);
  return TRUE;
}

BOOL APIENTRY FillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL*, MIX, FLONG) {
  ReadPath(path);
  ReadClip(clip);
  ReadBrush(brush);
  return TRUE;
}

BOOL APIENTRY StrokeAndFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* stroke, LINEATTRS* line,
                                BRUSHOBJ* fill, POINTL*, MIX, FLONG) {
  ReadPath(path);
  ReadClip(clip);
  ReadBrush(stroke);
  ReadBrush(fill);
  ReadLine(line);
  return TRUE;
}

BOOL APIENTRY BitBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL*, POINTL*, POINTL*,
                     BRUSHOBJ* brush, POINTL*, ROP4) {
  ReadSurface(source);
  ReadSurface(mask);
  ReadClip(clip);
  ReadXlate(xlate);
  ReadBrush(brush);
  return TRUE;
}

BOOL APIENTRY StretchBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT*,
                         POINTL*, RECTL*, RECTL*, POINTL*, ULONG) {
  ReadSurface(source);
  ReadSurface(mask);
  ReadClip(clip);
  ReadXlate(xlate);
  return TRUE;
}

BOOL APIENTRY CopyBits(SURFOBJ*, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL*, POINTL*) {
  ReadSurface(source);
  ReadClip(clip);
  ReadXlate(xlate);
  return TRUE;
}

BOOL APIENTRY DrawText(SURFOBJ*, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL*, RECTL*, BRUSHOBJ* fore,
                      BRUSHOBJ* opaque, POINTL*, MIX) {
  if (text) {
    for (ULONG i = 0; text->pwszOrg && i < text->cGlyphs; ++i) Keep(text->pwszOrg[i]);
    STROBJ_vEnumStart(text);
    ULONG count;
    GLYPHPOS* positions;
    BOOL more;
    do {
      more = STROBJ_bEnum(text, &count, &positions);
      for (ULONG i = 0; positions && i < count; ++i) Keep(positions[i].ptl.x + positions[i].hg);
    } while (more);
    Keep(STROBJ_dwGetCodePage(text));
  }
  if (font) {
    if (IFIMETRICS* ifi = FONTOBJ_pifi(font)) Keep(ifi->fwdUnitsPerEm);
    if (XFORMOBJ* x = FONTOBJ_pxoGetXform(font)) {
      XFORML m;
      XFORMOBJ_iGetXform(x, &m);
    }
    ULONG size = 0;
    if (const BYTE* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size)))
      for (ULONG i = 0; i < size; ++i) Keep(file[i]);
  }
  ReadClip(clip);
  ReadBrush(fore);
  ReadBrush(opaque);
  return TRUE;
}

BOOL APIENTRY RealizeBrush(BRUSHOBJ* brush, SURFOBJ*, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG) {
  ReadSurface(pattern);
  ReadSurface(mask);
  ReadXlate(xlate);
  return BRUSHOBJ_pvAllocRbrush(brush, 16) != nullptr;
}

const DRVFN kFunctions[] = {
    QF_DRIVER_DOCUMENT_FNS,
    QF_DRIVER_FN(INDEX_DrvStrokePath, StrokePath),
    QF_DRIVER_FN(INDEX_DrvFillPath, FillPath),
    QF_DRIVER_FN(INDEX_DrvStrokeAndFillPath, StrokeAndFillPath),
    QF_DRIVER_FN(INDEX_DrvBitBlt, BitBlt),
    QF_DRIVER_FN(INDEX_DrvStretchBlt, StretchBlt),
    QF_DRIVER_FN(INDEX_DrvCopyBits, CopyBits),
    QF_DRIVER_FN(INDEX_DrvTextOut, DrawText),
    QF_DRIVER_FN(INDEX_DrvRealizeBrush, RealizeBrush),
};

BOOL APIENTRY EnableDriver(ULONG, ULONG cj, DRVENABLEDATA* data) {
  return HandOutDriverTable(kFunctions, sizeof kFunctions / sizeof kFunctions[0], cj, data);
}

// The records of a metafile: where each starts, and last where the header's counts lie.
std::vector<DWORD> MetafileStructure(const Seed& seed) {
  std::vector<DWORD> heads;
  const Bytes& b = seed.bytes;
  for (size_t p = 0; p + 8 <= b.size();) {
    heads.push_back(static_cast<DWORD>(p));
    DWORD size;
    std::memcpy(&size, &b[p + 4], 4);
    if (size < 8) break;
    p += size;
  }
  heads.push_back(offsetof(ENHMETAHEADER, nBytes));
  return heads;
}

void Record(const std::string& path, void (*draw)(HDC)) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  draw(dc);
  HENHMETAFILE page = CloseEnhMetaFile(dc);
  Bytes bytes(GetEnhMetaFileBits(page, 0, nullptr), '\0');
  GetEnhMetaFileBits(page, static_cast<UINT>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data()));
  DeleteEnhMetaFile(page);
  WriteBytes(path, bytes);
}

// The engine's test pictures in each form a record carries them, each through both DIB functions,
// one below the other, then copied from a memory device context and as pattern brushes.
void DrawPicturesPage(HDC dc) {
  using namespace test_pictures;
  const Picture pictures[] = {Packed(8), Packed(4), Indexed(8, true), TopDownRgb(), Masked(16, k565, 40),
                              Masked(32, kRedLow, 40), Masked(16, k444, sizeof(BITMAPV5HEADER), true)};
  int row = 0;
  for (const Picture& p : pictures) {
    SetViewportOrgEx(dc, 0, 20 * row++, nullptr);
    Stretched(dc, p);
    SetViewportOrgEx(dc, 40, 20 * row, nullptr);
    SetToDevice(dc, p);
  }
  SetViewportOrgEx(dc, 0, 0, nullptr);
  FromMemory(dc, Masked(32, kRedLow, 40));
  FilledWith(dc, MonochromePattern());
  FilledWith(dc, PicturePattern(Indexed(4, false)));
}

// The pages the driver's tests play through the host, and the engine's test pictures.
void MakeMetafiles(const std::string& folder) {
  driver_test::AddTextPageFonts();
  Record(folder + "\\test-page.emf", driver_test::DrawTestPage);
  Record(folder + "\\shapes-page.emf", driver_test::DrawShapesPage);
  Record(folder + "\\bitmap-page.emf", driver_test::DrawBitmapPage);
  Record(folder + "\\text-page.emf", driver_test::DrawTextPage);
  Record(folder + "\\pictures-page.emf", DrawPicturesPage);
}

Outcome PlayMetafile(const Bytes& input, const std::string&, std::uint64_t, std::uint64_t) {
  static const bool fonts = driver_test::AddTextPageFonts();
  (void)fonts;
  HENHMETAFILE page = SetEnhMetaFileBits(static_cast<UINT>(input.size()), reinterpret_cast<const BYTE*>(input.data()));
  if (!page) return Outcome::kRefused;
  bool played = false;
  {
    EngineHostDocument document(reinterpret_cast<PFN>(reinterpret_cast<void*>(EnableDriver)), nullptr, nullptr);
    if (document.Enabled() && document.Start(L"robustness", 1)) {
      played = document.Page(page);
      played = document.End() && played;
    }
    // A page whose damaged records the host refused was taken only in part.
    if (!document.Result().damaged.empty()) played = false;
  }
  DeleteEnhMetaFile(page);
  return played ? Outcome::kAccepted : Outcome::kRefused;
}

}  // namespace

void AddMetafileParser(std::vector<Parser>* parsers) {
  parsers->push_back({"emf", "emf", Damage::kRecords, MetafileStructure, PlayMetafile, MakeMetafiles});
}

}  // namespace robustness

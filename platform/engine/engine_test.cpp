// Our engine's objects as the printer driver relies on them: paths enumerated in batches of lines
// and Bézier curves with the subpath flags, clip rectangles in the asked direction and in batches
// as small as the driver's buffer, brushes realised by the driver's callback once, surfaces tied
// to the driver's device state, and transforms of points; and the host playing a page whose
// records do not hold together, and pictures of every form GDI records, held against GDI's own
// drawing of them through a driver that draws what it is handed onto a page of pixels.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/host.h"
#include "engine/host_mapping.h"
#include "engine/host_records.h"
#include "engine/testdata/test_driver.h"
#include "engine/testdata/test_pictures.h"
#include "tests/temp_folder.h"
#include "tests/white_canvas.h"
#include "tests/wine_printer.h"

namespace {

using namespace test_pictures;

POINTFIX Fx(LONG x, LONG y) { return POINTFIX{x << 4, y << 4}; }

bool Same(const std::vector<POINTFIX>& a, const std::vector<POINTFIX>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

TEST(EnginePath, FiguresAreEnumeratedAsRunsOfLinesAndBeziersWithTheirSubpathFlags) {
  PATHOBJ* path = EngCreatePath();
  ASSERT_NE(path, nullptr);
  // A closed figure: two lines, two curves, one line; then a lone point; then an open curve.
  POINTFIX lines[] = {Fx(10, 0), Fx(10, 10)};
  POINTFIX curves[] = {Fx(12, 12), Fx(14, 14), Fx(16, 10), Fx(18, 8), Fx(20, 6), Fx(22, 10)};
  POINTFIX last[] = {Fx(0, 10)};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, Fx(0, 0)));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, lines, 2));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, curves, 6));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, last, 1));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, Fx(50, 50)));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, Fx(-5, 40)));
  POINTFIX open[] = {Fx(1, 41), Fx(2, 42), Fx(3, 30)};
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, open, 3));
  // Curves come in threes.
  EXPECT_FALSE(PATHOBJ_bPolyBezierTo(path, open, 2));

  EXPECT_EQ(path->fl & PO_BEZIERS, static_cast<FLONG>(PO_BEZIERS));
  EXPECT_EQ(path->cCurves, 2u + 2u + 1u + 1u);
  RECTFX bounds;
  PATHOBJ_vGetBounds(path, &bounds);
  EXPECT_EQ(bounds.xLeft, -5 << 4);
  EXPECT_EQ(bounds.yTop, 0);
  EXPECT_EQ(bounds.xRight, 22 << 4);
  EXPECT_EQ(bounds.yBottom, 42 << 4);

  const struct {
    FLONG flags;
    std::vector<POINTFIX> points;
  } expected[] = {
      {PD_BEGINSUBPATH | PD_RESETSTYLE, {Fx(0, 0), Fx(10, 0), Fx(10, 10)}},
      {PD_BEZIERS, {curves, curves + 6}},
      {PD_ENDSUBPATH | PD_CLOSEFIGURE, {Fx(0, 10)}},
      {PD_BEGINSUBPATH | PD_RESETSTYLE | PD_BEZIERS | PD_ENDSUBPATH, {Fx(-5, 40), Fx(1, 41), Fx(2, 42), Fx(3, 30)}},
  };
  // Twice: a second enumeration starts over.
  for (int round = 0; round < 2; ++round) {
    PATHOBJ_vEnumStart(path);
    PATHDATA data;
    for (size_t i = 0; i < std::size(expected); ++i) {
      const BOOL more = PATHOBJ_bEnum(path, &data);
      EXPECT_EQ(more, i + 1 < std::size(expected)) << i;
      EXPECT_EQ(data.flags, expected[i].flags) << i;
      EXPECT_TRUE(Same(std::vector<POINTFIX>(data.pptfx, data.pptfx + data.count), expected[i].points)) << i;
    }
  }
  EngDeletePath(path);

  // An empty path enumerates nothing.
  PATHOBJ* empty = EngCreatePath();
  PATHOBJ_vEnumStart(empty);
  PATHDATA data;
  EXPECT_FALSE(PATHOBJ_bEnum(empty, &data));
  EXPECT_EQ(data.count, 0u);
  EXPECT_FALSE(PATHOBJ_bPolyLineTo(empty, lines, 2));  // no figure to continue
  EngDeletePath(empty);
}

TEST(EngineClip, RectanglesComeInTheAskedDirectionAndInBatchesThatFitTheBuffer) {
  CLIPOBJ* clip = EngCreateClip();
  ASSERT_NE(clip, nullptr);
  // Two bands: a top band of two rectangles, a bottom band of three; given out of order.
  const RECTL a{0, 0, 10, 5}, b{20, 0, 30, 5}, c{0, 5, 5, 9}, d{10, 5, 15, 9}, e{25, 5, 40, 9};
  const RECTL given[] = {d, b, e, a, c};
  EngineClipSetRects(clip, given, 5, RECTL{});
  EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(clip->rclBounds.left, 0);
  EXPECT_EQ(clip->rclBounds.right, 40);
  EXPECT_EQ(clip->rclBounds.bottom, 9);

  const struct {
    ULONG direction;
    std::vector<RECTL> order;
  } cases[] = {
      {CD_RIGHTDOWN, {a, b, c, d, e}},
      {CD_LEFTDOWN, {b, a, e, d, c}},
      {CD_RIGHTUP, {c, d, e, a, b}},
      {CD_LEFTUP, {e, d, c, b, a}},
      {CD_ANY, {d, b, e, a, c}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, k.direction, 100), 5u);
    // Room for two rectangles at a time, as a small driver buffer gives.
    struct {
      ULONG c;
      RECTL arcl[2];
    } buffer;
    std::vector<RECTL> got;
    std::vector<ULONG> batches;
    BOOL more;
    do {
      more = CLIPOBJ_bEnum(clip, sizeof buffer, reinterpret_cast<ULONG*>(&buffer));
      batches.push_back(buffer.c);
      got.insert(got.end(), buffer.arcl, buffer.arcl + buffer.c);
    } while (more);
    EXPECT_EQ(batches, (std::vector<ULONG>{2, 2, 1})) << k.direction;
    ASSERT_EQ(got.size(), k.order.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(std::memcmp(&got[i], &k.order[i], sizeof(RECTL)), 0) << k.direction << " at " << i;
  }
  // More rectangles than the limit: not counted.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 4), 0xFFFFFFFFu);

  // The outline: each rectangle a closed figure of four corners in fixed point.
  PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
  ASSERT_NE(outline, nullptr);
  const auto batches = EngineEnumeratePath(outline);
  ASSERT_EQ(batches.size(), 5u);
  EXPECT_EQ(batches[0].flags, static_cast<FLONG>(PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH | PD_CLOSEFIGURE));
  EXPECT_TRUE(Same(batches[0].points, {Fx(10, 5), Fx(15, 5), Fx(15, 9), Fx(10, 9)}));
  EngDeletePath(outline);

  // One rectangle is DC_RECT; none a trivial clip of the given bounds.
  EngineClipSetRects(clip, &a, 1, RECTL{});
  EXPECT_EQ(clip->iDComplexity, DC_RECT);
  EngineClipSetRects(clip, nullptr, 0, RECTL{0, 0, 100, 200});
  EXPECT_EQ(clip->iDComplexity, DC_TRIVIAL);
  EXPECT_EQ(clip->rclBounds.bottom, 200);
  EngDeleteClip(clip);
}

// What the engine handed to the driver's realisation callback.
struct Realized {
  int calls = 0;
  ULONG hatch = 0;
  std::vector<BYTE> rows;
  ULONG colors[2] = {};
  SURFOBJ* target = nullptr;
  BOOL answer = TRUE;
} g_realized;

BOOL APIENTRY RecordRealize(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  ++g_realized.calls;
  g_realized.hatch = hatch;
  g_realized.target = target;
  g_realized.rows.clear();
  if (pattern && pattern->iBitmapFormat == BMF_1BPP && pattern->sizlBitmap.cx == 8)
    for (LONG y = 0; y < pattern->sizlBitmap.cy; ++y)
      g_realized.rows.push_back(static_cast<const BYTE*>(pattern->pvScan0)[y * pattern->lDelta]);
  g_realized.colors[0] = XLATEOBJ_iXlate(xlate, 0);
  g_realized.colors[1] = XLATEOBJ_iXlate(xlate, 1);
  if (!g_realized.answer) return FALSE;
  auto* mine = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(brush, 32));
  if (!mine) return FALSE;
  mine[0] = 0xB0B0 + hatch;
  return TRUE;
}

TEST(EngineBrush, TheDriverRealisesAHatchOnceOnFirstDemand) {
  SIZEL size{100, 100};
  HSURF surface = EngCreateDeviceSurface(nullptr, size, BMF_24BPP);
  SURFOBJ* target = EngLockSurface(surface);
  g_realized = Realized{};

  EngineBrushDesc hatch;
  hatch.style = BS_HATCHED;
  hatch.hatch = HS_CROSS;
  hatch.color = 0x0000FF;
  hatch.background = 0xFFFFFF;
  BRUSHOBJ* brush = EngineCreateBrush(hatch, target, RecordRealize);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->iSolidColor, 0xFFFFFFFFu);
  EXPECT_EQ(g_realized.calls, 0);
  auto* first = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[0], 0xB0B0u + HS_CROSS);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), first);
  EXPECT_EQ(g_realized.calls, 1);
  EXPECT_EQ(g_realized.hatch, static_cast<ULONG>(HS_CROSS));
  EXPECT_EQ(g_realized.target, target);
  // The cross: one row all line, the other rows one line pixel in the fifth column; the line is
  // index 1 (the hatch's colour), the rest index 0 (the background).
  EXPECT_EQ(g_realized.rows, (std::vector<BYTE>{0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}));
  EXPECT_EQ(g_realized.colors[1], 0x0000FFu);
  EXPECT_EQ(g_realized.colors[0], 0xFFFFFFu);
  EngineDeleteBrush(brush);

  // A refused realisation gives none, and the next demand asks again.
  g_realized = Realized{};
  g_realized.answer = FALSE;
  brush = EngineCreateBrush(hatch, target, RecordRealize);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  g_realized.answer = TRUE;
  EXPECT_NE(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  EXPECT_EQ(g_realized.calls, 2);
  EngineDeleteBrush(brush);

  // A solid brush carries its colour and is never realised.
  g_realized = Realized{};
  EngineBrushDesc solid;
  solid.color = 0x123456;
  brush = EngineCreateBrush(solid, target, RecordRealize);
  EXPECT_EQ(brush->iSolidColor, 0x123456u);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(brush), 0x123456u);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  EXPECT_EQ(g_realized.calls, 0);
  EngineDeleteBrush(brush);
  EngDeleteSurface(surface);
}

TEST(EngineSurface, ADeviceSurfaceCarriesTheDriversStateOnceAssociated) {
  const int before = EngineLiveSurfaces();
  int state = 0;
  EngineDevice device;
  device.dhpdev = reinterpret_cast<DHPDEV>(&state);
  SIZEL size{4960, 7016};
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&state), size, BMF_24BPP);
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(EngAssociateSurface(surface, EngineDeviceHandle(&device), HOOK_BITBLT | HOOK_FILLPATH));
  SURFOBJ* so = EngLockSurface(surface);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(&state));
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(&state));
  EXPECT_EQ(so->sizlBitmap.cx, 4960);
  EXPECT_EQ(EngineSurfaceHooks(surface), static_cast<FLONG>(HOOK_BITBLT | HOOK_FILLPATH));
  EXPECT_EQ(EngineLiveSurfaces(), before + 1);
  EXPECT_TRUE(EngDeleteSurface(surface));
  EXPECT_EQ(EngineLiveSurfaces(), before);

  HPALETTE palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(EnginePaletteMode(palette), static_cast<ULONG>(PAL_RGB));
  EXPECT_TRUE(EngDeletePalette(palette));
  EXPECT_EQ(EngineLivePalettes(), 0);
}

TEST(EngineXform, PointsGoThroughTheMatrixAndBack) {
  XFORM m{};
  m.eM11 = 2;
  m.eM22 = 3;
  m.eM12 = 0.5f;
  m.eDx = 10;
  m.eDy = -4;
  XFORMOBJ* xform = EngineCreateXform(m);
  XFORML bits;
  EXPECT_EQ(XFORMOBJ_iGetXform(xform, &bits), static_cast<ULONG>(GX_GENERAL));
  EXPECT_EQ(bits.eM12, 0x3F000000u);  // 0.5 as the interface's float bits
  POINTL in[2] = {{0, 0}, {4, 2}}, out[2], back[2], fx[2];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xform, XF_LTOL, 2, in, out));
  EXPECT_EQ(out[1].x, 4 * 2 + 10);
  EXPECT_EQ(out[1].y, 2 + 2 * 3 - 4);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xform, XF_INV_LTOL, 2, out, back));
  EXPECT_EQ(back[1].x, 4);
  EXPECT_EQ(back[1].y, 2);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xform, XF_LTOFX, 2, in, fx));
  EXPECT_EQ(fx[1].x, 18 * 16);
  EngineDeleteXform(xform);
}

// A string as the driver was handed it.
struct TextCall {
  std::wstring family;  // of the font, as its metrics name it
  std::vector<POINTL> positions;
  XFORML font{};        // the font's transform
  bool opaque = false;  // an opaque rectangle came with it
  FLONG accel = 0;
  ULONG color = 0;      // the fore brush's
};

// What the host asked of the page driver below, on the thread that plays.
struct DriverCalls {
  int drawn = 0;  // paths stroked, filled or both
  std::vector<RECTFX> bounds;  // of each path drawn
  std::vector<ULONG> fill_colors;  // of each path filled with a solid brush
  std::vector<TextCall> texts;
  std::string order;  // 'p' for a path, 't' for a string, in the order they came
  int sent = 0;   // pages sent
  FLONG end = 0;  // DrvEndDoc's flags
};
thread_local DriverCalls* t_calls = nullptr;

struct PageDevice {
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
};

DHPDEV APIENTRY EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG cj_caps, ULONG* caps, ULONG, DEVINFO* dev, HDEV,
                           LPWSTR, HANDLE) {
  PrinterCaps(2480, 3508, 0, 0, cj_caps, caps);
  if (dev) *dev = DEVINFO{};
  return reinterpret_cast<DHPDEV>(new PageDevice);
}
VOID APIENTRY CompletePDEV(DHPDEV dh, HDEV hdev) { reinterpret_cast<PageDevice*>(dh)->hdev = hdev; }
VOID APIENTRY DisablePDEV(DHPDEV dh) { delete reinterpret_cast<PageDevice*>(dh); }
BOOL APIENTRY ResetPDEV(DHPDEV, DHPDEV) { return TRUE; }
HSURF APIENTRY EnableSurface(DHPDEV dh) {
  auto* d = reinterpret_cast<PageDevice*>(dh);
  d->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(d), SIZEL{2480, 3508}, BMF_24BPP);
  if (d->surface) EngAssociateSurface(d->surface, d->hdev, HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH);
  return d->surface;
}
VOID APIENTRY DisableSurface(DHPDEV dh) { EngDeleteSurface(reinterpret_cast<PageDevice*>(dh)->surface); }
BOOL APIENTRY StartDoc(SURFOBJ*, LPWSTR, DWORD) { return TRUE; }
BOOL APIENTRY EndDoc(SURFOBJ*, FLONG fl) {
  t_calls->end = fl;
  return TRUE;
}
BOOL APIENTRY StartPage(SURFOBJ*) { return TRUE; }
BOOL APIENTRY SendPage(SURFOBJ*) {
  ++t_calls->sent;
  return TRUE;
}
void Drawn(PATHOBJ* path) {
  ++t_calls->drawn;
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  t_calls->bounds.push_back(bounds);
  t_calls->order += 'p';
}
BOOL APIENTRY StrokePath(SURFOBJ*, PATHOBJ* path, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  Drawn(path);
  return TRUE;
}
BOOL APIENTRY FillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ*, BRUSHOBJ* brush, POINTL*, MIX, FLONG) {
  Drawn(path);
  t_calls->fill_colors.push_back(brush ? brush->iSolidColor : 0xFFFFFFFF);
  return TRUE;
}
BOOL APIENTRY TextOut(SURFOBJ*, STROBJ* string, FONTOBJ* font, CLIPOBJ*, RECTL*, RECTL* opaque, BRUSHOBJ* fore,
                      BRUSHOBJ*, POINTL*, MIX) {
  TextCall call;
  STROBJ_vEnumStart(string);
  BOOL more = TRUE;
  while (more) {
    ULONG n = 0;
    GLYPHPOS* batch = nullptr;
    more = STROBJ_bEnum(string, &n, &batch);
    for (ULONG i = 0; i < n; ++i) call.positions.push_back(batch[i].ptl);
  }
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font), &call.font);
  if (const IFIMETRICS* ifi = FONTOBJ_pifi(font))
    call.family = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
  call.opaque = opaque != nullptr;
  call.accel = string->flAccel;
  call.color = fore->iSolidColor;
  t_calls->texts.push_back(call);
  t_calls->order += 't';
  return TRUE;
}
BOOL APIENTRY StrokeAndFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*,
                                MIX, FLONG) {
  Drawn(path);
  return TRUE;
}

// The path entry points above, which count what they are handed.
#define COUNTED_PATH_FNS                                                                         \
  QF_DRIVER_FN(INDEX_DrvStrokePath, StrokePath), QF_DRIVER_FN(INDEX_DrvFillPath, FillPath), \
      QF_DRIVER_FN(INDEX_DrvStrokeAndFillPath, StrokeAndFillPath)

const DRVFN kPageDriver[] = {QF_DRIVER_DOCUMENT_FNS, COUNTED_PATH_FNS, QF_DRIVER_FN(INDEX_DrvTextOut, TextOut)};

BOOL APIENTRY EnablePageDriver(ULONG, ULONG cj, DRVENABLEDATA* data) {
  return HandOutDriverTable(kPageDriver, std::size(kPageDriver), cj, data);
}

// A driver that draws what the host hands it onto a page of pixels, so that the page can be held
// against GDI's own drawing: bitmaps copied and stretched (nearest pixel) through their colour
// translations, rectangles filled with solid and pattern brushes; paths and strings are counted as
// the page driver above counts them. Its page is the thread's, like the calls.
namespace raster {

constexpr LONG kWidth = 160, kHeight = 100;

struct Page {
  std::vector<DWORD> pixels;  // top-down rows of 0x00RRGGBB
  int bitmaps = 0;            // copies and stretches drawn
  int fills = 0;              // rectangles filled with a brush
  int refused = 0;            // calls this driver does not take (another raster operation, a complex clip)
};
thread_local Page* t_page = nullptr;

DHPDEV APIENTRY EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG cj_caps, ULONG* caps, ULONG, DEVINFO* dev, HDEV,
                           LPWSTR, HANDLE) {
  PrinterCaps(kWidth, kHeight, 0, 0, cj_caps, caps);
  if (dev) *dev = DEVINFO{};
  return reinterpret_cast<DHPDEV>(new PageDevice);
}
HSURF APIENTRY EnableSurface(DHPDEV dh) {
  auto* d = reinterpret_cast<PageDevice*>(dh);
  d->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(d), SIZEL{kWidth, kHeight}, BMF_24BPP);
  if (d->surface) EngAssociateSurface(d->surface, d->hdev, HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS | HOOK_FILLPATH);
  t_page->pixels.assign(kWidth * kHeight, 0xFFFFFF);
  return d->surface;
}

// A translated colour (red in the low byte) as the page keeps it.
DWORD OnPage(ULONG rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

// Pixel x, y of a bitmap surface in the page's colours. 32-bit pixels are read as blue, green and
// red bytes without their translation, as the package's driver reads them: the host hands them
// over so whatever their picture's masks.
DWORD SourcePixel(SURFOBJ* s, XLATEOBJ* xlate, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(s->pvScan0) + y * s->lDelta;
  if (s->iBitmapFormat == BMF_32BPP) return row[4 * x + 2] << 16 | row[4 * x + 1] << 8 | row[4 * x];
  ULONG index = 0;
  switch (s->iBitmapFormat) {
    case BMF_1BPP: index = row[x / 8] >> (7 - x % 8) & 1; break;
    case BMF_4BPP: index = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4; break;
    case BMF_8BPP: index = row[x]; break;
    case BMF_16BPP: index = row[2 * x] | row[2 * x + 1] << 8; break;
    default: index = row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16; break;
  }
  return OnPage(XLATEOBJ_iXlate(xlate, index));
}

// The part of the target on the page and within the clip; false for a clip of many rectangles,
// which the pages held against GDI's do not have.
bool Visible(CLIPOBJ* clip, const RECTL& target, RECTL* out) {
  RECTL area{0, 0, kWidth, kHeight};
  if (clip && clip->iDComplexity == DC_COMPLEX) return false;
  if (clip && clip->iDComplexity == DC_RECT) area = clip->rclBounds;
  *out = RECTL{std::max(target.left, area.left), std::max(target.top, area.top), std::min(target.right, area.right),
               std::min(target.bottom, area.bottom)};
  return true;
}

// The pixels of a target rectangle, each from the source pixel `from` gives for it; false (and
// the call refused) for a source pixel outside the source.
template <class From>
BOOL Draw(CLIPOBJ* clip, const RECTL& target, From from) {
  RECTL r;
  if (!Visible(clip, target, &r)) {
    ++t_page->refused;
    return FALSE;
  }
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x)
      if (!from(x, y, &t_page->pixels[y * kWidth + x])) {
        ++t_page->refused;
        return FALSE;
      }
  return TRUE;
}

bool Inside(SURFOBJ* s, LONG x, LONG y) { return x >= 0 && y >= 0 && x < s->sizlBitmap.cx && y < s->sizlBitmap.cy; }

BOOL APIENTRY CopyBits(SURFOBJ*, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target, POINTL* at) {
  ++t_page->bitmaps;
  return Draw(clip, *target, [&](LONG x, LONG y, DWORD* pixel) {
    const LONG sx = at->x + x - target->left, sy = at->y + y - target->top;
    if (!Inside(source, sx, sy)) return false;
    *pixel = SourcePixel(source, xlate, sx, sy);
    return true;
  });
}

BOOL APIENTRY StretchBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT*,
                         POINTL*, RECTL* target, RECTL* from, POINTL*, ULONG) {
  ++t_page->bitmaps;
  const LONG w = target->right - target->left, h = target->bottom - target->top;
  return Draw(clip, *target, [&](LONG x, LONG y, DWORD* pixel) {
    const LONG sx = from->left + (x - target->left) * (from->right - from->left) / w;
    const LONG sy = from->top + (y - target->top) * (from->bottom - from->top) / h;
    if (!Inside(source, sx, sy)) return false;
    *pixel = SourcePixel(source, xlate, sx, sy);
    return true;
  });
}

// A realised pattern: its size and its pixels in the page's colours.
struct Pattern {
  LONG width, height;
  DWORD pixels[1];
};

BOOL APIENTRY RealizeBrush(BRUSHOBJ* brush, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  if (!pattern || hatch < HS_DDI_MAX) return FALSE;  // the pages draw no hatches
  const LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  auto* mine = static_cast<Pattern*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(Pattern) + 4 * w * h));
  if (!mine) return FALSE;
  mine->width = w;
  mine->height = h;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) mine->pixels[y * w + x] = SourcePixel(pattern, xlate, x, y);
  return TRUE;
}

BOOL APIENTRY BitBlt(SURFOBJ* target_surface, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target,
                     POINTL* at, POINTL*, BRUSHOBJ* brush, POINTL*, ROP4 rop) {
  if (rop == 0xCCCC) return CopyBits(target_surface, source, clip, xlate, target, at);
  if (rop != 0xF0F0 || !brush) {
    ++t_page->refused;
    return FALSE;
  }
  ++t_page->fills;
  const auto* pattern = brush->iSolidColor == 0xFFFFFFFF ? static_cast<const Pattern*>(BRUSHOBJ_pvGetRbrush(brush)) : nullptr;
  if (brush->iSolidColor == 0xFFFFFFFF && !pattern) {
    ++t_page->refused;
    return FALSE;
  }
  // Patterns lie from the page's corner, as GDI lays them without a brush origin.
  return Draw(clip, *target, [&](LONG x, LONG y, DWORD* pixel) {
    *pixel = pattern ? pattern->pixels[(y % pattern->height) * pattern->width + x % pattern->width]
                     : OnPage(brush->iSolidColor);
    return true;
  });
}

const DRVFN kDriver[] = {
    QF_DRIVER_DOCUMENT_FNS,
    COUNTED_PATH_FNS,
    QF_DRIVER_FN(INDEX_DrvTextOut, TextOut),
    QF_DRIVER_FN(INDEX_DrvCopyBits, CopyBits),
    QF_DRIVER_FN(INDEX_DrvBitBlt, BitBlt),
    QF_DRIVER_FN(INDEX_DrvStretchBlt, StretchBlt),
    QF_DRIVER_FN(INDEX_DrvRealizeBrush, RealizeBrush),
};

BOOL APIENTRY EnableDriver(ULONG, ULONG cj, DRVENABLEDATA* data) {
  return HandOutDriverTable(kDriver, std::size(kDriver), cj, data);
}

}  // namespace raster

// One page played as a document on a thread of its own, which owns all it uses: a playback that
// never ends is left behind, and the test fails instead of hanging.
using EnableDriverFn = BOOL(APIENTRY*)(ULONG, ULONG, DRVENABLEDATA*);
struct PagePlay {
  std::vector<BYTE> page;
  EnableDriverFn driver = EnablePageDriver;
  bool played = false, ended = false;
  EngineHostResult result;
  DriverCalls calls;
  raster::Page raster;
};

DWORD WINAPI PlayPage(void* arg) {
  auto* play = static_cast<PagePlay*>(arg);
  t_calls = &play->calls;
  raster::t_page = &play->raster;
  HENHMETAFILE page = SetEnhMetaFileBits(static_cast<UINT>(play->page.size()), play->page.data());
  if (!page) return 1;
  {
    EngineHostDocument document(reinterpret_cast<PFN>(reinterpret_cast<void*>(play->driver)), nullptr, nullptr);
    if (document.Start(L"page", 1)) play->played = document.Page(page);
    play->ended = document.End();
    play->result = document.Result();
  }
  DeleteEnhMetaFile(page);
  return 0;
}

void Put(std::vector<BYTE>* out, const void* data, size_t n) {
  out->insert(out->end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + n);
}

// A page by hand: its header, a rectangle, the bytes given, a second rectangle, the end record,
// then the trailing bytes given; the header's length and count as they come out.
std::vector<BYTE> RectanglesPage(const std::vector<DWORD>& between, const std::vector<DWORD>& after) {
  ENHMETAHEADER header{};
  header.iType = EMR_HEADER;
  header.nSize = sizeof header;
  header.rclBounds = RECTL{10, 10, 300, 200};
  header.rclFrame = RECTL{0, 0, 2540, 2540};
  header.dSignature = ENHMETA_SIGNATURE;
  header.nVersion = 0x10000;
  header.nHandles = 1;
  header.szlDevice = SIZEL{2480, 3508};
  header.szlMillimeters = SIZEL{210, 297};
  EMRRECTANGLE first{{EMR_RECTANGLE, sizeof(EMRRECTANGLE)}, RECTL{10, 10, 100, 100}};
  EMRRECTANGLE second{{EMR_RECTANGLE, sizeof(EMRRECTANGLE)}, RECTL{200, 100, 300, 200}};
  EMREOF eof{{EMR_EOF, sizeof(EMREOF)}, 0, sizeof(EMREOF) - sizeof(DWORD), sizeof(EMREOF)};
  std::vector<BYTE> page;
  Put(&page, &header, sizeof header);
  Put(&page, &first, sizeof first);
  Put(&page, between.data(), between.size() * sizeof(DWORD));
  Put(&page, &second, sizeof second);
  Put(&page, &eof, sizeof eof);
  Put(&page, after.data(), after.size() * sizeof(DWORD));
  auto* head = reinterpret_cast<ENHMETAHEADER*>(page.data());
  head->nBytes = static_cast<DWORD>(page.size());
  head->nRecords = 4 + (between.empty() ? 0 : 1) + (after.empty() ? 0 : 1);
  return page;
}

// The page played on a thread of its own; null when its playback does not end within a minute,
// which only a playback that never ends takes for a page of a few records.
std::unique_ptr<PagePlay> PlayWithinAMinute(std::vector<BYTE> page, EnableDriverFn driver = EnablePageDriver) {
  auto play = std::make_unique<PagePlay>();
  play->page = std::move(page);
  play->driver = driver;
  HANDLE thread = CreateThread(nullptr, 0, PlayPage, play.get(), 0, nullptr);
  if (!thread) return nullptr;
  const DWORD waited = WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  if (waited != WAIT_OBJECT_0) {
    play.release();  // still in use by the thread that plays
    return nullptr;
  }
  return play;
}

TEST(EngineHost, ARecordThatCannotBeOneEndsThePagesPlaybackAndTheDocumentIsAborted) {
  const struct {
    const char* name;
    std::vector<DWORD> between, after;  // a record as double words: type, size, ...
    DWORD type;                         // the type of the record where playback stops
  } cases[] = {
      {"the page whole", {}, {}, 0},
      {"a size of zero", {0, 0}, {}, 0},
      {"a size under the record's head", {EMR_SETBKMODE, 4}, {}, EMR_SETBKMODE},
      {"a size not in whole double words", {EMR_SETBKMODE, 14, TRANSPARENT, 0}, {}, EMR_SETBKMODE},
      {"a size past the page's end", {EMR_SETBKMODE, 0x1000, TRANSPARENT}, {}, EMR_SETBKMODE},
      {"a head cut short at the page's end", {}, {EMR_SETBKMODE}, EMR_SETBKMODE},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<PagePlay> play = PlayWithinAMinute(RectanglesPage(c.between, c.after));
    if (!play) {
      ADD_FAILURE() << c.name << ": the page's playback does not end";
      continue;
    }
    const bool whole = c.between.empty() && c.after.empty();
    EXPECT_EQ(play->played, whole) << c.name;
    EXPECT_EQ(play->ended, whole) << c.name;
    // Drawn up to the record, then the page stopped: not sent, the document aborted.
    EXPECT_EQ(play->calls.drawn, c.between.empty() ? 2 : 1) << c.name;
    EXPECT_EQ(play->calls.sent, whole ? 1 : 0) << c.name;
    EXPECT_EQ(play->calls.end, whole ? 0u : static_cast<FLONG>(ED_ABORTDOC)) << c.name;
    // Reported as the host reports what it does not pass on: the record among the untranslated.
    const std::map<DWORD, int> untranslated = whole ? std::map<DWORD, int>{} : std::map<DWORD, int>{{c.type, 1}};
    EXPECT_EQ(play->result.untranslated, untranslated) << c.name;
  }
}

// Where logical points land under the host's mapping, on a device of 1000 x 2000 pixels measuring
// 100 x 400 millimetres (10 and 5 pixels to the millimetre): the metric modes by the device's
// size, the isotropic mode shrinking the viewport's longer side, and the world transform combined
// from the left or the right.
TEST(EngineHostMapping, LogicalPointsLandWhereGdiPlacesThem) {
  const engine_host::RecordedDevice device{SIZEL{1000, 2000}, SIZEL{100, 400}};
  using Setup = void (*)(engine_host::Mapping&, const engine_host::RecordedDevice&);
  const struct {
    const char* name;
    Setup setup;
    double x, y, device_x, device_y;
  } cases[] = {
      {"text", [](engine_host::Mapping& m, const engine_host::RecordedDevice& d) { m.SetMode(MM_TEXT, d); }, 7, 9, 7, 9},
      {"lometric: 10 units to the millimetre, y upwards",
       [](engine_host::Mapping& m, const engine_host::RecordedDevice& d) { m.SetMode(MM_LOMETRIC, d); }, 100, -100, 100, 50},
      {"himetric", [](engine_host::Mapping& m, const engine_host::RecordedDevice& d) { m.SetMode(MM_HIMETRIC, d); }, 1000,
       -1000, 100, 50},
      {"twips: 1440 to the inch",
       [](engine_host::Mapping& m, const engine_host::RecordedDevice& d) { m.SetMode(MM_TWIPS, d); }, 1440, 0, 254, 0},
      {"isotropic: the viewport's y shrinks to x's scale",
       [](engine_host::Mapping& m, const engine_host::RecordedDevice& d) {
         m.SetMode(MM_ISOTROPIC, d);
         m.SetWindowExtent(100, 100, d);
         m.SetViewportExtent(1000, 2000, d);
       },
       10, 10, 100, 50},
      {"anisotropic keeps both, with origins",
       [](engine_host::Mapping& m, const engine_host::RecordedDevice& d) {
         m.SetMode(MM_ANISOTROPIC, d);
         m.SetWindowExtent(100, 100, d);
         m.SetViewportExtent(1000, 2000, d);
         m.ScaleViewportExtent(1, 2, 3, 2, d);
         m.SetWindowOrigin(10, 0);
         m.SetViewportOrigin(5, 6);
       },
       20, 10, 55, 306},
      {"extents of the text mode do not change",
       [](engine_host::Mapping& m, const engine_host::RecordedDevice& d) { m.SetWindowExtent(100, 300, d); }, 7, 9, 7, 9},
      {"world from the left: scaled first, then moved",
       [](engine_host::Mapping& m, const engine_host::RecordedDevice&) {
         m.SetWorld(XFORM{1, 0, 0, 1, 10, 0});
         m.ModifyWorld(XFORM{2, 0, 0, 2, 0, 0}, MWT_LEFTMULTIPLY);
       },
       1, 1, 12, 2},
      {"world from the right: moved first, then scaled",
       [](engine_host::Mapping& m, const engine_host::RecordedDevice&) {
         m.SetWorld(XFORM{1, 0, 0, 1, 10, 0});
         m.ModifyWorld(XFORM{2, 0, 0, 2, 0, 0}, MWT_RIGHTMULTIPLY);
       },
       1, 1, 22, 2},
      {"a quarter turn, then the metric mode",
       [](engine_host::Mapping& m, const engine_host::RecordedDevice& d) {
         m.SetMode(MM_LOMETRIC, d);
         m.SetWorld(XFORM{0, 1, -1, 0, 0, 0});
       },
       0, -100, 100, 0},
      {"a transform without inverse is refused",
       [](engine_host::Mapping& m, const engine_host::RecordedDevice&) { m.SetWorld(XFORM{1, 2, 2, 4, 0, 0}); }, 3, 4, 3, 4},
  };
  for (const auto& c : cases) {
    engine_host::Mapping mapping;
    c.setup(mapping, device);
    double x = 0, y = 0;
    mapping.ToDevice().Apply(c.x, c.y, &x, &y);
    EXPECT_NEAR(x, c.device_x, 0.05) << c.name;
    EXPECT_NEAR(y, c.device_y, 0.05) << c.name;
  }
}

// Where a page's device units land on a device of 300 dpi whose printable area begins 75 pixels in
// from the sheet's corner: a page recorded against the display, or for a device of the same
// resolution (its millimetres rounded), is in the device's units; an office program's page of A4
// at 96 dpi is placed at its size, its corner on the sheet's.
TEST(EngineHostMapping, PagesRecordedForAnotherDeviceArePlacedAtTheirSizeOnTheSheet) {
  engine_host::PlayingDevice device;
  device.dpi = SIZEL{300, 300};
  device.sheet_offset = POINTL{75, 75};
  device.sheet = SIZEL{2480, 3508};
  const engine_host::RecordedDevice display{SIZEL{1280, 1024}, SIZEL{339, 271}};
  const struct {
    const char* name;
    engine_host::RecordedDevice recorded;
    double x, y, device_x, device_y;
  } cases[] = {
      {"against the display", display, 96, 96, 96, 96},
      {"for a device of the same resolution", {SIZEL{2480, 3508}, SIZEL{210, 297}}, 96, 96, 96, 96},
      {"an A4 page at 96 dpi", {SIZEL{794, 1123}, SIZEL{210, 297}, SIZEL{210000, 297000}}, 96, 96, 225, 225},
      {"its corner on the sheet's", {SIZEL{794, 1123}, SIZEL{210, 297}, SIZEL{210000, 297000}}, 0, 0, -75, -75},
      {"measured in whole millimetres only", {SIZEL{794, 1123}, SIZEL{210, 297}}, 794, 0, 2405.3, -75},
  };
  for (const auto& c : cases) {
    engine_host::Mapping mapping;
    mapping.SetPlacement(engine_host::PagePlacement(c.recorded, device, display));
    double x = 0, y = 0;
    mapping.ToDevice().Apply(c.x, c.y, &x, &y);
    EXPECT_NEAR(x, c.device_x, 0.5) << c.name;
    EXPECT_NEAR(y, c.device_y, 0.5) << c.name;
  }
}

// Drawings under a world transform that turns or mirrors reach the driver as points on the device:
// an ellipse turned a quarter lies across, and a pie runs counterclockwise on the page (as GDI
// draws it) also where the transform turns the page over. RestoreDC brings back the mapping and
// the transform it saved.
TEST(EngineHost, DrawingsUnderATurnOrMirrorReachTheDriverTurned) {
  const struct {
    const char* name;
    void (*draw)(HDC);
    RECT bounds;  // of the path's points on the device (the curves' control points among them)
  } cases[] = {
      // x' = 500 - y, y' = x + 500: the 200 x 100 ellipse stands 100 x 200.
      {"an ellipse turned a quarter",
       [](HDC dc) {
         const XFORM turn{0, 1, -1, 0, 500, 500};
         SetWorldTransform(dc, &turn);
         Ellipse(dc, 0, 0, 200, 100);
       },
       RECT{400, 500, 500, 700}},
      // Unturned: the pie from the top right to the top left is the box's upper quarter (its curve's
      // control points reach 10 pixels above the circle).
      {"a pie", [](HDC dc) { Pie(dc, 0, 0, 200, 200, 200, 0, 0, 0); }, RECT{29, -10, 171, 100}},
      // x and y swapped: from the bottom left to the top left counterclockwise on the page passes
      // below, right and above the centre: all but the left quarter.
      {"a pie with x and y swapped",
       [](HDC dc) {
         const XFORM swap{0, 1, 1, 0, 0, 0};
         SetWorldTransform(dc, &swap);
         Pie(dc, 0, 0, 200, 200, 200, 0, 0, 0);
       },
       RECT{29, -10, 210, 210}},
      {"a rectangle after the saved state comes back",
       [](HDC dc) {
         SaveDC(dc);
         SetMapMode(dc, MM_LOMETRIC);
         const XFORM turn{0, 1, -1, 0, 500, 500};
         SetWorldTransform(dc, &turn);
         RestoreDC(dc, -1);
         Rectangle(dc, 10, 20, 110, 220);
       },
       RECT{10, 20, 110, 220}},
  };
  for (const auto& c : cases) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    SetGraphicsMode(dc, GM_ADVANCED);
    c.draw(dc);
    HENHMETAFILE recorded = CloseEnhMetaFile(dc);
    std::vector<BYTE> bytes(GetEnhMetaFileBits(recorded, 0, nullptr));
    GetEnhMetaFileBits(recorded, static_cast<UINT>(bytes.size()), bytes.data());
    DeleteEnhMetaFile(recorded);
    const std::unique_ptr<PagePlay> play = PlayWithinAMinute(bytes);
    ASSERT_TRUE(play) << c.name;
    ASSERT_EQ(play->calls.bounds.size(), 1u) << c.name;
    const RECTFX& b = play->calls.bounds[0];
    EXPECT_NEAR(b.xLeft / 16.0, c.bounds.left, 1) << c.name;
    EXPECT_NEAR(b.yTop / 16.0, c.bounds.top, 1) << c.name;
    EXPECT_NEAR(b.xRight / 16.0, c.bounds.right, 1) << c.name;
    EXPECT_NEAR(b.yBottom / 16.0, c.bounds.bottom, 1) << c.name;
  }
}

float FloatOf(ULONG bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Turned text reaches the driver as the engine hands it: a font whose transform turns its glyphs
// (counterclockwise as seen for a positive escapement, the other way under a mapping whose y grows
// upwards), glyphs placed along the turned baseline, and what is no glyph filled by the engine itself:
// the turned string's background before it, its underline and strike-out after it in the text's
// colour. A string at the current position goes on where the one before it ended.
TEST(EngineHost, TurnedTextReachesTheDriverTurnedWithItsLinesAndBackgroundFilled) {
  auto font = [](int height, int escapement, bool underline, bool strike_out) {
    LOGFONTW lf{};
    lf.lfHeight = -height;
    lf.lfEscapement = lf.lfOrientation = escapement;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strike_out;
    lstrcpyW(lf.lfFaceName, L"Liberation Sans");
    return CreateFontIndirectW(&lf);
  };
  const struct {
    const char* name;
    int escapement, mode;
    bool underline, strike_out, opaque, continued;
    double turn;        // of the glyphs on the page, degrees counterclockwise
    const char* order;  // of the driver's calls
  } cases[] = {
      {"a third of a quarter up, underlined", 300, MM_TEXT, true, false, false, false, 30, "tp"},
      {"straight up on its background, struck out", 900, MM_TEXT, false, true, true, false, 90, "ptp"},
      {"a third of a quarter the other way where y grows upwards", 300, MM_LOMETRIC, true, true, false, false, -30, "tpp"},
      {"level, on its background, from the current position", 0, MM_TEXT, false, false, true, true, 0, "tt"},
  };
  for (const auto& c : cases) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    SetMapMode(dc, c.mode);
    HFONT f = font(c.mode == MM_TEXT ? 40 : 106, c.escapement, c.underline, c.strike_out);
    SelectObject(dc, f);
    SetTextColor(dc, RGB(0, 0, 200));
    SetBkColor(dc, RGB(255, 255, 0));
    SetBkMode(dc, c.opaque ? OPAQUE : TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | (c.continued ? TA_UPDATECP : 0));
    const POINT at = c.mode == MM_TEXT ? POINT{300, 400} : POINT{800, -1000};
    MoveToEx(dc, at.x, at.y, nullptr);
    ExtTextOutW(dc, at.x, at.y, 0, nullptr, L"Wm", 2, nullptr);
    if (c.continued) ExtTextOutW(dc, 0, 0, 0, nullptr, L"Wm", 2, nullptr);
    HENHMETAFILE recorded = CloseEnhMetaFile(dc);
    DeleteObject(f);
    std::vector<BYTE> bytes(GetEnhMetaFileBits(recorded, 0, nullptr));
    GetEnhMetaFileBits(recorded, static_cast<UINT>(bytes.size()), bytes.data());
    DeleteEnhMetaFile(recorded);
    const std::unique_ptr<PagePlay> play = PlayWithinAMinute(bytes);
    ASSERT_TRUE(play) << c.name;
    const DriverCalls& calls = play->calls;
    EXPECT_EQ(calls.order, c.order) << c.name;
    ASSERT_FALSE(calls.texts.empty()) << c.name;
    const TextCall& text = calls.texts[0];
    const double m11 = FloatOf(text.font.eM11), m12 = FloatOf(text.font.eM12);
    EXPECT_NEAR(std::atan2(-m12, m11) * 180 / 3.14159265358979, c.turn, 0.1) << c.name;
    ASSERT_EQ(text.positions.size(), 2u) << c.name;
    // From the first glyph to the second: along the turned baseline.
    const double dx = text.positions[1].x - text.positions[0].x, dy = text.positions[1].y - text.positions[0].y;
    EXPECT_NEAR(std::atan2(-dy, dx) * 180 / 3.14159265358979, c.turn, 3) << c.name;
    EXPECT_EQ(text.accel & (SO_HORIZONTAL | SO_VERTICAL),
              static_cast<FLONG>(c.turn == 0 ? SO_HORIZONTAL : c.turn == 90 ? SO_VERTICAL : 0))
        << c.name;
    // The background of a level string is the driver's opaque rectangle; a turned one's the engine fills.
    EXPECT_EQ(text.opaque, c.opaque && c.turn == 0) << c.name;
    // Fills before the first string are its background, those after it its lines.
    for (size_t at = 0, fill = 0; at < calls.order.size() && fill < calls.fill_colors.size(); ++at) {
      if (calls.order[at] != 'p') continue;
      const bool background = at < calls.order.find('t');
      EXPECT_EQ(calls.fill_colors[fill++], background ? 0x00FFFFu : 0xC80000u) << c.name << " at " << at;
    }
    if (c.continued) {
      ASSERT_EQ(calls.texts.size(), 2u) << c.name;
      EXPECT_EQ(calls.texts[1].positions[0].y, text.positions[0].y) << c.name;
      EXPECT_GT(calls.texts[1].positions[0].x, text.positions[1].x) << c.name << ": after the first string";
    }
  }
}

// ---- pictures: played through the host onto the raster driver's page and held against GDI ----

// The metafile GDI records of a drawing, its bytes.
std::vector<BYTE> RecordedPage(void (*draw)(HDC)) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  draw(dc);
  HENHMETAFILE recorded = CloseEnhMetaFile(dc);
  std::vector<BYTE> bytes(GetEnhMetaFileBits(recorded, 0, nullptr));
  GetEnhMetaFileBits(recorded, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(recorded);
  return bytes;
}

// GDI's own drawing on a white bitmap of the raster page's size, top-down rows of 0x00RRGGBB.
std::vector<DWORD> DrawnByGdi(void (*draw)(HDC)) {
  test::WhiteCanvas canvas(raster::kWidth, raster::kHeight);
  draw(canvas.dc);
  return canvas.Pixels();
}

// Pictures in each form a record can carry them (run-length packed, top-down, with colour masks
// under headers of each version, as pattern brushes), through each record that carries them:
// played through the host, the raster driver's page holds what GDI draws on a bitmap. Components
// of fewer bits than 8 may be widened a little differently.
TEST(EngineHost, PicturesOfEveryFormReachTheDriverAsGdiDrawsThem) {
  const struct {
    const char* name;
    void (*draw)(HDC);
  } cases[] = {
      {"8-bit runs through StretchDIBits", [](HDC dc) { Stretched(dc, Packed(8)); }},
      {"8-bit runs through SetDIBitsToDevice", [](HDC dc) { SetToDevice(dc, Packed(8)); }},
      {"4-bit runs through StretchDIBits", [](HDC dc) { Stretched(dc, Packed(4)); }},
      {"4-bit runs through SetDIBitsToDevice", [](HDC dc) { SetToDevice(dc, Packed(4)); }},
      {"part of a bottom-up picture through StretchDIBits", [](HDC dc) { StretchedPart(dc, Indexed(8, false)); }},
      {"part of a top-down picture through StretchDIBits", [](HDC dc) { StretchedPart(dc, Indexed(8, true)); }},
      {"a top-down picture through SetDIBitsToDevice", [](HDC dc) { SetToDevice(dc, Indexed(4, true)); }},
      {"a top-down picture behind a 108-byte header", [](HDC dc) { Stretched(dc, TopDownRgb()); }},
      {"a top-down bitmap of a memory device context (recorded bottom-up)", [](HDC dc) { FromMemory(dc, TopDownRgb()); }},
      {"16 bits of 5-6-5 through StretchDIBits", [](HDC dc) { Stretched(dc, Masked(16, k565, 40)); }},
      {"16 bits of 5-6-5 through SetDIBitsToDevice", [](HDC dc) { SetToDevice(dc, Masked(16, k565, 40)); }},
      {"16 bits of 5-6-5 from a memory device context", [](HDC dc) { FromMemory(dc, Masked(16, k565, 40)); }},
      {"32 bits, red in the low byte, through StretchDIBits", [](HDC dc) { Stretched(dc, Masked(32, kRedLow, 40)); }},
      {"32 bits, red in the low byte, through SetDIBitsToDevice",
       [](HDC dc) { SetToDevice(dc, Masked(32, kRedLow, 40)); }},
      {"32 bits, red in the low byte, from a memory device context",
       [](HDC dc) { FromMemory(dc, Masked(32, kRedLow, 40)); }},
      {"16 bits of 4-4-4 behind a 124-byte header, top-down",
       [](HDC dc) { Stretched(dc, Masked(16, k444, sizeof(BITMAPV5HEADER), true)); }},
      {"a pattern brush of a top-down picture (GDI records it bottom-up)",
       [](HDC dc) { FilledWith(dc, PicturePattern(Indexed(8, true))); }},
      {"a monochrome pattern brush in the text and background colours",
       [](HDC dc) {
         SetTextColor(dc, RGB(200, 30, 0));
         SetBkColor(dc, RGB(0, 60, 180));
         FilledWith(dc, MonochromePattern());
       }},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<PagePlay> play = PlayWithinAMinute(RecordedPage(c.draw), raster::EnableDriver);
    ASSERT_TRUE(play) << c.name;
    EXPECT_TRUE(play->played) << c.name;
    EXPECT_TRUE(play->result.untranslated.empty()) << c.name << ": " << play->result.untranslated.size() << " kinds";
    EXPECT_EQ(play->raster.bitmaps + play->raster.fills, 1) << c.name;
    EXPECT_EQ(play->raster.refused, 0) << c.name;
    const std::vector<DWORD> reference = DrawnByGdi(c.draw);
    int ink = 0, differ = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
      if (reference[i] != 0xFFFFFF) ++ink;
      const DWORD a = reference[i], b = play->raster.pixels[i];
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 3) {
          if (!differ++)
            ADD_FAILURE() << c.name << ": first differing pixel " << i % raster::kWidth << "," << i / raster::kWidth
                          << ": GDI " << std::hex << a << ", host " << b;
          break;
        }
    }
    EXPECT_GT(ink, 20) << c.name << ": GDI draws the picture";
    EXPECT_EQ(differ, 0) << c.name;
  }
}

// A record by hand: its type, size and the values given, then zeros up to its size.
std::vector<DWORD> Padded(std::vector<DWORD> record) {
  record.resize(record[1] / 4, 0);
  return record;
}

// Records too short for their own fields are refused and counted as damaged; the records around
// them are drawn and the page is sent.
TEST(EngineHost, RecordsShorterThanTheirFieldsAreRefusedAndTheirPageGoesOn) {
  const struct {
    const char* name;
    std::vector<DWORD> record;  // type, size, ...
  } cases[] = {
      {"a pixel without its colour", {EMR_SETPIXELV, 16, 5, 5}},
      {"a mapping mode without the mode", {EMR_SETMAPMODE, 8}},
      {"a restore without its level", {EMR_RESTOREDC, 8}},
      {"a pen without its colour", {EMR_CREATEPEN, 24, 1, PS_SOLID, 1, 0}},
      {"a world transform cut short", {EMR_SETWORLDTRANSFORM, 16, 0, 0}},
      {"a clip rectangle cut short", {EMR_INTERSECTCLIPRECT, 20, 0, 0, 20}},
      {"a polyline without its count", {EMR_POLYLINE16, 24, 0, 0, 100, 100}},
      {"a picture without its fields", {EMR_STRETCHDIBITS, 16, 0, 0}},
      {"a background mode without the mode", {EMR_SETBKMODE, 8}},
      {"a text colour without the colour", {EMR_SETTEXTCOLOR, 8}},
      {"a text alignment without the alignment", {EMR_SETTEXTALIGN, 8}},
      {"a background colour without the colour", {EMR_SETBKCOLOR, 8}},
      {"a font shorter than its logical font", Padded({EMR_EXTCREATEFONTINDIRECTW, 12 + sizeof(LOGFONTW) - 4, 1})},
      {"a string without all of its fixed fields", Padded({EMR_EXTTEXTOUTW, sizeof(EMREXTTEXTOUTW) - 4})},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<PagePlay> play = PlayWithinAMinute(RectanglesPage(c.record, {}));
    ASSERT_TRUE(play) << c.name;
    EXPECT_TRUE(play->played) << c.name;
    EXPECT_EQ(play->calls.sent, 1) << c.name;
    EXPECT_EQ(play->calls.drawn, 2) << c.name << ": both rectangles";
    const std::map<DWORD, int> once{{c.record[0], 1}};
    EXPECT_EQ(play->result.damaged, once) << c.name;
    EXPECT_EQ(play->result.untranslated, once) << c.name;
  }
}

void ThenARectangle(HDC dc) { Rectangle(dc, 100, 60, 140, 90); }
void TrianglesThenARectangle(HDC dc) {
  const POINT corners[6] = {{10, 10}, {50, 10}, {30, 40}, {60, 10}, {90, 10}, {70, 40}};
  const INT counts[2] = {3, 3};
  PolyPolygon(dc, corners, counts, 2);
  ThenARectangle(dc);
}
// A string of four characters with a spacing array, in a font of the page's own.
void TextThenARectangle(HDC dc) {
  LOGFONTW lf{};
  lf.lfHeight = -20;
  lstrcpyW(lf.lfFaceName, L"Liberation Sans");
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  const INT spacing[4] = {12, 12, 12, 12};
  ExtTextOutW(dc, 10, 10, 0, nullptr, L"Text", 4, spacing);
  SelectObject(dc, old);
  DeleteObject(font);
  ThenARectangle(dc);
}
void ClipThenARectangle(HDC dc) {
  HRGN region = CreateRectRgn(0, 0, 50, 50);
  SelectClipRgn(dc, region);
  DeleteObject(region);
  ThenARectangle(dc);
}

// Where a record's BITMAPINFO and bits start, by the fields of its kind that give them.
DWORD DibField(DWORD type, bool bits) {
  switch (type) {
    case EMR_STRETCHDIBITS:
      return bits ? offsetof(EMRSTRETCHDIBITS, offBitsSrc) : offsetof(EMRSTRETCHDIBITS, offBmiSrc);
    case EMR_SETDIBITSTODEVICE:
      return bits ? offsetof(EMRSETDIBITSTODEVICE, offBitsSrc) : offsetof(EMRSETDIBITSTODEVICE, offBmiSrc);
    case EMR_BITBLT:
      return bits ? offsetof(EMRBITBLT, offBitsSrc) : offsetof(EMRBITBLT, offBmiSrc);
    default:  // the pattern brushes
      return bits ? offsetof(EMRCREATEDIBPATTERNBRUSHPT, offBits) : offsetof(EMRCREATEDIBPATTERNBRUSHPT, offBmi);
  }
}

// Where the last record of a type starts in a page's bytes; 0 when there is none.
size_t LastRecord(const std::vector<BYTE>& page, DWORD wanted) {
  size_t record = 0;
  for (size_t p = 0; p + 8 <= page.size();) {
    DWORD type, size;
    std::memcpy(&type, &page[p], 4);
    std::memcpy(&size, &page[p + 4], 4);
    if (type == wanted) record = p;
    if (size < 8) break;
    p += size;
  }
  return record;
}

// A page drawn with GDI whose one record has a count, size or offset that runs past it: that
// record is refused and counted as damaged, the rectangle after it is drawn and the page is sent;
// nothing of the damaged picture or string reaches the driver (nor a string in a font that was
// refused).
TEST(EngineHost, RecordsWhoseCountsSizesOrOffsetsRunPastThemAreRefusedAndTheirPageGoesOn) {
  enum class In { kRecord, kInfo, kBits };
  const size_t end_mark = Packed(8).end_mark;
  constexpr size_t kText = offsetof(EMREXTTEXTOUTW, emrtext);
  const struct {
    const char* name;
    void (*draw)(HDC);
    DWORD type;  // of the record damaged (the last one of its type)
    In in;
    size_t at;
    DWORD value;
    size_t width;  // of the value, in bytes
  } cases[] = {
      {"8-bit runs: a run past its row", [](HDC dc) { Stretched(dc, Packed(8)); ThenARectangle(dc); },
       EMR_STRETCHDIBITS, In::kBits, 6, 40, 1},
      {"8-bit runs: no end of the picture", [](HDC dc) { Stretched(dc, Packed(8)); ThenARectangle(dc); },
       EMR_STRETCHDIBITS, In::kBits, end_mark + 1, 0, 1},
      {"4-bit runs: a run past its row", [](HDC dc) { SetToDevice(dc, Packed(4)); ThenARectangle(dc); },
       EMR_SETDIBITSTODEVICE, In::kBits, 4, 40, 1},
      {"bits past the record", [](HDC dc) { Stretched(dc, Masked(16, k565, 40)); ThenARectangle(dc); },
       EMR_STRETCHDIBITS, In::kRecord, offsetof(EMRSTRETCHDIBITS, offBitsSrc), 0xFFFFFF00, 4},
      {"bits longer than the record", [](HDC dc) { Stretched(dc, Masked(16, k565, 40)); ThenARectangle(dc); },
       EMR_STRETCHDIBITS, In::kRecord, offsetof(EMRSTRETCHDIBITS, cbBitsSrc), 0x10000000, 4},
      {"colour masks past the header block", [](HDC dc) { Stretched(dc, Masked(16, k565, 40)); ThenARectangle(dc); },
       EMR_STRETCHDIBITS, In::kRecord, offsetof(EMRSTRETCHDIBITS, cbBmiSrc), 40, 4},
      {"more colours than the depth has", [](HDC dc) { Stretched(dc, Indexed(4, false)); ThenARectangle(dc); },
       EMR_STRETCHDIBITS, In::kInfo, offsetof(BITMAPINFOHEADER, biClrUsed), 17, 4},
      {"a header shorter than its own fields", [](HDC dc) { SetToDevice(dc, Indexed(8, false)); ThenARectangle(dc); },
       EMR_SETDIBITSTODEVICE, In::kInfo, offsetof(BITMAPINFOHEADER, biSize), 12, 4},
      {"rows past the bits", [](HDC dc) { SetToDevice(dc, Indexed(8, false)); ThenARectangle(dc); },
       EMR_SETDIBITSTODEVICE, In::kInfo, offsetof(BITMAPINFOHEADER, biHeight), 4000, 4},
      {"a copied bitmap whose header lies past the record",
       [](HDC dc) { FromMemory(dc, Masked(32, kRedLow, 40)); ThenARectangle(dc); }, EMR_BITBLT, In::kRecord,
       offsetof(EMRBITBLT, offBmiSrc), 0x7FFFFFF0, 4},
      {"a pattern brush whose bits run past the record",
       [](HDC dc) {
         FilledWith(dc, PicturePattern(Indexed(8, false)));
         ThenARectangle(dc);
       },
       EMR_CREATEDIBPATTERNBRUSHPT, In::kRecord, offsetof(EMRCREATEDIBPATTERNBRUSHPT, cbBits), 0x10000000, 4},
      {"a monochrome pattern of a depth that is not one bit",
       [](HDC dc) {
         FilledWith(dc, MonochromePattern());
         ThenARectangle(dc);
       },
       EMR_CREATEMONOBRUSH, In::kInfo, offsetof(BITMAPINFOHEADER, biBitCount), 8, 2},
      {"a polyline whose count runs past its points",
       [](HDC dc) {
         const POINT line[3] = {{10, 10}, {50, 20}, {30, 40}};
         Polyline(dc, line, 3);
         ThenARectangle(dc);
       },
       EMR_POLYLINE16, In::kRecord, offsetof(EMRPOLYLINE16, cpts), 0x7FFFFFFF, 4},
      {"polygons whose number runs past the record",
       TrianglesThenARectangle,
       EMR_POLYPOLYGON16, In::kRecord, offsetof(EMRPOLYPOLYGON16, nPolys), 0x40000000, 4},
      {"polygons whose counts claim more points than there are",
       TrianglesThenARectangle,
       EMR_POLYPOLYGON16, In::kRecord, offsetof(EMRPOLYPOLYGON16, aPolyCounts), 1000, 4},
      {"a clip region longer than the record",
       ClipThenARectangle,
       EMR_EXTSELECTCLIPRGN, In::kRecord, offsetof(EMREXTSELECTCLIPRGN, cbRgnData), 0x10000000, 4},
      {"a clip region whose rectangles run past its data",
       ClipThenARectangle,
       EMR_EXTSELECTCLIPRGN, In::kRecord, offsetof(EMREXTSELECTCLIPRGN, RgnData) + offsetof(RGNDATAHEADER, nCount),
       0x01000000, 4},
      {"a string past the record", TextThenARectangle, EMR_EXTTEXTOUTW, In::kRecord,
       kText + offsetof(EMRTEXT, offString), 0xFFFFFFF0, 4},
      {"more characters than the record holds", TextThenARectangle, EMR_EXTTEXTOUTW, In::kRecord,
       kText + offsetof(EMRTEXT, nChars), 0x40000000, 4},
      {"a negative count of characters", TextThenARectangle, EMR_EXTTEXTOUTW, In::kRecord,
       kText + offsetof(EMRTEXT, nChars), 0xFFFFFFFF, 4},
      {"a count of characters whose bytes wrap round to nothing", TextThenARectangle, EMR_EXTTEXTOUTW, In::kRecord,
       kText + offsetof(EMRTEXT, nChars), 0x80000000, 4},
      {"a spacing array past the record", TextThenARectangle, EMR_EXTTEXTOUTW, In::kRecord,
       kText + offsetof(EMRTEXT, offDx), 0x7FFFFFF0, 4},
      {"a spacing array that starts inside the record and ends past it", TextThenARectangle, EMR_EXTTEXTOUTW,
       In::kRecord, kText + offsetof(EMRTEXT, offDx), sizeof(EMREXTTEXTOUTW) + 8 + 4, 4},
      {"pairs of advances where the record holds single ones", TextThenARectangle, EMR_EXTTEXTOUTW, In::kRecord,
       kText + offsetof(EMRTEXT, fOptions), ETO_PDY, 4},
      {"a font at the index of the page itself", TextThenARectangle, EMR_EXTCREATEFONTINDIRECTW, In::kRecord,
       offsetof(EMREXTCREATEFONTINDIRECTW, ihFont), 0, 4},
      {"a font at the index of a stock object", TextThenARectangle, EMR_EXTCREATEFONTINDIRECTW, In::kRecord,
       offsetof(EMREXTCREATEFONTINDIRECTW, ihFont), ENHMETA_STOCK_OBJECT | DEFAULT_GUI_FONT, 4},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> page = RecordedPage(c.draw);
    const size_t record = LastRecord(page, c.type);
    ASSERT_NE(record, 0u) << c.name << ": GDI recorded the record";
    size_t at = record + c.at;
    if (c.in != In::kRecord) {
      DWORD offset;
      std::memcpy(&offset, &page[record + DibField(c.type, c.in == In::kBits)], 4);
      at += offset;
    }
    ASSERT_LE(at + c.width, page.size()) << c.name;
    std::memcpy(&page[at], &c.value, c.width);
    const std::unique_ptr<PagePlay> play = PlayWithinAMinute(page, raster::EnableDriver);
    ASSERT_TRUE(play) << c.name;
    EXPECT_TRUE(play->played) << c.name;
    EXPECT_EQ(play->calls.sent, 1) << c.name;
    EXPECT_EQ(play->result.damaged, (std::map<DWORD, int>{{c.type, 1}})) << c.name;
    EXPECT_EQ(play->result.untranslated.count(c.type) ? play->result.untranslated.at(c.type) : 0, 1) << c.name;
    EXPECT_EQ(play->raster.bitmaps, 0) << c.name << ": nothing of the picture";
    EXPECT_TRUE(play->calls.texts.empty()) << c.name << ": nothing of the string";
    EXPECT_EQ(play->calls.drawn, 1) << c.name << ": the rectangle after it";
  }
}

// A font's record may end with its logical font, without the full name, style and design vector of
// the longer forms: the font is made and the string in it reaches the driver.
TEST(EngineHost, AFontRecordOfItsLogicalFontAloneIsTaken) {
  std::vector<BYTE> page = RecordedPage(TextThenARectangle);
  const size_t font = LastRecord(page, EMR_EXTCREATEFONTINDIRECTW);
  ASSERT_NE(font, 0u) << "GDI recorded the font";
  DWORD size, bytes;
  std::memcpy(&size, &page[font + 4], 4);
  const DWORD shortest = offsetof(EMREXTCREATEFONTINDIRECTW, elfw) + sizeof(LOGFONTW);
  ASSERT_GT(size, shortest) << "GDI records the longer form";
  page.erase(page.begin() + static_cast<std::ptrdiff_t>(font + shortest),
             page.begin() + static_cast<std::ptrdiff_t>(font + size));
  std::memcpy(&page[font + 4], &shortest, 4);
  std::memcpy(&bytes, &page[offsetof(ENHMETAHEADER, nBytes)], 4);
  bytes -= size - shortest;
  std::memcpy(&page[offsetof(ENHMETAHEADER, nBytes)], &bytes, 4);
  const std::unique_ptr<PagePlay> play = PlayWithinAMinute(page, raster::EnableDriver);
  ASSERT_TRUE(play);
  EXPECT_TRUE(play->played);
  EXPECT_TRUE(play->result.damaged.empty());
  EXPECT_TRUE(play->result.untranslated.empty()) << play->result.untranslated.size() << " kinds";
  ASSERT_EQ(play->calls.texts.size(), 1u) << "the string in the font";
  EXPECT_EQ(play->calls.texts[0].positions.size(), 4u);
  EXPECT_EQ(play->calls.drawn, 1) << "the rectangle after it";
}

// A page recorded for another device (an office program's A4 page at 96 dpi) reaches a 300-dpi
// device at its size: its rectangle three and an eighth times as large; the same page recorded
// against the display stays in the device's units.
TEST(EngineHost, APageRecordedForAnotherDeviceReachesTheDriverAtItsSize) {
  for (const bool foreign : {false, true}) {
    std::vector<BYTE> page = RecordedPage([](HDC dc) { Rectangle(dc, 96, 192, 192, 288); });
    if (foreign) {
      auto* head = reinterpret_cast<ENHMETAHEADER*>(page.data());
      head->szlDevice = SIZEL{794, 1123};
      head->szlMillimeters = SIZEL{210, 297};
      if (head->nSize >= offsetof(ENHMETAHEADER, szlMicrometers) + sizeof(SIZEL)) head->szlMicrometers = SIZEL{210000, 297000};
    }
    const std::unique_ptr<PagePlay> play = PlayWithinAMinute(page);
    ASSERT_TRUE(play);
    ASSERT_EQ(play->calls.bounds.size(), 1u);
    const RECTFX& b = play->calls.bounds[0];
    // The right and bottom edges lie a logical unit in, as GDI draws a rectangle.
    const double scale = foreign ? 300.0 / 96 : 1;
    EXPECT_NEAR(b.xLeft / 16.0, 96 * scale, 2) << foreign;
    EXPECT_NEAR(b.yTop / 16.0, 192 * scale, 2) << foreign;
    EXPECT_NEAR(b.xRight / 16.0, 192 * scale, scale + 1) << foreign;
    EXPECT_NEAR(b.yBottom / 16.0, 288 * scale, scale + 1) << foreign;
  }
}

// A face the platform does not have reaches the driver as its twin of the same measures (the serif
// of a letter stays a serif); a face it has, as itself.
TEST(EngineHost, AMissingFaceIsRealisedAsItsTwinOfTheSameMeasures) {
  const struct {
    const wchar_t* face;
    const wchar_t* twin;
  } cases[] = {{L"Times New Roman", L"Liberation Serif"},
               {L"Courier New", L"Liberation Mono"},
               {L"DejaVu Serif", L"DejaVu Serif"}};
  for (const auto& c : cases) {
    static const wchar_t* face;
    face = c.face;
    // Where the platform has the face itself, GDI gives it.
    wchar_t given[LF_FACESIZE] = {};
    {
      HDC dc = CreateCompatibleDC(nullptr);
      HFONT f = CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face);
      HGDIOBJ old = SelectObject(dc, f);
      GetTextFaceW(dc, LF_FACESIZE, given);
      SelectObject(dc, old);
      DeleteObject(f);
      DeleteDC(dc);
    }
    const std::wstring expected = lstrcmpiW(given, c.face) == 0 ? c.face : c.twin;
    const std::unique_ptr<PagePlay> play = PlayWithinAMinute(RecordedPage([](HDC dc) {
      HFONT f = CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
      HGDIOBJ old = SelectObject(dc, f);
      TextOutW(dc, 100, 100, L"Brief", 5);
      SelectObject(dc, old);
      DeleteObject(f);
    }));
    ASSERT_TRUE(play);
    ASSERT_EQ(play->calls.texts.size(), 1u);
    EXPECT_EQ(play->calls.texts[0].family, expected);
  }
}

// The records the host does not pass on are named in its reports, with their counts.
TEST(EngineHost, RecordsNotPassedOnAreNamedWithTheirCounts) {
  EXPECT_EQ(engine_host::RecordName(EMR_PLGBLT), "EMR_PLGBLT");
  EXPECT_EQ(engine_host::RecordName(EMR_GRADIENTFILL), "EMR_GRADIENTFILL");
  EXPECT_EQ(engine_host::RecordName(200), "record 200");
  EXPECT_EQ(engine_host::RecordCounts({{EMR_ALPHABLEND, 1}, {EMR_PLGBLT, 2}, {EMR_FRAMERGN, 3}}),
            "EMR_FRAMERGN 3, EMR_PLGBLT 2, EMR_ALPHABLEND 1");
  EXPECT_EQ(engine_host::RecordCounts({}), "");
}

// The spool data a driver writes goes to the job the host gave its printer handle, in order, until
// the host takes the job away; a refused write takes nothing and says so.
TEST(EngineSpool, WritesReachTheHandlesJobInOrderAndARefusedOneTakesNothing) {
  HANDLE printer = reinterpret_cast<HANDLE>(0x5150), other = reinterpret_cast<HANDLE>(0x5151);
  EngineSpoolBuffer job, other_job;
  other_job.refuse_call = 2;
  EngineSetSpoolJob(printer, &job);
  EngineSetSpoolJob(other, &other_job);
  const struct {
    HANDLE printer;
    const char* bytes;
    BOOL ok;
    DWORD written;
  } writes[] = {
      {printer, "TAVN", TRUE, 4}, {other, "ab", TRUE, 2}, {printer, "", TRUE, 0},
      {other, "cd", FALSE, 0},    {printer, "xyz", TRUE, 3}, {other, "ef", TRUE, 2},
  };
  for (const auto& w : writes) {
    DWORD written = 99;
    const DWORD n = static_cast<DWORD>(std::strlen(w.bytes));
    EXPECT_EQ(EngWritePrinter(w.printer, const_cast<char*>(w.bytes), n, &written), w.ok) << w.bytes;
    EXPECT_EQ(written, w.written) << w.bytes;
  }
  EXPECT_EQ(std::string(job.bytes.begin(), job.bytes.end()), "TAVNxyz");
  EXPECT_EQ(std::string(other_job.bytes.begin(), other_job.bytes.end()), "abef");
  EXPECT_EQ(job.calls, 3);
  EngineSetSpoolJob(printer, nullptr);
  EngineSetSpoolJob(other, nullptr);
  // Without a job of the host's the bytes go to the spooler, which knows no such handle.
  DWORD written = 99;
  EXPECT_FALSE(EngWritePrinter(printer, const_cast<char*>("late"), 4, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(job.bytes.size(), 7u);
}

// Pool blocks carry their tag: counted per tag while they live, zeroed only when asked; a block
// the pool does not hold is not taken.
TEST(EngineMemory, BlocksAreCountedByTagAndZeroedWhenAsked) {
  const ULONG tag = 0x54534554, another = 0x32545345;  // "TEST", "EST2"
  const int before = EngineLiveBlocks(tag);
  const int foreign = EngineForeignFrees();
  std::vector<BYTE*> blocks;
  for (ULONG size : {1u, 16u, 4096u, 100000u}) {
    auto* b = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, size, tag));
    ASSERT_NE(b, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(b) % 8, 0u) << "eight-byte aligned";
    EXPECT_EQ(std::count(b, b + size, 0), static_cast<std::ptrdiff_t>(size)) << size;
    std::memset(b, 0xAB, size);
    blocks.push_back(b);
  }
  void* other = EngAllocMem(0, 64, another);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(EngineLiveBlocks(tag), before + 4);
  EXPECT_EQ(EngineLiveBlocks(another), 1);
  EXPECT_EQ(EngAllocMem(0, 0, tag), nullptr) << "nothing to give";
  EXPECT_EQ(EngAllocMem(0, 0xFFFFFFF0u, tag), nullptr) << "more than there is";
  EXPECT_EQ(EngineLiveBlocks(tag), before + 4);
  for (BYTE* b : blocks) EngFreeMem(b);
  EngFreeMem(nullptr);
  EXPECT_EQ(EngineLiveBlocks(tag), before);
  EngFreeMem(other);
  EXPECT_EQ(EngineLiveBlocks(another), 0);
  EXPECT_EQ(EngineForeignFrees(), foreign) << "every block handed back was the pool's";
  // A block of the C heap, and a pool block given back twice: counted, and the pool untouched.
  void* heap = std::malloc(64);
  ASSERT_NE(heap, nullptr);
  EngFreeMem(heap);
  std::free(heap);
  void* twice = EngAllocMem(0, 32, another);
  ASSERT_NE(twice, nullptr);
  EngFreeMem(twice);
  EngFreeMem(twice);
  EXPECT_EQ(EngineForeignFrees(), foreign + 2);
  EXPECT_EQ(EngineLiveBlocks(another), 0);
}

// The run-time services: the last error, multiply-divide, and ANSI to UTF-16 and back bounded by
// the caller's byte counts.
TEST(EngineRuntime, ErrorsProductsAndConversionsBoundedByTheRoom) {
  EngSetLastError(ERROR_GEN_FAILURE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  EXPECT_EQ(EngMulDiv(8500, 300, 1000), 2550);
  EXPECT_EQ(EngMulDiv(1, 1, 0), -1);
  const struct {
    const char* text;
    ULONG room_bytes;
    std::wstring expected;
  } cases[] = {
      {"Rechnung", 64, L"Rechnung"},
      {"Rechnung", 8, L"Rech"},
      {"\xC4pfel \x80", 64, L"\u00C4pfel \u20AC"},  // the ANSI code page is Windows-1252 here
      {"", 64, L""},
      {"abc", 0, L""},
  };
  for (const auto& c : cases) {
    WCHAR out[40];
    std::fill(std::begin(out), std::end(out), L'#');
    ULONG filled = 99;
    EngMultiByteToUnicodeN(out, c.room_bytes, &filled, const_cast<char*>(c.text),
                           static_cast<ULONG>(std::strlen(c.text)));
    EXPECT_EQ(filled, c.expected.size() * 2) << c.text;
    EXPECT_EQ(std::wstring(out, filled / 2), c.expected) << c.text;
    EXPECT_EQ(out[filled / 2], L'#') << "nothing written behind: " << c.text;
    char back[40];
    std::fill(std::begin(back), std::end(back), '#');
    ULONG bytes = 99;
    EngUnicodeToMultiByteN(back, 40, &bytes, out, filled);
    EXPECT_EQ(std::string(back, bytes), std::string(c.text).substr(0, filled / 2)) << c.text;
  }
  char small[3];
  ULONG bytes = 99;
  EngUnicodeToMultiByteN(small, 3, &bytes, const_cast<WCHAR*>(L"Rechnung"), 16);
  EXPECT_EQ(std::string(small, bytes), "Rec");
}

// A printer's data values as the spooler holds them; a missing value answers the spooler's error.
TEST(EnginePrinter, PrinterDataComesFromTheSpooler) {
  const char name[] = "QF Engine Data Test";
  test::TempFolder folder;
  std::string error;
  ASSERT_TRUE(test::InstallWinePrinter(name, folder.path() + "\\port.ps", &error)) << error;
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<char*>(name), &printer, nullptr));
  DWORD paper = 9;
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<wchar_t*>(L"DefaultPaperSize"), REG_DWORD,
                            reinterpret_cast<BYTE*>(&paper), sizeof paper),
            static_cast<DWORD>(ERROR_SUCCESS));
  DWORD value = 0, type = 0, needed = 0;
  EXPECT_EQ(EngGetPrinterData(printer, const_cast<wchar_t*>(L"DefaultPaperSize"), &type,
                              reinterpret_cast<BYTE*>(&value), sizeof value, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(needed, 4u);
  EXPECT_NE(EngGetPrinterData(printer, const_cast<wchar_t*>(L"NoSuchValue"), &type, reinterpret_cast<BYTE*>(&value),
                              sizeof value, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  ClosePrinter(printer);
  test::RemoveWinePrinter(name);
}

}  // namespace

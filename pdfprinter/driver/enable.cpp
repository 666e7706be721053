// What the engine calls first and last: the driver's table, the device state with its capability
// blocks, the device surface, and the gate that every later body passes.
#include "engine/ddi.h"

#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "codec/zstream.h"
#include "common/devmode_store.h"
#include "common/dispatcherclient.h"
#include "common/numbers.h"
#include "common/papers.h"
#include "common/memory.h"
#include "common/strconv.h"
#include "driver/arithmetic.h"
#include "driver/driver.h"
#include "driver/text.h"
#include "driver/paths.h"
#include "driver/guard.h"
#include "driver/spooler.h"
#include "driver/writer.h"
#include "driver/kernel.h"

namespace {

#ifdef QF_KERNEL_BUILD

constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT4;  // 0x20000

// The printer's name: the engine's logical address, else the DEVMODE's device name, else the
// engine's device name (the kernel build asks no spooler).
void FindPrinterName(QfPdev* pdev, const DEVMODEW* devmode, const WCHAR* logical_address, const WCHAR* device_name) {
  WCHAR* name = pdev->job.printer_name;
  name[0] = 0;
  if (logical_address) WStrCopyBounded(name, 260, logical_address);
  if (!name[0] && devmode) {
    WCHAR device[CCHDEVICENAME + 1] = {};
    std::memcpy(device, devmode->dmDeviceName, sizeof devmode->dmDeviceName);
    WStrCopyBounded(name, 260, device);
  }
  if (!name[0] && device_name) WStrCopyBounded(name, 260, device_name);
}

// The printer's default paper from its data; Letter (1) when it has none. Each device state asks
// for its own and passes it on, so two devices enabled at once cannot take each other's.
DWORD DefaultPaperOf(HANDLE printer) {
  DWORD code = 0, type = 0, needed = 0;
  if (EngGetPrinterData(printer, const_cast<WCHAR*>(L"DefaultPaperSize"), &type, reinterpret_cast<BYTE*>(&code),
                        sizeof code, &needed) != ERROR_SUCCESS)
    return DMPAPER_LETTER;
  return code;
}

// The defaults of this build: the printer's paper, no application name, no default font (its valid
// bit clear); everything else as in the user-mode build.
void InitKernelDevMode(const WCHAR* printer, DWORD paper, DriverDevMode* block) {
  InitDriverDevMode(printer, block);
  block->dm.dmPaperSize = static_cast<short>(paper);
  SetFormNameFromPaper(block);
  std::memset(block->priv.AppName, 0, sizeof block->priv.AppName);
  std::memset(block->priv.DefaultFont, 0, sizeof block->priv.DefaultFont);
  block->priv.ValidFlags = kValidDefault & ~kValidDefaultFont;
}

// An application's DEVMODE as the kernel build takes it: as MergeDevMode takes it, except that a
// paper code of 256 or more counts only with its length and width, copied as they arrive (there is
// no table of custom papers here). Only a block of the wide public size is looked at.
void MergeApplicationDevMode(const DEVMODEW* devmode, DriverDevMode* block) {
  if (!devmode || devmode->dmSize != sizeof(DEVMODEW)) return;
  const DWORD size = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
  auto* copy = static_cast<DEVMODEW*>(DriverAlloc(size, 0));
  if (!copy) return;
  std::memcpy(copy, devmode, size);
  const bool custom = (copy->dmFields & DM_PAPERSIZE) && copy->dmPaperSize >= 256;
  if (custom) copy->dmFields &= ~DM_PAPERSIZE;
  MergeDevMode(copy, size, block, false);
  const DWORD both = DM_PAPERLENGTH | DM_PAPERWIDTH;
  if (custom && (copy->dmFields & both) == both) {
    DEVMODEW& t = block->dm;
    t.dmPaperSize = copy->dmPaperSize;
    t.dmPaperLength = copy->dmPaperLength;
    t.dmPaperWidth = copy->dmPaperWidth;
    std::memcpy(t.dmFormName, copy->dmFormName, sizeof t.dmFormName);
    t.dmFields |= DM_PAPERSIZE | both;
  }
  DriverFree(copy);
}

// The smallest whole r at least as large as either side with r x r not below a x a + b x b: no
// floating point in this build.
int WholeHypot(int a, int b) {
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  if (a == 0) return b;
  if (b == 0) return a;
  const long long square = static_cast<long long>(a) * a + static_cast<long long>(b) * b;
  long long r = a > b ? a : b;
  while (r * r < square) ++r;
  return static_cast<int>(r);
}

#else

constexpr ULONG kDriverVersion = 0x30000;

// The printer's name: the spooler's record of the handle, else the DEVMODE's device name, else the
// engine's device name.
void FindPrinterName(QfPdev* pdev, const DEVMODEW* devmode, const WCHAR* device_name) {
  WCHAR* name = pdev->job.printer_name;
  name[0] = 0;
  const std::vector<BYTE> record = SpoolerPrinterRecord(pdev->printer, 2);
  if (record.size() >= sizeof(PRINTER_INFO_2W)) {
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(record.data());
    if (info->pPrinterName) WStrCopyBounded(name, 260, info->pPrinterName);
  }
  if (!name[0] && devmode) {
    WCHAR device[CCHDEVICENAME + 1] = {};
    std::memcpy(device, devmode->dmDeviceName, sizeof devmode->dmDeviceName);
    WStrCopyBounded(name, 260, device);
  }
  if (!name[0] && device_name) WStrCopyBounded(name, 260, device_name);
}

// An application's DEVMODE is taken for no more than it says it is.
DWORD DevModeSize(const DEVMODEW* devmode) {
  return devmode ? static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra : 0;
}

#endif

int AllocPdevBuffers(QfPdev* pdev) {
  QfJobState& j = pdev->job;
  j.path_buffer = static_cast<BYTE*>(DriverAlloc(kPathBufferSize, 1));
  j.clip_copy = static_cast<BYTE*>(DriverAlloc(kPathBufferSize, 1));
  j.path_capacity = j.path_buffer && j.clip_copy ? kPathBufferSize : 0;
  j.clip_rects = static_cast<BYTE*>(DriverAlloc(kClipRectBufferSize, 1));
  j.staging = static_cast<BYTE*>(DriverAlloc(kStagingSize, 1));
  j.staging_capacity = j.staging ? kStagingSize : 0;
  return j.path_capacity && j.clip_rects && j.staging;
}

void ReleasePdev(QfPdev* pdev) {
  FreePdevResources(pdev);
  DriverFree(pdev);
}

}  // namespace

void FillGdiInfo(const QfPdev* pdev, GDIINFO* info) {
  const DriverDevMode* s = &pdev->settings;
  int width = 0, height = 0, width_mm = 0, height_mm = 0;
  const MulDivFn mul_div = DriverMulDiv();
  GetPaperSizePixels(s, &width, &height, &width_mm, &height_mm, mul_div);
  const int resolution = s->priv.Resolution;
  *info = GDIINFO{};
  info->ulVersion = 0x502E;
  info->ulTechnology = DT_RASPRINTER;
  info->ulHorzSize = width_mm - GetMarginLeftMm(s, mul_div) - GetMarginRightMm(s, mul_div);
  info->ulVertSize = height_mm - GetMarginTopMm(s, mul_div) - GetMarginBottomMm(s, mul_div);
  info->ulHorzRes = width - GetMarginLeftPixels(s, mul_div) - GetMarginRightPixels(s, mul_div);
  info->ulVertRes = height - GetMarginTopPixels(s, mul_div) - GetMarginBottomPixels(s, mul_div);
  info->cBitsPixel = 24;
  info->cPlanes = 1;
  info->ulNumColors = 0x4000;
  info->flRaster = 0;
  info->ulLogPixelsX = resolution;
  info->ulLogPixelsY = resolution;
  info->flTextCaps = 0x1DFF;
  info->ulAspectX = resolution;
  info->ulAspectY = resolution;
#ifdef QF_KERNEL_BUILD
  info->ulAspectXY = WholeHypot(resolution, resolution);
#else
  info->ulAspectXY = Hypot(resolution, resolution);
#endif
  info->xStyleStep = 1;
  info->yStyleStep = 1;
  info->denStyleStep = 1;
  info->ptlPhysOffset = POINTL{GetMarginLeftPixels(s, mul_div), GetMarginTopPixels(s, mul_div)};
  info->szlPhysSize = SIZEL{width, height};
  info->ulPrimaryOrder = PRIMARY_ORDER_CBA;
  info->ulHTPatternSize = HT_PATSIZE_SUPERCELL_M;
  info->ulHTOutputFormat = HT_FORMAT_24BPP;
}

void FillDevInfo(QfPdev* pdev, DEVINFO* info) {
  *info = DEVINFO{};
  info->flGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                         GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_OPAQUERECT | GCAPS_DONTJOURNAL |
                         GCAPS_ARBRUSHOPAQUE | GCAPS_DITHERONREALIZE;
  LOGFONTW font{};
  font.lfHeight = -(static_cast<LONG>(pdev->settings.priv.Resolution) * 12) / 72;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  char face[sizeof pdev->settings.priv.DefaultFont + 1] = {};
  std::memcpy(face, pdev->settings.priv.DefaultFont, sizeof pdev->settings.priv.DefaultFont);
  if (face[0])
    AnsiToWide(font.lfFaceName, LF_FACESIZE, face, CP_ACP);
  else
    WStrCopyBounded(font.lfFaceName, LF_FACESIZE, L"Courier New");
  info->lfDefaultFont = font;
  info->lfAnsiVarFont = font;
  info->lfAnsiFixFont = font;
  info->cFonts = 2;
  info->iDitherFormat = BMF_24BPP;
  info->cxDither = 0;
  info->cyDither = 0;
  pdev->job.default_palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  info->hpalDefault = pdev->job.default_palette;
  info->flGraphicsCaps2 = 0;
}

void FreePdevResources(QfPdev* pdev) {
  QfJobState& j = pdev->job;
#ifndef QF_KERNEL_BUILD
  if (j.job_id) {
    if (j.dispatcher) j.dispatcher->AbortDoc();
    j.job_id = 0;
  }
  delete j.dispatcher;
  j.dispatcher = nullptr;
#endif
  FreeFontTable(pdev);
  j.doc_open = 0;
  EndDocJob(pdev);
  FreeSpareCompressedBody(pdev);
  while (QfNameValueBlock* b = j.name_values) {
    j.name_values = b->next;
    DriverFree(b->bytes);
    DriverFree(b);
  }
  if (j.default_palette) EngDeletePalette(j.default_palette);
  j.default_palette = nullptr;
  FreeEscapePaths(pdev);
  DriverFree(j.clip_rects);
  j.clip_rects = nullptr;
  DriverFree(j.path_buffer);
  DriverFree(j.clip_copy);
  j.path_buffer = j.clip_copy = nullptr;
  j.path_capacity = 0;
  DriverFree(j.staging);
  j.staging = nullptr;
  j.staging_capacity = 0;
  j.output_name[0] = 0;
}

void MoveJobState(QfPdev* from, QfPdev* to) {
  FreePdevResources(to);
  std::memcpy(&to->job, &from->job, sizeof(QfJobState));
  std::memset(&from->job, 0, sizeof(QfJobState));
}

BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (iEngineVersion < DDI_DRIVER_VERSION_NT4) {
    DriverSetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (cj < sizeof(DRVENABLEDATA) || !pded) {
    DriverSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
#ifdef QF_KERNEL_BUILD
  // The compressed bodies' streams and zlib in them take the driver's pool too.
  ZStreamUseAllocator(DriverAlloc, DriverFree);
#endif
  pded->iDriverVersion = kDriverVersion;
  pded->c = static_cast<ULONG>(std::size(kDriverFunctions));
  pded->pdrvfn = const_cast<DRVFN*>(kDriverFunctions);
  return TRUE;
}

VOID APIENTRY DrvDisableDriver(VOID) {}

// The kernel build tells the engine it is no user-mode driver.
BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE) {
    DriverSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
  if (!pBuffer || cbBuf < sizeof(DWORD)) {
    DriverSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(pBuffer) = kKernelBuild ? 0 : 1;
  return TRUE;
}

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, [[maybe_unused]] LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                              ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR pwszDeviceName,
                              HANDLE hDriver) {
  QfPdev* pdev = nullptr;
  const int ok = Guarded(nullptr, 0, [&]() -> int {
    pdev = static_cast<QfPdev*>(DriverAlloc(sizeof(QfPdev), 1));
    if (!pdev) {
      DriverSetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    pdev->signature = kPdevSignature;
    pdev->printer = hDriver;
#ifdef QF_KERNEL_BUILD
    const DWORD paper = DefaultPaperOf(hDriver);
    FindPrinterName(pdev, pdm, pwszLogAddress, pwszDeviceName);
    InitKernelDevMode(pdev->job.printer_name, paper, &pdev->settings);
    MergeApplicationDevMode(pdm, &pdev->settings);
#else
    FindPrinterName(pdev, pdm, pwszDeviceName);
    BuildJobDevMode(hDriver, L"", pdev->job.printer_name, reinterpret_cast<const DEVMODE*>(pdm), DevModeSize(pdm),
                    &pdev->settings);
#endif
    GDIINFO gdi;
    FillGdiInfo(pdev, &gdi);
    if (pdevcaps) std::memcpy(pdevcaps, &gdi, std::min<ULONG>(cjCaps, kGdiInfoSize));
    DEVINFO dev;
    FillDevInfo(pdev, &dev);
    if (pdi) std::memcpy(pdi, &dev, std::min<ULONG>(cjDevInfo, kDevInfoSize));
    for (ULONG i = 0; phsurfPatterns && i < cPat; ++i) phsurfPatterns[i] = nullptr;
    if (!AllocPdevBuffers(pdev)) {
      DriverSetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    return 1;
  });
  if (ok) return reinterpret_cast<DHPDEV>(pdev);
  // A half-built device state never reaches the engine.
  if (pdev) ReleasePdev(pdev);
  return nullptr;
}

VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  auto* pdev = reinterpret_cast<QfPdev*>(dhpdev);
  if (pdev && pdev->signature == kPdevSignature) pdev->hdev = hdev;
}

// The job state moves to the new device state; the reset itself is reported as done, so that the
// engine goes on with the new state that now holds the document.
BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  auto* from = reinterpret_cast<QfPdev*>(dhpdevOld);
  auto* to = reinterpret_cast<QfPdev*>(dhpdevNew);
  if (!from || !to || from->signature != kPdevSignature || to->signature != kPdevSignature) return FALSE;
  return Guarded(to, FALSE, [&] {
    MoveJobState(from, to);
    return TRUE;
  });
}

VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<QfPdev*>(dhpdev);
  if (!pdev || pdev->signature != kPdevSignature) return;
  Guarded(nullptr, 0, [&] {
    ReleasePdev(pdev);
    return 1;
  });
}

HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<QfPdev*>(dhpdev);
  if (!pdev || pdev->signature != kPdevSignature) return nullptr;
  HSURF surface = nullptr;
  const int ok = Guarded(nullptr, 0, [&] {
    int width = 0, height = 0, width_mm = 0, height_mm = 0;
    GetPaperSizePixels(&pdev->settings, &width, &height, &width_mm, &height_mm, DriverMulDiv());
    surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{width, height}, BMF_24BPP);
    if (!surface) return 0;
    pdev->surface = surface;
    return EngAssociateSurface(surface, pdev->hdev, kSurfaceHooks) ? 1 : 0;
  });
  if (ok) return surface;
  if (surface) EngDeleteSurface(surface);
  pdev->surface = nullptr;
  return nullptr;
}

VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<QfPdev*>(dhpdev);
  if (!pdev || pdev->signature != kPdevSignature || !pdev->surface) return;
  EngDeleteSurface(pdev->surface);
  pdev->surface = nullptr;
}

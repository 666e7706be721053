// What the graphics drivers of the tests share: the table of entry points DrvEnableDriver hands
// out, and the capabilities of a 24-bit printer of 300 dots per inch.
#pragma once

#include <algorithm>

#include "engine/ddi.h"

#define QF_DRIVER_FN(index, fn) DRVFN{index, reinterpret_cast<PFN>(reinterpret_cast<void*>(fn))}
// The entry points every document needs, named as the driver's functions without "Drv".
#define QF_DRIVER_DOCUMENT_FNS                                                                    \
  QF_DRIVER_FN(INDEX_DrvEnablePDEV, EnablePDEV), QF_DRIVER_FN(INDEX_DrvCompletePDEV, CompletePDEV),      \
      QF_DRIVER_FN(INDEX_DrvDisablePDEV, DisablePDEV), QF_DRIVER_FN(INDEX_DrvResetPDEV, ResetPDEV),      \
      QF_DRIVER_FN(INDEX_DrvEnableSurface, EnableSurface),                                        \
      QF_DRIVER_FN(INDEX_DrvDisableSurface, DisableSurface), QF_DRIVER_FN(INDEX_DrvStartDoc, StartDoc), \
      QF_DRIVER_FN(INDEX_DrvEndDoc, EndDoc), QF_DRIVER_FN(INDEX_DrvStartPage, StartPage),           \
      QF_DRIVER_FN(INDEX_DrvSendPage, SendPage)

// DrvEnableDriver's answer for a driver of these entry points.
inline BOOL HandOutDriverTable(const DRVFN* table, ULONG count, ULONG cj, DRVENABLEDATA* data) {
  if (cj < sizeof(DRVENABLEDATA)) return FALSE;
  data->iDriverVersion = DDI_DRIVER_VERSION_NT5;
  data->c = count;
  data->pdrvfn = const_cast<DRVFN*>(table);
  return TRUE;
}

// The capabilities of a sheet of `width` x `height` dots with the printable area `left`, `top`
// in from its edges on every side, copied into the engine's buffer as far as it holds them.
inline void PrinterCaps(LONG width, LONG height, LONG left, LONG top, ULONG cj_caps, ULONG* caps) {
  GDIINFO g{};
  g.ulVersion = 0x5000;
  g.ulTechnology = DT_RASPRINTER;
  g.ulLogPixelsX = g.ulLogPixelsY = 300;
  g.szlPhysSize = SIZEL{width, height};
  g.ptlPhysOffset = POINTL{left, top};
  g.ulHorzRes = static_cast<ULONG>(width - 2 * left);
  g.ulVertRes = static_cast<ULONG>(height - 2 * top);
  g.ulHorzSize = g.ulHorzRes * 254 / 3000;
  g.ulVertSize = g.ulVertRes * 254 / 3000;
  g.cBitsPixel = 24;
  g.cPlanes = 1;
  g.ulNumColors = static_cast<ULONG>(-1);
  g.ulAspectX = g.ulAspectY = 300;
  g.ulAspectXY = 424;
  CopyMemory(caps, &g, std::min<ULONG>(cj_caps, sizeof g));
}

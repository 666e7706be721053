// The graphics driver's entry points (the interface's Drv* functions, declared by ddi.h) and
// what its bodies share: the gate from a surface to its device state, and the document steps.
#pragma once

#include "driver/qfpdev.h"

// The driver's function table in the order the engine receives it.
extern const DRVFN kDriverFunctions[28];

// The one gate through which every drawing, page, document and escape body reaches its device
// state: null unless the surface is a device surface of ours, its state not failed (unless
// allowed) and a page open (unless allowed).
inline QfPdev* PdevFromSurface(SURFOBJ* surface, int allow_no_page, int allow_failed) {
  if (!surface || surface->iType != STYPE_DEVICE) return nullptr;
  auto* pdev = reinterpret_cast<QfPdev*>(surface->dhpdev);
  if (!pdev || pdev->signature != kPdevSignature) return nullptr;
  if (pdev->job.failed && !allow_failed) return nullptr;
  if (!pdev->job.page_start && !allow_no_page) return nullptr;
  return pdev;
}

// Document and page steps of the record writer; 1 or 0.
int StartDocJob(QfPdev* pdev, const WCHAR* name, DWORD job_id);
int StartPageRecord(QfPdev* pdev);
int EndPageRecord(QfPdev* pdev);
int WritePageTableRecord(QfPdev* pdev);
int EndDocJob(QfPdev* pdev);

// Releases what a device state holds (an open document is thrown away and its job withdrawn).
void FreePdevResources(QfPdev* pdev);
// The job state of `from` into `to` (whose own is released first); `from` keeps its signature only.
void MoveJobState(QfPdev* from, QfPdev* to);

// Capability blocks of a device state's settings.
void FillGdiInfo(const QfPdev* pdev, GDIINFO* info);
void FillDevInfo(QfPdev* pdev, DEVINFO* info);

constexpr DWORD kGdiInfoSize = 304;
constexpr DWORD kDevInfoSize = 300;
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
static_assert(kSurfaceHooks == 0x4EB);

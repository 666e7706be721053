// A graphics driver for the print system's tests: a device of 300 dots per inch on an A4 sheet
// with margins, turned by its settings' orientation, that draws nothing and writes every call the
// engine makes of it (and its own loading and unloading) to the file named by QF_DRIVER_LOG, one
// line each. Its document asks the spooler for the job's record and cancels the job at its end, as
// a driver with files of its own does. Built to import its engine services from the engine module.
#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include "engine/testdata/test_driver.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Device {
  HANDLE printer;
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
  bool landscape = false;
  DWORD job = 0;
};

void Log(const std::wstring& line) {
  wchar_t path[MAX_PATH];
  if (!GetEnvironmentVariableW(L"QF_DRIVER_LOG", path, MAX_PATH)) return;
  const int n = WideCharToMultiByte(CP_ACP, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, line.c_str(), -1, utf8.data(), n, nullptr, nullptr);
  if (FILE* f = _wfopen(path, L"ab")) {
    std::fprintf(f, "%s\n", utf8.c_str());
    std::fclose(f);
  }
}

constexpr LONG kSheetW = 2480, kSheetH = 3508, kLeft = 50, kTop = 60;

DHPDEV APIENTRY EnablePDEV(DEVMODEW* dm, LPWSTR, ULONG, HSURF*, ULONG cj_caps, ULONG* caps, ULONG, DEVINFO* dev, HDEV,
                           LPWSTR, HANDLE printer) {
  auto* d = new Device{printer};
  d->landscape = dm && (dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE;
  const LONG w = d->landscape ? kSheetH : kSheetW, h = d->landscape ? kSheetW : kSheetH;
  PrinterCaps(w, h, kLeft, kTop, cj_caps, caps);
  if (dev) {
    *dev = DEVINFO{};
    dev->flGraphicsCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
    dev->iDitherFormat = BMF_24BPP;
  }
  Log(std::wstring(L"enable ") + (d->landscape ? L"landscape" : L"portrait"));
  return reinterpret_cast<DHPDEV>(d);
}

VOID APIENTRY CompletePDEV(DHPDEV dh, HDEV hdev) { reinterpret_cast<Device*>(dh)->hdev = hdev; }

VOID APIENTRY DisablePDEV(DHPDEV dh) {
  Log(L"disable");
  delete reinterpret_cast<Device*>(dh);
}

BOOL APIENTRY ResetPDEV(DHPDEV, DHPDEV) {
  Log(L"reset");
  return TRUE;
}

HSURF APIENTRY EnableSurface(DHPDEV dh) {
  auto* d = reinterpret_cast<Device*>(dh);
  const SIZEL size = d->landscape ? SIZEL{kSheetH, kSheetW} : SIZEL{kSheetW, kSheetH};
  d->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(d), size, BMF_24BPP);
  if (d->surface) EngAssociateSurface(d->surface, d->hdev, HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT |
                                                            HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_COPYBITS);
  return d->surface;
}

VOID APIENTRY DisableSurface(DHPDEV dh) {
  auto* d = reinterpret_cast<Device*>(dh);
  if (d->surface) EngDeleteSurface(d->surface);
  d->surface = nullptr;
}

Device* Of(SURFOBJ* so) { return reinterpret_cast<Device*>(so->dhpdev); }

// A document start waits, when QF_DRIVER_HOLD names an event, until the event is set (twenty seconds
// at most), as a driver waits for a program it hands its documents to.
void HoldWhenAsked() {
  wchar_t name[MAX_PATH];
  if (!GetEnvironmentVariableW(L"QF_DRIVER_HOLD", name, MAX_PATH)) return;
  if (HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name)) {
    WaitForSingleObject(event, 20000);
    CloseHandle(event);
  }
}

BOOL APIENTRY StartDoc(SURFOBJ* so, LPWSTR name, DWORD job) {
  HoldWhenAsked();
  Device* d = Of(so);
  d->job = job;
  std::wstring spooled = L"-";
  DWORD needed = 0;
  GetJobW(d->printer, job, 2, nullptr, 0, &needed);
  std::vector<BYTE> rec(needed ? needed : 1);
  if (needed && GetJobW(d->printer, job, 2, rec.data(), needed, &needed)) {
    const auto* info = reinterpret_cast<const JOB_INFO_2W*>(rec.data());
    if (info->pDocument) spooled = info->pDocument;
  }
  Log(std::wstring(L"startdoc ") + (name ? name : L"") + L" | job " + (job ? std::to_wstring(job) : L"no") + L" | " +
      spooled);
  return TRUE;
}

BOOL APIENTRY EndDoc(SURFOBJ* so, FLONG fl) {
  Device* d = Of(so);
  if (d->job) SetJobW(d->printer, d->job, 0, nullptr, JOB_CONTROL_CANCEL);
  Log(fl & ED_ABORTDOC ? L"enddoc aborted" : L"enddoc");
  return TRUE;
}

BOOL APIENTRY StartPage(SURFOBJ*) {
  Log(L"startpage");
  return TRUE;
}

BOOL APIENTRY SendPage(SURFOBJ*) {
  Log(L"sendpage");
  return TRUE;
}

BOOL APIENTRY TextOut(SURFOBJ*, STROBJ* str, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  std::wstring text = str && str->pwszOrg ? std::wstring(str->pwszOrg, str->cGlyphs) : L"";
  const POINTL at = str && str->pgp ? str->pgp[0].ptl : POINTL{};
  Log(L"text " + text + L" at " + std::to_wstring(at.x) + L"," + std::to_wstring(at.y));
  return TRUE;
}

BOOL APIENTRY BitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* r, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
                     ROP4) {
  Log(L"bitblt " + std::to_wstring(r->right - r->left) + L"x" + std::to_wstring(r->bottom - r->top));
  return TRUE;
}

BOOL APIENTRY StretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL* r, RECTL*,
                         POINTL*, ULONG mode) {
  Log(L"stretchblt " + std::to_wstring(r->right - r->left) + L"x" + std::to_wstring(r->bottom - r->top) + L" mode " +
      std::to_wstring(mode));
  return TRUE;
}

const DRVFN kFunctions[] = {
    QF_DRIVER_DOCUMENT_FNS,
    QF_DRIVER_FN(INDEX_DrvTextOut, TextOut),
    QF_DRIVER_FN(INDEX_DrvBitBlt, BitBlt),
    QF_DRIVER_FN(INDEX_DrvStretchBlt, StretchBlt),
};

}  // namespace

extern "C" BOOL APIENTRY DrvEnableDriver(ULONG, ULONG cj, DRVENABLEDATA* data) {
  return HandOutDriverTable(kFunctions, sizeof kFunctions / sizeof kFunctions[0], cj, data);
}

extern "C" VOID APIENTRY DrvDisableDriver() { Log(L"disabledriver"); }

// The module's own start and end in the process, apart from the engine's calls: how often the
// print system loads the driver.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Log(L"load");
  if (reason == DLL_PROCESS_DETACH) Log(L"unload");
  return TRUE;
}

// The engine module (qfengine.dll): our engine services and host as a module of their own, for a
// driver module built to import its engine services from it rather than from the system. A print
// system that cannot have the system load a driver loads this module from the driver's folder and
// drives the driver through these functions: one document, played page by page.
#pragma once

#include <windows.h>

#include "engine/ddi.h"

// The module's file name, looked for beside the driver module.
inline constexpr wchar_t kEngineModuleName[] = L"qfengine.dll";

extern "C" {
// Loads the driver module (its full path) and enables its device state on the printer with these
// settings; null when the driver cannot be loaded or enabled.
using EngineHostOpenFn = void*(WINAPI*)(const wchar_t* driver_path, HANDLE printer, const DEVMODEW* devmode);
// The device's capabilities (GDIINFO) in its current settings.
using EngineHostDeviceInfoFn = BOOL(WINAPI*)(void* document, GDIINFO* info);
using EngineHostStartFn = BOOL(WINAPI*)(void* document, const wchar_t* name, DWORD job_id);
using EngineHostResetFn = BOOL(WINAPI*)(void* document, const DEVMODEW* devmode);
using EngineHostPageFn = BOOL(WINAPI*)(void* document, HENHMETAFILE page);
using EngineHostEndFn = BOOL(WINAPI*)(void* document, BOOL abort);
// How many metafile records the host met and could not translate, so far.
using EngineHostUntranslatedFn = int(WINAPI*)(void* document);
// Those records by name with their counts ("EMR_PLGBLT 2, EMR_ALPHABLEND 1"), zero-terminated
// into `text` as far as `size` characters hold it; the length of the whole list.
using EngineHostUntranslatedNamesFn = int(WINAPI*)(void* document, char* text, int size);
// Of those, how many do not hold together (counts, sizes or offsets that run past the record), so far.
using EngineHostDamagedFn = int(WINAPI*)(void* document);
// How many records it met that change nothing on a page (comments among them), so far.
using EngineHostIgnoredFn = int(WINAPI*)(void* document);
// Takes the spool data the driver writes on the document's printer handle (EngWritePrinter): each
// write is passed to `write` with `context`, which answers TRUE when it took all the bytes; a null
// `write` gives the data back to the spooler's job of the handle. For a print system that stands in
// for the spooler and hands the data on as the spooler would.
using EngineHostSpoolWriteFn = BOOL(WINAPI*)(void* context, const void* bytes, DWORD n);
using EngineHostSpoolFn = BOOL(WINAPI*)(void* document, EngineHostSpoolWriteFn write, void* context);
// Aborts a document not ended, disables the device and lets go of the driver module.
using EngineHostCloseFn = void(WINAPI*)(void* document);
}

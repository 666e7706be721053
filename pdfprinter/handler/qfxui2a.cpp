// The handler library qfxui2a: its start-up and shut-down in the process that loads it, and the
// exports by which the dispatcher drives one handler object per printer. Every export is looked up
// by name and treated as optional by its callers; no exception leaves one.
#include <windows.h>

#include <new>

#include "codec/codec.h"
#include "common/globals.h"
#include "common/registry.h"
#include "common/workerthread.h"
#include "handler/pdf_propsheet.h"

namespace {

// The one notify callback of the process: every CreateHandlerA replaces it.
HandlerCallbackProc g_notify = nullptr;
// Opened (and created) at start-up; the settings export leaves this key out.
CRegistryKey* g_suppress_key = nullptr;

CPdfPropSheet* Sheet(HandlerHandle handle) { return reinterpret_cast<CPdfPropSheet*>(handle); }

// Start-up: the common library for this module (which loads the resource library and checks its
// version; a failure refuses the load), the Suppress key. The codec list registers the job file's
// three stream codecs when the module starts.
BOOL InitInstance(HINSTANCE instance) {
  if (!InitCommonLibrary(instance)) return FALSE;
  g_suppress_key = new (std::nothrow) CRegistryKey;
  if (g_suppress_key) g_suppress_key->Create(HKEY_CURRENT_USER, QF_PRODUCT_KEY TEXT("\\Suppress"));
  return CodecList.GetCount() >= 3 ? TRUE : FALSE;
}

void ExitInstance() {
  delete g_suppress_key;
  g_suppress_key = nullptr;
  FreeResourceDll();
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return InitInstance(instance);
  if (reason == DLL_PROCESS_DETACH) ExitInstance();
  return TRUE;
}

HandlerHandle WINAPI CreateHandlerA(const char* printer, HandlerCallbackProc callback, int mode, int, int* pages) {
  if (pages) *pages = 0;
  g_notify = callback;
  return reinterpret_cast<HandlerHandle>(new (std::nothrow) CPdfPropSheet(printer, mode));
}

void WINAPI DeleteHandler(HandlerHandle handle) { delete Sheet(handle); }

int WINAPI IsHandlerActive(HandlerHandle handle) { return handle ? Sheet(handle)->IsActive() : 0; }

int WINAPI OnStartDocA(HandlerHandle handle, QfJob*, int*, int*) {
  if (handle) Sheet(handle)->StopConversion(1);
  return 1;
}

void WINAPI OnEndDocA(HandlerHandle handle, QfJob* job, int* result, int* release) {
  if (!handle || !job || !result || !release) return;
  Sheet(handle)->OnEndDoc(job, result, release);
}

int WINAPI PendingThreads(int wait) { return PendingThreadCount(wait); }

// No help window is made by this library yet: nothing to close before it is freed.
void WINAPI PreUnload() {}

}  // extern "C"

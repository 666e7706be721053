// The start and end of the package's modules that the system loads (the graphics driver, the
// printer interface library): the common library's start-up, which loads the resource library with
// its version check and the process-wide list of the user's papers; the module does not load
// without it.
#include <windows.h>

#include "common/globals.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!InitCommonLibrary(instance)) return FALSE;
  } else if (reason == DLL_PROCESS_DETACH) {
    FreeResourceDll();
  }
  return TRUE;
}

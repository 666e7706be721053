// The printer interface library's start and end: the common library's start-up (the resource
// library with its version check, the user's papers); the module does not load without it.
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

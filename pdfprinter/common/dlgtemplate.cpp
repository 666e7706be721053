// Turns a child-dialog template of the resource library into a stand-alone window's template (8-bit build).
#include "common/dlgtemplate.h"

#include <windows.h>

#include "common/globals.h"

int LoadDialogTemplate(const char* name) {
  HMODULE module = CommonGlobals.ResourceModule;
  HRSRC found = FindResourceA(module, name, reinterpret_cast<LPCSTR>(RT_DIALOG));
  if (!found) return 0;
  HGLOBAL loaded = LoadResource(module, found);
  BYTE* data = loaded ? static_cast<BYTE*>(LockResource(loaded)) : nullptr;
  if (!data || SizeofResource(module, found) < 16) return 0;
  // An extended template starts with version 1 and 0xFFFF; its style follows the help id and the extended style.
  const WORD* words = reinterpret_cast<const WORD*>(data);
  DWORD* style = reinterpret_cast<DWORD*>(data + (words[0] == 1 && words[1] == 0xFFFF ? 12 : 0));
  // Resources are mapped read-only; the change is meant for later loads, so it is made in place.
  DWORD protection = 0;
  if (!VirtualProtect(style, sizeof *style, PAGE_READWRITE, &protection)) return 0;
  *style = (*style & ~static_cast<DWORD>(WS_CHILD | WS_DISABLED)) | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
           DS_MODALFRAME;
  VirtualProtect(style, sizeof *style, protection, &protection);
  return 1;
}

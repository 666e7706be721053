// Test helper: removes a printer's key below the package's key of the current user, with all the
// settings stored under it.
#pragma once

#include <windows.h>

#include "common/registry_tree.h"
#include "common/registry.h"

inline void DeletePrinterKey(const TCHAR* printer) {
  CRegistryKey printers;
  TCHAR path[MAX_PATH];
  GetPrinterKeyPath(nullptr, path);
  if (printers.Open(KEY_ALL_ACCESS, HKEY_CURRENT_USER, path)) DeleteRegistryTree(printers.GetKey(), printer);
}

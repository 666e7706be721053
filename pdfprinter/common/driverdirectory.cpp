#include "common/driverdirectory.h"

#include "common/globals.h"
#include "common/packagefolders.h"

namespace {

tstring DriverFileFolder() {
  TCHAR folder[MAX_PATH];
  return GetDriverFilePath(nullptr, folder) ? tstring(folder) : tstring();
}

const TCHAR* NullIfEmpty(const tstring& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

// The folder's text lives until the base has changed into it (the end of the initialiser).
CDriverDirectory::CDriverDirectory() : CCurrentDirectory(NullIfEmpty(DriverFileFolder())) {}

CDriverDirectory::~CDriverDirectory() = default;

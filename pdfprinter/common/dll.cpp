// A library loaded at run time: optional system libraries and the package's sibling libraries (both builds).
#include "common/dll.h"

#include "common/msgbox.h"
#include "common/reports.h"
#include "qfx_ids.h"

CDll::CDll(const TCHAR* name, int quiet) {
  if (name) Load(name, quiet);
}

CDll::~CDll() {
  delete[] name_;
  delete[] path_;
  Free();
}

int CDll::Load(const TCHAR* name, int quiet) {
  // One object holds one library: a second load must not leave the first loaded without a handle.
  Free();
  HMODULE module = name ? LoadLibrary(name) : nullptr;
  if (!module) {
    if (!quiet) ReportNumbered(QfErrorCode::kNumbered, IDS_LIBRARY_NOT_LOADED,
                               {name ? name : TEXT(""), GetLastErrorText()});
    return 0;
  }
  module_.reset(module);
  delete[] name_;
  name_ = new TCHAR[lstrlen(name) + 1];
  lstrcpy(name_, name);
  delete[] path_;
  path_ = new TCHAR[MAX_PATH];
  if (!GetModuleFileName(module, path_, MAX_PATH)) path_[0] = 0;
  ++RefCount;
  return 1;
}

void CDll::Free() {
  module_.reset();
}

HMODULE CDll::Detach() {
  return module_.release();
}

int CDll::IsLoaded() const { return module_ ? 1 : 0; }

int UnloadLibraryCompletely(const TCHAR* name) {
  HMODULE module = LoadLibrary(name);
  if (module) {
    // Bare on purpose: each call drops one of the process's references, and its answer says
    // whether one was left to drop.
    while (FreeLibrary(module)) {
    }
  }
  return 0;
}

// A library loaded at run time: optional system libraries and the package's sibling libraries (both builds).
#pragma once
#include <windows.h>

#include "base/handle.h"

class CDll {
 public:
  // Loads `name` at once when one is given.
  explicit CDll(const TCHAR* name = nullptr, int quiet = 0);
  virtual ~CDll();
  CDll(const CDll&) = delete;
  CDll& operator=(const CDll&) = delete;

  // Loads by the platform's search order; 1 and the name and module path kept, or 0 and, unless
  // quiet, the message that the library could not be loaded. A library already held is freed first.
  int Load(const TCHAR* name, int quiet = 0);
  // Frees the library, when one is held; name and path stay.
  void Free();
  // Hands the module over without freeing it (it then stays loaded until the process ends).
  HMODULE Detach();
  virtual int IsLoaded() const;

  HMODULE Module() const { return module_.get(); }
  const TCHAR* Name() const { return name_; }
  const TCHAR* Path() const { return path_; }
  // Raised and lowered by users that share one object; the object itself never reads it.
  LONG RefCount = 0;

 private:
  TCHAR* name_ = nullptr;
  TCHAR* path_ = nullptr;
  base::Library module_;
};

// Frees the named library until this process no longer holds it.
int UnloadLibraryCompletely(const TCHAR* name);

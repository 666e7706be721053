// Files that are in use when the package is installed, updated or removed are deleted or replaced
// when Windows next starts: with MoveFileEx on the NT family, through wininit.ini on Windows 9x.
// Two lists under the machine's product key name what the dispatcher's house-keeping does later.
// Also the face-name substitutes of win.ini.
#pragma once

#include <windows.h>

#include "common/profile.h"
#include "common/registry.h"

class CRebootRename {
 public:
  CRebootRename();
  virtual ~CRebootRename();
  CRebootRename(const CRebootRename&) = delete;
  CRebootRename& operator=(const CRebootRename&) = delete;

  int DeleteAtReboot(const TCHAR* path);
  int RenameAtReboot(const TCHAR* existing, const TCHAR* new_path);
  // Windows 9x: one more "NUL=<short path>" line in [rename] of wininit.ini.
  int AddWininitDelete(const TCHAR* path);
  // NT family: the pairs of the pending rename list, without their NT path prefixes; a missing
  // text is null. 0 at the end, on Windows 9x, or when the list cannot be read.
  int FirstPending(const TCHAR** source, const TCHAR** target, DWORD* size);
  int NextPending(const TCHAR** source, const TCHAR** target);

  CPrivateProfile& GetWininit() { return wininit_; }

 private:
  CPrivateProfile wininit_;
  CRegistryKey session_manager_;
  const TCHAR* pending_ = nullptr;
  DWORD pending_size_ = 0;
  const TCHAR* pending_end_ = nullptr;
};

// The module's one instance, made when the module loads.
CRebootRename& RebootRename();

// Kinds of AddPendingDelete.
constexpr int kPendingDir = 1;
constexpr int kPendingDirIfEmpty = 2;
constexpr int kPendingFile = 3;
int AddPendingDelete(const TCHAR* path, int kind);
int AddPendingRename(const TCHAR* existing, const TCHAR* new_path);

// face: 32 characters. 1 when win.ini's [FontSubstitutes] replaced it.
int LookupFontSubstitute(TCHAR* face);
int ApplyFontSubstitute(LOGFONT* font);

// Restarts Windows with the shutdown privilege; 0 when the privilege is refused.
int RebootWindows();

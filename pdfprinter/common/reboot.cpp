/*
 * Queues files for deletion or renaming at the next restart and reads that queue back, using
 * MoveFileEx or, on Windows 9x, the rename section of wininit.ini. FirstPending loads the system's
 * list and NextPending walks it two texts at a time, so the walk's state lives in the shared
 * object that RebootRename returns. AddPendingDelete and AddPendingRename keep a separate list
 * under the product's registry key. Font substitution and the restart itself stand apart from
 * these.
 */
#include "common/reboot.h"

#include "base/handle.h"
#include "common/security.h"
#include <tchar.h>

#include <cstdio>
#include <cstdlib>

#include "common/system_names.h"
#include "common/strconv.h"
#include "common/textsearch.h"

namespace {

const TCHAR kSessionManager[] = TEXT("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
const TCHAR kRename[] = TEXT("rename");


tstring WininitPath() {
  TCHAR windows[MAX_PATH] = {};
  GetWindowsDirectory(windows, MAX_PATH);
  TCHAR path[MAX_PATH];
  _sntprintf(path, MAX_PATH - 1, TEXT("%s\\wininit.ini"), windows);
  path[MAX_PATH - 1] = 0;
  return path;
}

// The path's 8.3 form, or the path itself when it has none.
tstring ShortPath(const TCHAR* path) {
  TCHAR buffer[MAX_PATH];
  const DWORD n = GetShortPathName(path, buffer, MAX_PATH);
  // GetShortPathName answers 0 on failure and the needed size when the buffer is too small, so a
  // result of MAX_PATH or more means that the buffer holds no path.
  return n && n < MAX_PATH ? tstring(buffer) : tstring(path);
}

}  // namespace

CRebootRename::CRebootRename() : wininit_(WininitPath().c_str()) {}

CRebootRename::~CRebootRename() = default;

// Callers share one object, built at the first call; a new FirstPending therefore restarts a walk
// begun elsewhere.
CRebootRename& RebootRename() {
  static CRebootRename instance;
  return instance;
}

int CRebootRename::DeleteAtReboot(const TCHAR* path) {
  if (!path || !*path) return 0;
  if (Is9x()) return AddWininitDelete(path);
  // A null target makes MoveFileEx queue a deletion. The result tells that the request was stored,
  // not that the file is gone.
  return MoveFileEx(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? 1 : 0;
}

int CRebootRename::RenameAtReboot(const TCHAR* existing, const TCHAR* new_path) {
  if (!existing || !*existing || !new_path || !*new_path) return 0;
  if (!Is9x())
    return MoveFileEx(existing, new_path, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) ? 1 : 0;
  const tstring short_source = ShortPath(existing);
  // The target needs to exist for a moment to have a short form.
  bool made = false;
  // CREATE_NEW can't overwrite a file that appears in the meantime, and just a file made here is
  // deleted again below.
  if (GetFileAttributes(new_path) == INVALID_FILE_ATTRIBUTES) {
    made = static_cast<bool>(
        base::File(CreateFile(new_path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
  }
  const tstring short_target = ShortPath(new_path);
  if (made) DeleteFile(new_path);
  // The line reads target=source: the key is the new name and the value the present one.
  const int result = wininit_.WriteString(kRename, short_target.c_str(), short_source.c_str());
  // Windows 9x renames to the short name only; the house-keeping gives the file its long name.
  if (_tcsicmp(existing, short_source.c_str()) != 0) AddPendingRename(short_target.c_str(), new_path);
  return result;
}

// Adds a line NUL=path, which Windows 9x takes as a deletion. If NUL is in use and NUL1 is free,
// NUL1=path is written first and its key then renamed to NUL, giving a second NUL line.
int CRebootRename::AddWininitDelete(const TCHAR* path) {
  if (!path || !*path) return 0;
  const tstring value = ShortPath(path);
  TCHAR existing[8];
  if (wininit_.GetStringTo(kRename, TEXT("NUL"), existing, 8) == 0)
    return wininit_.WriteString(kRename, TEXT("NUL"), value.c_str());
  // The profile functions keep one line per key: the line is written under a free numbered key
  // and then renamed to NUL in the file itself.
  TCHAR key[16];
  int n = 1;
  for (; n <= 32766; ++n) {
    _sntprintf(key, 15, TEXT("NUL%d"), n);
    key[15] = 0;
    if (wininit_.GetStringTo(kRename, key, existing, 8) == 0) break;
  }
  if (n > 32766) return 0;
  if (!wininit_.WriteString(kRename, key, value.c_str())) return 0;
  // The rename works on the file itself, so the new line has to be written out first.
  wininit_.Flush();
  if (wininit_.RenameKeyInFile(kRename, key, TEXT("NUL")) > 0) return 1;
  // Left in place, the numbered line would ask for a rename to a file of that name.
  wininit_.DeleteKey(kRename, key);
  return 0;
}

// The answered pointers lead into the key object's buffer, so they hold until it is reused. The
// size is in bytes. When nothing can be read, source and target are left as they were.
int CRebootRename::FirstPending(const TCHAR** source, const TCHAR** target, DWORD* size) {
  pending_ = pending_end_ = nullptr;
  pending_size_ = 0;
  if (size) *size = 0;
  if (Is9x()) return 0;
  if (!session_manager_.Open(KEY_READ, HKEY_LOCAL_MACHINE, kSessionManager)) return 0;
  DWORD bytes = 0;
  const TCHAR* data = session_manager_.GetMultiString(TEXT("PendingFileRenameOperations"), &bytes);
  // The key is closed; the data stays in the key object's buffer.
  session_manager_.Close();
  if (!data) return 0;
  pending_ = data;
  pending_size_ = bytes;
  // The size counts bytes, but the walk counts characters: 20 bytes of two-byte characters end 10
  // places on.
  pending_end_ = data + bytes / sizeof(TCHAR);
  if (size) *size = bytes;
  return NextPending(source, target);
}

// An empty second text means a deletion and gives a null target. With the texts A, empty, B, C,
// the first step yields A and null, the second B and C, and the third meets the closing zero and
// returns 0.
int CRebootRename::NextPending(const TCHAR** source, const TCHAR** target) {
  *source = *target = nullptr;
  // The walk stops at the data's end; the key object keeps zeros past it, so a last text stored
  // without its zero still ends.
  auto take = [&](const TCHAR** text) {
    if (!pending_ || pending_ >= pending_end_) return;
    const TCHAR* start = pending_;
    while (pending_ < pending_end_ && *pending_) ++pending_;
    if (pending_ < pending_end_) ++pending_;
    *text = *start ? StripNtPathPrefix(start) : nullptr;
    if (*text && !**text) *text = nullptr;
  };
  if (!pending_ || pending_ >= pending_end_ || *pending_ == 0) return 0;
  take(source);
  take(target);
  return *source || *target;
}

// Stores the path under the first free number from 1 to 99, with a name chosen by kind, such as
// File1 or Dir1. A path met on the way, compared without regard to case, counts as stored; with
// all 99 taken the answer is 0.
int AddPendingDelete(const TCHAR* path, int kind) {
  if (!path || !*path) return 0;
  CRegistryKey key;
  if (!key.CreateF(HKEY_LOCAL_MACHINE, TEXT("%s\\Delete"), QF_PRODUCT_KEY)) return 0;
  const TCHAR* format = kind == kPendingDir ? TEXT("Dir%d") : kind == kPendingDirIfEmpty ? TEXT("IfEmptyDir%d") : TEXT("File%d");
  for (int n = 1; n <= 99; ++n) {
    TCHAR name[32];
    _sntprintf(name, 31, format, n);
    name[31] = 0;
    if (!key.ValueExists(name)) return key.SetString(name, path);
    const TCHAR* stored = key.GetStringPtr(name);
    if (stored && _tcsicmp(stored, path) == 0) return 1;
  }
  return 0;
}

int AddPendingRename(const TCHAR* existing, const TCHAR* new_path) {
  if (!existing || !*existing || !new_path) return 0;
  CRegistryKey key;
  if (!key.CreateF(HKEY_LOCAL_MACHINE, TEXT("%s\\Rename"), QF_PRODUCT_KEY)) return 0;
  // The present name is the value's name, so a second request for the same file replaces the
  // first.
  return key.SetString(existing, new_path);
}

// Overwrites face in place, so the buffer must have room for LF_FACESIZE characters.
int LookupFontSubstitute(TCHAR* face) {
  TCHAR value[LF_FACESIZE];
  if (!face || !*face) return 0;
  if (!GetProfileString(TEXT("FontSubstitutes"), face, TEXT(""), value, LF_FACESIZE) || !value[0]) return 0;
  TStrCopyBounded(face, LF_FACESIZE, value);
  return 1;
}

// Tries the bare face name first, then face and character set: Helv with set 238 looks up
// "Helv,238", and an answer of "Arial,238" sets both fields. An answer without a comma leaves the
// character set alone.
int ApplyFontSubstitute(LOGFONT* font) {
  if (!font) return 0;
  if (LookupFontSubstitute(font->lfFaceName)) return 1;
  TCHAR key[LF_FACESIZE + 16];
  _sntprintf(key, LF_FACESIZE + 15, TEXT("%s,%d"), font->lfFaceName, font->lfCharSet);
  key[LF_FACESIZE + 15] = 0;
  TCHAR value[128];
  if (!GetProfileString(TEXT("FontSubstitutes"), key, TEXT(""), value, 128) || !value[0]) return 0;
#ifdef UNICODE
  TCHAR* comma = _tcschr(value, TEXT(','));
#else
  TCHAR* comma = StrChrDbcs(value, ',', -1);
#endif
  if (comma) {
    *comma = 0;
    font->lfCharSet = static_cast<BYTE>(_ttoi(comma + 1));
  }
  TStrCopyBounded(font->lfFaceName, LF_FACESIZE, value);
  return 1;
}

int RebootWindows() {
  // Windows NT refuses a restart to a process that has not enabled this privilege.
  if (!EnablePrivilege(SE_SHUTDOWN_NAME, 1)) return 0;
  ExitWindowsEx(EWX_REBOOT, 0);
  return 1;
}

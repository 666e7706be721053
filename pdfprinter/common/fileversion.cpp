/*
 * Loads a file's version resource into a global memory block and copies the numbers out of its
 * fixed record. The outputs are zeroed first, so the early returns leave zeros behind.
 */
#include "common/fileversion.h"

#include "base/handle.h"

int GetFileVersionStrings(const TCHAR* path, int* major, int* minor, DWORD* file_version) {
  if (major) *major = 0;
  if (minor) *minor = 0;
  if (file_version) *file_version = 0;
  if (path == nullptr) return 0;
  const DWORD attributes = GetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSize(path, &handle);
  if (size == 0) return 0;
  base::Global block(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!block) return 0;
  int result = 0;
  void* data = GlobalLock(block.get());
  if (data != nullptr && GetFileVersionInfo(path, 0, size, data)) {
    void* translation = nullptr;
    UINT length = 0;
    if (VerQueryValue(data, TEXT("\\VarFileInfo\\Translation"), &translation, &length) && length > 0) {
      // The translation table alone decides the result; without a usable fixed record it is still
      // 1, with zeros.
      result = 1;
      VS_FIXEDFILEINFO* fixed = nullptr;
      if (VerQueryValue(data, TEXT("\\"), reinterpret_cast<void**>(&fixed), &length) && length >= sizeof(*fixed)) {
        // The high word is the major and the low word the minor number: 0x0003000A gives 3 and 10.
        if (major) *major = HIWORD(fixed->dwProductVersionMS);
        if (minor) *minor = LOWORD(fixed->dwProductVersionMS);
        if (file_version) *file_version = fixed->dwFileVersionMS;
      }
    }
  }
  // The queried pointers lead into the block, so it stays locked until the values are copied.
  if (data != nullptr) GlobalUnlock(block.get());
  return result;
}

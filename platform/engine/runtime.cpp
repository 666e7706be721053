// The engine's small run-time services for drivers that cannot call the system's: the last error,
// 64-bit multiply-divide, and conversions between the ANSI code page and UTF-16 bounded by the
// caller's byte counts.
#include <windows.h>

#include "engine/engine.h"

extern "C" {

VOID APIENTRY EngSetLastError(ULONG iError) { SetLastError(iError); }

INT APIENTRY EngMulDiv(int a, int b, int c) { return MulDiv(a, b, c); }

// At most the room's characters; *written (when asked) receives the bytes filled.
VOID APIENTRY EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString, PULONG BytesInUnicodeString,
                                     PCHAR MultiByteString, ULONG BytesInMultiByteString) {
  int n = 0;
  const int room = static_cast<int>(MaxBytesInUnicodeString / sizeof(WCHAR));
  if (UnicodeString && room > 0 && MultiByteString && BytesInMultiByteString)
    n = MultiByteToWideChar(CP_ACP, 0, MultiByteString, static_cast<int>(BytesInMultiByteString), UnicodeString, room);
  if (n == 0 && room > 0 && BytesInMultiByteString) {
    // Too little room: the conversion fills what fits, as the engine's does.
    const int all = MultiByteToWideChar(CP_ACP, 0, MultiByteString, static_cast<int>(BytesInMultiByteString), nullptr, 0);
    if (all > 0) {
      WCHAR* whole = static_cast<WCHAR*>(HeapAlloc(GetProcessHeap(), 0, all * sizeof(WCHAR)));
      if (whole) {
        MultiByteToWideChar(CP_ACP, 0, MultiByteString, static_cast<int>(BytesInMultiByteString), whole, all);
        n = all < room ? all : room;
        CopyMemory(UnicodeString, whole, n * sizeof(WCHAR));
        HeapFree(GetProcessHeap(), 0, whole);
      }
    }
  }
  if (BytesInUnicodeString) *BytesInUnicodeString = static_cast<ULONG>(n) * sizeof(WCHAR);
}

VOID APIENTRY EngUnicodeToMultiByteN(PCHAR MultiByteString, ULONG MaxBytesInMultiByteString,
                                     PULONG BytesInMultiByteString, PWSTR UnicodeString, ULONG BytesInUnicodeString) {
  int n = 0;
  const int chars = static_cast<int>(BytesInUnicodeString / sizeof(WCHAR));
  const int room = static_cast<int>(MaxBytesInMultiByteString);
  if (MultiByteString && room > 0 && UnicodeString && chars > 0) {
    n = WideCharToMultiByte(CP_ACP, 0, UnicodeString, chars, MultiByteString, room, nullptr, nullptr);
    if (n == 0) {
      const int all = WideCharToMultiByte(CP_ACP, 0, UnicodeString, chars, nullptr, 0, nullptr, nullptr);
      if (all > 0) {
        char* whole = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, all));
        if (whole) {
          WideCharToMultiByte(CP_ACP, 0, UnicodeString, chars, whole, all, nullptr, nullptr);
          n = all < room ? all : room;
          CopyMemory(MultiByteString, whole, n);
          HeapFree(GetProcessHeap(), 0, whole);
        }
      }
    }
  }
  if (BytesInMultiByteString) *BytesInMultiByteString = static_cast<ULONG>(n);
}

}  // extern "C"

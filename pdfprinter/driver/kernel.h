// The two builds of the driver from these sources. The user-mode module (qfxgraf2.dll) writes the
// job file itself and talks to the dispatcher. The kernel-mode build (QF_KERNEL_BUILD,
// qfxgraf2k.dll) runs where no file, registry, window or dispatcher can be reached: it writes a
// settings prefix and the same job stream into the print job's spool data through the engine, and
// the lengths the user-mode build writes back into its file travel as patch records at the end of
// the stream, which the spooler-side job writer applies. Its memory comes from the engine's pool.
#pragma once

#include "driver/qfpdev.h"

#ifdef QF_KERNEL_BUILD
inline constexpr int kKernelBuild = 1;
#else
inline constexpr int kKernelBuild = 0;
#endif

// The caller's last error: the engine's EngSetLastError in the kernel build.
inline void DriverSetLastError(DWORD code) {
#ifdef QF_KERNEL_BUILD
  EngSetLastError(code);
#else
  SetLastError(code);
#endif
}

// Blocks of the driver's own (zeroed when asked): the engine's pool tagged "TAVN" in the kernel
// build, the process heap in the user-mode build. DriverFree takes null.
void* DriverAlloc(size_t size, int zero);
void DriverFree(void* block);
// A block of `size` holding the first `had` bytes of `block` (which is freed); null, and `block`
// kept, without memory.
void* DriverRealloc(void* block, size_t had, size_t size);

// 8-bit text in the ANSI code page to UTF-16, bounded by the capacity in characters and always
// terminated: the engine's conversion in the kernel build.
void AnsiToUnicodeK(WCHAR* out, DWORD capacity, const char* text);

// The spool data's settings prefix: its size and version, then the settings block; the job stream
// follows, and every offset in the stream counts from the stream's first byte.
inline constexpr DWORD kSpoolPrefixSize = 8 + sizeof(DriverDevMode);
inline constexpr DWORD kSpoolPrefixVersion = 1;
static_assert(kSpoolPrefixSize == 848);
inline constexpr ULONG kPoolTag = 0x4E564154;  // "TAVN" read as a little-endian u32

// The length patches of the kernel build: (stream offset, value) pairs, 100 to a node, written
// into the trailer as patch-list records.
inline constexpr DWORD kPatchNodePairs = 100;
struct QfPatchPair {
  DWORD offset;
  DWORD value;
};
struct QfPatchNode {
  QfPatchNode* next;
  DWORD count;
  QfPatchPair pairs[kPatchNodePairs];
};

#ifdef QF_KERNEL_BUILD
// Appends a pair (a new node when the last is full); 0 and the failed flag without memory.
int AddPatch(QfPdev* pdev, DWORD offset, DWORD value);
// Bytes into the spool data; the stream offset grows by what went out.
int WriteSpoolDirect(QfPdev* pdev, const void* bytes, DWORD n, DWORD* written);
#endif

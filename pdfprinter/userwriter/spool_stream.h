// What the spooler-side job writer knows of the kernel-mode driver's spool data: the settings
// prefix in front of the job stream, the first bytes of the stream, and the length patches that
// the driver could not write in place and left as patch-list records at the end of its trailer.
// Everything here is outside input (the spool data of whoever printed): the stream's records are
// walked through the checked byte cursor, and a patch is written only before the trailer.
#pragma once

#include <windows.h>

#include <cstdint>

#include "jobfile/jobformat.h"

// The prefix: u32 size, u32 version, then the job's settings block (the wide DriverDevMode).
inline constexpr DWORD kSpoolPrefixSize = 848;
inline constexpr DWORD kSpoolPrefixVersion = 1;
inline constexpr DWORD kSpoolPrefixHeadSize = 8;
inline constexpr DWORD kSpoolSettingsSize = kSpoolPrefixSize - kSpoolPrefixHeadSize;  // 840

// The stream's head that is checked: signature, the header record's type and length code, its
// header word, and the first two bytes of the rest of its body.
inline constexpr DWORD kSpoolStreamHeadSize = 12;
// The kernel build's header word: UTF-16 strings, the current version, not the user-mode writer.
inline constexpr DWORD kKernelHeaderWord = kQfUnicodeFlag | kQfFileVersion;  // 0x8000000C

// 1 when the prefix head reads {848, 1}.
int IsKernelPrefixHead(const BYTE head[kSpoolPrefixHeadSize]);

// The stream head's verdict: 1 taken (the kernel build's header, or a stream that does not begin
// with the job-file signature, which is not checked); 0 another version, whose low 24 bits are
// given in *found.
int CheckStreamHead(const BYTE head[kSpoolStreamHeadSize], DWORD* found);

// At the end of a written job file: reads the trailer's start from the file's last four bytes,
// walks the trailer's records, writes every patch pair of every patch-list record (in file order)
// into the file, and, when there was a patch list, writes a new trailer end where the first one
// began and cuts the file behind it. A pair that would write at or past the trailer's start, a
// record that runs past the end of the file and a trailer without its end fail (0) and leave the
// rest of the file as it was.
int ApplySpoolPatches(HANDLE file);
